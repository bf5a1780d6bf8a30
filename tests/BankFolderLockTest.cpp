// The lock between processes around the bank folder's marks file: held by
// one object at a time, whatever sits at the lock file's name, and let go by
// a process that dies holding it.

#include <gtest/gtest.h>

#include "librarian/BankFolderLock.h"
#include "tests/HostileFiles.h"
#include "tests/KillHarness.h"
#include "tests/LibraryTestSupport.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
    /** Whether somebody holds an exclusive flock on the path (a file or a
        folder): a lock of our own cannot be taken beside it. */
    bool somebodyHolds (const juce::File& path)
    {
        const int fd = ::open (path.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool held = ::flock (fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close (fd);
        return held;
    }
}

TEST (BankFolderLock, OneHolderAtATimeOnTheLockFileOrOnTheFolderWhereThatNameIsNoFile)
{
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t nobody = 65534;

    struct Case { const char* what; std::function<void (const juce::File&)> make; bool onTheFolder; };
    const Case cases[] = {
        { "no lock file yet",      [] (const juce::File&) {},                                                        false },
        { "a lock file",           [] (const juce::File& f) { ASSERT_TRUE (f.create().wasOk()); },                   false },
        { "a folder",              [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory().wasOk()); },          true },
        { "a pipe",                [] (const juce::File& f) { HostileFiles::makePipe (f); },                         true },
        { "a link to /dev/zero",   [] (const juce::File& f) { HostileFiles::makeLinkToDevZero (f); },                true },
        { "a file without permissions",
          [] (const juce::File& f) { ASSERT_TRUE (f.create().wasOk()); ASSERT_EQ (::chmod (f.getFullPathName().toRawUTF8(), 0), 0); },
                                                                                                                      true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LibraryTempFolder folder;
        const auto lockFile = folder / BankFolderLock::lockFileName;
        c.make (lockFile);
        if (asRoot)   // as an ordinary user of that folder: root opens whatever the permissions say
            for (const auto& path : { folder.folder, lockFile })
                if (path.exists() || path.isSymbolicLink())
                    ASSERT_EQ (::lchown (path.getFullPathName().toRawUTF8(), nobody, nobody), 0);
        const auto held = c.onTheFolder ? folder.folder : lockFile;

        std::unique_ptr<BankFolderLock> first;
        ASSERT_TRUE (HostileFiles::returnsInTime (lockFile, [&] { first = std::make_unique<BankFolderLock> (folder.folder); }, true))
            << "taking the lock waited on what sits at its name";
        ASSERT_TRUE (first->getResult().wasOk()) << first->getResult().getErrorMessage();
        EXPECT_TRUE (somebodyHolds (held));

        // A second holder waits until the first lets go.
        std::unique_ptr<BankFolderLock> second;
        std::thread other ([&]
        {
            const HostileFiles::ScopedOrdinaryFileAccess ordinary (true);
            second = std::make_unique<BankFolderLock> (folder.folder);
        });
        first.reset();
        other.join();
        ASSERT_TRUE (second->getResult().wasOk()) << second->getResult().getErrorMessage();
        EXPECT_TRUE (somebodyHolds (held)) << "the second holder took another lock than the first";
        second.reset();
        EXPECT_FALSE (somebodyHolds (held)) << "the lock was kept after its holder went";
    }
}

TEST (BankFolderLock, ALockFileRemovedWhileAnotherWaitsIsTakenAgainUnderItsName)
{
    // A holder removes the file (a user tidying up, say): the waiting holder
    // must lock the file now at that name, which a third would lock.
    LibraryTempFolder folder;
    const auto lockFile = folder / BankFolderLock::lockFileName;
    auto first = std::make_unique<BankFolderLock> (folder.folder);
    ASSERT_TRUE (first->getResult().wasOk());

    std::unique_ptr<BankFolderLock> second;
    std::thread other ([&] { second = std::make_unique<BankFolderLock> (folder.folder); });

    // The second has the file open and waits for it: two descriptors of
    // this program name it.
    const auto descriptorsOnIt = [&]
    {
        int n = 0;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*", juce::File::findFiles))
            n += entry.getFile().getLinkedTarget() == lockFile ? 1 : 0;
        return n;
    };
    const auto deadline = juce::Time::getMillisecondCounter() + 60 * 1000;
    while (descriptorsOnIt() < 2 && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_EQ (descriptorsOnIt(), 2);

    ASSERT_TRUE (lockFile.deleteFile());
    first.reset();
    other.join();
    ASSERT_TRUE (second->getResult().wasOk());
    ASSERT_TRUE (lockFile.existsAsFile());
    EXPECT_TRUE (somebodyHolds (lockFile)) << "the second holder locked the removed file, which keeps nobody out";
}

namespace
{
    /** The child: takes the lock of the folder given and holds it until it is killed. */
    const KillHarness::Action holdTheLock ("hold-bank-folder-lock", [] (const juce::StringArray& args)
    {
        const BankFolderLock lock { juce::File (args[0]) };
        if (lock.getResult().failed())
            return 1;
        KillHarness::signalReady();
        for (;;)
            ::pause();
    });
}

TEST (BankFolderLock, AProcessKilledHoldingTheLockLetsGoOfIt)
{
    LibraryTempFolder folder;
    KillHarness harness ("hold-bank-folder-lock");
    const auto outcome = harness.runAndKill ({ folder.folder.getFullPathName() }, std::chrono::microseconds (0));
    ASSERT_TRUE (outcome.started && outcome.killed) << outcome.describe();

    // A holder still there would be waited for, and then the lock refused.
    const BankFolderLock lock (folder.folder);
    EXPECT_TRUE (lock.getResult().wasOk()) << lock.getResult().getErrorMessage();
}
