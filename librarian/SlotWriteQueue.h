#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

/** Writes the slot files that come from the instrument, whole banks and
    single stored presets alike, one after the other in the order they were
    handed over, on a thread of its own. A stored preset that arrives just
    after a bank is written after it, never under it, and the MIDI thread that
    hands them over never waits for the disk.

    A write still waiting is dropped when a newer one replaces every file it
    would write: what lands on disk is the same, and an instrument that sends
    faster than the disk writes leaves at most one waiting write per file.

    post() may be called from any thread and returns at once. The destructor
    finishes every write still waiting, so closing the page loses nothing the
    instrument sent, then ends the thread. */
class SlotWriteQueue
{
public:
    using Write = std::function<void()>;

    SlotWriteQueue();
    ~SlotWriteQueue();

    /** Queues a write of `files` behind every one handed over before it,
        dropping the waiting writes whose files are all among `files`. */
    void post (const juce::Array<juce::File>& files, Write write);

    /** Queues a write that names no files: it drops none and none drops it. */
    void post (Write write)                          { post ({}, std::move (write)); }

    /** Waits until every write handed over so far has finished or been
        dropped; false when that takes longer than `timeoutMs`. */
    bool waitUntilIdle (int timeoutMs) const;

private:
    struct Waiting
    {
        std::set<juce::String> paths;
        Write write;
    };

    void run();

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::deque<Waiting> writes;
    bool writing = false, stopping = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (SlotWriteQueue)
};
