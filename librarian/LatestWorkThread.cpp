/*
 * Hands each request to one background thread, keeping only the newest waiting work, and posts its
 * answer to the message thread. run() and the loop meet under lock, where run() replaces the
 * waiting work and raises the running work's stop flag. Request numbers, counted on the message
 * thread, let an answer check whether it is still the newest.
 */
#include "librarian/LatestWorkThread.h"

LatestWorkThread::LatestWorkThread (const juce::String& threadName)
    : name (threadName), thread ([this] { threadLoop(); })
{
}

LatestWorkThread::~LatestWorkThread()
{
    // Answers already posted check this flag, so they are dropped even though the thread finishes
    // before they run.
    shared->alive = false;
    {
        const std::lock_guard<std::mutex> guard (lock);
        quit = true;
        waiting = nullptr;
        if (runningStop != nullptr)
            *runningStop = true;
    }
    wakeUp.notify_one();
    thread.join();
}

void LatestWorkThread::run (Work work)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto number = ++requested;
    {
        const std::lock_guard<std::mutex> guard (lock);
        waiting = std::move (work);
        waitingNumber = number;

        // The work in progress answers an older request: its answer would be dropped.
        if (runningStop != nullptr)
            *runningStop = true;
    }
    wakeUp.notify_one();
}

void LatestWorkThread::threadLoop()
{
    juce::Thread::setCurrentThreadName (name);

    for (;;)
    {
        Work work;
        juce::uint64 number = 0;
        std::shared_ptr<StopFlag> stop;
        {
            std::unique_lock<std::mutex> guard (lock);
            runningStop = nullptr;
            // While idle, runningStop is null, so run() and the destructor have no flag to raise.
            wakeUp.wait (guard, [this] { return quit || waiting != nullptr; });
            if (quit)
                return;
            work = std::move (waiting);
            waiting = nullptr;
            number = waitingNumber;
            // Each piece of work gets a fresh flag, shared so that raising it stays valid after it
            // is replaced.
            stop = runningStop = std::make_shared<StopFlag> (false);
        }

        auto answer = work (*stop);

        // Given up: the answer may be unfinished, and nobody waits for it.
        if (stop->load())
            continue;

        juce::MessageManager::callAsync ([this, weak = std::weak_ptr<Shared> (shared), number, answer = std::move (answer)]
        {
            // The owner is gone, or a newer request outdates this answer.
            const auto alive = weak.lock();
            if (alive == nullptr || ! alive->alive || number != requested)
                return;

            // A null answer still counts as delivered, so isBusy() turns false.
            delivered = number;
            if (answer != nullptr)
                answer();
        });
    }
}
