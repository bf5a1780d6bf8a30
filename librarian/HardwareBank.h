#pragma once

#include "librarian/DragAndDropTableListBox.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/NameCellEditor.h"

class PanelLibrarian;

/** The table of the instrument's 128 bank slots: slot number and preset name
    per row, mirrored by the slot files of the "Hardware bank" folder.

    A double click selects the slot on the instrument (a program change) and
    asks for its sound; a slot's preset is renamed in place (Alt-click, or
    "Rename" from the pop-up menu); presets dragged from the preset table or
    from the desktop are copied into the slots from the row they land on; slots
    dragged onto another row swap with it (several rotate). Every local change
    marks its slot modified, for the page to send to the instrument.

    The rows, files, marks and edits are HardwareBankSlots'; this component
    paints them and turns gestures into those edits. It also owns the status
    label and the progress bar that the page's bank transfer drives.

    Message thread only, except where `slots` says otherwise. */
class HardwareBank : public juce::Component,
                     public DragAndDropTableListBoxModel,
                     private juce::AsyncUpdater
{
public:
    explicit HardwareBank (PanelLibrarian* librarian);
    ~HardwareBank() override;

    //==============================================================================
    /** The "Hardware bank" folder of the data folder. */
    juce::File bankFolder;

    /** Rows, files, records, modified marks and the in-sync flag. */
    HardwareBankSlots slots;

    /** The row of the slot last selected for playing; -1 for none. */
    int getActiveRow() const noexcept          { return activeRow; }
    void setActiveRow (int row);

    /** Selects slot `row` on the instrument: a program change on the
        instrument's channel, the slot's file becomes the loaded file, the row
        the active one, and the instrument is asked for the slot's sound. */
    void sendProgramChange (int row);

    /** Renames the preset in the row's slot file to the name as typed, kept
        as the preset holds names (16 characters; see SysexReader). The
        empty name too: the slot then shows "(no name)". */
    juce::Result setPresetName (int row, const juce::String& name);

    /** The preset name of a row; empty for a row without a preset. */
    juce::String getPresetName (int row) const;

    /** Whether the row's slot file is the librarian's loaded file. */
    bool rowMatchLoadedFile (int row) const;

    /** Reads the bank folder again and shows it. */
    void reloadFolder();

    /** The same, once, at the message thread's next turn, for any number of
        calls until then (a stream of stored presets from the instrument). */
    void reloadFolderSoon()                    { triggerAsyncUpdate(); }

    /** Shows no rows until the next reloadFolder (while a bank is fetched). */
    void showNoRows();

    /** The face of a marked slot's name, 15 high and italic: Arial, or on
        Linux, which has none, Liberation Sans, drawn with Arial's metrics. The
        face JUCE falls back to for a missing one may have no italic, and the
        names were drawn upright. */
   #if JUCE_LINUX || JUCE_BSD
    static constexpr const char* markedSlotFace = "Liberation Sans";
   #else
    static constexpr const char* markedSlotFace = "Arial";
   #endif

    //==============================================================================
    /** The cell of both columns: the slot number or the preset name, and the
        hidden editor of an in-place rename. */
    class ValueCustomComponent : public NameCellEditor
    {
    public:
        explicit ValueCustomComponent (HardwareBank& owner);

        void setRowAndColumn (int row, int column);

        HardwareBank& owner;
        int cellRow = -1, cellColumn = 0;

    private:
        PanelLibrarian* getLibrarian() const override    { return owner.librarian; }
        void rename (const juce::String& typed) override;
        void cancelEditing() override                     { owner.exitEditing(); }

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueCustomComponent)
    };

    void enterEditing (ValueCustomComponent* cell);
    void exitEditing();

    /** The cell shown for a row and column; nullptr when it is not on screen. */
    ValueCustomComponent* getCell (int row, int column) const;

    //==============================================================================
    void paint (juce::Graphics&) override       {}
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int row, int column, bool selected, juce::Component* existing) override;
    void cellClicked (int row, int column, const juce::MouseEvent&) override;
    void cellDoubleClicked (int row, int column, const juce::MouseEvent&) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
    void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int row) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    int getColumnAutoSizeWidth (int column) override;
    void selectedRowsChanged (int lastRowSelected) override;

    //==============================================================================
    PanelLibrarian* librarian;
    DragAndDropTableListBox table;

    /** Transfer progress and connection status, driven by the page. */
    double progressValue = 1.0;
    juce::String progressText;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::Label> statusLabel;

    static constexpr const char* copyFailedTitle = "Couldn't copy file";
    static constexpr const char* renameFailedTitle = "Couldn't rename the preset";

private:
    void handleAsyncUpdate() override           { reloadFolder(); }

    /** After an edit of the slot files: tells the user what failed, sends the
        changes when auto-send is on, and shows the folder as it is now. */
    void finishEdit (const HardwareBankSlots::EditReport& report);

    int numRows = 0;
    int activeRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HardwareBank)
};
