// A name that begins with "~" ("~Lead", "~root") is a valid file name: typed
// or stored, it is a child of the folder it is meant for, never a home
// folder. Renaming a preset to "~Lead" was refused with 'The folder
// "~Lead.syx" does not exist.', and a new folder "~nobody" was made at
// /nonexistent, the home of the user nobody. The page and the tree are
// tested in LibraryOnPageTest and PresetsbrowserTest.

#include <gtest/gtest.h>

#include "librarian/HardwareBankSlots.h"
#include "librarian/LibraryFileActions.h"
#include "librarian/PresetFileNames.h"
#include "librarian/PresetFileOperations.h"
#include "tests/LibraryTestSupport.h"

namespace
{
    std::vector<juce::File> placedFiles (const LibraryFileActions::Report& report)
    {
        std::vector<juce::File> files;
        for (const auto& p : report.placed)
            files.push_back (p.to);
        return files;
    }
}

TEST (TildeNames, ATypedOrStoredNameIsAChildOfItsFolderInEveryFileAction)
{
    const NobodysHome nobodysHome;

    for (const auto& name : tildeNames())
    {
        SCOPED_TRACE (name);
        LibraryTempFolder t;
        const auto library = childNamed (t.folder, "Library"), other = childNamed (t.folder, "Other"),
                   dropped = childNamed (t.folder, "Dropped");
        writePreset (childNamed (library, "Pad.syx"), "Pad");
        for (const auto& folder : { other, dropped, childNamed (library, "Folder") })
            folder.createDirectory();

        const auto named = PresetFileNames::fileForName (library, name);
        ASSERT_TRUE (named.isOk()) << named.problem;
        EXPECT_EQ (named.file, childNamed (library, name + ".syx"));

        // Renamed in the preset table.
        const auto renamed = LibraryFileActions::renamePreset (childNamed (library, "Pad.syx"), name);
        ASSERT_TRUE (renamed.isOk()) << renamed.problem;
        const auto preset = childNamed (library, name + ".syx");
        EXPECT_EQ (renamed.file, preset);
        EXPECT_EQ (presetNameIn (preset), name);

        // Pasted beside itself and into another folder.
        EXPECT_EQ (placedFiles (LibraryFileActions::copyInto ({ preset.getFullPathName() }, library)),
                   std::vector<juce::File> { childNamed (library, name + " copy 1.syx") });
        EXPECT_EQ (placedFiles (LibraryFileActions::copyInto ({ preset.getFullPathName() }, other)),
                   std::vector<juce::File> { childNamed (other, name + ".syx") });

        // Dropped from the file manager, twice.
        LibraryTempFolder desktop;
        const auto outside = childNamed (desktop.folder, name + ".syx");
        writePreset (outside, "Dropped");
        for (const auto* expected : { ".syx", " copy 1.syx" })
            EXPECT_EQ (placedFiles (LibraryFileActions::copyDroppedFiles ({ outside.getFullPathName() }, dropped, false)),
                       std::vector<juce::File> { childNamed (dropped, name + expected) });

        // Dragged from the table onto a folder of the tree.
        EXPECT_EQ (placedFiles (LibraryFileActions::movePresets ({ childNamed (library, name + " copy 1.syx") },
                                                                 childNamed (library, "Folder"))),
                   std::vector<juce::File> { childNamed (library, "Folder/" + name + " copy 1.syx") });

        // A bank slot whose preset carries the name, dragged into the library.
        const auto bankFolder = childNamed (t.folder, "Bank");
        writePreset (HardwareBankSlots::slotFile (bankFolder, 3), name, 0, 3);
        HardwareBankSlots bank (bankFolder);
        bank.reload();
        EXPECT_EQ (placedFiles (LibraryFileActions::copyBankSlots ({ 3 }, bank, other)),
                   std::vector<juce::File> { childNamed (other, name + " copy 1.syx") });

        // A new folder, and a folder renamed in the tree.
        const auto made = PresetFileOperations::createFolder (library, name + " new");
        ASSERT_TRUE (made.isOk()) << made.problem;
        EXPECT_EQ (made.file, childNamed (library, name + " new"));
        EXPECT_TRUE (made.file.isDirectory());
        const auto moved = PresetFileOperations::renameFolder (childNamed (library, "Folder"), name);
        ASSERT_TRUE (moved.isOk()) << moved.problem;
        EXPECT_EQ (moved.file, childNamed (library, name));
        EXPECT_TRUE (childNamed (library, name + "/" + name + " copy 1.syx").existsAsFile());

        EXPECT_EQ (folderListing (library), (name + "|" + name + " new|" + name + ".syx").toStdString());
        EXPECT_EQ (folderListing (other), (name + " copy 1.syx|" + name + ".syx").toStdString());
    }

    EXPECT_TRUE (nobodysHome.untouched());
}

TEST (TildeNames, ATildeFollowedByASeparatorIsRefusedAsAName)
{
    LibraryTempFolder t;
    writePreset (t / "Pad.syx", "Pad");
    (t / "Folder").createDirectory();

    EXPECT_TRUE (PresetFileNames::checkName ("~/x").problem.contains ("separate folders"));
    EXPECT_FALSE (PresetFileOperations::renamePreset (t / "Pad.syx", "~/x", PresetFileOperations::IfTaken::refuse).isOk());
    EXPECT_FALSE (PresetFileOperations::createFolder (t.folder, "~/x").isOk());
    EXPECT_FALSE (PresetFileOperations::renameFolder (t / "Folder", "~/x").isOk());
    EXPECT_EQ (folderListing (t.folder), "Folder|Pad.syx");
}
