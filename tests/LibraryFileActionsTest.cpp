#include <gtest/gtest.h>

#include "librarian/HardwareBankSlots.h"
#include "librarian/LibraryFileActions.h"
#include "tests/LibraryTestSupport.h"
#include "tests/TestSupport.h"

namespace
{
    juce::StringArray paths (std::initializer_list<juce::File> files)
    {
        juce::StringArray result;
        for (const auto& f : files)
            result.add (f.getFullPathName());
        return result;
    }
}

TEST (LibraryFileActions, PastingTheSameClipboardTwiceNumbersTheCopiesAndKeepsTheOriginals)
{
    LibraryTempFolder t;
    writePreset (t / "User/X.syx", "X");
    writePreset (t / "User/Pad.syx", "Pad");
    writePreset (t / "Other/Pad.syx", "Other pad");
    writePreset (t / "Other/Pad copy 1.syx", "Other pad 1");
    const auto clipboard = paths ({ t / "User/X.syx", t / "User/Pad.syx" });

    for (const auto* expected : { "X copy 1.syx|Pad copy 1.syx", "X copy 2.syx|Pad copy 2.syx" })
    {
        const auto report = LibraryFileActions::copyInto (clipboard, t / "User");
        EXPECT_FALSE (report.anyFailed()) << report.problems.joinIntoString ("\n");
        juce::StringArray placed;
        for (const auto& p : report.placed)
            placed.add (p.to.getFileName());
        EXPECT_EQ (placed.joinIntoString ("|"), expected);
    }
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
    const auto gone = LibraryFileActions::copyInto ({ (t / "User/X.syx").getFullPathName(), "" }, t / "Other");
    EXPECT_TRUE (gone.placed.empty());
    ASSERT_EQ (gone.problems.size(), 1);
    EXPECT_TRUE (gone.problems[0].contains ("X.syx")) << gone.problems[0];
}

TEST (LibraryFileActions, BankSlotsBecomePresetFilesNamedAfterTheirPresets)
{
    struct Case
    {
        const char* what;
        const char* presetName;               // of slot 5; nullptr: no slot file
        std::vector<const char*> existing;    // already in the target folder
        const char* expectedFile;             // nullptr: nothing copied
    };
    const Case cases[] = {
        { "free name",          "Brass",     {},                                      "Brass.syx" },
        { "taken name",         "Brass",     { "Brass.syx" },                         "Brass copy 1.syx" },
        { "taken twice",        "Fat Bass",  { "Fat Bass.syx", "Fat Bass copy 1.syx" }, "Fat Bass copy 2.syx" },
        { "empty name",         "",          {},                                      "Untitled.syx" },
        { "blank name, taken",  "   ",       { "Untitled.syx" },                      "Untitled copy 1.syx" },
        { "unsafe name",        "../Up/x",   {},                                      "-Up-x.syx" },
        { "missing slot file",  nullptr,     {},                                      nullptr },
    };

    for (const auto& c : cases)
    {
        LibraryTempFolder t;
        const auto bankFolder = t / "Bank", target = t / "Library";
        target.createDirectory();
        for (int slot = 0; slot < 8; ++slot)
            if (slot != 5 || c.presetName != nullptr)
                writePreset (HardwareBankSlots::slotFile (bankFolder, slot), slot == 5 ? c.presetName : "other", 0, slot);
        for (auto e : c.existing)
            writePreset (target.getChildFile (e), "existing");

        HardwareBankSlots bank (bankFolder);
        bank.reload();
        const auto report = LibraryFileActions::copyBankSlots ({ 5, 200, -1 }, bank, target);
        EXPECT_FALSE (report.anyFailed()) << c.what;

        if (c.expectedFile == nullptr)
        {
            EXPECT_TRUE (report.placed.empty()) << c.what;
            EXPECT_EQ (folderListing (target), "") << c.what;
            continue;
        }

        ASSERT_EQ (report.placed.size(), 1u) << c.what;
        EXPECT_EQ (report.placed[0].to, target.getChildFile (c.expectedFile)) << c.what;
        EXPECT_EQ (contentOf (target.getChildFile (c.expectedFile)), contentOf (HardwareBankSlots::slotFile (bankFolder, 5))) << c.what;
        for (auto e : c.existing)
            EXPECT_EQ (presetNameIn (target.getChildFile (e)), "existing") << c.what;
    }
}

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

    EXPECT_EQ (report.whereIs (t / "Library/Pad.syx"), t / "Library/User/Pad copy 1.syx");
    EXPECT_EQ (report.whereIs (t / "Library/User/Pad.syx"), t / "Library/User/Pad.syx") << "was already there";

    const auto nowhere = LibraryFileActions::movePresets ({ t / "Library/User/Lead.syx" }, t / "Library/Gone");
    EXPECT_EQ (nowhere.problems.size(), 1);
    EXPECT_TRUE ((t / "Library/User/Lead.syx").existsAsFile());
}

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

    juce::uint16 sum = 0;
    for (int w = 0; w < SysexReader::numPresetWords; ++w)
        sum = (juce::uint16) (sum + after.getWord (w));
    EXPECT_EQ (sum, 0) << "the checksum makes the words add up to zero";
    EXPECT_EQ (folderListing (t.folder), "Pad.syx") << "no temporaries left";
}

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
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + (t / "B/Pad.syx").getFullPathName().replace (" ", "%20") + "\n")) << info;
    EXPECT_TRUE (info.contains ("\nDeletionDate=20")) << info;
}
