/*
 * Checks the writer that replaces several files together while keeping each target's former bytes
 * in a hidden companion, and the calls that create a file only where no file exists. Each test
 * fills a fresh LibraryTempFolder with known text, runs writeAll or a create call, then compares
 * each file's text and the folder listing with what is expected. ScopedRefusedRename and
 * ScopedFailingRename make renames refuse or fail while they are in scope, and
 * ScopedFolderSyncWatch reports each folder sync as it happens. Every written content names both
 * the round and the file, so a stale or swapped file shows up in the comparison.
 */
#include <gtest/gtest.h>

#include "model/AtomicFileWriter.h"
#include "tests/LibraryTestSupport.h"
#include "tests/ScopedFolderSyncWatch.h"
#include "tests/ScopedRefusedRename.h"

#include <functional>

namespace
{
    // Copies the text's UTF-8 bytes without a terminating null, so the file holds exactly the
    // characters compared later.
    juce::MemoryBlock textBlock (const juce::String& text)   { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); }

    // Writes "<version> of <name>" into each named file of the folder in one
    // replaceAllKeepingPrevious call and returns its result.
    juce::Result writeAll (const juce::File& folder, const std::vector<juce::String>& names, const juce::String& version)
    {
        // The items point into these blocks, so every block is built before any pointer is taken
        // and stays alive until the call returns.
        std::vector<juce::MemoryBlock> contents;
        std::vector<AtomicFileWriter::Item> items;
        for (const auto& n : names)
            contents.push_back (textBlock (version + " of " + n));
        for (size_t i = 0; i < names.size(); ++i)
            items.push_back ({ folder.getChildFile (names[i]), contents[i].getData(), contents[i].getSize() });
        return AtomicFileWriter::replaceAllKeepingPrevious (items);
    }

    // A missing target, or one that is a folder, reads as "(missing)", which never equals an
    // expected text.
    juce::String textOf (const juce::File& f)   { return f.existsAsFile() ? f.loadFileAsString() : juce::String ("(missing)"); }
}

TEST (AtomicFileWriterCompanions, TargetsGetTheNewBytesAndCompanionsThePrevious)
{
    LibraryTempFolder t;
    (t / "a.syx").replaceWithText ("old of a.syx");
    const std::vector<juce::String> names { "a.syx", "b.syx" };

    ASSERT_TRUE (writeAll (t.folder, names, "one").wasOk());
    EXPECT_EQ (textOf (t / "a.syx"), "one of a.syx");
    EXPECT_EQ (textOf (t / "b.syx"), "one of b.syx");
    EXPECT_EQ (textOf (AtomicFileWriter::previousCopyOf (t / "a.syx")), "old of a.syx");
    // b.syx did not exist before the first round, so only a.syx has a former version to keep.
    EXPECT_EQ (folderListing (t.folder), ".a.syx.previous|a.syx|b.syx") << "a new target takes its companion's place";

    ASSERT_TRUE (writeAll (t.folder, names, "two").wasOk());
    EXPECT_EQ (textOf (t / "a.syx"), "two of a.syx");
    EXPECT_EQ (textOf (t / "b.syx"), "two of b.syx");
    EXPECT_EQ (textOf (AtomicFileWriter::previousCopyOf (t / "a.syx")), "one of a.syx");
    EXPECT_EQ (textOf (AtomicFileWriter::previousCopyOf (t / "b.syx")), "one of b.syx");
    // In the second round both targets existed, so each now has a companion holding the first
    // round's bytes.
    EXPECT_EQ (folderListing (t.folder), ".a.syx.previous|.b.syx.previous|a.syx|b.syx");

    // A companion left longer than the new bytes is cut to them.
    AtomicFileWriter::previousCopyOf (t / "a.syx").replaceWithText (juce::String::repeatedString ("x", 1000));
    ASSERT_TRUE (writeAll (t.folder, names, "three").wasOk());
    // "three of a.syx" is 14 bytes, so any of the 1000 x's left past them would make this
    // comparison fail.
    EXPECT_EQ (textOf (t / "a.syx"), "three of a.syx");
}

TEST (AtomicFileWriterCompanions, ACompanionNameTakenByAnythingElseIsNeverWrittenThrough)
{
    // Each hazard alone: one in the same call would send the whole call the
    // usual way before the writer looked at the others.
    struct Case { const char* what; std::function<void (const juce::File& companion, const juce::File& victim)> plant; };
    // Three ways to take b.syx's companion name: a symbolic link, a hard link made with ::link,
    // and a directory.
    const Case cases[] = {
        { "a symbolic link to another file", [] (const juce::File& companion, const juce::File& victim)
          { ASSERT_TRUE (victim.createSymbolicLink (companion, true)); } },
        { "a second name of another file", [] (const juce::File& companion, const juce::File& victim)
          { ASSERT_EQ (::link (victim.getFullPathName().toRawUTF8(), companion.getFullPathName().toRawUTF8()), 0); } },
        { "a folder", [] (const juce::File& companion, const juce::File&)
          { ASSERT_TRUE (companion.createDirectory().wasOk()); } },
    };

    for (const auto& c : cases)
    {
        LibraryTempFolder t;
        (t / "victim.txt").replaceWithText ("keep me");
        for (auto name : { "a.syx", "b.syx" })
            (t / name).replaceWithText ("old of " + juce::String (name));
        // Only b.syx's companion is planted; a.syx gets an ordinary companion in the same call.
        c.plant (AtomicFileWriter::previousCopyOf (t / "b.syx"), t / "victim.txt");

        // The write must still succeed, and the untouched victim shows that the planted name was
        // not written through.
        ASSERT_TRUE (writeAll (t.folder, { "a.syx", "b.syx" }, "new").wasOk()) << c.what;
        for (auto name : { "a.syx", "b.syx" })
            EXPECT_EQ (textOf (t / name), "new of " + juce::String (name)) << c.what;
        EXPECT_EQ (textOf (t / "victim.txt"), "keep me") << c.what;
    }
}

TEST (AtomicFileWriterCompanions, WhereNamesCannotBeExchangedEveryTargetIsStillReplacedInOneStep)
{
    // NFS, vfat and some FUSE file systems refuse the exchange; a bank is
    // still written whole, whichever slot files exist before.
    const std::vector<juce::String> names { "000.syx", "001.syx", "002.syx", "003.syx" };

    struct Case { const char* what; std::vector<int> present; };
    const Case cases[] = {
        { "all there",          { 0, 1, 2, 3 } },
        { "the first missing",  { 1, 2, 3 } },
        { "one in the middle missing", { 0, 1, 3 } },
        { "none there",         {} },
    };

    // Each case runs once with only the exchange refused and once with every rename flag refused.
    for (const auto refused : { ScopedRefusedRename::Refused::exchange, ScopedRefusedRename::Refused::everyFlag })
    {
        for (const auto& c : cases)
        {
            const auto what = juce::String (c.what) + ", " + ScopedRefusedRename::describe (refused);
            LibraryTempFolder t;
            for (const auto i : c.present)
                (t / names[(size_t) i]).replaceWithText ("old of " + names[(size_t) i]);

            const ScopedRefusedRename fileSystem (refused);
            // The second round finds every slot present even where the case started with none.
            for (const auto* round : { "one", "two" })
            {
                const auto written = writeAll (t.folder, names, round);
                ASSERT_TRUE (written.wasOk()) << what << ": " << written.getErrorMessage();
                for (const auto& name : names)
                    EXPECT_EQ (textOf (t / name), juce::String (round) + " of " + name) << what;
                // Companions are hidden, so with hidden files ignored exactly the four targets
                // must remain, with no visible temporary left.
                EXPECT_EQ (t.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 4) << what;
            }
            // A folder that starts empty is not required to meet the refusal, so the check is
            // skipped only for that case.
            if (! c.present.empty())
                EXPECT_GT (fileSystem.getRefusals(), 0) << what << ": the writer never met the refusal";
        }
    }
}

TEST (AtomicFileWriterCompanions, AFolderAsATargetChangesNothing)
{
    LibraryTempFolder t;
    (t / "a.syx").replaceWithText ("old of a.syx");
    (t / "b.syx").createDirectory();

    // b.syx is a directory, so the whole call fails, and a.syx, although listed first, keeps its
    // old text.
    EXPECT_FALSE (writeAll (t.folder, { "a.syx", "b.syx" }, "new").wasOk());
    EXPECT_EQ (textOf (t / "a.syx"), "old of a.syx");
    EXPECT_TRUE ((t / "b.syx").isDirectory());
    // No companion or temporary remains after the failed call.
    EXPECT_EQ (folderListing (t.folder), "a.syx|b.syx");
}

TEST (AtomicFileWriterCompanions, ARenameThatFailsFailsTheWriteAndLeavesItsTargetAsItWas)
{
    // b.syx cannot take its companion's place; only a file system that has
    // no exchange at all may have the companion renamed over the target.
    using Calls = ScopedFailingRename::Calls;
    struct Case
    {
        const char* what;
        bool bExists;
        ScopedRefusedRename::Refused refused;
        Calls failing;
        int error;                  // 0: another program takes the name just before the move
        const char* bAfter;
    };
    // With error 0 no errno is injected; instead the hook below writes "another program's" into
    // b.syx just before the failure, and that text must survive.
    const Case cases[] = {
        { "no exchange, and the rename over the target fails", true,  ScopedRefusedRename::Refused::exchange, Calls::plainRename, EIO,   "old of b.syx" },
        { "the exchange fails: the disk",                      true,  ScopedRefusedRename::Refused::nothing,  Calls::exchange,    EIO,   "old of b.syx" },
        { "the exchange fails: across volumes",                true,  ScopedRefusedRename::Refused::nothing,  Calls::exchange,    EXDEV, "old of b.syx" },
        { "the exchange fails: no permission",                 true,  ScopedRefusedRename::Refused::nothing,  Calls::exchange,    EACCES, "old of b.syx" },
        { "a new target's name is taken meanwhile",            false, ScopedRefusedRename::Refused::nothing,  Calls::noReplace,   0,     "another program's" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LibraryTempFolder t;
        (t / "a.syx").replaceWithText ("old of a.syx");
        if (c.bExists)
            (t / "b.syx").replaceWithText ("old of b.syx");

        {
            const ScopedRefusedRename fileSystem (c.refused);
            ScopedFailingRename failing (t / "b.syx", c.failing, c.error);
            // Runs just before the injected failure, so the other writer's file appears between
            // the writer's check and its move.
            failing.beforeEachFailure ([&]
            {
                if (c.error == 0)
                    juce::FileOutputStream (t / "b.syx").writeText ("another program's", false, false, nullptr);
            });

            const auto written = writeAll (t.folder, { "a.syx", "b.syx" }, "new");
            // Exactly one failure is required, so the case cannot pass because the failing call
            // was never reached.
            ASSERT_EQ (failing.getFailures(), 1) << "the write never met the failure";
            EXPECT_TRUE (written.failed()) << "a target that kept its old content was reported written";
            // The message must name the target that failed, not just report a failure.
            EXPECT_TRUE (written.getErrorMessage().contains ((t / "b.syx").getFullPathName())) << written.getErrorMessage();
            // a.syx comes first and is already replaced when b.syx fails; only the failing target
            // is left as it was.
            EXPECT_EQ (textOf (t / "a.syx"), "new of a.syx") << "the targets before it are written";
            EXPECT_EQ (textOf (t / "b.syx"), c.bAfter);
        }

        // Once the file system works again, so does the write.
        ASSERT_TRUE (writeAll (t.folder, { "a.syx", "b.syx" }, "later").wasOk());
        // Leaving the failing scopes restores normal renames, and the same folder must then accept
        // a full write.
        EXPECT_EQ (textOf (t / "b.syx"), "later of b.syx");
    }
}

TEST (AtomicFileWriterCompanions, TheFolderIsSyncedAfterEveryTargetHoldsItsNewBytes)
{
    // Until the folder is synced, a power cut may bring back the old names.
    // What each sync of the folder finds there is noted as it happens.
    struct Case { const char* what; bool present; ScopedRefusedRename::Refused refused; };
    const Case cases[] = {
        { "names exchanged",                true,  ScopedRefusedRename::Refused::nothing },
        { "renamed over, without exchange", true,  ScopedRefusedRename::Refused::exchange },
        { "new targets",                    false, ScopedRefusedRename::Refused::nothing },
        { "new targets, linked in",         false, ScopedRefusedRename::Refused::everyFlag },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LibraryTempFolder t;
        const std::vector<juce::String> names { "a.syx", "b.syx", "c.syx" };
        if (c.present)
            for (const auto& name : names)
                (t / name).replaceWithText ("old of " + name);

        std::vector<bool> allNewAtSync;
        {
            const ScopedRefusedRename fileSystem (c.refused);
            // Ignores syncs of any other folder and records, at each sync of t.folder, whether all
            // three targets already held their new text.
            const ScopedFolderSyncWatch watch ([&] (const juce::File& folder)
            {
                if (folder != t.folder)
                    return;
                bool allNew = true;
                for (const auto& name : names)
                    allNew = allNew && textOf (t / name) == "new of " + name;
                allNewAtSync.push_back (allNew);
            });
            ASSERT_TRUE (writeAll (t.folder, names, "new").wasOk());
        }

        EXPECT_FALSE (allNewAtSync.empty()) << "the folder was never synced";
        // Earlier syncs may come before every target is in place; only the last one must see all
        // three new.
        EXPECT_TRUE (! allNewAtSync.empty() && allNewAtSync.back()) << "the folder was not synced after the last target took its place";
    }
}

TEST (AtomicFileWriterNewFiles, ANewFileNeverReplacesOneThatExists)
{
    LibraryTempFolder t;
    (t / "taken.syx").replaceWithText ("the user's");
    (t / "source.syx").replaceWithText ("copied bytes");

    // Each case sets taken through the pointer, so the test can tell a conflicting name from
    // another failure.
    struct Case { const char* what; std::function<juce::Result (const juce::File&, bool*)> create; const char* content; };
    const Case cases[] = {
        { "from bytes", [] (const juce::File& f, bool* taken) { return AtomicFileWriter::createNew (f, "new bytes", 9, taken); }, "new bytes" },
        { "as a copy",  [&] (const juce::File& f, bool* taken) { return AtomicFileWriter::createCopy (f, t / "source.syx", taken); }, "copied bytes" },
    };

    for (const auto& c : cases)
    {
        bool taken = false;
        // taken.syx already exists, so creation must fail, report the name as taken and leave the
        // user's text.
        EXPECT_FALSE (c.create (t / "taken.syx", &taken).wasOk()) << c.what;
        EXPECT_TRUE (taken) << c.what;
        EXPECT_EQ (textOf (t / "taken.syx"), "the user's") << c.what;

        const auto name = juce::String ("new ") + c.what + ".syx";
        EXPECT_TRUE (c.create (t / name, &taken).wasOk()) << c.what;
        // taken is still true from the call above, so this shows a successful call sets it back to
        // false.
        EXPECT_FALSE (taken) << c.what;
        EXPECT_EQ (textOf (t / name), c.content) << c.what;
    }

    bool taken = false;
    // A missing copy source fails, but taken stays false: that failure is not reported as a name
    // conflict.
    EXPECT_FALSE (AtomicFileWriter::createCopy (t / "x.syx", t / "missing.syx", &taken).wasOk());
    EXPECT_FALSE (taken);
    // The listing shows that neither the refused creations nor the failed copy left a temporary
    // behind.
    EXPECT_EQ (folderListing (t.folder), "new as a copy.syx|new from bytes.syx|source.syx|taken.syx") << "no temporaries left behind";
}
