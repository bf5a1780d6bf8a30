#pragma once

#include "librarian/DragAndDropTableListBoxModel.h"

/** A table list box that takes drops: items dragged inside the editor and
    preset files dragged in from the desktop. It draws nothing of its own; it
    forwards every drag event, with the row under the pointer, to its model
    (a DragAndDropTableListBoxModel), keeps the model's drag state and
    repaints so that the owner can redraw its highlight. */
class DragAndDropTableListBox : public juce::TableListBox,
                                public juce::DragAndDropTarget,
                                public juce::FileDragAndDropTarget
{
public:
    DragAndDropTableListBox();
    ~DragAndDropTableListBox() override;

    /** The librarian's look for its lists: the page's picture shows through
        (no background, no visible outline) and only a vertical scroll bar,
        14 pixels wide, appears when the rows need one. */
    void useSeeThroughLook();

    /** Whether Ctrl with a click asks for a row's menu, as the right button
        does (off: Ctrl-click is the list's own gesture that adds a row to
        the selection or takes it out, where Ctrl is the command key). */
    void setCtrlClickOpensMenu (bool shouldOpen) noexcept    { ctrlClickOpensMenu = shouldOpen; }

    /** The right button, and Ctrl when setCtrlClickOpensMenu is on. Such a
        click reaches the model's cellClicked on the mouse-down, selected
        row or not, and drags nothing. */
    bool isMenuClick (const juce::MouseEvent&) const override;

    /** A click that opens a row's menu selects as a right click does: the
        row alone when it was not selected, the selection as it was when
        the row was in it. So the menu acts on what is visibly selected, and
        that always holds the row clicked. */
    void selectForMenuClick (int row, const juce::ModifierKeys& mods);

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;

    /** Only preset files: the first dragged file decides, by its extension. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    bool ctrlClickOpensMenu = false;

    DragAndDropTableListBoxModel* dragModel() const;
    int rowAt (juce::Point<int> position) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragAndDropTableListBox)
};
