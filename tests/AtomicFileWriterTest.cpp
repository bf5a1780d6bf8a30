#include <gtest/gtest.h>

#include "model/AtomicFileWriter.h"
#include "tests/KillHarness.h"
#include "tests/TestSupport.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    struct TempFolder
    {
        explicit TempFolder (juce::File parent = juce::File::getSpecialLocation (juce::File::tempDirectory))
            : folder (parent.getNonexistentChildFile ("sorvanta-atomic-" + juce::String ((int) ::getpid()), {}, false))
        {
            folder.createDirectory();
        }
        ~TempFolder() { folder.deleteRecursively(); }
        juce::File folder;
    };

    /** A folder in memory where there is one: a write there takes microseconds
        instead of a disk sync's milliseconds, so the kills land all over the
        write, the rename included. What a kill leaves behind does not depend
        on the file system. */
    juce::File fastFolder()
    {
        const juce::File shm ("/dev/shm");
        return shm.isDirectory() && shm.hasWriteAccess() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    juce::File slotFile (const juce::File& folder, int index)
    {
        return folder.getChildFile ("slot-" + juce::String (index) + ".syx");
    }

    /** Version v of file i: its length and every byte depend on both, so a
        truncated or mixed file is never mistaken for a whole one. */
    juce::MemoryBlock versionContent (juce::uint32 version, int fileIndex)
    {
        juce::MemoryBlock block (381 + (version % 5) * 97 + (size_t) fileIndex);
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        juce::ByteOrder::littleEndian24BitToChars ((int) (version & 0xFFFFFF), bytes);
        bytes[3] = (juce::uint8) (version >> 24);
        bytes[4] = (juce::uint8) fileIndex;
        for (size_t i = 5; i < block.getSize(); ++i)
            bytes[i] = (juce::uint8) (version * 31 + i * 7 + (size_t) fileIndex * 13);
        return block;
    }

    /** The version a file holds, or nothing when it is missing or not whole. */
    std::optional<juce::uint32> versionOf (const juce::File& file, int fileIndex)
    {
        juce::MemoryBlock content;
        if (! file.existsAsFile() || ! file.loadFileAsData (content) || content.getSize() < 5)
            return std::nullopt;

        const auto* bytes = static_cast<const juce::uint8*> (content.getData());
        const auto version = (juce::uint32) juce::ByteOrder::littleEndian24Bit (bytes) | ((juce::uint32) bytes[3] << 24);
        if (content != versionContent (version, fileIndex))
            return std::nullopt;
        return version;
    }

    juce::Result writeVersion (const juce::File& folder, int numFiles, juce::uint32 version)
    {
        std::vector<juce::MemoryBlock> contents;
        std::vector<AtomicFileWriter::Item> items;
        for (int i = 0; i < numFiles; ++i)
            contents.push_back (versionContent (version, i));
        for (int i = 0; i < numFiles; ++i)
            items.push_back ({ slotFile (folder, i), contents[(size_t) i].getData(), contents[(size_t) i].getSize() });

        return numFiles == 1 ? AtomicFileWriter::replace (items[0].target, items[0].data, items[0].numBytes)
                             : AtomicFileWriter::replaceAll (items);
    }

    /** The child: rewrites the files with one version after another until
        it is killed. Arguments: folder, number of files, first version. */
    const KillHarness::Action rewriteForever ("atomic-writer", [] (const juce::StringArray& args)
    {
        const juce::File folder (args[0]);
        const int numFiles = args[1].getIntValue();
        auto version = (juce::uint32) args[2].getLargeIntValue();

        KillHarness::signalReady();
        for (;; ++version)
        {
            if (const auto written = writeVersion (folder, numFiles, version); written.failed())
            {
                std::fprintf (stderr, "write failed: %s\n", written.getErrorMessage().toRawUTF8());
                return 1;
            }
        }
    });

    /** Everything in the folder that is neither a target nor the decoy. */
    juce::Array<juce::File> leftovers (const juce::File& folder, int numFiles, const juce::File& decoy)
    {
        juce::Array<juce::File> found;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        {
            const auto f = entry.getFile();
            bool known = f == decoy;
            for (int i = 0; i < numFiles; ++i)
                known = known || f == slotFile (folder, i);
            if (! known)
                found.add (f);
        }
        return found;
    }

    const auto twoMinutesAgo = [] { return juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2); };
}

TEST (AtomicFileWriter, KilledAtAnyMomentItLeavesEachFileWholeAndNoPileOfTemporaries)
{
    // Under a sanitizer a worker starts and dies about ten times slower, and
    // what is checked there is the code, not the timing: fewer trials.
    // SORVANTA_KILL_TRIALS=n runs n trials per case instead, for a long soak.
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    constexpr int scale = 5;
   #else
    constexpr int scale = 1;
   #endif
    const auto trialsWanted = juce::SystemStats::getEnvironmentVariable ("SORVANTA_KILL_TRIALS", {}).getIntValue();

    struct Case { int numFiles; int trials; };
    const Case cases[] = {
        { 1, 500 / scale },   // one preset file
        { 4, 200 / scale },   // several files written together, as a bank's slots
    };

    const auto seed = juce::Time::currentTimeMillis();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed).toStdString());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.numFiles).toStdString() + " file(s)");
        const int trials = trialsWanted > 0 ? trialsWanted : c.trials;
        TempFolder temp (fastFolder());
        const auto& folder = temp.folder;

        // Someone else's hidden file, long stale: never ours to remove.
        const auto decoy = folder.getChildFile (".someone-else.tmp");
        ASSERT_TRUE (decoy.replaceWithText ("keep"));
        decoy.setLastModificationTime (twoMinutesAgo());

        ASSERT_TRUE (writeVersion (folder, c.numFiles, 1).wasOk());

        KillHarness harness ("atomic-writer");
        std::vector<juce::uint32> previous ((size_t) c.numFiles, 1);
        int writesInTrial = 0, mostLeftovers = 0;

        const auto runTrial = [&] (std::chrono::microseconds delay, int trial)
        {
            const auto outcome = harness.runAndKill ({ folder.getFullPathName(), juce::String (c.numFiles), juce::String (previous[0] + 1) },
                                                     delay);
            ASSERT_TRUE (outcome.started && outcome.killed) << outcome.describe() << " in trial " << trial;

            // Whole files only, none older than before; written together, they
            // are renamed in order, so no file is newer than the one before it.
            std::vector<juce::uint32> versions;
            for (int i = 0; i < c.numFiles; ++i)
            {
                const auto v = versionOf (slotFile (folder, i), i);
                ASSERT_TRUE (v.has_value()) << "file " << i << " is missing or not whole after trial " << trial;
                ASSERT_GE (*v, previous[(size_t) i]) << "file " << i << " went back in trial " << trial;
                versions.push_back (*v);
            }
            for (size_t i = 1; i < versions.size(); ++i)
                ASSERT_LE (versions[i], versions[i - 1]) << "file " << i << " was renamed before file " << i - 1 << " in trial " << trial;

            writesInTrial = (int) (versions.back() - previous.back());
            previous = versions;

            // A killed write may leave its temporaries; the next write removes
            // them once they are a minute old, which these are made to be.
            const auto left = leftovers (folder, c.numFiles, decoy);
            mostLeftovers = juce::jmax (mostLeftovers, left.size());
            ASSERT_LE (left.size(), c.numFiles) << "trial " << trial << ": " << left[0].getFileName();
            for (const auto& f : left)
            {
                ASSERT_TRUE (AtomicFileWriter::isTemporaryFileName (f.getFileName())) << f.getFileName();
                f.setLastModificationTime (twoMinutesAgo());
            }
        };

        // The longest delay: long enough for a new worker to finish about ten
        // writes here (by the median of five trials), so that the kills spread
        // over all of a write's steps, on any machine and under a sanitizer.
        auto maximumDelay = std::chrono::microseconds (500);
        for (int calibration = 0; maximumDelay < std::chrono::milliseconds (500); maximumDelay *= 2)
        {
            std::vector<int> writes;
            for (int i = 0; i < 5; ++i)
            {
                runTrial (maximumDelay, -1 - calibration++);
                if (::testing::Test::HasFatalFailure())
                    return;
                writes.push_back (writesInTrial);
            }
            std::sort (writes.begin(), writes.end());
            if (writes[2] >= 10)
                break;
        }

        int trialsThatWrote = 0;
        for (int trial = 0; trial < trials; ++trial)
        {
            runTrial (KillHarness::randomDelay (random, maximumDelay), trial);
            if (::testing::Test::HasFatalFailure())
                return;
            if (writesInTrial > 0)
                ++trialsThatWrote;
        }

        // The kills landed both before the first rename and after later ones.
        EXPECT_GT (trialsThatWrote, trials / 20);
        EXPECT_LT (trialsThatWrote, trials);

        ASSERT_TRUE (writeVersion (folder, c.numFiles, previous[0] + 1).wasOk());
        EXPECT_TRUE (leftovers (folder, c.numFiles, decoy).isEmpty());
        EXPECT_TRUE (decoy.existsAsFile());
        std::cout << "[          ] " << c.numFiles << " file(s): " << trials << " kills, " << trialsThatWrote
                  << " after a complete write, at most " << mostLeftovers << " temporaries at once, delays up to "
                  << maximumDelay.count() << " us\n";
    }
}

TEST (AtomicFileWriter, AWriteSweepsOnlyItsOwnStaleTemporaries)
{
    TempFolder temp;
    const auto& folder = temp.folder;

    struct Case { const char* name; int ageSeconds; bool folderItself; bool removed; };
    const Case cases[] = {
        { ".Bass.syx.0123abcd.sorvanta-tmp",  120, false, true  },   // ours, left by a crash
        { ".Lead.syx.ffffffff.sorvanta-tmp",  120, false, true  },
        { ".Bass.syx.89abcdef.sorvanta-tmp",  0,   false, false },   // ours, but maybe being written now
        { ".Bass.syx.456789ab.sorvanta-tmp",  30,  false, false },   // half a minute: still maybe in progress
        { ".Pad.syx.0123abcd.sorvanta-tmp",   120, true,  false },   // a folder with our naming
        { "Bass.syx.0123abcd.sorvanta-tmp",   120, false, false },   // not hidden: not ours
        { ".Bass.syx.0123ABCX.sorvanta-tmp",  120, false, false },   // not our digits
        { ".Bass.syx.sorvanta-tmp",           120, false, false },
        { ".Bass_temp1a2b3c4d.syx",           120, false, false },   // another writer's temporary
        { ".hidden-notes",                    120, false, false },
    };

    for (const auto& c : cases)
    {
        const auto f = folder.getChildFile (c.name);
        ASSERT_TRUE (c.folderItself ? f.createDirectory().wasOk() : f.replaceWithText ("x")) << c.name;
        if (c.ageSeconds > 0)
            f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (c.ageSeconds));
    }

    const auto other = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (other.createDirectory());
    const auto elsewhere = other.getChildFile (".Bass.syx.0123abcd.sorvanta-tmp");
    ASSERT_TRUE (elsewhere.replaceWithText ("x"));
    elsewhere.setLastModificationTime (twoMinutesAgo());

    ASSERT_TRUE (AtomicFileWriter::replaceWithText (folder.getChildFile ("Bass.syx"), "new"));

    for (const auto& c : cases)
        EXPECT_EQ (folder.getChildFile (c.name).exists(), ! c.removed) << c.name;
    EXPECT_TRUE (elsewhere.exists());   // only the folder written in is swept
    EXPECT_EQ (folder.getChildFile ("Bass.syx").loadFileAsString(), "new");
}

TEST (AtomicFileWriter, AFailedWriteChangesNoTargetAndSaysWhy)
{
    TempFolder temp;
    const auto& folder = temp.folder;

    ASSERT_TRUE (writeVersion (folder, 3, 7).wasOk());
    const auto inTheWay = folder.getChildFile ("in the way");
    ASSERT_TRUE (inTheWay.createDirectory());

    const auto unchanged = [&]
    {
        for (int i = 0; i < 3; ++i)
            if (versionOf (slotFile (folder, i), i) != std::optional<juce::uint32> (7))
                return false;
        return leftovers (folder, 3, inTheWay).isEmpty();
    };

    const juce::MemoryBlock big (4096, true);
    const auto small = versionContent (8, 1);

    struct Case
    {
        const char* what;
        std::vector<AtomicFileWriter::Item> items;
        const char* reasonContains;
        bool fullDisk;
    };
    const Case cases[] = {
        { "the last target is a folder",
          { { slotFile (folder, 0), small.getData(), small.getSize() }, { inTheWay, small.getData(), small.getSize() } },
          "is a folder", false },
        { "the last target's folder does not exist",
          { { slotFile (folder, 0), small.getData(), small.getSize() }, { folder.getChildFile ("gone/x.syx"), small.getData(), small.getSize() } },
          "Could not create a file in", false },
        { "the first target's name is too long for the file system: its rename fails",
          { { folder.getChildFile (juce::String::repeatedString ("n", 300) + ".syx"), small.getData(), small.getSize() },
            { slotFile (folder, 0), small.getData(), small.getSize() } },
          "Could not replace", false },
        { "the disk fills up at the second file",
          { { slotFile (folder, 0), small.getData(), small.getSize() }, { slotFile (folder, 1), big.getData(), big.getSize() },
            { slotFile (folder, 2), small.getData(), small.getSize() } },
          "Could not write", true },
    };

    for (const auto& c : cases)
    {
        juce::Result result = juce::Result::ok();
        if (c.fullDisk)
        {
            // The file-size limit stops a write as a full disk would (root too).
            struct rlimit saved {};
            getrlimit (RLIMIT_FSIZE, &saved);
            auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            struct rlimit tight = saved;
            tight.rlim_cur = (rlim_t) small.getSize() + 10;
            setrlimit (RLIMIT_FSIZE, &tight);

            result = AtomicFileWriter::replaceAll (c.items);

            setrlimit (RLIMIT_FSIZE, &saved);
            std::signal (SIGXFSZ, previousHandler);
        }
        else
        {
            result = AtomicFileWriter::replaceAll (c.items);
        }

        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().containsIgnoreCase (c.reasonContains)) << c.what << ": " << result.getErrorMessage();
        EXPECT_TRUE (unchanged()) << c.what;
    }
}


TEST (AtomicFileWriter, WritesFilesWhoseNamesAreLongOrNotAscii)
{
    TempFolder temp;
    const auto accented = juce::String::fromUTF8 ("\xc3\xa9");   // two bytes in UTF-8

    const juce::String names[] = {
        "Brass Pad.syx",
        juce::String::fromUTF8 ("\xc3\x9c" "ber-Bass \xe2\x99\xaf.syx"),
        juce::String::repeatedString (accented, 121) + ".syx",   // 246 bytes: the longest names users make
    };

    for (const auto& name : names)
    {
        const auto target = temp.folder.getChildFile (name);
        const auto result = AtomicFileWriter::replace (target, "new", 3);
        EXPECT_TRUE (result.wasOk()) << name << ": " << result.getErrorMessage();
        EXPECT_EQ (target.loadFileAsString(), "new") << name;
    }
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), (int) std::size (names));
}

TEST (AtomicFileWriter, AReplacedFileKeepsItsPermissions)
{
    TempFolder temp;
    const auto mask = ::umask (0);
    ::umask (mask);

    struct Case { const char* what; std::optional<mode_t> before; mode_t after; };
    const Case cases[] = {
        { "a private file",      0600,         0600 },
        { "a group-readable one", 0640,        0640 },
        { "a read-only one",     0444,         0444 },
        { "an executable one",   0755,         0755 },
        { "a new file",          std::nullopt, (mode_t) (0666 & ~mask) },
    };

    // A bank's slots are exchanged with companions written in place; the
    // companion must take on the target's permissions too.
    const auto keepingPrevious = [] (const juce::File& target)
    {
        return AtomicFileWriter::replaceAllKeepingPrevious ({ { target, "new", 3 } }).wasOk();
    };
    struct Writer { const char* name; std::function<bool (const juce::File&)> write; bool newFiles; };
    const Writer writers[] = {
        { "replace",                   [] (const juce::File& f) { return AtomicFileWriter::replaceWithText (f, "new"); }, true },
        { "replaceAllKeepingPrevious", keepingPrevious,                                                             false },
    };

    for (const auto& writer : writers)
    {
        for (const auto& c : cases)
        {
            if (! c.before && ! writer.newFiles)
                continue;

            const auto what = juce::String (writer.name) + ", " + c.what;
            const auto target = temp.folder.getChildFile (what + ".syx");
            if (c.before)
            {
                ASSERT_TRUE (target.replaceWithText ("old")) << what;
                ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), *c.before), 0) << what;
            }

            ASSERT_TRUE (writer.write (target)) << what;

            struct stat info {};
            ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0) << what;
            EXPECT_EQ (info.st_mode & 0777, c.after) << what;
            EXPECT_EQ (target.loadFileAsString(), "new") << what;
        }
    }
}

namespace
{
    /** The child: one write of "new" over the file given. */
    const KillHarness::Action writeOnce ("atomic-write-once", [] (const juce::StringArray& args)
    {
        return AtomicFileWriter::replaceWithText (juce::File (args[0]), "new") ? 0 : 1;
    });
}

TEST (AtomicFileWriter, TheFolderIsSyncedAfterTheRenameSoTheNewNameSurvivesAPowerCut)
{
    // What a power cut would undo cannot be seen from here; the system calls
    // can: the temporary is synced, renamed, and then its folder is synced.
    TempFolder temp, traceFolder;
    const auto target = temp.folder.getChildFile ("Bass.syx");
    ASSERT_TRUE (target.replaceWithText ("old"));
    const auto trace = traceFolder.folder.getChildFile ("trace.txt");

    // LeakSanitizer cannot run under a tracer; the child's leaks are not the point here.
    juce::StringArray command { "env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-qq", "-y",
                                "-e", "trace=rename,renameat,renameat2,fsync,fdatasync", "-o", trace.getFullPathName() };
    command.addArray (KillHarness::commandLineRunningOnce ("atomic-write-once", { target.getFullPathName() }));

    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        GTEST_SKIP() << "strace could not be started";
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60 * 1000));
    if (! trace.existsAsFile() || trace.getSize() == 0)
        GTEST_SKIP() << "strace cannot trace here: " << output;

    ASSERT_EQ (target.loadFileAsString(), "new") << output;

    juce::StringArray lines;
    trace.readLines (lines);
    const auto folderName = "<" + temp.folder.getFullPathName() + ">";

    int rename = -1, fileSync = -1, folderSync = -1;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        if (line.contains ("rename") && line.contains ("\"" + target.getFullPathName() + "\""))
            rename = i;
        else if (rename < 0 && line.contains ("fsync(") && line.contains (".sorvanta-tmp>"))
            fileSync = i;
        else if (rename >= 0 && folderSync < 0 && line.contains ("fsync(") && line.contains (folderName))
            folderSync = i;
    }

    const auto log = lines.joinIntoString ("\n");
    ASSERT_GE (rename, 0) << log;
    EXPECT_GE (fileSync, 0) << "the temporary was not synced before the rename\n" << log;
    EXPECT_GT (folderSync, rename) << "the folder was not synced after the rename\n" << log;
}
