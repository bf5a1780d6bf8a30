#include "librarian/LatestWorkThread.h"

LatestWorkThread::LatestWorkThread (const juce::String& threadName)
    : name (threadName), thread ([this] { threadLoop(); })
{
}

LatestWorkThread::~LatestWorkThread()
{
    shared->alive = false;
    {
        const std::lock_guard<std::mutex> guard (lock);
        quit = true;
        waiting = nullptr;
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
        {
            std::unique_lock<std::mutex> guard (lock);
            wakeUp.wait (guard, [this] { return quit || waiting != nullptr; });
            if (quit)
                return;
            work = std::move (waiting);
            waiting = nullptr;
            number = waitingNumber;
        }

        auto answer = work();

        juce::MessageManager::callAsync ([this, weak = std::weak_ptr<Shared> (shared), number, answer = std::move (answer)]
        {
            // The owner is gone, or a newer request outdates this answer.
            const auto alive = weak.lock();
            if (alive == nullptr || ! alive->alive || number != requested)
                return;

            delivered = number;
            if (answer != nullptr)
                answer();
        });
    }
}
