/*
 * Exercises the table of a hardware bank folder: 128 slot files named by three-digit numbers, the
 * rows read from them, the marks of slots edited and not yet sent, and the edits that rename, swap
 * and drop presets into slots. The anonymous-namespace helpers build bank folders of distinct
 * presets and compare files byte for byte, naming the presets when a check fails. Throughout, a
 * table constructed on a folder plays the next start: the tests expect it to read the marks file
 * and to finish or leave any swap journal at construction, while reload() reads the rows again.
 * The kill tests run edits in child programs through KillHarness, kill them after a random delay
 * and check what a fresh table then finds. The last test checks the text form of drag
 * descriptions.
 */
#include <gtest/gtest.h>

#include "librarian/BankFolderLock.h"
#include "librarian/DragDescription.h"
#include "librarian/HardwareBankSlots.h"
#include "model/AtomicFileWriter.h"
#include "tests/KillHarness.h"
#include "tests/LibraryTestSupport.h"
#include "tests/ScopedRefusedRename.h"

#include "tests/HostileFiles.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <thread>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The preset name written into slot N and expected back from it, unpadded unlike the file
    // name: slot 7 holds "Slot 7" in 007.syx.
    juce::String slotName (int slot)   { return "Slot " + juce::String (slot); }

    /** A bank folder holding the given slots, each named "Slot N" and
        different from every other. */
    struct BankFolder
    {
        // Each slot s gets category s % 32 and seed s, so slot 40 holds "Slot 40" with category 8.
        // With name and seed both taken from the slot, no two slots' bytes match, which is what
        // lets the swap and kill tests tell from a file's bytes whose preset it holds.
        explicit BankFolder (std::vector<int> slots = {})
        {
            for (auto s : slots)
                writePreset (slotFile (s), slotName (s), s % 32, s);
        }

        // The path of a slot's file in this bank whether or not it exists, formed by the table's
        // own function so the tests and the table agree on every name.
        juce::File slotFile (int slot) const   { return HardwareBankSlots::slotFile (t.folder, slot); }

        // Writes all 128 slots with the same arguments as the constructor, so presetBytes
        // (slotName (s), s % 32, s) is what each slot file holds until an edit changes it.
        void fillAll()
        {
            for (int s = 0; s < 128; ++s)
                writePreset (slotFile (s), slotName (s), s % 32, s);
        }

        // The bank folder itself; tests reach its files through slotFile or the / operator.
        LibraryTempFolder t;
        PresetFolderScanner scanner;   // a cache of its own, so tests do not share one
    };

    // The numbers 0 to 127, one per slot of a full bank.
    std::vector<int> allSlots()
    {
        std::vector<int> v (128);
        std::iota (v.begin(), v.end(), 0);
        return v;
    }

    /** What a slot file's bytes are, for a failure message: the preset's name,
        or what they are instead. */
    std::string describeContent (const juce::MemoryBlock& bytes)
    {
        // An empty block comes from a missing or empty file, which has no preset name to read, so
        // it is reported without parsing.
        if (bytes.isEmpty())
            return "nothing";
        // The bytes are parsed as a preset only to pull out its name; the size goes beside it, so
        // a truncated file shows its byte count in the message.
        SysexReader record;
        record.fillPresetFromMemory (bytes);
        return "\"" + record.getPresetName().toStdString() + "\" (" + std::to_string (bytes.getSize()) + " bytes)";
    }

    /** The file holds exactly these bytes; a failure names the preset there. */
    ::testing::AssertionResult holds (const juce::File& file, const juce::MemoryBlock& expected)
    {
        // Compares the whole file, not just the name, since an edit such as a rename must leave
        // every other byte as it was.
        const auto actual = contentOf (file);
        if (actual == expected)
            return ::testing::AssertionSuccess();
        // When both sides carry the same name, the note says the difference lies in other bytes,
        // such as a category or sound word, so the message does not read as a contradiction.
        const auto there = describeContent (actual), wanted = describeContent (expected);
        return ::testing::AssertionFailure() << file.getFileName() << " holds " << there << ", not " << wanted
                                             << (there == wanted ? " (the same name, other bytes)" : "");
    }

    /** The slots the marks file of a folder names, read as the file's own
        text, not through the table. */
    std::vector<int> marksStoredIn (const juce::File& folder)
    {
        // Skips the header line by taking everything after the first newline, then splits on
        // spaces, CR and LF: a header line followed by "003 127" and a newline gives { 3, 127 },
        // getIntValue dropping the leading zeros. Reading the file directly shows what is on disk
        // at that moment, apart from whatever a table holds in memory.
        juce::StringArray numbers;
        numbers.addTokens (folder.getChildFile (HardwareBankSlots::marksFileName).loadFileAsString()
                               .fromFirstOccurrenceOf ("\n", false, false), " \r\n", {});
        // Trailing newlines and doubled separators leave empty tokens, which getIntValue would
        // otherwise read as slot 0.
        numbers.removeEmptyStrings();
        std::vector<int> slots;
        for (const auto& n : numbers)
            slots.push_back (n.getIntValue());
        return slots;
    }

    /** Hidden files an edit left in a folder beyond the marks and their lock:
        temporaries, journals. */
    std::string leftoversIn (const juce::File& folder)
    {
        // Lists every name matching ".*" at the top of the folder, files and folders alike, so a
        // hidden temporary or a swap journal left by an edit shows up; the marks file and the lock
        // file belong there and are skipped.
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".*", juce::File::findFilesAndDirectories))
            if (const auto name = entry.getFile().getFileName(); name != HardwareBankSlots::marksFileName && name != BankFolderLock::lockFileName)
                names.add (name);
        // An empty string means nothing was left; otherwise the names, joined with |, go into the
        // failure message.
        return names.joinIntoString ("|").toStdString();
    }
}

// Slot numbers are padded to three digits: 9 gives 009.syx, 99 gives 099.syx, and 100 and above
// need no padding.
TEST (HardwareBankSlots, SlotFileNamesHaveThreeDigits)
{
    struct Case { int slot; const char* name; };
    for (const auto& c : { Case { 0, "000.syx" }, Case { 9, "009.syx" }, Case { 10, "010.syx" },
                           Case { 99, "099.syx" }, Case { 100, "100.syx" }, Case { 127, "127.syx" } })
        EXPECT_EQ (HardwareBankSlots::slotFileName (c.slot), c.name);
}

// At most five slots are named and the rest counted: seven slots name 000 to 004 and then "and 2
// more", since 7 − 5 = 2. No slots gives the empty string, and one slot takes the singular "slot".
TEST (HardwareBankSlots, SlotsAreNamedForTheUserTheFirstFewAndACount)
{
    struct Case { std::vector<int> slots; const char* text; };
    const Case cases[] = {
        { {},                       "" },
        { { 7 },                    "slot 007" },
        { { 3, 7 },                 "slots 003 and 007" },
        { { 0, 9, 99, 127 },        "slots 000, 009, 099 and 127" },
        { { 0, 1, 2, 3, 4 },        "slots 000, 001, 002, 003 and 004" },
        { { 0, 1, 2, 3, 4, 5, 6 },  "slots 000, 001, 002, 003, 004 and 2 more" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (HardwareBankSlots::describeSlots (c.slots), c.text);
}

// A stray .syx file holding plain text is added so the folder has a row that is not a slot; the
// lookup must go by the path alone.
TEST (HardwareBankSlots, ASlotIsFoundByItsFileOnly)
{
    BankFolder bank ({ 0, 5, 127 });
    // Not a preset, yet still a file the table lists as a row.
    bank.t.folder.getChildFile ("stray.syx").replaceWithText ("x");
    HardwareBankSlots slots (bank.t.folder, bank.scanner);
    slots.reload();

    EXPECT_EQ (slots.slotOfFile (bank.slotFile (5)), 5);
    EXPECT_EQ (slots.slotOfFile (bank.slotFile (127)), 127);
    EXPECT_EQ (slots.slotOfFile (bank.slotFile (6)), 6) << "a missing slot file is still its slot's";
    EXPECT_EQ (slots.slotOfFile (bank.t.folder.getChildFile ("stray.syx")), -1) << "a row, but no slot";
    EXPECT_EQ (slots.slotOfFile (bank.t.folder.getSiblingFile ("005.syx")), -1) << "another folder";
    EXPECT_EQ (slots.slotOfFile ({}), -1);
}

TEST (HardwareBankSlots, RowNIsSlotNWhateverTheFolderHolds)
{
    struct Case
    {
        const char* what;
        std::vector<int> slots;
        std::vector<const char*> strays;
        int expectedRows;
    };
    const Case cases[] = {
        { "empty folder",           {},          {},                       0 },
        { "full bank",              allSlots(),  {},                       128 },
        { "one stored slot only",   { 5 },       {},                       128 },
        { "bank and stray files",   allSlots(),  { "zz.syx", "Extra.SYX", "notes.txt" }, 130 },
        { "stray files only",       {},          { "Extra.syx" },          129 },
    };

    for (const auto& c : cases)
    {
        // A fresh folder and scanner for each case, so no case sees another's files or cached
        // rows.
        BankFolder bank (c.slots);
        for (auto stray : c.strays)
            writePreset (bank.t / stray, "Stray");

        HardwareBankSlots slots (bank.t.folder, bank.scanner);
        slots.reload();
        ASSERT_EQ (slots.getNumRows(), c.expectedRows) << c.what;

        const auto rows = slots.getRows();
        // Only the slot rows are checked here: a missing slot still has its row and file path,
        // with exists false and an empty name.
        for (int r = 0; r < juce::jmin (128, c.expectedRows); ++r)
        {
            const bool present = std::find (c.slots.begin(), c.slots.end(), r) != c.slots.end();
            EXPECT_EQ (rows[(size_t) r].file, bank.slotFile (r)) << c.what << " row " << r;
            EXPECT_EQ (rows[(size_t) r].exists, present) << c.what << " row " << r;
            EXPECT_EQ (rows[(size_t) r].name, present ? slotName (r) : juce::String()) << c.what << " row " << r;
        }
        // Rows past 127 come from the stray files, each written with the name Stray.
        for (int r = 128; r < c.expectedRows; ++r)
            EXPECT_EQ (rows[(size_t) r].name, "Stray") << c.what;
        EXPECT_EQ (slots.getRowFiles().size(), c.expectedRows);
    }

    // Constructed without a scanner, on a folder that does not exist: reload gives no rows, and a
    // row asked for out of range comes back with an empty file.
    HardwareBankSlots missing (juce::File ("/nonexistent/Hardware bank"));
    missing.reload();
    EXPECT_EQ (missing.getNumRows(), 0);
    EXPECT_EQ (missing.getRow (0).file, juce::File());
}

// Marks are kept only for rows 0 to 127: setting 128, -1 or 500 does nothing, so the list reads {
// 3, 7, 127 }, in ascending order. A new table starts out of sync with the instrument.
TEST (HardwareBankSlots, ModifiedMarksExistForTheSlotsOnly)
{
    LibraryTempFolder folder;
    HardwareBankSlots slots (folder.folder);
    EXPECT_TRUE (slots.getModifiedSlots().empty());
    EXPECT_FALSE (slots.isInSync());

    for (int row : { 3, 7, 127, 128, -1, 500 })
        slots.setModified (row);

    EXPECT_EQ (slots.getModifiedSlots(), (std::vector<int> { 3, 7, 127 }));
    EXPECT_TRUE (slots.isModified (7));
    EXPECT_FALSE (slots.isModified (128));
    // Clearing one slot leaves the others; clearing all empties the list.
    slots.clearModified (7);
    EXPECT_EQ (slots.getModifiedSlots(), (std::vector<int> { 3, 127 }));
    slots.clearAllModified();
    EXPECT_TRUE (slots.getModifiedSlots().empty());
}

// Each step runs on the same table and gives every slot marked after it, so the lists only grow
// until marks are cleared. After each step a second table of the same folder must read the same
// list from the marks file, as a restart would. A failed edit must neither add a mark nor drop
// one.
TEST (HardwareBankSlots, MarksAreKeptBesideTheBankAndTheNextStartShowsThemAsTheEditsLeftThem)
{
    BankFolder bank;
    bank.fillAll();
    // Slot 9 is cut to 380 bytes, no whole preset, so a rename of it is refused and leaves no
    // mark.
    bank.slotFile (9).replaceWithData (presetBytes ("Short").getData(), 380);
    LibraryTempFolder library;
    writePreset (library / "Lib.syx", "Lib");

    HardwareBankSlots slots (bank.t.folder, bank.scanner);
    slots.reload();

    using Edit = std::function<void (HardwareBankSlots&)>;
    struct Step { const char* what; Edit edit; std::vector<int> marked; };
    // The failing steps aim at slots not yet marked (61, 50, 51, 60) and at slots already marked
    // (23, 24, 40), covering both ways a failure could disturb the marks.
    const Step steps[] = {
        { "a rename",            [] (HardwareBankSlots& s) { EXPECT_TRUE (s.renameSlot (23, "Renamed").wasOk()); },      { 23 } },
        { "a swap",              [] (HardwareBankSlots& s) { EXPECT_FALSE (s.swapSlots ({ 24 }, 26).anyFailed()); },    { 23, 24, 26 } },
        { "a swap by two writes", [] (HardwareBankSlots& s)
          {
              // With the exchange of two names refused, the swap writes both files one after the
              // other, and must still mark both slots.
              const ScopedRefusedRename fileSystem (ScopedRefusedRename::Refused::exchange);
              EXPECT_FALSE (s.swapSlots ({ 30 }, 31).anyFailed());
          },                                                                                                              { 23, 24, 26, 30, 31 } },
        { "a dropped preset",    [&] (HardwareBankSlots& s) { EXPECT_FALSE (s.dropPresetFiles ({ library / "Lib.syx" }, 40).anyFailed()); },
                                                                                                                          { 23, 24, 26, 30, 31, 40 } },
        { "a rename of no preset", [] (HardwareBankSlots& s) { EXPECT_FALSE (s.renameSlot (9, "Never").wasOk()); },    { 23, 24, 26, 30, 31, 40 } },
        { "a rename that cannot be written", [&] (HardwareBankSlots& s)
          {
              // Renames onto slot 61's file fail, so the rename reports failure and slot 61 stays
              // unmarked.
              const ScopedFailingRename failing (bank.slotFile (61));
              EXPECT_FALSE (s.renameSlot (61, "Never").wasOk());
          },                                                                                                              { 23, 24, 26, 30, 31, 40 } },
        { "a swap that fails",   [&] (HardwareBankSlots& s)
          {
              // The exchange involving slot 51's file fails, so the swap reports a problem and
              // neither 50 nor 51 is marked.
              const ScopedFailingRename failing (bank.slotFile (51), ScopedFailingRename::Calls::exchange);
              EXPECT_TRUE (s.swapSlots ({ 50 }, 51).anyFailed());
          },                                                                                                              { 23, 24, 26, 30, 31, 40 } },
        { "a drop that fails",   [&] (HardwareBankSlots& s)
          {
              // Dropping onto 60 while its file cannot be written reports a problem and marks
              // nothing.
              const ScopedFailingRename failing (bank.slotFile (60));
              EXPECT_TRUE (s.dropPresetFiles ({ library / "Lib.syx" }, 60).anyFailed());
          },                                                                                                              { 23, 24, 26, 30, 31, 40 } },
        { "a marked slot's rename that cannot be written", [&] (HardwareBankSlots& s)
          {
              // A failed edit of a slot already marked must not clear its mark: 23 stays in the
              // list.
              const ScopedFailingRename failing (bank.slotFile (23));
              EXPECT_FALSE (s.renameSlot (23, "Never").wasOk());
          },                                                                                                              { 23, 24, 26, 30, 31, 40 } },
        { "a marked slot's swap that fails", [&] (HardwareBankSlots& s)
          {
              const ScopedFailingRename failing (bank.slotFile (24), ScopedFailingRename::Calls::exchange);
              EXPECT_TRUE (s.swapSlots ({ 24 }, 50).anyFailed());
          },                                                                                                              { 23, 24, 26, 30, 31, 40 } },
        { "a drop onto marked slots that fails", [&] (HardwareBankSlots& s)
          {
              const ScopedFailingRename failing (bank.slotFile (40));
              // Two copies of the library preset dropped at 40 go to 40 and 41; slot 40's write
              // fails, yet the list gains 41 and keeps 40, which an earlier step marked.
              EXPECT_TRUE (s.dropPresetFiles ({ library / "Lib.syx", library / "Lib.syx" }, 40).anyFailed());
          },                                                                                                              { 23, 24, 26, 30, 31, 40, 41 } },
        { "some slots sent",     [] (HardwareBankSlots& s) { s.clearModified (std::vector<int> { 24, 30, 31, 40, 41 }); },  { 23, 26 } },
        { "one slot sent",       [] (HardwareBankSlots& s) { s.clearModified (23); },                                  { 26 } },
        { "the bank fetched",    [] (HardwareBankSlots& s) { s.clearAllModified(); },                                  {} },
    };

    // SCOPED_TRACE tags every failure inside the loop with the step's description.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.edit (slots);
        EXPECT_EQ (slots.getModifiedSlots(), step.marked);

        // The next start: a new table of the same folder.
        HardwareBankSlots next (bank.t.folder, bank.scanner);
        // The second table is only constructed, never reloaded, and must already hold the marks
        // the first stored.
        EXPECT_EQ (next.getModifiedSlots(), step.marked);
    }

    // The marks file is no row, and an old one is no temporary to sweep.
    slots.setModified (77);
    // After a fresh mark the marks file must exist beside the slot files.
    const auto marksFile = bank.t / HardwareBankSlots::marksFileName;
    ASSERT_TRUE (marksFile.existsAsFile());
    // The marks file is aged two days and another file is written into the folder through
    // AtomicFileWriter; the marks must survive that write and still read { 77 }, and reload must
    // still count 128 rows.
    marksFile.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::days (2));
    ASSERT_TRUE (AtomicFileWriter::replaceWithText (bank.t / "other.txt", "a write that sweeps the folder"));
    slots.reload();
    EXPECT_EQ (slots.getNumRows(), 128);
    EXPECT_EQ (HardwareBankSlots (bank.t.folder, bank.scanner).getModifiedSlots(), std::vector<int> { 77 });
}

// Two tables on one folder: each mark is merged into the shared file rather than overwriting the
// other's, so a third table reads { 3, 5 }.
TEST (HardwareBankSlots, TwoTablesOfOneFolderKeepEachOthersMarks)
{
    // Two plug-ins open on one data folder.
    BankFolder bank;
    bank.fillAll();
    HardwareBankSlots first (bank.t.folder, bank.scanner), second (bank.t.folder, bank.scanner);

    first.setModified (3);
    second.setModified (5);
    EXPECT_EQ (HardwareBankSlots (bank.t.folder, bank.scanner).getModifiedSlots(), (std::vector<int> { 3, 5 }));

    // A reload brings in marks another table stored, not only the rows.
    second.reload();
    EXPECT_EQ (second.getModifiedSlots(), (std::vector<int> { 3, 5 })) << "a reload shows the other table's marks";

    first.clearModified (3);   // sent by the first
    // Clearing 3 in the first table takes it out of the file too, so the second table loses it on
    // reload and a new table never sees it.
    second.reload();
    EXPECT_EQ (second.getModifiedSlots(), std::vector<int> { 5 });
    EXPECT_EQ (HardwareBankSlots (bank.t.folder, bank.scanner).getModifiedSlots(), std::vector<int> { 5 });
}

// Each case writes a marks file and expects the slots read from it. Anything but the expected
// form, a header line and then slot numbers of at most three digits below 128 separated by spaces
// or line ends, of modest size, is read as no marks at all rather than partly. Windows line ends
// are accepted.
TEST (HardwareBankSlots, AMarksFileThatIsNoneGivesNoMarksAndTheNextChangeReplacesIt)
{
    const juce::String header ("sorvanta modified slots 1\n");
    // write builds a maker that replaces the given file with that text.
    const auto write = [] (const juce::String& text) { return [text] (const juce::File& f) { f.replaceWithText (text, false, false, "\n"); }; };
    struct Case { const char* what; std::function<void (const juce::File&)> make; std::vector<int> marked; };
    // A slot of 128, a four-digit number, a trailing letter, a cut header, some 8000 bytes of
    // numbers or a different header line each give no marks. The pipe is a FIFO with no writer,
    // which a blocking open for reading would wait on forever.
    const Case cases[] = {
        { "as written",             write (header + "003 127\n"),                       { 3, 127 } },
        { "with Windows line ends", write ("sorvanta modified slots 1\r\n3 127\r\n"), { 3, 127 } },
        { "without its header",     write ("003 127\n"),                                {} },
        { "another header",         write ("sorvanta modified slots 10\n003\n"),       {} },
        { "a slot past the last",   write (header + "003 128\n"),                       {} },
        { "a long number",          write (header + "0003\n"),                          {} },
        { "not a number",           write (header + "3x\n"),                            {} },
        { "cut short",              write (header.substring (0, 10)),                   {} },
        { "too large",              write (header + juce::String::repeatedString ("003 ", 2000)), {} },
        { "a pipe",                 [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BankFolder bank ({ 3, 4 });
        // The maker gets the path of the marks file in the new bank folder.
        c.make (bank.t / HardwareBankSlots::marksFileName);

        HardwareBankSlots slots (bank.t.folder, bank.scanner);
        slots.reload();
        EXPECT_EQ (slots.getModifiedSlots(), c.marked);

        // The first change after any file writes a whole new one: the expected list is the marks
        // read plus 4, sorted, so { 3, 127 } becomes { 3, 4, 127 } and every rejected file becomes
        // just { 4 }.
        slots.setModified (4);
        auto expected = c.marked;
        expected.push_back (4);
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (HardwareBankSlots (bank.t.folder, bank.scanner).getModifiedSlots(), expected);
    }
}

namespace
{
    /** Every kind of slot edit on a bank of slots 0 to 8 (9 missing) whose
        marks cannot be stored while `spoil` holds: each is refused with a
        reason that names the marks file and says `reason`, and leaves every
        slot file and every mark as it was, for this table and for the next
        start. Once `mend` has run, the same edits go ahead and are marked. */
    void checkEditsAreRefusedWhileTheirMarksCannotBeStored (const juce::File& folder,
                                                           const std::function<void()>& spoil,
                                                           const std::function<void()>& mend,
                                                           const juce::String& reason)
    {
        // Slots 0 to 8 hold distinct presets and slot 9 stays missing, so one edit can target a
        // missing slot.
        for (int s = 0; s < 9; ++s)
            writePreset (HardwareBankSlots::slotFile (folder, s), slotName (s), s % 32, s);
        // Two library presets to drop, kept outside the bank folder.
        LibraryTempFolder library;
        writePreset (library / "a.syx", "Lib A");
        writePreset (library / "b.syx", "Lib B");

        PresetFolderScanner scanner;
        // Its own scanner, so the helper starts with no cached rows.
        HardwareBankSlots slots (folder, scanner);
        slots.reload();
        // Slot 1 is marked before the marks are spoiled; every refused edit must leave exactly { 1
        // }.
        ASSERT_TRUE (slots.setModified (1).wasOk());

        // Edits report either as an EditReport with a list of problems or as a Result; both are
        // flattened to one string so the checks below treat them alike, an empty string meaning
        // success.
        const auto problemsOf = [] (const HardwareBankSlots::EditReport& r)   { return r.problems.joinIntoString ("\n"); };
        const auto failureOf = [] (const juce::Result& r)                      { return r.getErrorMessage(); };

        struct Edit { const char* what; std::function<juce::String (HardwareBankSlots&)> edit; std::vector<int> rows; };
        // Each entry lists the slots the edit changes, marked once the marks can be stored:
        // dragging 3 and 5 onto 0 touches 0, 3 and 5; a slot onto itself marks only itself; two
        // presets dropped at 4 fill 4 and 5.
        const Edit edits[] = {
            { "a rename",                  [&] (HardwareBankSlots& s) { return failureOf (s.renameSlot (2, "Renamed")); },       { 2 } },
            { "a swap",                    [&] (HardwareBankSlots& s) { return problemsOf (s.swapSlots ({ 3 }, 4)); },           { 3, 4 } },
            { "a swap by two writes",      [&] (HardwareBankSlots& s)
              {
                  const ScopedRefusedRename fileSystem (ScopedRefusedRename::Refused::exchange);
                  return problemsOf (s.swapSlots ({ 5 }, 6));
              },                                                                                                                   { 5, 6 } },
            { "two slots dragged",         [&] (HardwareBankSlots& s) { return problemsOf (s.swapSlots ({ 3, 5 }, 0)); },        { 0, 3, 5 } },
            { "a slot onto itself",        [&] (HardwareBankSlots& s) { return problemsOf (s.swapSlots ({ 7 }, 7)); },           { 7 } },
            { "a swap onto a missing slot", [&] (HardwareBankSlots& s) { return problemsOf (s.swapSlots ({ 8 }, 9)); },          { 8, 9 } },
            { "two presets dropped",       [&] (HardwareBankSlots& s)
              {
                  return problemsOf (s.dropPresetFiles ({ library / "a.syx", library / "b.syx" }, 4));
              },                                                                                                                   { 4, 5 } },
            { "a slot marked",             [&] (HardwareBankSlots& s) { return failureOf (s.setModified (8)); },                 { 8 } },
        };

        // The bytes of slots 0 to 9, the missing slot 9 giving an empty block, to show after each
        // refusal that no file changed.
        std::vector<juce::MemoryBlock> before;
        for (int s = 0; s < 10; ++s)
            before.push_back (contentOf (HardwareBankSlots::slotFile (folder, s)));
        const std::vector<int> marked { 1 };
        const auto marksFile = folder.getChildFile (HardwareBankSlots::marksFileName);

        // From here until mend runs, storing the marks fails in the way the caller arranged.
        spoil();
        for (const auto& e : edits)
        {
            SCOPED_TRACE (e.what);
            const auto told = e.edit (slots);
            // The refusal must name the marks file by its full quoted path and give the cause, so
            // a user can find what to repair.
            EXPECT_TRUE (told.contains (marksFile.getFullPathName().quoted())) << "refused without naming the marks file: " << told;
            EXPECT_TRUE (told.contains (reason)) << told;
            // Every slot, the missing one included, must hold exactly what it held before the edit
            // was tried.
            for (int s = 0; s < 10; ++s)
                EXPECT_TRUE (holds (HardwareBankSlots::slotFile (folder, s), before[(size_t) s])) << "a slot changed unmarked";
            EXPECT_EQ (slots.getModifiedSlots(), marked);
            // A reload must not pick up a mark either, showing nothing reached the file, and no
            // hidden temporary may be left behind.
            slots.reload();
            EXPECT_EQ (slots.getModifiedSlots(), marked) << "after a reload";
            EXPECT_EQ (leftoversIn (folder), "");
        }
        // After mend the marks can be stored again.
        mend();

        // A new table still reads only { 1 }: the refused edits stored nothing.
        EXPECT_EQ (HardwareBankSlots (folder, scanner).getModifiedSlots(), marked) << "the next start";

        // The same edits once the marks can be stored: each goes ahead, marked.
        std::set<int> all (marked.begin(), marked.end());
        // Now each edit must succeed, and after each the stored marks are the union so far: { 1, 2
        // } after the rename, then { 1, 2, 3, 4 } after the swap, ending with every slot from 0 to
        // 9.
        for (const auto& e : edits)
        {
            SCOPED_TRACE (juce::String (e.what) + ", the marks stored");
            EXPECT_EQ (e.edit (slots), "");
            all.insert (e.rows.begin(), e.rows.end());
            EXPECT_EQ (HardwareBankSlots (folder, scanner).getModifiedSlots(), std::vector<int> (all.begin(), all.end()));
        }
    }
}

// Two ways the marks cannot be stored: a non-empty folder where the marks file belongs, and a
// marks file whose every rename fails with EIO. Each case gives the text its refusals must
// contain.
TEST (HardwareBankSlots, AnEditWhoseMarksCannotBeStoredIsRefusedWithTheReasonAndChangesNothing)
{
    // Held outside the cases so that spoil can create the failing rename and mend, a separate
    // call, can check it was met and remove it.
    std::unique_ptr<ScopedFailingRename> failing;
    struct Case { const char* what; std::function<void (const juce::File&)> spoil, mend; juce::String reason; };
    const Case cases[] = {
        { "a folder in the marks file's place",
          [] (const juce::File& marks)
          {
              // The existing marks file is moved aside and brought back by mend, so the marks set
              // before the spoil return intact.
              ASSERT_TRUE (marks.moveFileTo (marks.getSiblingFile ("kept")));
              ASSERT_TRUE (marks.createDirectory().wasOk());
              // A file inside keeps the folder from being empty, so it cannot be removed or
              // replaced as an empty one.
              ASSERT_TRUE (marks.getChildFile ("inside").replaceWithText ("x"));
          },
          [] (const juce::File& marks)
          {
              ASSERT_TRUE (marks.deleteRecursively());
              ASSERT_TRUE (marks.getSiblingFile ("kept").moveFileTo (marks));
          },
          "is a folder" },
        { "a marks file that cannot be replaced",
          [&] (const juce::File& marks) { failing = std::make_unique<ScopedFailingRename> (marks, ScopedFailingRename::Calls::all, EIO); },
          [&] (const juce::File&)       { ASSERT_GT (failing->getFailures(), 0); failing.reset(); },
          std::strerror (EIO) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LibraryTempFolder folder;
        // The path each case spoils; the helper writes the slot files into the same folder.
        const auto marks = folder / HardwareBankSlots::marksFileName;
        checkEditsAreRefusedWhileTheirMarksCannotBeStored (folder.folder, [&] { c.spoil (marks); }, [&] { c.mend (marks); }, c.reason);
    }
}

namespace
{
    // The environment variable whose presence tells the child run that it is inside a mount
    // namespace of its own.
    constexpr const char* privateMountVariable = "SORVANTA_MOUNT_NAMESPACE_OF_ITS_OWN";
}

// Run by the test below in a mount namespace of its own: it mounts a small
// file system there, which nobody else sees and which goes with the process.
TEST (HardwareBankSlotsOnAFullDisk, DISABLED_InAFileSystemOfItsOwn)
{
    // Run on its own this test would mount over a folder others see, so it skips unless the parent
    // test set the variable.
    if (std::getenv (privateMountVariable) == nullptr)
        GTEST_SKIP() << "only in a mount namespace of its own";

    LibraryTempFolder mountPoint;
    // A 256 KiB tmpfs over the temporary folder, without setuid programs or device files; where
    // mounting is not allowed the test skips, and the parent reads the skip from its output.
    if (::mount ("tmpfs", mountPoint.folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs: " << std::strerror (errno);
    // Detaches the mount on every way out of the test, failed assertions included; MNT_DETACH lets
    // it go even while files in it are open.
    struct Unmount { juce::File at; ~Unmount() { ::umount2 (at.getFullPathName().toRawUTF8(), MNT_DETACH); } } unmount { mountPoint.folder };

    // The bank folder inside the tmpfs; the helper writes its nine presets there while space
    // remains.
    const auto bank = mountPoint / "Hardware bank";
    const auto filler = mountPoint / "filler";
    // Fills the tmpfs: writes 4 KiB blocks until a write fails, then requires the failure to be
    // ENOSPC, so no later write of the marks can find room.
    const auto fill = [&]
    {
        const int fd = ::open (filler.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE (fd, 0);
        const std::vector<char> block (4096, 'x');
        while (::write (fd, block.data(), block.size()) > 0) {}
        // errno is kept before close, which may change it.
        const auto error = errno;
        ::close (fd);
        ASSERT_EQ (error, ENOSPC);
    };

    // Deleting the filler frees the space again.
    checkEditsAreRefusedWhileTheirMarksCannotBeStored (bank, fill, [&] { ASSERT_TRUE (filler.deleteFile()); }, std::strerror (ENOSPC));
}

// Runs the disabled test above in a child started by unshare with a mount namespace of its own and
// private propagation, so its mount does not reach the rest of the system. The child is this test
// program, filtered to that one test, given the variable and two minutes.
TEST (HardwareBankSlotsOnAFullDisk, AnEditWhoseMarksCannotBeStoredIsRefusedAndChangesNothing)
{
    // A full file system of its own: a tmpfs mounted in a mount namespace of
    // a child's own (root may make one; anyone else in a user namespace).
    juce::StringArray command { "unshare", "--mount", "--propagation", "private" };
    // Without root, --map-root-user goes right after unshare, making the child root inside a new
    // user namespace so that it may mount.
    if (::geteuid() != 0)
        command.insert (1, "--map-root-user");
    command.addArray ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                        "--gtest_also_run_disabled_tests", "--gtest_filter=HardwareBankSlotsOnAFullDisk.DISABLED_InAFileSystemOfItsOwn" });
    // The child only checks that the variable is set; its value does not matter.
    const auto run = runProgram (command, { { privateMountVariable, juce::String ("1") } }, 120 * 1000);

    // The child ran and did not skip only if gtest's summary banner appears without a SKIPPED
    // line; then its result decides this test.
    if (run.output.contains ("[==========]") && ! run.output.contains ("[  SKIPPED ]"))
    {
        EXPECT_EQ (run.exitCode, 0) << run.describe() << "\n" << run.output;
        EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;
        std::cout << "[          ] a full tmpfs of 256 KB in a mount namespace of its own\n";
        return;
    }

    // No namespace or no tmpfs here (a container without the privilege): a
    // limit on the size of files stops every write as the full disk would.
    std::cout << "[          ] no file system of its own here (" << run.output.trim().replace ("\n", " ")
              << "): a file-size limit stands in for the full disk\n";
    // Otherwise a file-size limit of 0 makes every write into a file fail with EFBIG, and the same
    // helper runs on an ordinary folder.
    LibraryTempFolder folder;
    // Held in a pointer so spoil can set the limit and mend lift it.
    std::unique_ptr<ScopedFileSizeLimit> limit;
    checkEditsAreRefusedWhileTheirMarksCannotBeStored (folder.folder, [&] { limit = std::make_unique<ScopedFileSizeLimit> (0); },
                                                       [&] { limit.reset(); }, std::strerror (EFBIG));
}

// A marks file with mode 0: the owner's own is still read and left readable and writable by its
// owner; another user's cannot be read, gives no marks, and is replaced by the table's next write.
// Only root can give a file to another user, so that case runs only as root.
TEST (HardwareBankSlots, AMarksFileWithoutItsOwnersPermissionIsReadAndLeftReadableByItsOwner)
{
    // As an ordinary user, in a folder of that user's: root reads whatever
    // the permissions say. A file of another user can be replaced but not
    // read, nor its permissions changed.
    const bool asRoot = ::geteuid() == 0;
    // The uid the files are given when running as root.
    constexpr uid_t nobody = 65534;
    struct Case { const char* what; bool anotherUsers; std::vector<int> marked; };
    const Case cases[] = {
        { "the owner's own file",   false, { 3, 4, 5, 6 } },
        { "another user's file",    true,  { 4, 5, 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.anotherUsers && ! asRoot)
        {
            std::cout << "[          ] " << c.what << ": only root can make another user's file\n";
            continue;
        }

        BankFolder bank ({ 3, 4, 5 });
        const auto marksFile = bank.t / HardwareBankSlots::marksFileName;
        ASSERT_TRUE (marksFile.replaceWithText ("sorvanta modified slots 1\n003\n"));
        // As root, every entry in the bank goes to uid 65534, and then the folder; in the second
        // case the marks file is skipped, so it stays root's while the folder and slots are the
        // other user's.
        if (asRoot)
            for (const auto& entry : juce::RangedDirectoryIterator (bank.t.folder, false, "*", juce::File::findFilesAndDirectories))
                if (entry.getFile() != marksFile || ! c.anotherUsers)
                    ASSERT_EQ (::chown (entry.getFile().getFullPathName().toRawUTF8(), nobody, nobody), 0);
        if (asRoot)
            ASSERT_EQ (::chown (bank.t.folder.getFullPathName().toRawUTF8(), nobody, nobody), 0);
        // No permission bits at all, not even for the owner.
        ASSERT_EQ (::chmod (marksFile.getFullPathName().toRawUTF8(), 0), 0);

        const HostileFiles::ScopedOrdinaryFileAccess ordinary (true);
        HardwareBankSlots slots (bank.t.folder, bank.scanner);
        slots.reload();
        // The owner's file gives { 3 } despite mode 0; another user's gives nothing.
        EXPECT_EQ (slots.getModifiedSlots(), c.anotherUsers ? std::vector<int>() : std::vector<int> { 3 });

        // A mark (which reads nothing after it), then an edit.
        const auto ownerMayReadAndWrite = [&]() -> ::testing::AssertionResult
        {
            // Checks that the file exists and that the mode masked with 0600 is 0600, owner read
            // and write both set; on failure the permission bits print in octal.
            struct stat info {};
            if (::stat (marksFile.getFullPathName().toRawUTF8(), &info) != 0)
                return ::testing::AssertionFailure() << "no marks file";
            if ((info.st_mode & 0600) != 0600)
                return ::testing::AssertionFailure() << "mode " << std::oct << (info.st_mode & 0777);
            return ::testing::AssertionSuccess();
        };
        // setModified rewrites the marks file, and the file it leaves must give its owner read and
        // write.
        EXPECT_TRUE (slots.setModified (6).wasOk());
        EXPECT_TRUE (ownerMayReadAndWrite()) << "after a mark";
        EXPECT_FALSE (slots.swapSlots ({ 4 }, 5).anyFailed());
        EXPECT_TRUE (ownerMayReadAndWrite()) << "after a swap";
        // The owner's case keeps 3 from before and adds 6 and the swapped 4 and 5; in the other
        // user's case 3 was never read, leaving { 4, 5, 6 }.
        EXPECT_EQ (HardwareBankSlots (bank.t.folder, bank.scanner).getModifiedSlots(), c.marked) << "the next start";
    }
}

// For each edit, the first slot file it changes is watched; the marks file is read from disk the
// first time that file is about to change, and must already list every row the edit changes.
TEST (HardwareBankSlots, EveryEditHasStoredItsMarksWhenItsFirstSlotFileChanges)
{
    // Whatever stops an edit after its first change of a slot file (a crash,
    // a kill) leaves that change marked: the edit is held there and the
    // marks file looked at.
    LibraryTempFolder library;
    writePreset (library / "a.syx", "Lib A");
    writePreset (library / "b.syx", "Lib B");

    struct Case { const char* what; int firstChanged; std::function<void (HardwareBankSlots&)> edit; std::vector<int> rows; };
    // firstChanged is the slot whose file each edit changes first: a swap writes its target first
    // (4 for 3 onto 4, 9 for 3 onto the missing 9), a drop its drop row.
    const Case cases[] = {
        { "a rename",                   2, [] (HardwareBankSlots& s) { EXPECT_TRUE (s.renameSlot (2, "Renamed").wasOk()); },   { 2 } },
        { "a swap",                     4, [] (HardwareBankSlots& s) { EXPECT_FALSE (s.swapSlots ({ 3 }, 4).anyFailed()); },   { 3, 4 } },
        { "a swap by two writes",       4, [] (HardwareBankSlots& s)
          {
              const ScopedRefusedRename fileSystem (ScopedRefusedRename::Refused::exchange);
              EXPECT_FALSE (s.swapSlots ({ 3 }, 4).anyFailed());
          },                                                                                                                     { 3, 4 } },
        { "a swap onto a missing slot", 9, [] (HardwareBankSlots& s) { EXPECT_FALSE (s.swapSlots ({ 3 }, 9).anyFailed()); },   { 3, 9 } },
        { "two presets dropped",        5, [&] (HardwareBankSlots& s)
          {
              EXPECT_FALSE (s.dropPresetFiles ({ library / "a.syx", library / "b.syx" }, 5).anyFailed());
          },                                                                                                                     { 5, 6 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Nine presets, with slot 9 left missing for the swap onto a missing slot.
        BankFolder bank ({ 0, 1, 2, 3, 4, 5, 6, 7, 8 });
        HardwareBankSlots slots (bank.t.folder, bank.scanner);
        slots.reload();

        std::optional<std::vector<int>> storedThen;
        {
            // Error 0 here: the edits below are still expected to succeed, so the hook only
            // observes the moment before each call on that file, and its first run copies what the
            // marks file holds.
            ScopedFailingRename firstChange (bank.slotFile (c.firstChanged), ScopedFailingRename::Calls::all, 0);
            firstChange.beforeEachFailure ([&] { if (! storedThen) storedThen = marksStoredIn (bank.t.folder); });
            c.edit (slots);
        }

        // Without an observation the edit never touched that slot's file, and the check below
        // would prove nothing.
        ASSERT_TRUE (storedThen.has_value()) << "the edit never changed slot " << c.firstChanged;
        EXPECT_EQ (*storedThen, c.rows) << "the marks stored when the first slot file changed";
        // The marks in memory end with the same rows.
        EXPECT_EQ (slots.getModifiedSlots(), c.rows);
    }
}

TEST (HardwareBankSlots, RenameWritesTheNameIntoTheSlotFileOnly)
{
    // Slots 3 and 4 are presets and slot 9 is cut to 380 bytes, one short of the 381 of a whole
    // preset checked below.
    BankFolder bank ({ 3, 4 });
    (bank.slotFile (9)).replaceWithData (presetBytes ("Short").getData(), 380);

    HardwareBankSlots slots (bank.t.folder, bank.scanner);
    slots.reload();
    // Set in sync first, so the rename can be seen to take the table out of sync.
    slots.setInSync (true);
    const auto neighbour = contentOf (bank.slotFile (4));
    // Slot 3's words read before the rename, for comparison with after.
    SysexReader before (bank.slotFile (3));

    // A 21-character name is cut to 16, "Renamed Brass 12"; words 17 to 114 must be unchanged and
    // the file stays 381 bytes, so the rename writes the name and nothing else.
    ASSERT_TRUE (slots.renameSlot (3, "Renamed Brass 1234567").wasOk());
    const SysexReader after (bank.slotFile (3));
    EXPECT_EQ (after.getPresetName(), "Renamed Brass 12");
    for (int w = 17; w < 115; ++w)
        EXPECT_EQ (after.getWord (w), before.getWord (w)) << "word " << w;
    EXPECT_EQ (bank.slotFile (3).getSize(), 381);
    // The row shows the new name without an explicit reload.
    EXPECT_EQ (slots.getRow (3).name, "Renamed Brass 12") << "the rows are read again";
    EXPECT_TRUE (holds (bank.slotFile (4), neighbour));
    EXPECT_EQ (slots.getModifiedSlots(), (std::vector<int> { 3 }));
    EXPECT_FALSE (slots.isInSync());

    // A missing slot file becomes the empty preset carrying the name.
    ASSERT_TRUE (slots.renameSlot (20, "New").wasOk());
    // Renaming the missing slot 20 writes a new preset holding only the name, with word 40 zero.
    EXPECT_EQ (presetNameIn (bank.slotFile (20)), "New");
    EXPECT_EQ (SysexReader (bank.slotFile (20)).getWord (40), 0);

    // A slot file that is no preset is left alone, and the row is not marked.
    const auto rename = slots.renameSlot (9, "Never");
    // The refusal names the bad size, 380 bytes, and the file keeps that size.
    EXPECT_FALSE (rename.wasOk());
    EXPECT_TRUE (rename.getErrorMessage().contains ("380")) << rename.getErrorMessage();
    EXPECT_EQ (bank.slotFile (9).getSize(), 380);
    EXPECT_FALSE (slots.isModified (9));

    // Slot 300 is outside the bank and is refused.
    EXPECT_FALSE (slots.renameSlot (300, "Nowhere").wasOk());
}

// A drop fills one slot per file from the drop row on, in order, stopping after slot 127: three
// files onto 126 fill 126 and 127, c.syx falling past the end with no problem. A bad file keeps
// its place without shifting the others: at row 40, a.syx goes to 40, short.syx is refused as one
// problem, b.syx goes to 42 and 41 is left. A row of -1 or 128 changes nothing and reports
// nothing.
TEST (HardwareBankSlots, DroppedPresetsFillRowsFromTheDropRowToTheLast)
{
    struct Case
    {
        const char* what;
        int row;
        std::vector<const char*> sources;   // files in the library folder
        std::vector<int> changed;
        int problems;
    };
    const Case cases[] = {
        { "one preset",                   10,  { "a.syx" },                     { 10 },       0 },
        { "three onto row 126",           126, { "a.syx", "b.syx", "c.syx" },   { 126, 127 }, 0 },
        { "a bad file among good ones",   40,  { "a.syx", "short.syx", "b.syx" }, { 40, 42 }, 1 },
        { "a file that is gone",          40,  { "gone.syx" },                  {},           1 },
        { "no row under the pointer",     -1,  { "a.syx" },                     {},           0 },
        { "past the last row",            128, { "a.syx" },                     {},           0 },
    };

    for (const auto& c : cases)
    {
        BankFolder bank;
        bank.fillAll();
        LibraryTempFolder library;
        writePreset (library / "a.syx", "Lib A");
        writePreset (library / "b.syx", "Lib B");
        writePreset (library / "c.syx", "Lib C");
        (library / "short.syx").replaceWithData (presetBytes ("Short").getData(), 200);

        HardwareBankSlots slots (bank.t.folder, bank.scanner);
        slots.reload();

        juce::Array<juce::File> files;
        for (auto s : c.sources)
            files.add (library / s);

        const auto report = slots.dropPresetFiles (files, c.row);
        EXPECT_EQ (report.changedRows, c.changed) << c.what;
        EXPECT_EQ (report.problems.size(), c.problems) << c.what;
        // Only slots actually written are marked.
        EXPECT_EQ (slots.getModifiedSlots(), c.changed) << c.what;

        // Each changed slot must hold the very bytes of its source at index i = s − row: at row
        // 40, slot 42 takes files[2], b.syx. Every other slot keeps its name.
        for (int s = 0; s < 128; ++s)
        {
            const auto i = s - c.row;
            const bool changed = std::find (c.changed.begin(), c.changed.end(), s) != c.changed.end();
            if (changed)
                EXPECT_TRUE (holds (bank.slotFile (s), contentOf (files[i]))) << c.what << " slot " << s;
            else
                EXPECT_EQ (presetNameIn (bank.slotFile (s)), slotName (s)) << c.what << " slot " << s;
        }
    }
}

// A single swap exchanges two slots; several dragged slots rotate through the target. With 3 and 4
// dragged onto 7, the first dragged slot takes the target's preset, each later one the preset of
// the one dragged before it, and the target the last one's: 3 gets 7's, 4 gets 3's, 7 gets 4's.
// Dragging 4 then 3 turns the chain the other way.
TEST (HardwareBankSlots, SwapsExchangeSlotsAndSeveralDraggedSlotsRotate)
{
    struct Case
    {
        const char* what;
        std::vector<int> dragged;
        int target;
        std::vector<int> present;                      // slot files that exist before
        std::vector<std::pair<int, int>> holds;        // slot -> the slot whose preset it holds after
        std::vector<int> marked;
        int problems;
    };
    // A slot onto itself changes no file yet is marked. Onto a missing slot copies: 9 gets 3's
    // preset and 3 keeps its own. From a missing slot is one problem and marks nothing; slot 200
    // is no row and is ignored without a problem.
    const Case cases[] = {
        { "3 onto 7",               { 3 },    7, { 3, 7 },    { { 3, 7 }, { 7, 3 } },            { 3, 7 }, 0 },
        { "3 onto itself",          { 3 },    3, { 3, 7 },    { { 3, 3 }, { 7, 7 } },            { 3 },    0 },
        { "3 and 4 onto 7",         { 3, 4 }, 7, { 3, 4, 7 }, { { 3, 7 }, { 4, 3 }, { 7, 4 } }, { 3, 4, 7 }, 0 },
        { "4 and 3 onto 7",         { 4, 3 }, 7, { 3, 4, 7 }, { { 4, 7 }, { 3, 4 }, { 7, 3 } }, { 3, 4, 7 }, 0 },
        { "onto a missing slot",    { 3 },    9, { 3 },       { { 3, 3 }, { 9, 3 } },            { 3, 9 }, 0 },
        { "from a missing slot",    { 9 },    3, { 3 },       { { 3, 3 } },                      {},       1 },
        { "a slot that is no row",  { 200 },  3, { 3 },       { { 3, 3 } },                      {},       0 },
    };

    // Where the file system cannot exchange two names, the same by two writes.
    for (const auto refused : { ScopedRefusedRename::Refused::nothing, ScopedRefusedRename::Refused::exchange })
    {
        // Every case runs twice: with names exchanged, then with the exchange refused so that each
        // swap is done by two writes.
        const ScopedRefusedRename fileSystem (refused);

        for (const auto& c : cases)
        {
            const auto what = juce::String (c.what) + ", " + ScopedRefusedRename::describe (refused);
            // Only the case's present slots are written, so missing slots stay missing.
            BankFolder bank (c.present);
            HardwareBankSlots slots (bank.t.folder, bank.scanner);
            slots.reload();

            const auto report = slots.swapSlots (c.dragged, c.target);
            EXPECT_EQ (report.problems.size(), c.problems) << what;
            EXPECT_EQ (slots.getModifiedSlots(), c.marked) << what;

            for (const auto& [slot, from] : c.holds)
            {
                EXPECT_TRUE (holds (bank.slotFile (slot), presetBytes (slotName (from), from % 32, from)))
                    << what << ": slot " << slot << " should hold slot " << from << "'s preset";
                EXPECT_EQ (slots.getRow (slot).name, slotName (from)) << what;
            }
            // Neither way of swapping may leave a hidden temporary or journal; only the marks file
            // and the lock file may remain.
            for (const auto& entry : juce::RangedDirectoryIterator (bank.t.folder, false, ".*", juce::File::findFilesAndDirectories))
                EXPECT_TRUE (entry.getFile().getFileName() == HardwareBankSlots::marksFileName
                             || entry.getFile().getFileName() == BankFolderLock::lockFileName)
                    << what << ": something hidden was left behind: " << folderListing (bank.t.folder);
        }

        // Without a counted refusal the second pass would have repeated the first.
        if (refused != ScopedRefusedRename::Refused::nothing)
            EXPECT_GT (fileSystem.getRefusals(), 0) << "the swaps never met the refusal";
    }
}

// A slot file of zero bytes: dragging 3 onto it copies 3's preset there and slot 3 keeps its own,
// as with a missing slot.
TEST (HardwareBankSlots, AnEmptySlotFileTakesACopyOfTheDraggedSlot)
{
    BankFolder bank ({ 3 });
    bank.slotFile (7).create();

    HardwareBankSlots slots (bank.t.folder, bank.scanner);
    slots.reload();
    const auto report = slots.swapSlots ({ 3 }, 7);

    EXPECT_FALSE (report.anyFailed());
    EXPECT_EQ (presetNameIn (bank.slotFile (7)), slotName (3));
    EXPECT_EQ (presetNameIn (bank.slotFile (3)), slotName (3));
}

namespace
{
    /** A journal as a swap of slot files a and b writes it before it writes
        either slot: the format a later start must still read. */
    juce::MemoryBlock journalBytes (const juce::String& nameA, const juce::MemoryBlock& a,
                                    const juce::String& nameB, const juce::MemoryBlock& b)
    {
        // Written with JUCE streams: a null-terminated UTF-8 header and the two file names, then
        // each file's size as a 32-bit little-endian int followed by its bytes, a's then b's, both
        // as they were before the swap.
        juce::MemoryOutputStream out;
        out.writeString ("sorvanta slot swap 1");
        out.writeString (nameA);
        out.writeString (nameB);
        for (const auto* bytes : { &a, &b })
        {
            out.writeInt ((int) bytes->getSize());
            out.write (bytes->getData(), bytes->getSize());
        }
        return out.getMemoryBlock();
    }
}

// A journal for slot 3 dragged onto 7 records both presets from before the swap. Whichever write
// the crash stopped before, the start is expected to end with 3 holding 7's preset and 7 holding
// 3's, both marked, and the journal gone. A journal cut short or of empty blocks is kept and
// changes nothing.
TEST (HardwareBankSlots, ASwapACrashCutShortIsFinishedAtTheNextStart)
{
    // Slot 3 was dragged onto slot 7 where the two names cannot be exchanged;
    // the crash left the slots and the journal as each case says.
    const auto a = presetBytes (slotName (3), 3, 3), t = presetBytes (slotName (7), 7, 7), x = presetBytes ("Newer", 1, 99);
    // The journal a swap of 3 onto 7 writes: 003.syx held a, 007.syx held t.
    const auto journal = journalBytes ("003.syx", a, "007.syx", t);
    // Ten bytes short, so the second block's stated size runs past the end of the data.
    const juce::MemoryBlock cutShort (journal.getData(), journal.getSize() - 10);
    const juce::MemoryBlock noJournal;
    const auto emptyBlocks = journalBytes ("003.syx", noJournal, "007.syx", noJournal);   // found by fuzzing: JUCE compared them with a null pointer

    struct Case
    {
        const char* what;
        const juce::MemoryBlock *slot3, *slot7, *journalContent;
        const juce::MemoryBlock *slot3After, *slot7After;
        bool journalStays;
        std::vector<int> marked;
    };
    // When 7 holds a newer preset x, neither of those recorded, the start is expected to keep x,
    // still give 3 the preset t, and mark both.
    const Case cases[] = {
        { "before the first write",          &a, &t, &journal,  &t, &a, false, { 3, 7 } },
        { "between the two writes",          &a, &a, &journal,  &t, &a, false, { 3, 7 } },
        { "before the journal was removed",  &t, &a, &journal,  &t, &a, false, { 3, 7 } },
        { "slot 7 was written since",        &a, &x, &journal,  &t, &x, false, { 3, 7 } },
        { "a journal cut short",             &a, &a, &cutShort, &a, &a, true,  {} },
        { "a journal of empty blocks",       &a, &a, &emptyBlocks, &a, &a, true, {} },
        { "no journal",                      &a, &a, &noJournal, &a, &a, false, {} },
    };

    for (const auto& c : cases)
    {
        BankFolder bank;
        bank.slotFile (3).replaceWithData (c.slot3->getData(), c.slot3->getSize());
        bank.slotFile (7).replaceWithData (c.slot7->getData(), c.slot7->getSize());
        // A name matching the pattern the tests count journals by: a leading .slot-swap., an id,
        // and the journal extension.
        const auto journalFile = bank.t / ".slot-swap.0123abcd.sorvanta-swap";
        // With no journal content no file is made, which gives the case without a journal.
        if (c.journalContent->getSize() > 0)
            journalFile.replaceWithData (c.journalContent->getData(), c.journalContent->getSize());

        // An old journal is no temporary of the writer: a write in the folder keeps it.
        journalFile.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (5));
        // The journal is aged five minutes and another file is written atomically into the folder;
        // the journal must still be there afterwards.
        ASSERT_TRUE (AtomicFileWriter::replaceWithText (bank.t / "other.txt", "x"));
        EXPECT_EQ (journalFile.existsAsFile(), c.journalContent->getSize() > 0) << c.what;

        // Only constructed, never reloaded: any finishing happens in the constructor.
        HardwareBankSlots slots (bank.t.folder, bank.scanner);

        EXPECT_TRUE (holds (bank.slotFile (3), *c.slot3After)) << c.what;
        EXPECT_TRUE (holds (bank.slotFile (7), *c.slot7After)) << c.what;
        EXPECT_EQ (journalFile.existsAsFile(), c.journalStays) << c.what;
        EXPECT_EQ (slots.getModifiedSlots(), c.marked) << c.what;
    }
}

TEST (HardwareBankSlots, AJournalNamingAnythingButTwoSlotFilesOfItsFolderIsLeftAlone)
{
    // Each file a journal names holds the preset the journal says it held
    // before the swap, so only the names keep the journal from being acted on.
    const auto a = presetBytes (slotName (3), 3, 3), t = presetBytes (slotName (7), 7, 7);
    struct Case { const char* what; const char* nameA; const char* nameB; };
    // The names tried: one reaching the parent folder through .., one inside a subfolder, and one
    // slot named twice. In each case both files, the journal and an empty mark list must remain.
    const Case cases[] = {
        { "a name leading out of the folder",      "../outside.syx", "007.syx" },
        { "the second name leading out",           "003.syx",        "../outside.syx" },
        { "a name in a folder inside",             "inner/003.syx",  "007.syx" },
        { "one slot named twice",                  "003.syx",        "003.syx" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LibraryTempFolder root;
        // The bank is a subfolder so that ../outside.syx lands in the temporary root the test
        // owns.
        const auto bank = root / "bank";
        const auto fileNamed = [&] (const char* name) { return bank.getChildFile (name); };
        writePreset (fileNamed (c.nameB), slotName (7), 7, 7);
        writePreset (fileNamed (c.nameA), slotName (3), 3, 3);   // named twice, the file holds the first preset
        const auto journal = journalBytes (c.nameA, a, c.nameB, t);
        const auto journalFile = bank.getChildFile (".slot-swap.0123abcd.sorvanta-swap");
        ASSERT_TRUE (journalFile.replaceWithData (journal.getData(), journal.getSize()));

        PresetFolderScanner scanner;
        HardwareBankSlots slots (bank, scanner);

        EXPECT_TRUE (holds (fileNamed (c.nameA), a));
        // With one name given twice there is only one file, already checked.
        if (std::strcmp (c.nameA, c.nameB) != 0)
            EXPECT_TRUE (holds (fileNamed (c.nameB), t));
        EXPECT_TRUE (journalFile.existsAsFile()) << "a journal that cannot be acted on was removed";
        EXPECT_TRUE (slots.getModifiedSlots().empty());
    }
}

// Slot 3 dragged onto 7 with failing writes. A failure may be left in place for the first start
// and is gone at the start after, so the table is checked at both.
TEST (HardwareBankSlots, ASwapByTwoWritesThatFailsIsUndoneOrLeftForTheNextStartToFinish)
{
    // Slot 3 dragged onto slot 7 where names cannot be exchanged: slot 7 is
    // written first, then slot 3. The journal read back at the next start is
    // the one the swap itself wrote.
    const auto a = presetBytes (slotName (3), 3, 3), t = presetBytes (slotName (7), 7, 7);

    // successesFirst lets that many writes of a file succeed before failing with EIO: slot 7 with
    // one success first lets its forward write through and fails the write that would restore it.
    struct Failing { int slot; int successesFirst; };
    struct Case
    {
        const char* what;
        std::vector<Failing> failing;         // while swapping
        std::vector<Failing> failingAtStart;  // still at the first start after it
        const juce::MemoryBlock *slot3, *slot7;                 // after the swap, and after the first start
        bool journalLeft;
        std::vector<int> marked;                                // after the swap, and at every start after it
        const juce::MemoryBlock *slot3Finally, *slot7Finally;   // after a start on a sound disk
    };
    // In the third case 3 fails at once, 7 already holds a and its undo fails, so both slots hold
    // a; the journal stays, the problem mentions the next start, and both are marked until a start
    // on a sound disk ends with 3 holding t and 7 holding a.
    const Case cases[] = {
        { "the first write fails",
          { { 7, 0 } },           {},           &a, &t, false, {}, &a, &t },
        { "the second write fails and the first is undone",
          { { 3, 0 } },           {},           &a, &t, false, {}, &a, &t },
        { "the second write and its undoing fail",
          { { 3, 0 }, { 7, 1 } }, {},           &a, &a, true,  { 3, 7 }, &t, &a },
        { "... and finishing fails at the first start",
          { { 3, 0 }, { 7, 1 } }, { { 3, 0 } }, &a, &a, true,  { 3, 7 }, &t, &a },
    };

    // Counts journals by their name pattern.
    const auto journals = [] (const juce::File& folder)
    {
        return folder.getNumberOfChildFiles (juce::File::findFiles, ".slot-swap.*.sorvanta-swap");
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BankFolder bank ({ 3, 7 });
        HardwareBankSlots slots (bank.t.folder, bank.scanner);
        slots.reload();

        {
            // The refused exchange forces two writes; only plain renames of the listed slot files
            // are failed.
            const ScopedRefusedRename fileSystem (ScopedRefusedRename::Refused::exchange);
            std::vector<std::unique_ptr<ScopedFailingRename>> faults;
            for (const auto& f : c.failing)
                faults.push_back (std::make_unique<ScopedFailingRename> (bank.slotFile (f.slot), ScopedFailingRename::Calls::plainRename,
                                                                         EIO, f.successesFirst));

            const auto report = slots.swapSlots ({ 3 }, 7);
            // Each planned failure must have been reached, or the case tested something else.
            for (const auto& fault : faults)
                ASSERT_GT (fault->getFailures(), 0) << "the swap never met the failure";
            // Every case ends in exactly one problem, including those where the undo succeeded.
            EXPECT_EQ (report.problems.size(), 1) << "a failed swap must say so";
            // In the first two cases nothing ends changed and nothing stays marked; in the others
            // both slots stay marked.
            EXPECT_EQ (report.changedRows, c.marked) << "a half swap stays marked until it is finished and sent";
            EXPECT_EQ (slots.getModifiedSlots(), c.marked);
            if (c.journalLeft)
                EXPECT_TRUE (report.problems[0].contains ("next start")) << report.problems[0];
        }

        EXPECT_TRUE (holds (bank.slotFile (3), *c.slot3));
        EXPECT_TRUE (holds (bank.slotFile (7), *c.slot7));
        EXPECT_EQ (journals (bank.t.folder), c.journalLeft ? 1 : 0);

        // The first start after it, on a disk that may still fail where it
        // failed: then the journal stays for a later start.
        {
            // At the first start the same files may fail again; with a failure there, the slots
            // and the journal stay as they were, to be finished later.
            std::vector<std::unique_ptr<ScopedFailingRename>> faults;
            for (const auto& f : c.failingAtStart)
                faults.push_back (std::make_unique<ScopedFailingRename> (bank.slotFile (f.slot), ScopedFailingRename::Calls::plainRename,
                                                                         EIO, f.successesFirst));
            HardwareBankSlots restarted (bank.t.folder, bank.scanner);
            EXPECT_EQ (restarted.getModifiedSlots(), c.marked) << "at the first start";
            if (! c.failingAtStart.empty())
            {
                EXPECT_TRUE (holds (bank.slotFile (3), *c.slot3));
                EXPECT_TRUE (holds (bank.slotFile (7), *c.slot7));
                EXPECT_EQ (journals (bank.t.folder), 1) << "a journal that could not be finished was removed";
            }
        }

        // A start with no failures: both slots reach their final presets, no journal remains, and
        // the marks are those from after the swap.
        HardwareBankSlots restarted (bank.t.folder, bank.scanner);
        EXPECT_TRUE (holds (bank.slotFile (3), *c.slot3Finally)) << "after a start on a sound disk";
        EXPECT_TRUE (holds (bank.slotFile (7), *c.slot7Finally)) << "after a start on a sound disk";
        EXPECT_EQ (journals (bank.t.folder), 0);
        EXPECT_EQ (restarted.getModifiedSlots(), c.marked) << "after a start on a sound disk";
    }
}

//==============================================================================
namespace
{
    // The kill tests work on slots 0 to 7 only, so eight distinct presets can be tracked.
    constexpr int slotsSwappedByKillTest = 8;

    /** The child: swaps random pairs of the first slots until it is killed.
        Arguments: bank folder, 1 when the exchange of names is refused, seed. */
    const KillHarness::Action swapSlotsForever ("swap-slots", [] (const juce::StringArray& args)
    {
        // The arguments come from the parent test in this order: bank folder, refusal flag, seed.
        const juce::File folder (args[0]);
        const ScopedRefusedRename fileSystem (args[1] == "1" ? ScopedRefusedRename::Refused::exchange
                                                              : ScopedRefusedRename::Refused::nothing);
        // Seeded from the parent, so each child's sequence differs.
        juce::Random random (args[2].getLargeIntValue());
        PresetFolderScanner scanner;
        HardwareBankSlots slots (folder, scanner);
        slots.reload();

        // Tells the parent the table is ready; the kill tests describe their delays as counted
        // from this point.
        KillHarness::signalReady();
        for (;;)
        {
            const int from = random.nextInt (slotsSwappedByKillTest);
            // onto is never from: it adds 1 to 7 steps and wraps, e.g. from 7 with a draw of 6
            // gives (7 + 1 + 6) % 8 = 6.
            const int onto = (from + 1 + random.nextInt (slotsSwappedByKillTest - 1)) % slotsSwappedByKillTest;
            // A failed swap ends the child with status 1 and its problems on stderr; otherwise the
            // loop runs until killed.
            if (const auto report = slots.swapSlots ({ from }, onto); report.anyFailed())
            {
                std::fprintf (stderr, "%s\n", report.problems.joinIntoString (" ").toRawUTF8());
                return 1;
            }
        }
    });
}

// Eight presets are swapped at random until a kill. Whatever the kill leaves, a start must put
// each of the eight presets in exactly one of the first eight slots with no journal left. With
// names exchanged, no kill may show a preset in two slots even before a start; with two writes,
// some kill must land inside a swap and leave a journal.
TEST (HardwareBankSlotsKill, NoPresetIsLostWhereverAKillLandsInASwap)
{
    struct Case { const char* where; juce::File parent; bool refuseExchange; int trials; };
    const Case cases[] = {
        { "in memory, names exchanged",      KillHarness::folderInMemory(),                              false, KillHarness::trials (100) },
        { "in memory, the exchange refused", KillHarness::folderInMemory(),                              true,  KillHarness::trials (300) },
        { "on disk, the exchange refused",   juce::File::getSpecialLocation (juce::File::tempDirectory), true,  KillHarness::trials (60) },
    };

    // The seed goes into every failure message so a run can be repeated.
    const auto seed = juce::Time::currentTimeMillis();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed).toStdString());

    // What each of the first eight slots holds at first, used to tell by content whose preset a
    // slot holds.
    std::vector<juce::MemoryBlock> presets;
    for (int s = 0; s < slotsSwappedByKillTest; ++s)
        presets.push_back (presetBytes (slotName (s), s % 32, s));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // A fresh folder for each case under the chosen parent, deleted when the case ends by the
        // Remove object.
        const auto folder = c.parent.getNonexistentChildFile ("sorvanta-swap-kill", {}, false);
        struct Remove { juce::File f; ~Remove() { f.deleteRecursively(); } } remove { folder };
        for (int s = 0; s < 128; ++s)
            writePreset (HardwareBankSlots::slotFile (folder, s), slotName (s), s % 32, s);

        // Kills up to about five swaps into a worker's run.
        juce::int64 oneSwapUs = 0;
        {
            const ScopedRefusedRename fileSystem (c.refuseExchange ? ScopedRefusedRename::Refused::exchange
                                                                   : ScopedRefusedRename::Refused::nothing);
            PresetFolderScanner scanner;
            HardwareBankSlots slots (folder, scanner);
            slots.reload();
            const auto start = juce::Time::getHighResolutionTicks();
            for (int i = 0; i < 10; ++i)
                ASSERT_FALSE (slots.swapSlots ({ i % 2 }, 2).anyFailed());
            // Ten swaps are timed: seconds × 10^5 is microseconds per swap, e.g. 10 swaps in 2 ms
            // give 0.002 × 10^5 = 200 µs.
            oneSwapUs = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e5;
        }
        // Kills reach up to five swaps' time after the child is ready, and never less than 500 µs.
        const auto maximumDelay = std::chrono::microseconds (juce::jmax ((juce::int64) 500, 5 * oneSwapUs));

        KillHarness harness ("swap-slots");
        int leftAJournal = 0, oneInTwoSlots = 0;

        for (int trial = 0; trial < c.trials; ++trial)
        {
            const auto outcome = harness.runAndKill ({ folder.getFullPathName(), c.refuseExchange ? "1" : "0",
                                                       juce::String (random.nextInt64()) },
                                                     KillHarness::randomDelay (random, maximumDelay));
            // Each trial must have started and been killed, not ended on its own.
            ASSERT_TRUE (outcome.started && outcome.killed) << outcome.describe() << " in trial " << trial;

            // What the kill left, before the next start.
            std::set<int> held;
            // Collects which of the eight presets appear anywhere in slots 0 to 7, before any
            // start has run.
            for (int s = 0; s < slotsSwappedByKillTest; ++s)
                for (int p = 0; p < slotsSwappedByKillTest; ++p)
                    if (contentOf (HardwareBankSlots::slotFile (folder, s)) == presets[(size_t) p])
                        held.insert (p);
            // Fewer than eight distinct means one preset sits in two slots; it is counted here,
            // and only the exchange case requires it never to happen.
            if (held.size() < (size_t) slotsSwappedByKillTest)
                ++oneInTwoSlots;
            if (folder.getNumberOfChildFiles (juce::File::findFiles, ".slot-swap.*.sorvanta-swap") > 0)
                ++leftAJournal;

            // The next start: every preset in exactly one slot, no journal left.
            PresetFolderScanner scanner;
            HardwareBankSlots restarted (folder, scanner);
            // count must end all ones: every slot holds a whole preset of the eight, and no preset
            // appears twice.
            std::vector<int> count ((size_t) slotsSwappedByKillTest, 0);
            for (int s = 0; s < slotsSwappedByKillTest; ++s)
            {
                const auto content = contentOf (HardwareBankSlots::slotFile (folder, s));
                const auto p = std::find (presets.begin(), presets.end(), content);
                ASSERT_NE (p, presets.end()) << "slot " << s << " holds no whole preset of the bank after trial " << trial;
                ++count[(size_t) (p - presets.begin())];
            }
            for (int p = 0; p < slotsSwappedByKillTest; ++p)
                ASSERT_EQ (count[(size_t) p], 1) << slotName (p) << "'s preset is in " << count[(size_t) p] << " slots after trial " << trial;
            // The start must leave no journal behind.
            ASSERT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".slot-swap.*.sorvanta-swap"), 0) << "trial " << trial;

            makeTemporariesStale (folder);
        }

        // With refusals, some kill must have fallen inside a two-write swap, or the recovery was
        // never exercised; with exchanges, no kill may have left a preset in two slots.
        if (c.refuseExchange)
            EXPECT_GT (leftAJournal, 0) << "no kill landed inside a swap by two writes";
        else
            EXPECT_EQ (oneInTwoSlots, 0);
        std::cout << "[          ] " << c.where << ": " << c.trials << " kills, " << leftAJournal << " left a journal, "
                  << oneInTwoSlots << " left one preset in two slots until the next start, delays up to "
                  << maximumDelay.count() << " us\n";
    }
}

namespace
{
    /** The child: one swap of slot 3 onto slot 7, then it waits to be killed.
        Arguments: bank folder, 1 when the exchange of names is refused. */
    const KillHarness::Action swapOnce ("swap-slots-once", [] (const juce::StringArray& args)
    {
        // The arguments are the bank folder and the refusal flag.
        const juce::File folder (args[0]);
        const ScopedRefusedRename fileSystem (args[1] == "1" ? ScopedRefusedRename::Refused::exchange
                                                              : ScopedRefusedRename::Refused::nothing);
        PresetFolderScanner scanner;
        HardwareBankSlots slots (folder, scanner);
        slots.reload();

        // Warmed up by a swap there and back, so that the one that counts
        // takes the time the test measured; then no slot is marked.
        for (int i = 0; i < 2; ++i)
            if (slots.swapSlots ({ 3 }, 7).anyFailed())
                return 1;
        // The two warm-up swaps put 3 and 7 back where they began and marked them; clearing leaves
        // the swap that counts as the only source of marks.
        slots.clearAllModified();

        KillHarness::signalReady();
        // This is the swap the kill aims at.
        if (const auto report = slots.swapSlots ({ 3 }, 7); report.anyFailed())
        {
            std::fprintf (stderr, "%s\n", report.problems.joinIntoString (" ").toRawUTF8());
            return 1;
        }
        // pause returns only on a signal, so the loop keeps the child alive until the kill.
        for (;;)
            ::pause();
    });
}

// One swap of 3 onto 7 and a kill at a random moment around it. After the kill and a start, the
// slots must be either untouched or fully swapped, and a completed swap must be marked.
TEST (HardwareBankSlotsKill, AfterAKillAndTheNextStartASwapIsWholeOrNotBegun)
{
    // Where the kill left a journal, the swap had begun: the next start
    // finishes it. Without one, the slots are as before the swap or as
    // after it, and the next start leaves them so.
    struct Case { const char* where; juce::File parent; bool refuseExchange; int trials; };
    const Case cases[] = {
        { "in memory, the exchange refused", KillHarness::folderInMemory(),                              true,  KillHarness::trials (300) },
        { "on disk, the exchange refused",   juce::File::getSpecialLocation (juce::File::tempDirectory), true,  KillHarness::trials (60) },
        { "in memory, names exchanged",      KillHarness::folderInMemory(),                              false, KillHarness::trials (100) },
    };

    const auto seed = juce::Time::currentTimeMillis();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed).toStdString());

    const auto a = presetBytes (slotName (3), 3, 3), t = presetBytes (slotName (7), 7, 7);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        const auto folder = c.parent.getNonexistentChildFile ("sorvanta-swap-once-kill", {}, false);
        struct Remove { juce::File f; ~Remove() { f.deleteRecursively(); } } remove { folder };
        const auto slot3 = HardwareBankSlots::slotFile (folder, 3), slot7 = HardwareBankSlots::slotFile (folder, 7);
        // Returns the folder to its first state: removes the files the iterator finds, then writes
        // slots 3 and 7 afresh.
        const auto start = [&]
        {
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
                entry.getFile().deleteFile();
            writePreset (slot3, slotName (3), 3, 3);
            writePreset (slot7, slotName (7), 7, 7);
        };

        // Kills up to about three swaps' time after the worker is ready.
        folder.createDirectory();
        start();
        juce::int64 oneSwapUs = 0;
        {
            const ScopedRefusedRename fileSystem (c.refuseExchange ? ScopedRefusedRename::Refused::exchange
                                                                   : ScopedRefusedRename::Refused::nothing);
            PresetFolderScanner scanner;
            HardwareBankSlots slots (folder, scanner);
            slots.reload();
            const auto started = juce::Time::getHighResolutionTicks();
            for (int i = 0; i < 10; ++i)
                ASSERT_FALSE (slots.swapSlots ({ 3 }, 7).anyFailed());
            oneSwapUs = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started) * 1.0e5;
        }
        // Kills reach at least 300 µs, otherwise three swaps' time.
        const auto maximumDelay = std::chrono::microseconds (juce::jmax ((juce::int64) 300, 3 * oneSwapUs));

        KillHarness harness ("swap-slots-once");
        int untouched = 0, leftAJournal = 0, done = 0, trial = 0;

        // A busy machine moves the kills about: where too few landed inside
        // the two writes, more trials are run.
        for (; trial < c.trials || (c.refuseExchange && leftAJournal < 3 && trial < 4 * c.trials); ++trial)
        {
            // Each trial begins with slot 3 holding a and slot 7 holding t.
            start();
            const auto outcome = harness.runAndKill ({ folder.getFullPathName(), c.refuseExchange ? "1" : "0" },
                                                     KillHarness::randomDelay (random, maximumDelay));
            ASSERT_TRUE (outcome.started && outcome.killed) << outcome.describe() << " in trial " << trial;

            // Whether the kill left a journal is read before the start acts on it.
            const bool journal = folder.getNumberOfChildFiles (juce::File::findFiles, ".slot-swap.*.sorvanta-swap") > 0;
            const auto before3 = contentOf (slot3), before7 = contentOf (slot7);
            // Before the start: untouched is the state before the swap, swapped the state after
            // it.
            const bool wasUntouched = before3 == a && before7 == t, wasSwapped = before3 == t && before7 == a;

            PresetFolderScanner scanner;
            HardwareBankSlots restarted (folder, scanner);
            const auto after3 = contentOf (slot3), after7 = contentOf (slot7);
            const bool swapped = after3 == t && after7 == a;
            // A finished swap, whether finished by the child or at the start, must show both slots
            // marked.
            if (swapped)
                ASSERT_EQ (restarted.getModifiedSlots(), (std::vector<int> { 3, 7 })) << "a swap left unmarked, trial " << trial;

            // A journal means the swap had begun, so the start must complete it whichever half it
            // was in.
            if (journal)
            {
                ++leftAJournal;
                ASSERT_TRUE (swapped) << "a swap the kill left a journal of was not finished at the next start, trial " << trial
                                      << ": slot 3 " << (after3 == a ? "kept its preset" : "holds slot 7's")
                                      << ", slot 7 " << (after7 == t ? "kept its preset" : "holds slot 3's");
            }
            else
            {
                // Without a journal both files must already be whole, before or after the swap,
                // and the start must change neither.
                ASSERT_TRUE (wasUntouched || wasSwapped) << "without a journal the slots were half swapped, trial " << trial;
                ASSERT_EQ (after3, before3) << "the next start changed slot 3 with no journal, trial " << trial;
                ASSERT_EQ (after7, before7) << "the next start changed slot 7 with no journal, trial " << trial;
                // Counts the trial as before the swap or after it, choosing the counter by
                // reference.
                ++(wasUntouched ? untouched : done);
            }
            // Whether or not there was one, no journal may outlast the start.
            ASSERT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".slot-swap.*.sorvanta-swap"), 0) << "trial " << trial;
        }

        if (c.refuseExchange)
            EXPECT_GT (leftAJournal, 0) << "no kill landed inside the two writes";
        std::cout << "[          ] " << c.where << ": " << trial << " kills: " << untouched << " before the swap, "
                  << leftAJournal << " inside it (a journal left), " << done << " after it; delays up to "
                  << maximumDelay.count() << " us\n";
    }
}

namespace
{
    constexpr int slotsEditedByKillTest = 8;

    /** The child: edits the first slots at random (renames, swaps, dropped
        presets) and now and then sends a marked slot, which here means
        copying it into the folder that stands for the instrument and then
        clearing its mark, until it is killed. Arguments: bank folder,
        instrument folder, a preset file to drop, 1 when the exchange of names
        is refused, seed. */
    const KillHarness::Action editSlotsForever ("edit-slots", [] (const juce::StringArray& args)
    {
        // The arguments are the bank folder, the instrument folder, the preset to drop, the
        // refusal flag and the seed.
        const juce::File folder (args[0]), instrument (args[1]), toDrop (args[2]);
        const ScopedRefusedRename fileSystem (args[3] == "1" ? ScopedRefusedRename::Refused::exchange
                                                              : ScopedRefusedRename::Refused::nothing);
        juce::Random random (args[4].getLargeIntValue());
        PresetFolderScanner scanner;
        HardwareBankSlots slots (folder, scanner);
        slots.reload();

        KillHarness::signalReady();
        for (int round = 0;; ++round)
        {
            // One of the first eight slots, picked afresh each round.
            const int slot = random.nextInt (slotsEditedByKillTest);
            bool failed = false;
            // Four equally likely actions: rename, swap with another slot, drop the given preset,
            // or send.
            switch (random.nextInt (4))
            {
                case 0:  failed = slots.renameSlot (slot, "Round " + juce::String (round)).failed(); break;
                case 1:  failed = slots.swapSlots ({ slot }, (slot + 1 + random.nextInt (slotsEditedByKillTest - 1)) % slotsEditedByKillTest).anyFailed(); break;
                case 2:  failed = slots.dropPresetFiles ({ toDrop }, slot).anyFailed(); break;
                // Sends only the first marked slot: copies its bytes atomically into the
                // instrument folder, then clears its mark. Copying before clearing means a kill
                // between the two leaves a mark on a slot that already matches, never an unmarked
                // difference.
                default:
                    for (const auto marked : slots.getModifiedSlots())
                    {
                        const auto bytes = contentOf (HardwareBankSlots::slotFile (folder, marked));
                        failed = failed || AtomicFileWriter::replace (HardwareBankSlots::slotFile (instrument, marked),
                                                                      bytes.getData(), bytes.getSize()).failed();
                        slots.clearModified (marked);
                        break;
                    }
            }
            if (failed)
                return 1;
        }
    });
}

// The property checked: after any kill, a fresh table marks every one of the first eight slots
// whose bank file differs from the instrument's copy. Marks on slots that match are allowed and
// counted. Both folders start with the same eight presets.
TEST (HardwareBankSlotsKill, WhereverAKillLandsEverySlotThatDiffersFromTheInstrumentIsMarkedAtTheNextStart)
{
    struct Case { const char* where; juce::File parent; bool refuseExchange; int trials; };
    const Case cases[] = {
        { "in memory, names exchanged",      KillHarness::folderInMemory(),                              false, KillHarness::trials (200) },
        { "in memory, the exchange refused", KillHarness::folderInMemory(),                              true,  KillHarness::trials (200) },
        { "on disk, the exchange refused",   juce::File::getSpecialLocation (juce::File::tempDirectory), true,  KillHarness::trials (60) },
    };

    const auto seed = juce::Time::currentTimeMillis();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed).toStdString());
    // Every whole marks file begins with this header line and ends with a newline; anything else
    // is torn.
    const auto header = juce::String ("sorvanta modified slots 1\n");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        const auto root = c.parent.getNonexistentChildFile ("sorvanta-marks-kill", {}, false);
        struct Remove { juce::File f; ~Remove() { f.deleteRecursively(); } } remove { root };
        const auto folder = root.getChildFile ("bank"), instrument = root.getChildFile ("instrument");
        const auto toDrop = root.getChildFile ("Dropped.syx");
        // The preset the child drops, with seed 99 so its bytes differ from all eight slots'.
        writePreset (toDrop, "Dropped", 5, 99);
        for (int s = 0; s < slotsEditedByKillTest; ++s)
            for (const auto& f : { folder, instrument })
                writePreset (HardwareBankSlots::slotFile (f, s), slotName (s), s % 32, s);

        // Kills up to about five edits into a worker's run.
        juce::int64 oneEditUs = 0;
        {
            const ScopedRefusedRename fileSystem (c.refuseExchange ? ScopedRefusedRename::Refused::exchange
                                                                   : ScopedRefusedRename::Refused::nothing);
            // Timed in a scratch folder so the bank and instrument keep their matching start.
            const auto scratch = root.getChildFile ("scratch");
            for (int s = 0; s < 2; ++s)
                writePreset (HardwareBankSlots::slotFile (scratch, s), slotName (s), s % 32, s);
            PresetFolderScanner scanner;
            HardwareBankSlots slots (scratch, scanner);
            slots.reload();
            const auto started = juce::Time::getHighResolutionTicks();
            for (int i = 0; i < 10; ++i)
                ASSERT_FALSE (slots.swapSlots ({ 0 }, 1).anyFailed());
            // Microseconds per swap, as in the other kill tests.
            oneEditUs = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started) * 1.0e5;
            scratch.deleteRecursively();
        }
        auto maximumDelay = std::chrono::microseconds (juce::jmax ((juce::int64) 500, 5 * oneEditUs));

        KillHarness harness ("edit-slots");
        int differing = 0, spareMarks = 0, trial = 0;

        // A slow machine can take longer over a worker's first edits than the
        // edits measured here: while no kill has landed after an edit, kills
        // reach further and more trials are run rather than none counting.
        for (; trial < c.trials || (differing == 0 && trial < 4 * c.trials); ++trial)
        {
            // Each time the trial count reaches another multiple of the case's trials, the reach
            // of the kills doubles: with 200 trials, twice the delay from trial 200 and four times
            // from 400. The loop only goes past 200 while no slot has differed yet, stopping at
            // four times the trials.
            if (trial > 0 && trial % c.trials == 0)
                maximumDelay *= 2;

            const auto outcome = harness.runAndKill ({ folder.getFullPathName(), instrument.getFullPathName(), toDrop.getFullPathName(),
                                                       c.refuseExchange ? "1" : "0", juce::String (random.nextInt64()) },
                                                     KillHarness::randomDelay (random, maximumDelay));
            ASSERT_TRUE (outcome.started && outcome.killed) << outcome.describe() << " in trial " << trial;

            // The marks file the kill left is whole: the old marks or the new.
            const auto marksFile = folder.getChildFile (HardwareBankSlots::marksFileName);
            // A kill in the middle of a write must never leave part of a marks file: what is there
            // starts with the header and ends with a newline.
            if (marksFile.exists())
            {
                const auto text = marksFile.loadFileAsString();
                ASSERT_TRUE (text.startsWith (header) && text.endsWithChar ('\n')) << "a torn marks file after trial " << trial
                                                                                   << ": " << text;
            }

            PresetFolderScanner scanner;
            HardwareBankSlots restarted (folder, scanner);
            for (int s = 0; s < slotsEditedByKillTest; ++s)
            {
                // Compares the whole files of the bank slot and the instrument's copy.
                const bool differs = contentOf (HardwareBankSlots::slotFile (folder, s)) != contentOf (HardwareBankSlots::slotFile (instrument, s));
                differing += differs ? 1 : 0;
                // Marks on slots that match are counted, not failed.
                spareMarks += ! differs && restarted.isModified (s) ? 1 : 0;
                // A slot that differs yet is unmarked would never be sent, and fails the test at
                // once.
                ASSERT_TRUE (! differs || restarted.isModified (s)) << "slot " << s << " differs from the instrument unmarked after trial " << trial;
            }

            // Applied to both folders the killed child wrote in before the next trial.
            makeTemporariesStale (folder);
            makeTemporariesStale (instrument);
        }

        // At least one kill must have caught an edit not yet sent, or the check proved nothing.
        EXPECT_GT (differing, 0) << "the edits never got ahead of the sends";
        std::cout << "[          ] " << c.where << ": " << trial << " kills; " << differing << " slots differed from the instrument, all marked; "
                  << spareMarks << " marked slots did not differ; delays up to " << maximumDelay.count() << " us\n";
    }
}

//==============================================================================
namespace
{
    /** One librarian marking every other slot, from `first` on, one change of
        the marks at a time, as a user's edits would; it waits at the gate
        (a shared lock on the gate file, which the test holds exclusively until
        both are ready) so that the two start together. Gives what went wrong,
        or when its first mark began and its last ended (the system's monotonic
        clock, which every process shares). */
    struct MarkingRun { juce::String failure; juce::int64 startTicks = 0, endTicks = 0; };

    // Builds its own table on the folder, so in the one-program case the two threads share nothing
    // but the files.
    MarkingRun markEveryOtherSlot (const juce::File& folder, int first, const juce::File& gate, const juce::File& ready)
    {
        PresetFolderScanner scanner;
        HardwareBankSlots slots (folder, scanner);

        // Opening the gate and creating the ready file tell the test this librarian is waiting.
        const int gateFd = ::open (gate.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (gateFd < 0 || ! ready.create().wasOk())
            return { "could not wait at the gate" };
        // Blocks until the test lets go of its exclusive lock; an interrupted wait is retried, any
        // other error gives up.
        while (::flock (gateFd, LOCK_SH) != 0)
            if (errno != EINTR)
                return { "could not wait at the gate" };
        ::close (gateFd);

        MarkingRun run;
        run.startTicks = juce::Time::getHighResolutionTicks();
        // first 0 marks 0, 2, …, 126 and first 1 marks 1, 3, …, 127: 64 separate stores of the
        // marks each, together all 128 slots.
        for (int slot = first; slot < HardwareBankSlots::numSlots; slot += 2)
            if (const auto marked = slots.setModified (slot); marked.failed())
                return { marked.getErrorMessage() };
        run.endTicks = juce::Time::getHighResolutionTicks();
        return run;
    }

    /** The same in a program of its own. Arguments: bank folder, first slot,
        gate file, ready file. Prints its times on success. */
    const KillHarness::Action markSlots ("mark-every-other-slot", [] (const juce::StringArray& args)
    {
        // The first slot arrives as text and is parsed as an integer.
        const auto run = markEveryOtherSlot (juce::File (args[0]), args[1].getIntValue(), juce::File (args[2]), juce::File (args[3]));
        if (run.failure.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", run.failure.toRawUTF8());
            return 1;
        }
        // The parent reads these two numbers back from the output.
        std::printf ("marked from %lld to %lld\n", (long long) run.startTicks, (long long) run.endTicks);
        return 0;
    });
}

TEST (HardwareBankSlotsTwoPrograms, MarksSetAtOnceByTwoLibrariansOfOneFolderAreAllKept)
{
    // Two hosts with a plug-in each, a standalone beside a plug-in, or two
    // tables in one program: each marks 64 slots while the other marks the
    // other 64, and every mark is in the file when both are done.
    // Where the lock file's name is taken by something else, both lock the
    // folder instead.
    using Make = std::function<void (const juce::File&)>;
    // The maker for the cases with nothing in the lock file's place.
    const Make nothing = [] (const juce::File&) {};
    struct Case { const char* what; bool inProcessesOfTheirOwn; Make lockFileMade; };
    const Case cases[] = {
        { "two programs",                                    true,  nothing },
        { "two tables of one program",                       false, nothing },
        { "two programs, a folder at the lock file's name",  true,  [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory().wasOk()); } },
        { "two programs, a pipe at the lock file's name",    true,  [] (const juce::File& f) { HostileFiles::makePipe (f); } },
    };
    // Each round marks all 128 slots afresh.
    constexpr int rounds = 6;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Holds the gate and the ready files, apart from the bank.
        LibraryTempFolder scratch;
        // The bank lives in the in-memory folder KillHarness provides, removed with everything in
        // it at the end.
        const auto folder = KillHarness::folderInMemory().getNonexistentChildFile ("sorvanta-marks-two", {}, false);
        struct Remove { juce::File f; ~Remove() { removeEverything (f); } } remove { folder };
        ASSERT_TRUE (folder.createDirectory().wasOk());
        // A folder or a pipe where the lock file goes; the marks must still all be kept.
        c.lockFileMade (folder.getChildFile (BankFolderLock::lockFileName));
        const auto gate = scratch / "gate";
        ASSERT_TRUE (gate.create().wasOk());

        int lost = 0, overlapping = 0;
        for (int round = 0; round < rounds; ++round)
        {
            // Each round starts with no marks file, so all 128 marks must reach it during the
            // round.
            folder.getChildFile (HardwareBankSlots::marksFileName).deleteFile();
            // Ready files are named for the round, so a file from an earlier round cannot open the
            // gate early.
            const juce::File ready[] = { scratch / ("ready-0-" + juce::String (round)), scratch / ("ready-1-" + juce::String (round)) };

            // The test holds the gate exclusively; each librarian's shared lock waits until it is
            // released.
            const int gateFd = ::open (gate.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
            ASSERT_GE (gateFd, 0);
            ASSERT_EQ (::flock (gateFd, LOCK_EX), 0);

            MarkingRun runs[2];
            std::atomic<int> finished { 0 };
            std::thread librarians[2];
            for (int i = 0; i < 2; ++i)
                librarians[i] = std::thread ([&, i]
                {
                    // Counts the thread as finished however it leaves, so the wait below stops if
                    // one gives up early.
                    struct Finished { std::atomic<int>& count; ~Finished() { ++count; } } finishing { finished };
                    if (! c.inProcessesOfTheirOwn)
                    {
                        // The same work on a thread of this program instead of a program of its
                        // own.
                        runs[i] = markEveryOtherSlot (folder, i, gate, ready[i]);
                        return;
                    }
                    // Runs this test program as the mark-every-other-slot action with a minute to
                    // finish; its times are parsed from its output.
                    const auto program = runProgram (KillHarness::commandLineRunningOnce ("mark-every-other-slot",
                                                         { folder.getFullPathName(), juce::String (i), gate.getFullPathName(), ready[i].getFullPathName() }),
                                                     {}, 60 * 1000);
                    if (program.exitCode != 0)
                    {
                        // A failure carries the exit description and the child's output into the
                        // round's check.
                        runs[i].failure = program.describe() + ": " + program.output;
                        return;
                    }
                    const auto times = program.output.fromFirstOccurrenceOf ("marked from ", false, false);
                    runs[i].startTicks = times.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue();
                    runs[i].endTicks = times.fromFirstOccurrenceOf (" to ", false, false).getLargeIntValue();
                });

            // Both librarians are made and waiting (or one gave up): the gate
            // opens for both at once.
            const auto deadline = juce::Time::getMillisecondCounter() + 60 * 1000;
            // Waits in one-millisecond steps until both are ready, one has finished, or a minute
            // has passed; then releasing the exclusive lock lets both shared locks through at
            // once.
            while (! (ready[0].exists() && ready[1].exists()) && finished == 0 && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            ::flock (gateFd, LOCK_UN);
            ::close (gateFd);
            for (auto& l : librarians)
                l.join();

            // Any librarian failure fails the round before the counts are looked at.
            for (const auto& run : runs)
                ASSERT_TRUE (run.failure.isEmpty()) << run.failure << " in round " << round;
            // The intervals overlap when each begins before the other ends: 10–50 and 40–80
            // overlap, 10–30 and 40–80 do not.
            if (runs[0].startTicks < runs[1].endTicks && runs[1].startTicks < runs[0].endTicks)
                ++overlapping;

            PresetFolderScanner scanner;
            const auto marked = HardwareBankSlots (folder, scanner).getModifiedSlots();
            // Every slot was marked by one of the two, so any count under 128 is marks lost.
            lost += HardwareBankSlots::numSlots - (int) marked.size();
        }

        EXPECT_EQ (lost, 0) << "marks lost of " << rounds * HardwareBankSlots::numSlots;
        // Rounds where one finished before the other began say nothing about concurrent writes, so
        // at least one must overlap.
        EXPECT_GT (overlapping, 0) << "the two never marked at the same time, which proves nothing";
        std::cout << "[          ] " << c.what << ": " << rounds << " rounds, " << overlapping << " of them marking at the same time, "
                  << lost << " marks lost\n";
    }
}

// drop reads a drag description: preset files are dropped from the row, slots 1 and 2 dragged onto
// 5 rotate as swapSlots does (1 gets 5's, 2 gets 1's, 5 gets 2's), and a description from another
// source, or an empty one, changes no row.
TEST (HardwareBankSlots, DropsActOnDragDescriptions)
{
    BankFolder bank;
    bank.fillAll();
    LibraryTempFolder library;
    writePreset (library / "My Pad.syx", "My Pad");

    // A full bank, so every slot the drops touch holds a named preset.
    HardwareBankSlots slots (bank.t.folder, bank.scanner);
    slots.reload();

    slots.drop (DragDescription::forPresetFiles ({ library / "My Pad.syx" }), 12);
    EXPECT_EQ (presetNameIn (bank.slotFile (12)), "My Pad");

    slots.drop (DragDescription::forBankSlots ({ 1, 2 }), 5);
    EXPECT_EQ (presetNameIn (bank.slotFile (5)), slotName (2));
    EXPECT_EQ (presetNameIn (bank.slotFile (2)), slotName (1));
    EXPECT_EQ (presetNameIn (bank.slotFile (1)), slotName (5));

    // Rows kept to show the two drops below leave them exactly as they were.
    const auto before = slots.getRows();
    slots.drop ("CategoriesEditor:3", 20);
    slots.drop ("", 20);
    EXPECT_EQ (slots.getRows(), before);
    // Only 12 and the rotated 1, 2 and 5 are marked; the ignored drops added nothing.
    EXPECT_EQ (slots.getModifiedSlots(), (std::vector<int> { 1, 2, 5, 12 }));
}

TEST (HardwareBankSlots, RowsAndMarksAreSafeToUseFromSeveralThreads)
{
    BankFolder bank;
    bank.fillAll();
    HardwareBankSlots slots (bank.t.folder, bank.scanner);
    slots.reload();

    // The MIDI thread lists the rows while the edits read the folder again,
    // and "sends" the even slots: it clears their marks as it sees them. The
    // odd slots' marks are left to the edits alone.
    std::atomic<bool> stop { false };
    std::atomic<int> shortListings { 0 }, sent { 0 };
    // The second thread checks that every listing it sees is a whole 128 rows, clears the marks of
    // even slots as if sending them, counting each clear that succeeds, and sets the table in sync
    // over and over.
    std::thread midi ([&]
    {
        while (! stop)
        {
            // A listing of any other length means a reader saw the rows mid-change.
            if (slots.getRowFiles().size() != 128 || slots.getNumRows() != 128)
                ++shortListings;
            for (int s : slots.getModifiedSlots())
                if (s % 2 == 0 && slots.clearModified (s).wasOk())
                    ++sent;
            slots.setInSync (true);
        }
    });

    // What each slot should hold, kept beside the edits: the preset that
    // BankFolder wrote there (category and sound from its seed), renamed.
    struct Preset { juce::String name; int seed; };
    // expected[s] follows each edit: a rename changes its name, a swap exchanges two entries, and
    // the seed gives category seed % 32 and the rest of the preset.
    std::vector<Preset> expected;
    for (int s = 0; s < 128; ++s)
        expected.push_back ({ slotName (s), s });

    // Checks both the row shown and the file's bytes; for a renamed slot the bytes must equal a
    // preset built with the new name and the old seed, so a rename changes the name only.
    const auto holds = [&] (int slot) -> ::testing::AssertionResult
    {
        const auto& e = expected[(size_t) slot];
        // The row's name and category must follow the expected preset.
        if (const auto row = slots.getRow (slot); row.name != e.name || row.category != e.seed % 32)
            return ::testing::AssertionFailure() << "slot " << slot << " shows " << row.name << " (category " << row.category
                                                 << "), not " << e.name << " (category " << e.seed % 32 << ")";
        // The file must be the whole expected preset, byte for byte.
        if (contentOf (bank.slotFile (slot)) != presetBytes (e.name, e.seed % 32, e.seed))
            return ::testing::AssertionFailure() << "slot " << slot << "'s file holds " << presetNameIn (bank.slotFile (slot))
                                                 << ", not " << e.name << " of slot " << e.seed;
        return ::testing::AssertionSuccess();
    };

    std::set<int> edited;
    // The other thread never clears odd slots, so every odd slot edited must stay marked.
    const auto oddEditsAreMarked = [&]() -> ::testing::AssertionResult
    {
        for (const auto slot : edited)
            if (slot % 2 == 1 && ! slots.isModified (slot))
                return ::testing::AssertionFailure() << "slot " << slot << " was edited and is not marked";
        return ::testing::AssertionSuccess();
    };

    for (int round = 0; round < 40; ++round)
    {
        // Round 0 renames 0, swaps 0 onto 10 and marks 3; round 1 renames 1, swaps 1 onto 11 and
        // marks 10. Renames cover 0 to 39, swaps take 0 to 4 onto 10 to 16, and marks fall on (7 ×
        // round + 3) % 128.
        const int renamed = round % 128, dragged = round % 5, target = 10 + round % 7;

        const auto name = "Round " + juce::String (round);
        // The rename happens while the other thread reads rows and clears marks.
        EXPECT_TRUE (slots.renameSlot (renamed, name).wasOk()) << "round " << round;
        expected[(size_t) renamed].name = name;
        EXPECT_TRUE (holds (renamed)) << "round " << round;

        const auto report = slots.swapSlots ({ dragged }, target);
        EXPECT_FALSE (report.anyFailed()) << report.problems.joinIntoString (" ");
        // Swaps exchange whole presets, so the expected entries are exchanged too.
        std::swap (expected[(size_t) dragged], expected[(size_t) target]);
        EXPECT_TRUE (holds (dragged)) << "round " << round;
        EXPECT_TRUE (holds (target)) << "round " << round;

        const int marked = (round * 7 + 3) % 128;
        // A plain mark, as a sent slot set back to modified would be.
        EXPECT_TRUE (slots.setModified (marked).wasOk());
        // Every slot this round touched counts as edited.
        edited.insert ({ renamed, dragged, target, marked });
        EXPECT_TRUE (oddEditsAreMarked()) << "round " << round;
    }

    // Stops the other thread before the final checks, so nothing changes under them.
    stop = true;
    midi.join();

    // Every slot ends with what the renames and swaps left there, the marks
    // shown are those stored, and only edited slots are marked.
    for (int s = 0; s < 128; ++s)
        EXPECT_TRUE (holds (s));
    // A short listing at any time would have shown rows read while being replaced.
    EXPECT_EQ (shortListings.load(), 0) << "the MIDI thread saw a listing cut short";
    EXPECT_GT (sent.load(), 0) << "the MIDI thread never cleared a mark while the edits ran";
    EXPECT_TRUE (oddEditsAreMarked());
    // The marks in memory must equal those a new table reads, and every marked slot must have been
    // edited.
    const auto marked = slots.getModifiedSlots();
    // A new table reads the same marks from the file.
    EXPECT_EQ (HardwareBankSlots (bank.t.folder, bank.scanner).getModifiedSlots(), marked) << "the next start";
    for (const auto slot : marked)
        EXPECT_EQ (edited.count (slot), 1u) << "slot " << slot << " is marked and was never edited";
}

//==============================================================================
TEST (DragDescription, DescriptionsAreReadBackAsTheyWereMade)
{
    // Paths with spaces, a subfolder and a dot in a name, to test the quoting.
    const juce::Array<juce::File> files { juce::File ("/lib/Fat Bass.syx"), juce::File ("/lib/Sub Folder/Pad 1.2.syx") };
    const auto text = DragDescription::forPresetFiles (files);
    // Each file becomes a quoted token made of a source prefix and its full path, separated by
    // single spaces.
    EXPECT_EQ (text, "\"PresetsDisplay:/lib/Fat Bass.syx\" \"PresetsDisplay:/lib/Sub Folder/Pad 1.2.syx\"");

    // Parsing the text just made gives back the preset-table source and the same files in order.
    const auto presets = DragDescription::parse (text);
    EXPECT_EQ (presets.source, DragDescription::Source::presetTable);
    EXPECT_EQ (presets.presetFiles, files);

    // Bank slots become unquoted tokens, the prefix followed by the slot number.
    EXPECT_EQ (DragDescription::forBankSlots ({ 3, 4, 10 }), "HardwareBank3 HardwareBank4 HardwareBank10");

    struct Case { const char* text; DragDescription::Source source; std::vector<int> slots; int files; };
    // Tokens that are no valid slot, such as x or -1, are skipped and the rest kept; tabs and
    // outer spaces separate too. A relative path keeps the preset-table source but yields no file,
    // and the prefix matches in any letter case, giving two files. An unknown prefix or empty text
    // gives other.
    const Case cases[] = {
        { "HardwareBank3 HardwareBank4 HardwareBank10", DragDescription::Source::hardwareBank, { 3, 4, 10 }, 0 },
        { "HardwareBank0",                              DragDescription::Source::hardwareBank, { 0 },        0 },
        { "HardwareBankx HardwareBank-1 HardwareBank7", DragDescription::Source::hardwareBank, { 7 },        0 },
        { "  HardwareBank5\tHardwareBank6 ",            DragDescription::Source::hardwareBank, { 5, 6 },     0 },
        { "CategoriesEditor:3",                         DragDescription::Source::other,        {},           0 },
        { "\"PresetsDisplay:relative/x.syx\"",          DragDescription::Source::presetTable,  {},           0 },
        { "\"presetsdisplay:/lib/x.syx\" \"PresetsDisplay:/lib/y.syx\"", DragDescription::Source::presetTable, {}, 2 },
        { "",                                           DragDescription::Source::other,        {},           0 },
    };

    for (const auto& c : cases)
    {
        // Each case checks the source, the slots and the number of files.
        const auto parsed = DragDescription::parse (c.text);
        EXPECT_EQ (parsed.source, c.source) << c.text;
        EXPECT_EQ (parsed.bankSlots, c.slots) << c.text;
        EXPECT_EQ (parsed.presetFiles.size(), c.files) << c.text;
    }
}
