/*
 * Checks the library's file operations (paste, bank slot copy, drop, move, category change and
 * trash) against real files in a temporary folder. Each test writes presets with writePreset,
 * calls one LibraryFileActions function and inspects the Report it returns: placed holds a from/to
 * pair for each file that landed, and problems holds one message for each item that did not. The
 * tests then compare folder listings and file contents. The trash tests point the home folder at a
 * test folder and unset XDG_DATA_HOME, so that getTrashFolder resolves to home/.local/share/Trash.
 */
#include <gtest/gtest.h>

#include "librarian/HardwareBankSlots.h"
#include "librarian/LibraryFileActions.h"
#include "tests/HostileFiles.h"
#include "tests/LibraryTestSupport.h"
#include "tests/TestSupport.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace
{
    // Turns files into their full path names, keeping their order, since copyInto and
    // copyDroppedFiles take paths as strings the way a clipboard or a drop delivers them.
    juce::StringArray paths (std::initializer_list<juce::File> files)
    {
        juce::StringArray result;
        for (const auto& f : files)
            result.add (f.getFullPathName());
        return result;
    }
}

// The copy number is the lowest one still free in the target. The first paste into User makes "X
// copy 1" and "Pad copy 1", and the second paste finds those taken and makes "copy 2". Into Other,
// where Pad.syx and Pad copy 1.syx already exist, Pad becomes Pad copy 2.
TEST (LibraryFileActions, PastingTheSameClipboardTwiceNumbersTheCopiesAndKeepsTheOriginals)
{
    LibraryTempFolder t;
    writePreset (t / "User/X.syx", "X");
    writePreset (t / "User/Pad.syx", "Pad");
    writePreset (t / "Other/Pad.syx", "Other pad");
    writePreset (t / "Other/Pad copy 1.syx", "Other pad 1");
    const auto clipboard = paths ({ t / "User/X.syx", t / "User/Pad.syx" });

    // The joined names also check that placed keeps the clipboard's order, X before Pad.
    for (const auto* expected : { "X copy 1.syx|Pad copy 1.syx", "X copy 2.syx|Pad copy 2.syx" })
    {
        const auto report = LibraryFileActions::copyInto (clipboard, t / "User");
        EXPECT_FALSE (report.anyFailed()) << report.problems.joinIntoString ("\n");
        juce::StringArray placed;
        for (const auto& p : report.placed)
            placed.add (p.to.getFileName());
        EXPECT_EQ (placed.joinIntoString ("|"), expected);
    }
    // The originals must still hold their own preset names, which shows a paste never writes over
    // its source.
    EXPECT_EQ (presetNameIn (t / "User/X copy 2.syx"), "X");
    EXPECT_EQ (presetNameIn (t / "User/X.syx"), "X");

    // Pad.syx into a folder that holds Pad.syx and Pad copy 1.syx gives Pad copy 2.syx.
    const auto other = LibraryFileActions::copyInto (paths ({ t / "User/Pad.syx" }), t / "Other");
    ASSERT_EQ (other.placed.size(), 1u);
    EXPECT_EQ (other.placed[0].to, t / "Other/Pad copy 2.syx");
    EXPECT_EQ (presetNameIn (t / "Other/Pad.syx"), "Other pad");
    EXPECT_EQ (presetNameIn (t / "Other/Pad copy 2.syx"), "Pad");

    // A source that is gone copies nothing and says so; an empty path is skipped.
    (t / "User/X.syx").deleteFile();
    // Only one problem is expected for two entries, so the empty path must be passed over without
    // a message.
    const auto gone = LibraryFileActions::copyInto ({ (t / "User/X.syx").getFullPathName(), "" }, t / "Other");
    EXPECT_TRUE (gone.placed.empty());
    ASSERT_EQ (gone.problems.size(), 1);
    EXPECT_TRUE (gone.problems[0].contains ("X.syx")) << gone.problems[0];
}

// Copying a bank slot names the new file after the preset stored in the slot, not after the slot
// file. A blank or empty name becomes "Untitled", and a taken name gets the next free copy number.
// The unsafe case expects the slashes turned into dashes and the leading dots gone.
TEST (LibraryFileActions, BankSlotsBecomePresetFilesNamedAfterTheirPresets)
{
    // Each case runs in a fresh temporary folder, so the cases do not see each other's files.
    struct Case
    {
        const char* what;
        const char* presetName;               // of slot 5; nullptr: no slot file
        std::vector<const char*> existing;    // already in the target folder
        const char* expectedFile;             // nullptr: nothing copied
        bool junk = false;                    // slot 5 holds 381 bytes that are no preset
    };
    const Case cases[] = {
        { "free name",          "Brass",     {},                                      "Brass.syx" },
        { "taken name",         "Brass",     { "Brass.syx" },                         "Brass copy 1.syx" },
        { "taken twice",        "Fat Bass",  { "Fat Bass.syx", "Fat Bass copy 1.syx" }, "Fat Bass copy 2.syx" },
        { "empty name",         "",          {},                                      "Untitled.syx" },
        { "blank name, taken",  "   ",       { "Untitled.syx" },                      "Untitled copy 1.syx" },
        { "unsafe name",        "../Up/x",   {},                                      "-Up-x.syx" },
        { "missing slot file",  nullptr,     {},                                      nullptr },
        { "381 bytes, no preset", "Brass",   {},                                      nullptr, true },
    };

    for (const auto& c : cases)
    {
        LibraryTempFolder t;
        const auto bankFolder = t / "Bank", target = t / "Library";
        target.createDirectory();
        // Writes slots 0 to 7 with slot 5 holding the case's name. With a null name slot 5 is left
        // out, leaving a gap in the bank.
        for (int slot = 0; slot < 8; ++slot)
            if (slot != 5 || c.presetName != nullptr)
                writePreset (HardwareBankSlots::slotFile (bankFolder, slot), slot == 5 ? c.presetName : "other", 0, slot);
        for (auto e : c.existing)
            writePreset (target.getChildFile (e), "existing");
        // Replaces the preset that was just written to slot 5, so the file exists but does not
        // parse as a preset.
        if (c.junk)
            writeJunk (HardwareBankSlots::slotFile (bankFolder, 5), 381);

        HardwareBankSlots bank (bankFolder);
        bank.reload();
        // Only slot 5 can yield a file. For every case except the junk one the problem count must
        // be zero, so 200 and -1 must give neither a file nor a message, and neither must a
        // missing slot file.
        const auto report = LibraryFileActions::copyBankSlots ({ 5, 200, -1 }, bank, target);
        EXPECT_EQ (report.problems.size(), c.junk ? 1 : 0) << c.what << ": " << report.problems.joinIntoString ("\n");
        if (c.junk)
            EXPECT_TRUE (report.problems[0].contains ("005.syx")) << report.problems[0];

        if (c.expectedFile == nullptr)
        {
            EXPECT_TRUE (report.placed.empty()) << c.what;
            EXPECT_EQ (folderListing (target), "") << c.what;
            continue;
        }

        ASSERT_EQ (report.placed.size(), 1u) << c.what;
        EXPECT_EQ (report.placed[0].to, target.getChildFile (c.expectedFile)) << c.what;
        // The copy must match the slot file byte for byte; only its name differs.
        EXPECT_EQ (contentOf (target.getChildFile (c.expectedFile)), contentOf (HardwareBankSlots::slotFile (bankFolder, 5))) << c.what;
        for (auto e : c.existing)
            EXPECT_EQ (presetNameIn (target.getChildFile (e)), "existing") << c.what;
    }
}

// Dropping the same list twice copies x.syx and notes.txt again under "copy 1", and a text file is
// copied like a preset. inside.syx, which already lies inside the library, stays only in Pads both
// times when the last argument is true.
TEST (LibraryFileActions, DroppedFilesAreCopiedUnderAFreeNameAndFilesOfTheFolderItselfStay)
{
    LibraryTempFolder t;
    writePreset (t / "Desktop/x.syx", "Dropped");
    writePreset (t / "Library/Pads/inside.syx", "Inside");
    (t / "Desktop/notes.txt").replaceWithText ("hello");
    const auto library = t / "Library";
    const auto dropped = paths ({ t / "Desktop/x.syx", t / "Library/Pads/inside.syx", t / "Desktop/notes.txt" });

    LibraryFileActions::copyDroppedFiles (dropped, library, true);
    LibraryFileActions::copyDroppedFiles (dropped, library, true);
    // With the last argument false, the same kind of file from inside the library is copied into
    // Pads.
    EXPECT_EQ (folderListing (library), "Pads|notes copy 1.txt|notes.txt|x copy 1.syx|x.syx");
    EXPECT_EQ (folderListing (library.getChildFile ("Pads")), "inside.syx");

    // The tree copies files of the library too: into another of its folders.
    const auto intoPads = LibraryFileActions::copyDroppedFiles (paths ({ t / "Library/x.syx" }), library.getChildFile ("Pads"), false);
    ASSERT_EQ (intoPads.placed.size(), 1u);
    EXPECT_EQ (intoPads.placed[0].to, t / "Library/Pads/x.syx");

    // A folder dragged in is refused with a message, not half copied.
    const auto folder = LibraryFileActions::copyDroppedFiles (paths ({ t / "Desktop" }), library, true);
    EXPECT_TRUE (folder.placed.empty());
    EXPECT_EQ (folder.problems.size(), 1);
}

// Pad.syx moved into User, where a Pad.syx already exists, lands as Pad copy 1.syx and leaves the
// existing one intact. User/Pad.syx, moved into the folder it is already in, stays where it is.
// Library ends up holding only User.
TEST (LibraryFileActions, MovedPresetsNeverReplaceAFileOfTheSameName)
{
    LibraryTempFolder t;
    writePreset (t / "Library/Pad.syx", "Pad");
    writePreset (t / "Library/Lead.syx", "Lead");
    writePreset (t / "Library/User/Pad.syx", "User pad");
    const auto pad = contentOf (t / "Library/Pad.syx");

    const auto report = LibraryFileActions::movePresets ({ t / "Library/Pad.syx", t / "Library/Lead.syx", t / "Library/User/Pad.syx" },
                                                         t / "Library/User");
    EXPECT_FALSE (report.anyFailed()) << report.problems.joinIntoString ("\n");
    EXPECT_EQ (folderListing (t / "Library"), "User");
    EXPECT_EQ (folderListing (t / "Library/User"), "Lead.syx|Pad copy 1.syx|Pad.syx");
    EXPECT_EQ (contentOf (t / "Library/User/Pad copy 1.syx"), pad);
    EXPECT_EQ (presetNameIn (t / "Library/User/Pad.syx"), "User pad");

    // whereIs maps each source to where it ended up, including the renamed copy.
    EXPECT_EQ (report.whereIs (t / "Library/Pad.syx"), t / "Library/User/Pad copy 1.syx");
    EXPECT_EQ (report.whereIs (t / "Library/User/Pad.syx"), t / "Library/User/Pad.syx") << "was already there";

    // A target folder that does not exist is not created. The move reports a problem and the file
    // stays put.
    const auto nowhere = LibraryFileActions::movePresets ({ t / "Library/User/Lead.syx" }, t / "Library/Gone");
    EXPECT_EQ (nowhere.problems.size(), 1);
    EXPECT_TRUE ((t / "Library/User/Lead.syx").existsAsFile());
}

// setCategory must change only the category word and the checksum word, with every other word of
// the preset the same as before.
TEST (LibraryFileActions, ACategoryChangeRewritesWord17AndTheChecksumOnly)
{
    LibraryTempFolder t;
    const auto file = t / "Pad.syx";
    writePreset (file, "Pad", 2, 9);
    const SysexReader before (file);

    ASSERT_TRUE (LibraryFileActions::setCategory (file, 30).wasOk());
    const SysexReader after (file);
    EXPECT_EQ (after.getPresetCategory(), 30);
    EXPECT_EQ (after.getPresetName(), "Pad");
    for (int w = 0; w < SysexReader::numPresetWords; ++w)
        if (w != SysexReader::categoryWord && w != SysexReader::checksumWord)
            EXPECT_EQ (after.getWord (w), before.getWord (w)) << "word " << w;

    // Adding in a 16-bit value wraps modulo 65536, so a correct checksum brings the total of all
    // the words back to exactly zero.
    juce::uint16 sum = 0;
    for (int w = 0; w < SysexReader::numPresetWords; ++w)
        sum = (juce::uint16) (sum + after.getWord (w));
    EXPECT_EQ (sum, 0) << "the checksum makes the words add up to zero";
    // The listing shows that no temporary file from the rewrite is left beside the preset.
    EXPECT_EQ (folderListing (t.folder), "Pad.syx") << "no temporaries left";
}

// While the disk reports itself full the rewrite fails, its message names the file, and the old
// content survives. A file that is not a preset and a file that does not exist both fail, and the
// missing one is not created.
TEST (LibraryFileActions, ACategoryChangeThatCannotBeWrittenSaysSoAndLeavesTheFileWhole)
{
    LibraryTempFolder t;
    const auto file = t / "Pad.syx";
    writePreset (file, "Pad", 2);
    const auto original = contentOf (file);

    {
        ScopedFullDisk full;
        const auto result = LibraryFileActions::setCategory (file, 7);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains ("Pad.syx")) << result.getErrorMessage();
    }
    EXPECT_EQ (contentOf (file), original);

    writeJunk (t / "junk.syx", 381);
    EXPECT_TRUE (LibraryFileActions::setCategory (t / "junk.syx", 7).failed());
    EXPECT_TRUE (LibraryFileActions::setCategory (t / "none.syx", 7).failed());
    EXPECT_FALSE ((t / "none.syx").exists());
}

// Moving to the trash puts each item under files/ and writes a note under info/ with its name plus
// ".trashinfo". The second Pad.syx becomes Pad.syx.2, and a whole folder (Sub) goes as one item.
TEST (LibraryFileActions, TheTrashKeepsEveryItemAndWhereItCameFrom)
{
    ScopedTestHome home;
    ::unsetenv ("XDG_DATA_HOME");
    LibraryTempFolder t;
    writePreset (t / "A/Pad.syx", "Pad A");
    writePreset (t / "B/Pad.syx", "Pad B");
    writePreset (t / "B/Sub/Lead.syx", "Lead");

    const auto trash = LibraryFileActions::getTrashFolder();
    ASSERT_EQ (trash, home.getHome().getChildFile (".local/share/Trash"));
    ASSERT_FALSE (trash.exists()) << "a fresh account has no trash yet";

    // gone.syx does not exist. It is not placed, leaving three, and it does not make the report
    // fail.
    const auto report = LibraryFileActions::moveToTrash ({ t / "A/Pad.syx", t / "B/Pad.syx", t / "B/Sub", t / "gone.syx" });
    EXPECT_FALSE (report.anyFailed()) << report.problems.joinIntoString ("\n");
    EXPECT_EQ (report.placed.size(), 3u);
    EXPECT_EQ (folderListing (t / "A"), "");
    EXPECT_EQ (folderListing (t / "B"), "");

    EXPECT_EQ (folderListing (trash.getChildFile ("files")), "Pad.syx|Pad.syx.2|Sub");
    EXPECT_EQ (folderListing (trash.getChildFile ("info")), "Pad.syx.2.trashinfo|Pad.syx.trashinfo|Sub.trashinfo");
    EXPECT_EQ (presetNameIn (trash.getChildFile ("files/Pad.syx.2")), "Pad B");
    EXPECT_EQ (presetNameIn (trash.getChildFile ("files/Sub/Lead.syx")), "Lead");

    const auto info = trash.getChildFile ("info/Pad.syx.2.trashinfo").loadFileAsString();
    // The note's Path line holds the original full path with spaces written as %20.
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + (t / "B/Pad.syx").getFullPathName().replace (" ", "%20") + "\n")) << info;
    EXPECT_TRUE (info.contains ("\nDeletionDate=20")) << info;
}

// Names close to the 255-byte limit on a file name. A numbered copy must shorten the stem so that
// " copy N.syx" still fits. The trash must also shorten the item's name, because the note adds
// ".trashinfo" (10 bytes): even 250 + 10 = 260 is over the limit.
TEST (LibraryFileActions, NamesAsLongAsAFileNameCanBeGoToTheTrashAndPasteAsShorterNumberedCopies)
{
    ScopedTestHome home;
    ::unsetenv ("XDG_DATA_HOME");
    const auto bytes = [] (const juce::String& s) { return s.getNumBytesAsUTF8(); };
    // A two-byte character in UTF-8, as the case name says. "C" plus 125 of them plus ".syx" is 1
    // + 250 + 4 = 255 bytes.
    const auto e = juce::String::fromUTF8 ("\xc3\xa9");

    struct Case { const char* what; juce::String name; };
    // The byte sizes come to 246 + 4 = 250 and 251 + 4 = 255.
    const Case cases[] = {
        { "250 bytes",                 juce::String::repeatedString ("A", 246) + ".syx" },
        { "255 bytes",                 juce::String::repeatedString ("B", 251) + ".syx" },
        { "255 bytes of two-byte characters", "C" + juce::String::repeatedString (e, 125) + ".syx" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_LE (bytes (c.name), 255u);
        LibraryTempFolder t;
        // Written as the program writes (JUCE's own temporary would need a longer name).
        const auto write = [] (const juce::File& file, const juce::String& preset)
        {
            file.getParentDirectory().createDirectory();
            const auto bytes = presetBytes (preset);
            return AtomicFileWriter::replaceWithData (file, bytes.getData(), bytes.getSize());
        };
        const auto original = t / ("User/" + c.name);
        ASSERT_TRUE (write (original, "Long"));
        const auto stem = original.getFileNameWithoutExtension();

        // Pasted into its own folder, twice.
        for (const auto* number : { " copy 1.syx", " copy 2.syx" })
        {
            const auto report = LibraryFileActions::copyInto (paths ({ original }), t / "User");
            ASSERT_FALSE (report.anyFailed()) << report.problems.joinIntoString ("\n");
            ASSERT_EQ (report.placed.size(), 1u);
            const auto copy = report.placed[0].to.getFileName();
            EXPECT_TRUE (copy.endsWith (number)) << copy;
            // The copy's name without " copy N.syx" must be a leading part of the original stem.
            // These suffixes are ASCII, so their character count equals their byte count.
            EXPECT_TRUE (stem.startsWith (copy.dropLastCharacters ((int) std::strlen (number)))) << copy;
            EXPECT_LE (bytes (copy), 255u);
            EXPECT_EQ (contentOf (report.placed[0].to), contentOf (original));
        }

        // Two of that name to the trash: each keeps a note of where it was.
        ASSERT_TRUE (write (t / ("Other/" + c.name), "Other"));
        const auto trash = LibraryFileActions::getTrashFolder();
        // The trash is emptied for each case, so each case sees only its own two items.
        removeEverything (trash);
        const auto report = LibraryFileActions::moveToTrash ({ original, t / ("Other/" + c.name) });
        EXPECT_FALSE (report.anyFailed()) << report.problems.joinIntoString ("\n");
        EXPECT_FALSE (original.exists());
        EXPECT_FALSE ((t / ("Other/" + c.name)).exists());

        juce::StringArray notedPaths;
        for (const auto& entry : juce::RangedDirectoryIterator (trash.getChildFile ("files"), false, "*", juce::File::findFilesAndDirectories))
        {
            // The name, cut short where the note's name would not fit, and numbered after the first.
            const auto item = entry.getFile().getFileName();
            // The second item of the same name carries ".2". That ending is removed before
            // checking that the rest is a leading part of the original name.
            EXPECT_TRUE (c.name.startsWith (item.endsWith (".2") ? item.dropLastCharacters (2) : item)) << item;
            const auto note = trash.getChildFile ("info/" + item + ".trashinfo");
            ASSERT_TRUE (note.existsAsFile()) << item;
            // Reads the Path line of each note and undoes its %-escapes, so the noted paths can be
            // compared with the real ones.
            notedPaths.add (juce::URL::removeEscapeChars (note.loadFileAsString().fromFirstOccurrenceOf ("Path=", false, false)
                                                                               .upToFirstOccurrenceOf ("\n", false, false)));
        }
        // "Other/" sorts before "User/", which gives the order the expected array is built in.
        notedPaths.sort (false);
        EXPECT_EQ (notedPaths, juce::StringArray ((t / ("Other/" + c.name)).getFullPathName(), original.getFullPathName()));
    }
}

// A pipe and a link to /dev/zero must each give a problem, in list order, without the copy
// blocking on the pipe or reading on and on. Good.syx is still copied: the paste makes Good.syx,
// so the drop that follows finds it taken and makes Good copy 1.syx.
TEST (LibraryFileActions, APipeOrALinkToADeviceIsNeverCopiedByAPasteOrADrop)
{
    LibraryTempFolder t;
    (t / "Desktop").createDirectory();
    const auto pipe = HostileFiles::makePipe (t / "Desktop/Pipe.syx");
    const auto zero = HostileFiles::makeLinkToDevZero (t / "Desktop/Zero.syx");
    writePreset (t / "Desktop/Good.syx", "Good");
    const auto library = t / "Library";
    library.createDirectory();
    const auto hostile = paths ({ pipe, zero, t / "Desktop/Good.syx" });

    // Should a copy read without end, it stops at a megabyte instead of filling the disk.
    const ScopedFileSizeLimit limit (1 << 20);

    struct Case { const char* what; std::function<LibraryFileActions::Report()> act; };
    const Case cases[] = {
        { "paste", [&] { return LibraryFileActions::copyInto (hostile, library); } },
        { "drop",  [&] { return LibraryFileActions::copyDroppedFiles (hostile, library, true); } },
    };

    for (const auto& c : cases)
    {
        LibraryFileActions::Report report;
        // returnsInTime watches the pipe, so the check fails if the action sat waiting for it.
        EXPECT_TRUE (HostileFiles::returnsInTime (pipe, [&] { report = c.act(); })) << c.what << ": the copy waited for the pipe";

        EXPECT_EQ (report.placed.size(), 1u) << c.what;
        ASSERT_EQ (report.problems.size(), 2) << c.what;
        EXPECT_TRUE (report.problems[0].contains ("Pipe.syx")) << report.problems[0];
        EXPECT_TRUE (report.problems[1].contains ("Zero.syx")) << report.problems[1];
    }

    EXPECT_EQ (folderListing (library), "Good copy 1.syx|Good.syx") << "nothing but the preset, and no temporaries";
}

// A move across file systems must copy and then remove the source. A name clash must still end in
// a numbered copy.
TEST (LibraryFileActions, APresetMovedFromAnotherDiskLeavesNoCopyBehind)
{
    // /dev/shm is a memory file system on Linux: a move from it to the
    // library cannot be a rename.
    const juce::File otherDisk ("/dev/shm");
    LibraryTempFolder t;
    struct stat shm {}, library {};
    // Both folders on the same device (the same st_dev) means no cross-device move can be tested,
    // so the test is skipped.
    if (::stat (otherDisk.getFullPathName().toRawUTF8(), &shm) != 0
         || ::stat (t.folder.getFullPathName().toRawUTF8(), &library) != 0 || shm.st_dev == library.st_dev)
        GTEST_SKIP() << "no second file system to move from";

    const auto source = otherDisk.getNonexistentChildFile ("sorvanta-move", "");
    source.createDirectory();
    writePreset (source.getChildFile ("Pad.syx"), "Pad from afar");
    writePreset (source.getChildFile ("Lead.syx"), "Lead from afar");
    writePreset (t / "Library/Pad.syx", "Pad at home");
    const auto pad = contentOf (source.getChildFile ("Pad.syx")), lead = contentOf (source.getChildFile ("Lead.syx"));

    const auto report = LibraryFileActions::movePresets ({ source.getChildFile ("Pad.syx"), source.getChildFile ("Lead.syx") },
                                                         t / "Library");
    EXPECT_FALSE (report.anyFailed()) << report.problems.joinIntoString ("\n");
    EXPECT_EQ (folderListing (source), "") << "the moved presets stayed on the other disk too";
    EXPECT_EQ (folderListing (t / "Library"), "Lead.syx|Pad copy 1.syx|Pad.syx");
    EXPECT_EQ (contentOf (t / "Library/Pad copy 1.syx"), pad);
    EXPECT_EQ (contentOf (t / "Library/Lead.syx"), lead);
    EXPECT_EQ (presetNameIn (t / "Library/Pad.syx"), "Pad at home");
    // The source folder lies outside the temporary library folder, so it is removed here.
    source.deleteRecursively();
}

// A file appears under the chosen name after the paste has chosen it. The paste must leave that
// file alone and write X copy 1.syx.
TEST (LibraryFileActions, ANameTakenByAnotherWriterJustBeforeThePasteTakesItIsLeftAloneAndTheNextOneUsed)
{
    // The paste chooses "X.syx", then opens its source; a lease on the
    // source holds that open until this test has given the name to another
    // file, as another program could in that moment.
    LibraryTempFolder t;
    writePreset (t / "Desktop/X.syx", "Pasted");
    (t / "Library").createDirectory();
    const auto pasted = contentOf (t / "Desktop/X.syx");

    // On Linux, breaking a lease sends the holder SIGIO, whose default action ends the process.
    // Ignoring it lets the thread below poll for the break instead.
    const auto previousSigio = std::signal (SIGIO, SIG_IGN);   // the lease's break is watched, not signalled
    const int source = ::open ((t / "Desktop/X.syx").getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (source, 0);
    // A write lease makes another process's open of the file wait until the lease is given up or
    // its break times out.
    if (::fcntl (source, F_SETLEASE, F_WRLCK) != 0)
    {
        ::close (source);
        std::signal (SIGIO, previousSigio);
        GTEST_SKIP() << "this file system gives no leases";
    }

    std::thread otherWriter ([&]
    {
        // F_GETLEASE stops reporting F_WRLCK once a break has begun, that is once the paste has
        // opened the source. The loop gives up after 500 × 10 ms = 5 s.
        for (int i = 0; i < 500 && ::fcntl (source, F_GETLEASE) == F_WRLCK; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        writePreset (t / "Library/X.syx", "Other writer");
        ::fcntl (source, F_SETLEASE, F_UNLCK);
    });

    // This call blocks inside its open of the source until the other thread has written X.syx and
    // released the lease.
    const auto report = LibraryFileActions::copyInto (paths ({ t / "Desktop/X.syx" }), t / "Library");
    otherWriter.join();
    ::close (source);
    std::signal (SIGIO, previousSigio);

    EXPECT_FALSE (report.anyFailed()) << report.problems.joinIntoString ("\n");
    ASSERT_EQ (report.placed.size(), 1u);
    // The paste had chosen X.syx, found it taken by then, and went on to the next free name.
    EXPECT_EQ (report.placed[0].to, t / "Library/X copy 1.syx");
    EXPECT_EQ (presetNameIn (t / "Library/X.syx"), "Other writer");
    EXPECT_EQ (contentOf (t / "Library/X copy 1.syx"), pasted);
    EXPECT_EQ (folderListing (t / "Library"), "X copy 1.syx|X.syx") << "no temporaries left";
}

// A note may exist whose file is gone. The trash must treat the name as taken, use Pad.syx.2 for
// both file and note, and leave the old note as it was.
TEST (LibraryFileActions, ALeftOverTrashNoteOfTheSameNameMakesTheTrashTakeTheNextName)
{
    ScopedTestHome home;
    ::unsetenv ("XDG_DATA_HOME");
    LibraryTempFolder t;
    writePreset (t / "Pad.syx", "Pad");

    // A note whose file is gone (emptied by hand, or a deletion cut short).
    const auto info = LibraryFileActions::getTrashFolder().getChildFile ("info");
    info.createDirectory();
    info.getChildFile ("Pad.syx.trashinfo").replaceWithText ("[Trash Info]\nPath=/elsewhere/Pad.syx\n");

    const auto report = LibraryFileActions::moveToTrash ({ t / "Pad.syx" });
    EXPECT_FALSE (report.anyFailed()) << report.problems.joinIntoString ("\n");
    EXPECT_FALSE ((t / "Pad.syx").exists());
    EXPECT_EQ (folderListing (LibraryFileActions::getTrashFolder().getChildFile ("files")), "Pad.syx.2");
    EXPECT_EQ (folderListing (info), "Pad.syx.2.trashinfo|Pad.syx.trashinfo");
    EXPECT_TRUE (info.getChildFile ("Pad.syx.trashinfo").loadFileAsString().contains ("/elsewhere/")) << "the old note was replaced";
}
