#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

/** Runs slow work (folder listings) on a thread of its own and hands the
    answer to the message thread, where only the answer of the newest request
    is used: work asked for while older work waits replaces it, and the answer
    of work that a newer request has outdated is dropped. So a window never
    waits for a folder, and never shows an older folder over a newer one.

        worker.run ([folder] (const LatestWorkThread::StopFlag& stop) -> LatestWorkThread::Answer
        {
            auto listing = list (folder, stop);           // background thread
            if (listing.stopped)
                return nullptr;
            return [this, listing] { show (listing); };   // message thread, if still the newest
        });

    Each piece of work is handed a flag that is raised as soon as its answer
    can no longer be used: a newer request has replaced it, or the owner is
    going. Work that reads many files looks at it between files and gives up
    when it is raised (its answer is dropped anyway), so a newer request and
    the owner's end wait a few milliseconds for it, however large the folder.

    The owner keeps the worker as a member: its destructor (on the message
    thread) raises the flag of the work in progress, waits for that work to
    give up, and drops every answer still on its way, so an answer never
    reaches a destroyed owner. */
class LatestWorkThread
{
public:
    using StopFlag = std::atomic<bool>;
    using Answer = std::function<void()>;
    using Work = std::function<Answer (const StopFlag& stop)>;

    explicit LatestWorkThread (const juce::String& threadName);
    ~LatestWorkThread();

    /** Message thread. */
    void run (Work work);

    /** Whether the answer of the newest request has not been delivered yet. */
    bool isBusy() const noexcept   { return delivered != requested; }

private:
    struct Shared
    {
        bool alive = true;   // message thread only
    };

    void threadLoop();

    const juce::String name;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    std::mutex lock;
    std::condition_variable wakeUp;
    Work waiting;
    juce::uint64 waitingNumber = 0;
    bool quit = false;
    std::shared_ptr<StopFlag> runningStop;   // the flag of the work in progress, if any

    // Message thread only.
    juce::uint64 requested = 0, delivered = 0;

    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (LatestWorkThread)
};
