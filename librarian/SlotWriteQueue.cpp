/*
 * Runs posted writes one at a time on a single worker thread, in the order they were posted. post
 * appends under the mutex and drops any waiting write whose paths are all covered by the new one.
 * run takes the front entry and releases the lock while it executes, then notifies so that
 * waitUntilIdle can see an empty queue with writing false. The destructor sets stopping, and the
 * worker returns only once the queue is empty.
 */
#include "librarian/SlotWriteQueue.h"

#include <algorithm>
#include <vector>

// thread is declared after the mutex, the condition variable and the queue, so they exist before
// run starts.
SlotWriteQueue::SlotWriteQueue()
    : thread ([this] { run(); })
{
}

SlotWriteQueue::~SlotWriteQueue()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    changed.notify_all();
    // Returns only after run has drained every write still queued.
    thread.join();
}

void SlotWriteQueue::post (const juce::Array<juce::File>& files, Write write)
{
    Waiting added { {}, std::move (write) };
    for (const auto& file : files)
        added.paths.insert (file.getFullPathName());

    // The dropped functions are destroyed after the lock is released, so whatever they capture is
    // freed without holding it.
    std::vector<Waiting> dropped;   // let go outside the lock
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (! added.paths.empty())
        {
            const auto landsOver = [&added] (const Waiting& w)
            {
                // Example: a waiting {x, y} is dropped by a new {x, y, z}, while a waiting {x, w}
                // stays; a waiting write with no paths is never dropped.
                return ! w.paths.empty()
                    && std::all_of (w.paths.begin(), w.paths.end(), [&added] (const juce::String& p) { return added.paths.count (p) > 0; });
            };

            for (auto it = writes.begin(); it != writes.end();)
            {
                if (landsOver (*it))
                {
                    dropped.push_back (std::move (*it));
                    it = writes.erase (it);
                }
                else
                {
                    ++it;
                }
            }
        }
        writes.push_back (std::move (added));
    }
    changed.notify_all();
}

bool SlotWriteQueue::waitUntilIdle (int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    // writing covers the write already taken off the queue but still running.
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [this] { return writes.empty() && ! writing; });
}

void SlotWriteQueue::run()
{
    juce::Thread::setCurrentThreadName ("slot writer");

    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        changed.wait (guard, [this] { return stopping || ! writes.empty(); });

        // Stopping only once the queue is empty: what was handed over is written.
        if (writes.empty())
            return;

        auto write = std::move (writes.front().write);
        writes.pop_front();
        writing = true;

        // Unlocked so that post and waitUntilIdle never wait for the disk.
        guard.unlock();
        write();
        write = nullptr;   // what it holds goes before the next write starts
        guard.lock();

        writing = false;
        changed.notify_all();
    }
}
