#pragma once

#include "librarian/DragAndDropTableListBox.h"

class PanelLibrarian;

/** The preset table of one library folder. This version only holds the
    table and the members the librarian page sets; the full table replaces it. */
class PresetsDisplay : public juce::Component, public DragAndDropTableListBoxModel
{
public:
    explicit PresetsDisplay (PanelLibrarian* librarian);
    ~PresetsDisplay() override;

    void loadData (const juce::File& folder);   // list this folder
    void reload();                              // loadData (currentFolder)
    void sortOrderChanged (int columnId, bool forwards) override;  // 1 category, 2 name
    juce::Array<juce::File> getSelectedPresetFiles() const;        // selected rows in row order (for sharing)
    void setActiveRow (int row);                // sets activeRow and refreshes the rows

    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int) override {}

    DragAndDropTableListBox table;              // the page gives its scroll bar the look
    juce::String searchText;                    // written by the page, then reload()
    bool searchSubfolders = false;              // written by the page, then reload()
    int activeRow = -1;

    PanelLibrarian* librarian;
    juce::File currentFolder;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsDisplay)
};
