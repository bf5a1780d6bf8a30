#pragma once

#include "editor/KeyboardKeepingLabel.h"
#include "librarian/CategoryFile.h"
#include "librarian/DragAndDropTableListBox.h"

#include <functional>

/** The category editor: a one-column table of the category names that the
    librarian page lays over its preset table. A name is edited in place
    (double click, Alt-click or "Rename" from the pop-up menu); the edit is
    written to the category file at once and the file is read again. */
class CategoriesEditor : public juce::Component,
                         public DragAndDropTableListBoxModel
{
public:
    /** Reads `file`, the category file (the data folder's by default). */
    explicit CategoriesEditor (const juce::File& file);
    ~CategoriesEditor() override;

    /** Called after every re-read of the file that follows a rename (also a
        refused or failed one). The owner raises its selectorsNeedRebuild flag
        and reloads the preset table, whose category column shows the names. */
    std::function<void()> onCategoriesChanged;

    /** Reads `file`; with no readable file the table shows no rows. */
    void loadData (const juce::File& file);

    /** Reads the category file again, then onCategoriesChanged. */
    void reload();

    /** Names the category whose tag is `tag` (the element at position tag - 1)
        and writes the file; a tag naming no category changes nothing. A failed
        write is reported to the user. Then, in every case, reload(). */
    void changeName (int tag, const juce::String& newName);

    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int row) override;

    /** The component in every cell: the category's name in a label whose
        editor the table opens. Clicks pass through to the table's row. */
    class LabelCustomComponent : public juce::Component,
                                 private juce::Label::Listener
    {
    public:
        explicit LabelCustomComponent (CategoriesEditor& owner);
        ~LabelCustomComponent() override;

        void setRowAndColumn (int row, int columnId);
        void resized() override;

        CategoriesEditor& owner;
        KeyboardKeepingLabel label;
        int row = -1;
        int columnId = 0;

    private:
        void labelTextChanged (juce::Label*) override;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelCustomComponent)
    };

    DragAndDropTableListBox table;
    CategoryFile categories;
    int numRows = 0;

private:
    LabelCustomComponent* cellAt (int row, int columnId);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoriesEditor)
};
