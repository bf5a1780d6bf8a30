#pragma once

#include "librarian/PresetFileInfo.h"
#include "librarian/PresetFolderScanner.h"

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

/** The data behind the hardware bank table: the bank folder's slot files,
    one row per file, the slots changed locally and not yet sent, and the
    table's edits (rename, drops of presets, slot swaps). No component: the
    table paints what getRow gives and calls the edits.

    Rows: when the folder holds any ".syx" file, rows 0 to 127 are the slots
    0 to 127 in order, whatever order the directory lists them in, each the
    slot file of that number ("000.syx" ... "127.syx"); a slot whose file is
    missing is still a row (exists == false, no name), so row N is always
    slot N. Other ".syx" files follow from row 128 on, in natural name order;
    they have no modified mark. An empty or missing folder gives no rows.

    Every write goes through the atomic writer or an atomic rename: a slot file
    holds its old or its new preset at every moment. Where the file system
    cannot exchange two names, a swap is two writes kept in a journal
    (SlotSwapJournal); making the slots of a folder finishes any swap a
    crash cut short, so no preset is ever lost.

    The modified marks are kept beside the slot files (marksFileName, below),
    so changes not yet sent outlive a quit, a host closing the plug-in and a
    crash, and the next HardwareBankSlots of the folder shows them. An edit
    stores its marks before any slot file changes; one whose marks cannot be
    stored is refused and changes nothing.

    Thread safety: every member may be called from any thread. The rows are
    guarded inside; the modified marks and the in-sync flag are atomics, so
    the MIDI thread can read them while the message thread paints, and their
    file is read, merged and written by one caller at a time, in this process
    and in any other (BankFolderLock). */
class HardwareBankSlots
{
public:
    static constexpr int numSlots = 128;

    explicit HardwareBankSlots (const juce::File& bankFolder,
                                PresetFolderScanner& scanner = PresetFolderScanner::getShared());

    /** "000.syx" ... "127.syx": every writer of slot files uses this name. */
    static juce::String slotFileName (int slot);
    static juce::File slotFile (const juce::File& bankFolder, int slot);

    const juce::File& getFolder() const noexcept   { return folder; }

    /** Slots named for the user, the first few and a count beyond them:
        "slot 007", "slots 003, 007 and 010", "slots 000, 001, 002, 003, 004
        and 20 more". */
    static juce::String describeSlots (const std::vector<int>& slots);

    //==============================================================================
    /** Reads the folder again (through the scanner's cache), and the marks
        as their file holds them now. */
    void reload();

    int getNumRows() const;

    /** The row's file and preset; a default PresetFileInfo (no file) for a
        row that does not exist. */
    PresetFileInfo getRow (int row) const;
    std::vector<PresetFileInfo> getRows() const;

    /** The file of every row, in row order (what the model's stored-preset
        handler writes into). */
    juce::Array<juce::File> getRowFiles() const;

    /** The slot (0 to 127) whose row's file this is; -1 when it is no slot's
        file (a library preset, a stray file of the bank folder, none). */
    int slotOfFile (const juce::File& file) const;

    //==============================================================================
    /** Modified marks: slot changed locally and not yet sent. Rows of 128 and
        above have none: setting does nothing, reading gives false.

        Every change is stored in the marks file of the bank folder, replaced
        atomically (a crash leaves the old marks or the new), and read back at
        construction and by reload(): the marks shown are the file's as last
        read or written. A change reads the file first and changes only the
        slots it names, all under the folder's lock between processes, so two
        librarians of one folder (two plug-ins, a standalone beside a plug-in)
        keep each other's marks. A change that cannot be stored (a full disk, a
        folder in the file's place) changes nothing and gives the reason, which
        names the file; a file that cannot be read as marks is replaced by this
        object's own. The file is always left readable and writable by its
        owner: a replacement keeps the permissions of the file it replaces.

        The edits below set a slot's mark before its file changes and the
        sender clears it after the slot went out, so after a crash a slot that
        differs from the instrument is marked, at worst one that does not is
        marked too. */
    bool isModified (int row) const noexcept;
    juce::Result setModified (int row);
    juce::Result clearModified (int row);
    juce::Result clearModified (const std::vector<int>& rows);
    juce::Result clearAllModified();
    std::vector<int> getModifiedSlots() const;

    /** The marks file in the bank folder: hidden, and neither a ".syx" file
        (never a row) nor one of the atomic writer's temporaries (never swept). */
    static constexpr const char* marksFileName = ".modified-slots";

    /** The slot files equal the instrument's bank. False at the start and
        after every local edit. */
    bool isInSync() const noexcept                  { return inSync.load(); }
    void setInSync (bool shouldBeInSync) noexcept   { inSync = shouldBeInSync; }

    //==============================================================================
    /** The edits: each marks every row it is about to change first; when the
        marks cannot be stored, the edit stops there and says why, and the
        slot files keep what they held. */

    /** Renames the preset of a row: the slot file is read afresh, the name
        (at most 16 characters) put in, and the file replaced atomically. A
        missing slot file becomes the empty preset with that name. Marks the
        row first, and reloads. */
    juce::Result renameSlot (int row, const juce::String& name);

    struct EditReport
    {
        std::vector<int> changedRows;   // rows whose slot file was written, in order (marked modified)
        juce::StringArray problems;     // one sentence per preset or slot that could not be placed

        bool anyFailed() const noexcept  { return ! problems.isEmpty(); }
    };

    /** Copies preset files onto rows `row`, `row` + 1, ...; files that would
        fall past the last row are left out. Each source must be a proper
        preset file; its bytes are copied as they are. */
    EditReport dropPresetFiles (const juce::Array<juce::File>& presetFiles, int row);

    /** Swaps each dragged slot with `targetRow`, in the order given, so that
        dragging a and b onto t leaves t with b's preset, b with a's and a
        with t's. A target with a missing or empty file takes a copy of the
        dragged slot, which keeps its own. Slot numbers that are not rows are
        skipped; a slot dropped onto itself is only marked. */
    EditReport swapSlots (const std::vector<int>& draggedSlots, int targetRow);

    /** Acts on a drag description (DragDescription) dropped onto `row`: preset
        files are dropped, bank slots swapped, anything else ignored. */
    EditReport drop (const juce::String& dragDescription, int row);

private:
    juce::File rowFile (int row) const;
    bool writeSlot (const juce::File& target, const juce::MemoryBlock& bytes, juce::String& problem);

    struct MarksChange
    {
        juce::Result result;              // failed: nothing changed, and why
        std::vector<int> newlyMarked;     // rows the change marked that the file had not
    };

    /** Marks rows before their files change; gives those that were not
        marked, for unmarkUnchanged to clear when the change did not happen. */
    MarksChange markBeforeChanging (const std::vector<int>& rowsToChange);
    void unmarkUnchanged (const std::vector<int>& newlyMarked, const std::vector<int>& unchangedRows);

    MarksChange changeMarks (const std::vector<int>& toSet, const std::vector<int>& toClear, bool clearEvery);
    void takeMarksFromFile();
    void showMarks (const std::set<int>& marks);
    std::set<int> marksShown() const;

    const juce::File folder, marksFile;
    PresetFolderScanner& scanner;

    mutable std::mutex rowsLock;
    std::vector<PresetFileInfo> rows;

    std::array<std::atomic<bool>, (size_t) numSlots> modified {};
    std::atomic<bool> inSync { false };

    std::mutex marksLock;   // one change of the marks in this object at a time (BankFolderLock: in the folder)

    JUCE_DECLARE_NON_COPYABLE (HardwareBankSlots)
};
