#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Holds a bank folder's lock for as long as it lives, so that one reader
    and writer of the folder's marks file at a time reads, merges and writes
    it: two plug-ins, a standalone beside a plug-in, or two tables of one
    process. Each object takes the lock for itself, so two in one process
    exclude each other as two processes do.

    The lock is flock(2) on ".modified-slots.lock" in the folder, a file that
    is made once and stays. A process that dies holding it lets go of it with
    its last descriptor. Where that name is not a file that can be opened for
    writing (a folder, a pipe, a link, a file without permission), the folder
    itself is locked instead: every program of the same user meets the same
    obstacle and takes the same lock. A lock file removed or replaced while
    waiting for it is noticed, and the new one taken.

    Waits while another holder has it, up to maximumWaitMs; then, or when the
    file system cannot lock at all, holds nothing and says why.

    Any thread; nothing is shared between objects. */
class BankFolderLock
{
public:
    explicit BankFolderLock (const juce::File& folder);
    ~BankFolderLock();

    /** Ok while the lock is held; otherwise why it could not be taken. */
    const juce::Result& getResult() const noexcept   { return result; }

    static constexpr const char* lockFileName = ".modified-slots.lock";

    /** Far beyond the few milliseconds another holder keeps it. */
    static constexpr int maximumWaitMs = 10 * 1000;

private:
    juce::Result result { juce::Result::ok() };
    int descriptor = -1;

   #if JUCE_WINDOWS
    std::unique_ptr<juce::InterProcessLock> processLock;
   #endif

    JUCE_DECLARE_NON_COPYABLE (BankFolderLock)
};
