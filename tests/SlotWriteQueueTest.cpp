#include <gtest/gtest.h>

#include "librarian/SlotWriteQueue.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace
{
    void sleepBriefly()   { std::this_thread::sleep_for (std::chrono::milliseconds (1)); }

    /** A queue whose writer is busy with a first write until released, so
        that the writes posted meanwhile all wait. */
    struct HeldQueue
    {
        HeldQueue()
        {
            queue.post ([this]
            {
                held = true;
                while (! released)
                    sleepBriefly();
            });
            while (! held)
                sleepBriefly();
        }

        ~HeldQueue()    { released = true; }   // before the queue goes: it waits for its writes

        std::atomic<bool> held { false }, released { false };
        SlotWriteQueue queue;
    };
}

TEST (SlotWriteQueue, AWaitingWriteIsDroppedOnlyWhenANewerOneReplacesEveryFileItWrites)
{
    // Never touched: the writes only record that they ran.
    const juce::File x ("/nonexistent/005.syx"), y ("/nonexistent/006.syx");

    struct Post { char name; juce::Array<juce::File> files; };
    struct Case { const char* what; std::vector<Post> posts; std::string runs; };
    const Case cases[] = {
        { "the same slot again",             { { 'a', { x } }, { 'b', { x } } },                        "b" },
        { "another slot",                    { { 'a', { x } }, { 'b', { y } } },                        "ab" },
        { "a bank after a stored preset",    { { 'a', { x } }, { 'b', { x, y } } },                     "b" },
        { "a stored preset after a bank",    { { 'a', { x, y } }, { 'b', { x } } },                     "ab" },
        { "a bank after a bank",             { { 'a', { x, y } }, { 'b', { y, x } } },                  "b" },
        { "the same slot with one between",  { { 'a', { x } }, { 'b', { y } }, { 'c', { x } } },        "bc" },
        { "writes that name no file",        { { 'a', {} }, { 'b', { x } }, { 'c', {} }, { 'd', { x } } }, "acd" },
    };

    for (const auto& c : cases)
    {
        std::string ran;   // written by the writer thread only, read after it is idle
        {
            HeldQueue held;
            for (const auto& post : c.posts)
                held.queue.post (post.files, [&ran, name = post.name] { ran += name; });
            held.released = true;
            ASSERT_TRUE (held.queue.waitUntilIdle (5000)) << c.what;
        }
        EXPECT_EQ (ran, c.runs) << c.what;
    }
}

TEST (SlotWriteQueue, EveryWaitingWriteRunsBeforeTheQueueGoes)
{
    std::atomic<int> ran { 0 };
    {
        HeldQueue held;
        for (int i = 0; i < 10; ++i)
            held.queue.post ({ juce::File ("/nonexistent/" + juce::String (i) + ".syx") }, [&ran] { ++ran; });
    }   // released, and at once the queue goes with ten writes waiting

    EXPECT_EQ (ran.load(), 10);
}
