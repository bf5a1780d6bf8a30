#pragma once

#include <juce_events/juce_events.h>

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

        worker.run ([folder]
        {
            auto listing = scanner.scan (folder);        // background thread
            return [this, listing] { show (listing); };  // message thread, if still the newest
        });

    The owner keeps the worker as a member: its destructor (on the message
    thread) waits for work in progress and drops every answer still on its way,
    so an answer never reaches a destroyed owner. */
class LatestWorkThread
{
public:
    using Answer = std::function<void()>;
    using Work = std::function<Answer()>;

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

    // Message thread only.
    juce::uint64 requested = 0, delivered = 0;

    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (LatestWorkThread)
};
