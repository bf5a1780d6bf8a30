#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The model side of a DragAndDropTableListBox: a table model that also hears
    every drag over its list box, with the row under the pointer, and keeps the
    drag state its owner reads when it paints the drop highlight. */
class DragAndDropTableListBoxModel : public juce::TableListBoxModel
{
public:
    /** An item drag or an accepted file drag is over the list box. */
    bool isDragging = false;

    /** The row under the pointer during an item drag; -1 for none. */
    int dragRow = -1;

    /** An item was dropped on row `row` (-1 when the pointer was below the last
        row). The list box has already cleared isDragging and dragRow. */
    virtual void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int row) = 0;

    virtual void itemDragEnter (const juce::DragAndDropTarget::SourceDetails&, int /*row*/) {}
    virtual void itemDragMove (const juce::DragAndDropTarget::SourceDetails&, int /*row*/) {}
    virtual void itemDragExit (const juce::DragAndDropTarget::SourceDetails&, int /*row*/) {}

    /** File drags from the desktop carry the pointer's position in list-box
        coordinates rather than a row. */
    virtual void fileDragEnter (const juce::StringArray&, int /*x*/, int /*y*/) {}
    virtual void fileDragMove (const juce::StringArray&, int /*x*/, int /*y*/) {}
    virtual void fileDragExit (const juce::StringArray&) {}
    virtual void filesDropped (const juce::StringArray&, int /*x*/, int /*y*/) {}
};
