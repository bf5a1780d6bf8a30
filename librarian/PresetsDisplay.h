#pragma once

#include "editor/ComboboxFuturaFont.h"
#include "librarian/DragAndDropTableListBox.h"
#include "librarian/LatestWorkThread.h"
#include "librarian/NameCellEditor.h"
#include "librarian/PresetTableRows.h"

class PanelLibrarian;

/** The preset table: the presets of one folder of the library (and of its
    subfolders when asked), filtered by the librarian's search field, one row
    per preset with its category (a drop-down) and its name (renamed in
    place). From here the user loads and sends a preset (double click), sorts,
    copies and pastes, deletes to the trash, reveals a file, drags presets to
    the bank or to a folder of the tree, and drops bank slots or files from
    the file manager.

    Rows and their files come from PresetTableRows; a folder is listed on a
    thread of its own, so a large folder never stops the window: the table
    keeps showing what it showed until the listing is ready, and a listing
    outdated by a newer one is dropped. A keystroke in the search field
    filters the rows already held at once (searchChanged()) and lists the
    folder behind them, so the rows end as a fresh listing would show them. Everything else runs on the message
    thread. Every file it writes goes through the atomic writer, nothing is
    replaced that the user did not name, and every failure is told. */
class PresetsDisplay : public juce::Component,
                       public DragAndDropTableListBoxModel
{
public:
    /** The librarian may be null (a table on its own, as tests use it): the
        table then works on its files and leaves the page's part out. */
    explicit PresetsDisplay (PanelLibrarian* librarian);
    ~PresetsDisplay() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override {}
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    void sortOrderChanged (int columnId, bool forwards) override;   // 1 category, 2 name
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    int getColumnAutoSizeWidth (int columnId) override;
    void deleteKeyPressed (int lastRowSelected) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int columnId, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;
    void itemDragEnter (const juce::DragAndDropTarget::SourceDetails&, int row) override;
    void itemDragMove (const juce::DragAndDropTarget::SourceDetails&, int row) override;
    void itemDragExit (const juce::DragAndDropTarget::SourceDetails&, int row) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int row) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void selectedRowsChanged (int lastRowSelected) override;

    //==============================================================================
    /** Lists this folder (on the listing thread). */
    void loadData (const juce::File& folder);
    void reload()                                          { loadData (currentFolder); }

    /** The page calls it when only searchText changed: the presets already
        shown are filtered at once, so the rows follow the keystroke within a
        frame, and the folder is listed again behind them; that listing
        replaces the rows only if the folder no longer holds what they show. */
    void searchChanged();

    /** Whether a listing asked for has not been shown yet. */
    bool isListing() const noexcept                        { return lister.isBusy(); }

    const juce::File& getCurrentFolder() const noexcept    { return currentFolder; }

    /** The presets shown in the selected rows, in row order (what Copy,
        Delete, drags and sharing act on). */
    juce::Array<juce::File> getSelectedPresetFiles() const;

    void setActiveRow (int row);

    //==============================================================================
    // What the cells and the row actions use; a fileId names a preset of the
    // listing whatever row shows it.
    juce::String getPresetName (int fileId) const          { return rows.getPresetName (fileId); }
    int getCategoryId (int fileId) const                   { return rows.getCategoryId (fileId); }
    bool rowMatchLoadedFile (int fileId) const;
    juce::String getAttributeNameForColumnId (int columnId) const;
    const PresetTableRows& getRows() const noexcept        { return rows; }

    /** Renames the preset and its file; a file taken by another preset gives
        a numbered name. A name that cannot be a file name is refused with a
        message. When it is the loaded preset, the loaded file follows and the
        current sound takes the name (and keeps its unsaved changes). */
    void setPresetName (int fileId, const juce::String& name);

    /** Writes the category into the preset's file; for the loaded preset also
        into the current sound, so a later save keeps it. */
    void setCategoryId (int fileId, int category);

    /** Copies the clipboard's presets into the current folder. */
    void pastePresets();

    class ValueCustomComponent;
    class CategoryColumnCustomComponent;

    void enterEditing (ValueCustomComponent* cell);
    void exitEditing();

    //==============================================================================
    DragAndDropTableListBox table;
    juce::String searchText;                 // written by the page, then reload()
    bool searchSubfolders = false;           // written by the page, then reload()
    int activeRow = -1;
    juce::StringArray copiedPaths;           // the table's own clipboard

    static constexpr const char* deleteTitle = "The selected preset(s) will be sent to the bin";
    static constexpr const char* problemTitle = "Preset library";

    /** The delete question: the names of the presets it moves, or the first
        few and how many more. */
    static juce::String deleteQuestion (const juce::StringArray& names);

private:
    void list (const juce::File& folder, bool rowsFiltered);
    void showListing (PresetTableRows::Listing listing, const juce::String& searchTextUsed, bool subfolders);
    void showRowsFiltered();
    void selectFiles (const juce::Array<juce::File>& files);
    void showMenu (int row, int columnId, juce::Component* cell, juce::Point<int> pointer);
    void copySelection();
    void tellProblems (const juce::StringArray& problems) const;
    void setRowActiveOnPage (int row);

    PanelLibrarian* const librarian;
    juce::File currentFolder, dataFolder;
    juce::File shownFolder;            // of the listing the rows hold (none yet: no file)
    bool shownWithSubfolders = false;
    PresetTableRows rows;
    int sortColumn = 0;                // the sort last asked for (0: none), kept for every listing
    bool sortForwards = true;
    bool bankDragHover = false;
    LatestWorkThread lister { "Preset listing" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsDisplay)
};

//==============================================================================
/** Column 2: the preset's name, renamed in place. */
class PresetsDisplay::ValueCustomComponent : public NameCellEditor
{
public:
    explicit ValueCustomComponent (PresetsDisplay& owner);

    void setRowAndColumn (int row, int column);

    PresetsDisplay& owner;
    int cellRow = -1, cellColumn = -1;

private:
    PanelLibrarian* getLibrarian() const override    { return owner.librarian; }
    void rename (const juce::String& typed) override;
    void cancelEditing() override                     { owner.exitEditing(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueCustomComponent)
};

//==============================================================================
/** Column 1: the preset's category, a drop-down of the category names that
    only the table opens. */
class PresetsDisplay::CategoryColumnCustomComponent : public juce::Component,
                                                      public juce::ComboBox::Listener
{
public:
    explicit CategoryColumnCustomComponent (PresetsDisplay& owner);
    ~CategoryColumnCustomComponent() override;

    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;

    void setRowAndColumn (int row, int column);

    ComboboxFuturaFont categoryLook;
    PresetsDisplay& owner;
    juce::ComboBox categoryBox;
    int cellRow = -1, cellColumn = -1;

private:
    juce::StringArray filledNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoryColumnCustomComponent)
};
