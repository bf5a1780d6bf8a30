/*
 * Tests the library's preset file naming and file operations against real temporary folders.
 * PresetFileNames turns typed names into files inside a folder, refusing unsafe ones with a
 * reason. It also picks the next free numbered copy for a taken name and turns stored preset names
 * into usable file names. PresetFileOperations copies, writes, moves and renames presets and
 * folders, never overwriting an existing entry. One test runs a child process through KillHarness
 * that renames a preset in a loop, kills it at random moments, and checks that the folder still
 * holds exactly one whole preset.
 */
#include <gtest/gtest.h>

#include "librarian/PresetFileNames.h"
#include "librarian/PresetFileOperations.h"
#include "model/PresetFile.h"
#include "tests/KillHarness.h"
#include "tests/LibraryTestSupport.h"
#include "tests/ScopedRefusedRename.h"

#include <iostream>
#include <map>
#include <sys/stat.h>

namespace
{
    using IfTaken = PresetFileOperations::IfTaken;
}

// Each case pairs an input with a fragment of the expected message, so wording can change around
// it. The two length cases show the limit is not counted in characters: 251 x's pass in the next
// test, while 126 copies of a two-byte UTF-8 letter (252 bytes) are refused. "nul .x" is refused
// because blanks before the first dot are dropped before the reserved-name check.
TEST (PresetFileNames, UnsafeNamesAreRefusedSayingWhy)
{
    struct Case { juce::String typed; const char* problem; };
    const Case cases[] = {
        { "",                            "Please type a name." },
        { "   ",                         "Please type a name." },
        { "\t\n",                        "Please type a name." },
        { ".",                           "stands for a folder" },
        { "..",                          "stands for a folder" },
        { "../Bass",                     "separate folders" },
        { "Leads/Bass",                  "separate folders" },
        { "/etc/passwd",                 "separate folders" },
        { "Leads\\Bass",                 "separate folders" },
        { "Bass\nLead",                  "control characters" },
        { "Bass\x01",                    "control characters" },
        { "Tab\tinside",                 "control characters" },
        { "Bass\x7f",                    "control characters" },   // DEL
        { "\x7f",                        "control characters" },
        { juce::String::fromUTF8 ("Pad\xc2\x80"), "control characters" },   // the C1 controls, U+0080 ...
        { juce::String::fromUTF8 ("Pad\xc2\x9f"), "control characters" },   // ... to U+009F
        { "Bass: deep",                  "cannot contain \":\"." },
        { "Why?",                        "cannot contain \"?\"." },
        { "Star*",                       "cannot contain \"*\"." },
        { "Say \"hi\"",                  "cannot contain a double quote." },
        { "<Lead>",                      "cannot contain \"<\"." },
        { "a|b",                         "cannot contain \"|\"." },
        { ".hidden",                     "start with a dot" },
        { "Bass.",                       "end with a dot" },
        { "CON",                         "Windows keeps it" },
        { "con.syx",                     "Windows keeps it" },
        { " Nul ",                       "Windows keeps it" },
        { "LPT1",                        "Windows keeps it" },
        { "com9",                        "Windows keeps it" },
        { "nul .x",                      "Windows keeps it" },   // blanks before the dot do not count
        { "Aux  .syx",                   "Windows keeps it" },
        { juce::String::repeatedString ("x", 252), "too long" },
        { juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 126), "too long" },
    };

    // The folder is only used to build a path; the test never creates it, so fileForName must not
    // need it on disk.
    const juce::File folder ("/tmp/library");
    for (const auto& c : cases)
    {
        const auto target = PresetFileNames::fileForName (folder, c.typed);
        EXPECT_FALSE (target.isOk()) << c.typed;
        EXPECT_TRUE (target.problem.contains (c.problem)) << c.typed << " -> " << target.problem;
        // A refused name yields an empty juce::File, so a caller that ignores isOk() cannot write
        // to a half-built path.
        EXPECT_EQ (target.file, juce::File()) << c.typed;
    }
}

// Names that merely start like a reserved device name (CONSOLE, COM10, "nul x") are allowed. Only
// the whole name, or the part before a dot, counts as reserved. Surrounding blanks are trimmed
// both from the returned name and from the file.
TEST (PresetFileNames, SafeNamesBecomeAFileInTheFolder)
{
    struct Case { juce::String typed; const char* name; const char* fileName; };
    const Case cases[] = {
        { "Bass",            "Bass",         "Bass.syx" },
        { "  Fat Bass  ",    "Fat Bass",     "Fat Bass.syx" },
        { "Pad 1.2",         "Pad 1.2",      "Pad 1.2.syx" },
        { "CONSOLE",         "CONSOLE",      "CONSOLE.syx" },
        { "COM10",           "COM10",        "COM10.syx" },
        { "A-B_C (1) & co",  "A-B_C (1) & co", "A-B_C (1) & co.syx" },
        { "~Lead",           "~Lead",        "~Lead.syx" },   // a file name like any other, never a home folder
        { "~",               "~",            "~.syx" },
        { "nul x",           "nul x",        "nul x.syx" },
        { juce::String::repeatedString ("x", 251), nullptr, nullptr },
    };

    const juce::File folder ("/tmp/library");
    for (const auto& c : cases)
    {
        const auto target = PresetFileNames::fileForName (folder, c.typed);
        ASSERT_TRUE (target.isOk()) << c.typed << ": " << target.problem;
        EXPECT_EQ (target.file.getParentDirectory(), folder);
        // A null name marks the 251-character case, where only success and the parent folder are
        // checked: 251 plus ".syx" is 255 characters.
        if (c.name != nullptr)
        {
            EXPECT_EQ (target.name, c.name);
            EXPECT_EQ (target.file.getFileName(), c.fileName);
        }
    }

    // A non-ASCII first letter passes through unchanged, so the refusal of control characters does
    // not catch ordinary accented letters.
    const auto accented = juce::String::fromUTF8 ("\xc3\x9c" "bersteuert");
    EXPECT_EQ (PresetFileNames::fileForName (folder, accented).file.getFileName(), accented + ".syx");
}

// firstFreeFile returns the wanted file when it is free; otherwise it appends " copy N" from 1 up.
// An existing " copy N" suffix is stripped first, and this stripping ignores case. So "Pad copy 1"
// gives "Pad copy 2", not "Pad copy 1 copy 1", and "Pad COPY 3" gives "Pad copy 1". The extension
// keeps its case, a name without one gets none, and a folder with the name counts as taken.
TEST (PresetFileNames, ATakenNameGivesTheNextNumberedCopy)
{
    struct Case { std::vector<const char*> existing; const char* wanted; const char* expected; };
    const Case cases[] = {
        { {},                                            "Pad.syx",            "Pad.syx" },
        { { "Pad.syx" },                                 "Pad.syx",            "Pad copy 1.syx" },
        { { "Pad.syx", "Pad copy 1.syx" },               "Pad.syx",            "Pad copy 2.syx" },
        { { "Pad.syx", "Pad copy 1.syx" },               "Pad copy 1.syx",     "Pad copy 2.syx" },
        { { "Pad COPY 3.syx" },                          "Pad COPY 3.syx",     "Pad copy 1.syx" },
        { { "x.SYX" },                                   "x.SYX",              "x copy 1.SYX" },
        { { "Fat Bass.syx", "Fat Bass copy 1.syx" },     "Fat Bass.syx",       "Fat Bass copy 2.syx" },
        { { "Untitled.syx" },                            "Untitled.syx",       "Untitled copy 1.syx" },
        { { "Pad.syx/" },                                "Pad.syx",            "Pad copy 1.syx" },   // a folder takes the name too
        { { "Notes" },                                   "Notes",              "Notes copy 1" },
    };

    for (const auto& c : cases)
    {
        // A fresh folder for each case, so files made for one case cannot take names in the next.
        LibraryTempFolder t;
        for (auto e : c.existing)
        {
            const juce::String name (e);
            // In the table a trailing slash marks an entry to create as a folder rather than a
            // file.
            if (name.endsWithChar ('/'))
                (t / name.dropLastCharacters (1)).createDirectory();
            else
                (t / name).create();
        }

        EXPECT_EQ (PresetFileNames::firstFreeFile (t / c.wanted), t / c.expected) << c.wanted;
    }
}

// Unlike fileForName, fileNameForPreset never refuses: it repairs the name. Slashes, backslashes,
// control and forbidden characters become "-". Leading and trailing dots are dropped, and an
// empty, all-dot or reserved name becomes "Untitled". Example: "..\\..\\etc" maps its separators
// to "..-..-etc", then losing the leading dots gives "-..-etc".
TEST (PresetFileNames, PresetNamesBecomeFileNamesEvenWhenNobodyCouldTypeThem)
{
    struct Case { juce::String preset; const char* fileName; };
    const Case cases[] = {
        { "Brass",       "Brass" },
        { "",            "Untitled" },
        { "   ",         "Untitled" },
        { "Lead 1/2",    "Lead 1-2" },
        { "Lead 1\\2",   "Lead 1-2" },
        { "..\\..\\etc", "-..-etc" },
        { "../../etc",   "-..-etc" },
        { "a:b*c",       "a-b-c" },
        { ".hidden",     "hidden" },
        { "...",         "Untitled" },
        { "Bass.",       "Bass" },
        { "CON",         "Untitled" },
        { "Line\nbreak", "Line-break" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetFileNames::fileNameForPreset (c.preset), c.fileName) << c.preset;
}

//==============================================================================
TEST (PresetFileOperations, CopiesNeverReplaceAndPastingTwiceNumbersTheCopies)
{
    // Copying a file onto its own name must never replace it: each call takes the next numbered
    // name, and the original's bytes stay the same.
    LibraryTempFolder t;
    writePreset (t / "X.syx", "Lead X");
    const auto original = contentOf (t / "X.syx");

    for (const auto* expected : { "X copy 1.syx", "X copy 2.syx" })
    {
        const auto copy = PresetFileOperations::copyToNewFile (t / "X.syx", t / "X.syx");
        ASSERT_TRUE (copy.isOk()) << copy.problem;
        EXPECT_EQ (copy.file, t / expected);
        EXPECT_EQ (contentOf (copy.file), original);
    }

    EXPECT_EQ (contentOf (t / "X.syx"), original);
    // The sorted listing holds exactly the three presets, so a copy leaves no extra file in the
    // folder after it finishes.
    EXPECT_EQ (folderListing (t.folder), "X copy 1.syx|X copy 2.syx|X.syx") << "no temporaries left behind";

    // A missing source fails, and so does a target folder that does not exist; the second call
    // must not create that folder, as the unchanged listing confirms.
    EXPECT_FALSE (PresetFileOperations::copyToNewFile (t / "gone.syx", t / "new.syx").isOk());
    EXPECT_FALSE (PresetFileOperations::copyToNewFile (t / "X.syx", t / "no folder/X.syx").isOk());
    EXPECT_EQ (folderListing (t.folder), "X copy 1.syx|X copy 2.syx|X.syx");
}

TEST (PresetFileOperations, NewFilesFromBytesTakeAFreeName)
{
    LibraryTempFolder t;
    // The file on disk and the new bytes differ only in the last argument, so the final check
    // proves the existing file kept its own record rather than being overwritten.
    writePreset (t / "Brass.syx", "Brass", 0, 1);
    const auto slot = presetBytes ("Brass", 0, 2);

    const auto placed = PresetFileOperations::writeNewFile (t / "Brass.syx", slot);
    ASSERT_TRUE (placed.isOk()) << placed.problem;
    EXPECT_EQ (placed.file, t / "Brass copy 1.syx");
    EXPECT_EQ (contentOf (placed.file), slot);
    EXPECT_EQ (contentOf (t / "Brass.syx"), presetBytes ("Brass", 0, 1));
}

// With refuse, a taken target leaves both files untouched and the problem says "already exists".
// With pickNumberedName, the moved file gets the next copy number in the target folder and the
// source is gone.
TEST (PresetFileOperations, MovesTakeANumberedNameOrAreRefusedAsAsked)
{
    LibraryTempFolder t;
    writePreset (t / "A/Pad.syx", "Pad A");
    writePreset (t / "B/Pad.syx", "Pad B");

    const auto refused = PresetFileOperations::moveFile (t / "A/Pad.syx", t / "B/Pad.syx", IfTaken::refuse);
    EXPECT_FALSE (refused.isOk());
    EXPECT_TRUE (refused.problem.contains ("already exists")) << refused.problem;
    EXPECT_EQ (presetNameIn (t / "A/Pad.syx"), "Pad A");
    EXPECT_EQ (presetNameIn (t / "B/Pad.syx"), "Pad B");

    const auto moved = PresetFileOperations::moveFile (t / "A/Pad.syx", t / "B/Pad.syx", IfTaken::pickNumberedName);
    ASSERT_TRUE (moved.isOk()) << moved.problem;
    EXPECT_EQ (moved.file, t / "B/Pad copy 1.syx");
    EXPECT_EQ (presetNameIn (moved.file), "Pad A");
    EXPECT_EQ (presetNameIn (t / "B/Pad.syx"), "Pad B");
    EXPECT_FALSE ((t / "A/Pad.syx").exists());

    // Moving a file onto its own path succeeds and returns that path, rather than treating the
    // name as taken and making a numbered copy.
    const auto onto = PresetFileOperations::moveFile (t / "B/Pad.syx", t / "B/Pad.syx", IfTaken::pickNumberedName);
    EXPECT_TRUE (onto.isOk());
    EXPECT_EQ (onto.file, t / "B/Pad.syx");
    EXPECT_EQ (folderListing (t / "B"), "Pad copy 1.syx|Pad.syx");

    EXPECT_FALSE (PresetFileOperations::moveFile (t / "A/none.syx", t / "B/none.syx", IfTaken::refuse).isOk());
}

// renamePreset changes both the file name and the name stored in the record. The stored name is
// cut to 16 characters ("A Very Long Pad "), while the file keeps the full typed name. Renaming a
// file to its own name succeeds even with refuse. Old.syx is an empty, unrelated file that must
// survive every case, as the expected listings show.
TEST (PresetFileOperations, RenamingAPresetRenamesItsFileAndTheNameInside)
{
    struct Case
    {
        const char* what;
        juce::String typed;
        IfTaken ifTaken;
        bool succeeds;
        const char* resultFile;     // the renamed file, when it succeeds
        const char* nameInside;
        std::string folderAfter;
    };
    const Case cases[] = {
        { "plain",                 "Warm Pad",  IfTaken::refuse,           true,  "Warm Pad.syx",       "Warm Pad",  "Bass.syx|Old.syx|Warm Pad.syx" },
        { "a dot in the name",     "Pad 1.2",   IfTaken::refuse,           true,  "Pad 1.2.syx",        "Pad 1.2",   "Bass.syx|Old.syx|Pad 1.2.syx" },
        { "longer than 16",        "A Very Long Pad Name", IfTaken::refuse, true, "A Very Long Pad Name.syx", "A Very Long Pad ", "A Very Long Pad Name.syx|Bass.syx|Old.syx" },
        { "name taken, numbered",  "Bass",      IfTaken::pickNumberedName, true,  "Bass copy 1.syx",    "Bass",      "Bass copy 1.syx|Bass.syx|Old.syx" },
        { "name taken, refused",   "Bass",      IfTaken::refuse,           false, nullptr,              nullptr,     "Bass.syx|Old.syx|Pad.syx" },
        { "unsafe name",           "../Bass",   IfTaken::pickNumberedName, false, nullptr,              nullptr,     "Bass.syx|Old.syx|Pad.syx" },
        { "same file name",        "Pad",       IfTaken::refuse,           true,  "Pad.syx",            "Pad",       "Bass.syx|Old.syx|Pad.syx" },
    };

    for (const auto& c : cases)
    {
        LibraryTempFolder t;
        // The record starts with category 5 and a name differing from every typed one, so a
        // successful rename must visibly change the stored name and keep the category.
        writePreset (t / "Pad.syx", "Old name", 5, 3);
        writePreset (t / "Bass.syx", "Bass", 1, 1);
        (t / "Old.syx").create();
        const auto bass = contentOf (t / "Bass.syx");

        const auto renamed = PresetFileOperations::renamePreset (t / "Pad.syx", c.typed, c.ifTaken);
        EXPECT_EQ (renamed.isOk(), c.succeeds) << c.what << ": " << renamed.problem;
        EXPECT_EQ (folderListing (t.folder), c.folderAfter) << c.what;
        // The colliding file keeps its exact bytes, whether the collision was refused or numbered
        // around.
        EXPECT_EQ (contentOf (t / "Bass.syx"), bass) << c.what;

        if (c.succeeds)
        {
            EXPECT_EQ (renamed.file, t / c.resultFile) << c.what;
            const SysexReader record (renamed.file);
            EXPECT_EQ (record.getPresetName(), c.nameInside) << c.what;
            EXPECT_EQ (record.getPresetCategory(), 5) << c.what;
            SysexReader before;
            before.fillPresetFromMemory (presetBytes ("Old name", 5, 3));
            // Every word from 18 up to 114 matches the original record, so the rename may change
            // only words below 18.
            for (int w = 18; w < 115; ++w)
                EXPECT_EQ (record.getWord (w), before.getWord (w)) << c.what << ", word " << w;
        }
        else
        {
            // On failure the preset keeps both its file and its stored name.
            EXPECT_EQ (presetNameIn (t / "Pad.syx"), "Old name") << c.what;
        }
    }
}

namespace
{
    // The two names the child alternates between; the test starts with the first and checks that
    // the stored name is always one of them.
    const juce::StringArray renamedNames { "First Name", "Second Name" };

    /** The preset files a user sees in the folder: not hidden, ".syx". */
    juce::Array<juce::File> visiblePresets (const juce::File& folder)
    {
        // Only non-hidden ".syx" files directly in the folder count, so a hidden file left in the
        // folder is never taken for a second preset.
        return folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.syx");
    }

    /** The child: renames the folder's one preset from one name to the other
        until it is killed. Arguments: folder, the flags of renameat2 refused. */
    const KillHarness::Action renameForever ("rename-preset", [] (const juce::StringArray& args)
    {
        const juce::File folder (args[0]);
        // Refuses the renameat2 flags given by the parent for the life of the child, forcing the
        // rename down its fallback path.
        const ScopedRefusedRename fileSystem ((ScopedRefusedRename::Refused) args[1].getIntValue());

        KillHarness::signalReady();
        for (;;)
        {
            const auto presets = visiblePresets (folder);
            // Exit code 2 means the child found other than exactly one preset, which sets it apart
            // from a rename failure (1) and from being killed.
            if (presets.size() != 1)
                return 2;
            // indexOf gives 0 or 1, so 1 minus it picks the other name. A file named neither gives
            // index 2, for which JUCE's StringArray returns an empty string; that empty name is
            // refused and the child exits with 1.
            const auto other = renamedNames[1 - renamedNames.indexOf (presets[0].getFileNameWithoutExtension())];
            if (const auto renamed = PresetFileOperations::renamePreset (presets[0], other, IfTaken::refuse); ! renamed.isOk())
            {
                std::fprintf (stderr, "%s\n", renamed.problem.toRawUTF8());
                return 1;
            }
        }
    });
}

// Three runs: in memory and on disk with all rename flags allowed, and in memory with every flag
// refused. The on-disk case runs fewer trials, presumably because each kill takes longer there.
TEST (PresetFileOperationsKill, ARenameKilledAtAnyMomentLeavesThePresetUnderOneNameWhole)
{
    using Refused = ScopedRefusedRename::Refused;
    // On disk the syncs make each step long enough for kills to land in it.
    struct Case { const char* where; juce::File parent; Refused refused; int trials; };
    const Case cases[] = {
        { "in memory", KillHarness::folderInMemory(),                              Refused::nothing,   KillHarness::trials (300) },
        { "on disk",   juce::File::getSpecialLocation (juce::File::tempDirectory), Refused::nothing,   KillHarness::trials (100) },
        { "in memory", KillHarness::folderInMemory(),                              Refused::everyFlag, KillHarness::trials (300) },   // moved by a second name, then the first removed
    };

    // The seed goes into every failure message so a failing sequence of delays can be replayed.
    const auto seed = juce::Time::currentTimeMillis();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed).toStdString());

    for (const auto& c : cases)
    {
        const auto where = juce::String (c.where) + ", " + ScopedRefusedRename::describe (c.refused);
        SCOPED_TRACE (where);
        const auto folder = c.parent.getNonexistentChildFile ("sorvanta-rename-kill", {}, false);
        // The guard deletes the case's folder when it goes out of scope, including when an ASSERT
        // returns early.
        struct Remove { juce::File f; ~Remove() { f.deleteRecursively(); } } remove { folder };
        writePreset (folder.getChildFile (renamedNames[0] + ".syx"), renamedNames[0], 5, 3);
        SysexReader original;
        original.fillPresetFromMemory (presetBytes (renamedNames[0], 5, 3));

        // Kills up to about five renames into a worker's run.
        const auto start = juce::Time::getHighResolutionTicks();
        // Ten warm-up renames alternate the names and end back on the first, so each case starts
        // the child from the same state.
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE (PresetFileOperations::renamePreset (visiblePresets (folder)[0], renamedNames[(i + 1) % 2], IfTaken::refuse).isOk());
        // Elapsed seconds times 1e5 is the time of one of the ten renames in microseconds.
        // Example: 10 renames in 2 ms give 0.002 × 1e5 = 200 us, so maximumDelay is max(500, 1000)
        // = 1000 us.
        const auto oneRenameUs = (juce::int64) (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e5);
        const auto maximumDelay = std::chrono::microseconds (juce::jmax ((juce::int64) 500, 5 * oneRenameUs));

        KillHarness harness ("rename-preset");
        std::map<juce::String, int> outcomes;

        for (int trial = 0; trial < c.trials; ++trial)
        {
            const auto outcome = harness.runAndKill ({ folder.getFullPathName(), juce::String ((int) c.refused) },
                                                     KillHarness::randomDelay (random, maximumDelay));
            // The child must have started and been killed, not have exited on its own with 1 or 2.
            ASSERT_TRUE (outcome.started && outcome.killed) << outcome.describe() << " in trial " << trial;

            auto presets = visiblePresets (folder);
            bool bothNames = false;

            // Without "do not replace" the move gives the file its new name
            // as a second name before it removes the first: a kill between
            // the two leaves one file under both names, which the move would
            // have finished by removing the old one; the test does that.
            if (c.refused == Refused::everyFlag && presets.size() == 2)
            {
                struct stat first {}, second {};
                // Both names must lead to the same inode; two different inodes would mean the
                // preset had been duplicated rather than given a second name.
                ASSERT_EQ (::stat (presets[0].getFullPathName().toRawUTF8(), &first), 0);
                ASSERT_EQ (::stat (presets[1].getFullPathName().toRawUTF8(), &second), 0);
                ASSERT_EQ (first.st_ino, second.st_ino) << "two different files after trial " << trial;
                bothNames = true;

                // The name stored in the record tells which file name is new: the entry matching
                // it is the new one, and the other is deleted. trimEnd drops trailing blanks the
                // stored name may carry.
                const auto inside = presetNameIn (presets[0]).trimEnd();
                const auto old = presets[0].getFileNameWithoutExtension() == inside ? presets[1] : presets[0];
                ASSERT_TRUE (old.deleteFile());
                presets = visiblePresets (folder);
            }
            // After any repair, exactly one preset must remain, under either name.
            ASSERT_EQ (presets.size(), 1) << "after trial " << trial << ": " << folderListing (folder);

            // Whole, with its own sound, under either name.
            const auto read = PresetFile::read (presets[0]);
            ASSERT_TRUE (read.isOk()) << read.reason << " after trial " << trial;
            SysexReader record;
            record.fillPresetFromMemory (read.bytes);
            // The sound words must match the original after every kill, so no kill may leave a
            // partly written record.
            for (int w = 18; w < 115; ++w)
                ASSERT_EQ (record.getWord (w), original.getWord (w)) << "word " << w << " after trial " << trial;
            ASSERT_TRUE (renamedNames.contains (record.getPresetName().trimEnd())) << record.getPresetName();

            const auto fileName = presets[0].getFileNameWithoutExtension();
            // These counts tally which intermediate states the kills caught, including a file name
            // that still lags the name stored inside it.
            ++outcomes[bothNames ? "one file under both names"
                                 : record.getPresetName().trimEnd() == fileName ? "file and preset named alike"
                                                                                : "file named as before, preset renamed"];

            makeTemporariesStale (folder);
        }

        // Printed in gtest's column format so the outcome counts appear alongside the test log.
        std::cout << "[          ] " << where << ": " << c.trials << " kills, delays up to "
                  << maximumDelay.count() << " us:";
        for (const auto& [what, count] : outcomes)
            std::cout << " " << what << " " << count << ";";
        std::cout << "\n";
    }
}

// renameFolder refuses a name already used by an empty or a full folder, so one folder never
// merges into another. It also refuses unsafe and empty names, and trims the typed name.
// createFolder applies the same name and existence checks.
TEST (PresetFileOperations, AFolderNeverMergesIntoAnother)
{
    LibraryTempFolder t;
    writePreset (t / "Leads/lead.syx", "Lead");
    (t / "Empty").createDirectory();
    writePreset (t / "Pads/pad.syx", "Pad");

    for (const auto* taken : { "Empty", "Pads" })
    {
        const auto refused = PresetFileOperations::renameFolder (t / "Leads", taken);
        EXPECT_FALSE (refused.isOk()) << taken;
        EXPECT_TRUE (refused.problem.contains ("already exists")) << refused.problem;
    }
    EXPECT_TRUE ((t / "Leads/lead.syx").existsAsFile());
    EXPECT_TRUE ((t / "Empty").isDirectory());
    EXPECT_EQ (folderListing (t / "Pads"), "pad.syx");

    EXPECT_FALSE (PresetFileOperations::renameFolder (t / "Leads", "../Outside").isOk());
    EXPECT_FALSE (PresetFileOperations::renameFolder (t / "Leads", "").isOk());

    const auto renamed = PresetFileOperations::renameFolder (t / "Leads", " Solo Leads ");
    ASSERT_TRUE (renamed.isOk()) << renamed.problem;
    EXPECT_EQ (renamed.file, t / "Solo Leads");
    EXPECT_TRUE ((t / "Solo Leads/lead.syx").existsAsFile());

    EXPECT_FALSE (PresetFileOperations::createFolder (t.folder, "Pads").isOk());
    EXPECT_FALSE (PresetFileOperations::createFolder (t.folder, "a/b").isOk());
    const auto made = PresetFileOperations::createFolder (t.folder, "Basses");
    ASSERT_TRUE (made.isOk()) << made.problem;
    EXPECT_TRUE ((t / "Basses").isDirectory());
    // The listing proves no refused operation left a stray folder behind.
    EXPECT_EQ (folderListing (t.folder), "Basses|Empty|Pads|Solo Leads");
}
