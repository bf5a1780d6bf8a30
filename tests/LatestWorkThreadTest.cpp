#include <gtest/gtest.h>

#include "librarian/LatestWorkThread.h"
#include "tests/TestSupport.h"

#include <atomic>
#include <vector>

TEST (LatestWorkThread, OnlyTheNewestAnswerArrivesAndItArrivesOnTheMessageThread)
{
    LatestWorkThread worker ("test worker");
    std::vector<int> answers;
    std::atomic<int> started { 0 };
    bool answeredOnMessageThread = true;

    // Work that keeps the thread busy while newer requests pile up: of those,
    // only the last runs, and only its answer is used.
    for (int i = 0; i < 50; ++i)
    {
        worker.run ([&, i]
        {
            ++started;
            if (i == 0)
                juce::Thread::sleep (100);
            return [&, i]
            {
                answeredOnMessageThread = answeredOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
                answers.push_back (i);
            };
        });
    }

    ASSERT_TRUE (waitFor ([&] { return ! worker.isBusy(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (answers, std::vector<int> { 49 });
    EXPECT_LE (started.load(), 2) << "waiting work is replaced, not queued";
    EXPECT_TRUE (answeredOnMessageThread);
}

TEST (LatestWorkThread, AnAnswerNeverReachesAnOwnerThatIsGone)
{
    std::atomic<bool> answered { false };
    {
        LatestWorkThread worker ("test worker");
        worker.run ([&]
        {
            juce::Thread::sleep (30);
            return [&] { answered = true; };
        });
        juce::Thread::sleep (60);   // the answer is on its way to the message thread
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (answered.load());
}

TEST (LatestWorkThread, RequestsFromTheMessageThreadWhileWorkRunsAreRaceFree)
{
    // Meant for the ThreadSanitizer build: requests, work and answers overlap.
    LatestWorkThread worker ("test worker");
    std::atomic<int> work { 0 };
    int last = -1;

    for (int i = 0; i < 300; ++i)
    {
        worker.run ([&, i]
        {
            ++work;
            return [&, i] { last = i; };
        });
        if (i % 7 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    ASSERT_TRUE (waitFor ([&] { return ! worker.isBusy(); }));
    EXPECT_EQ (last, 299);
    EXPECT_GT (work.load(), 0);
}
