#include <gtest/gtest.h>

#include "librarian/LatestWorkThread.h"
#include "tests/TestSupport.h"

#include <atomic>
#include <vector>

TEST (LatestWorkThread, OnlyTheNewestAnswerArrivesAndItArrivesOnTheMessageThread)
{
    juce::WaitableEvent allAsked;
    LatestWorkThread worker ("test worker");
    std::vector<int> answers;
    std::atomic<int> started { 0 };
    bool answeredOnMessageThread = true;

    // Work that keeps the thread busy until newer requests have piled up: of
    // those, only the last runs, and only its answer is used.
    for (int i = 0; i < 50; ++i)
    {
        worker.run ([&, i] (const LatestWorkThread::StopFlag&)
        {
            ++started;
            if (i == 0)
                allAsked.wait (10000);
            return [&, i]
            {
                answeredOnMessageThread = answeredOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
                answers.push_back (i);
            };
        });
    }
    allAsked.signal();

    ASSERT_TRUE (waitFor ([&] { return ! worker.isBusy(); }));
    ASSERT_TRUE (deliverPendingMessages());
    EXPECT_EQ (answers, std::vector<int> { 49 });
    EXPECT_LE (started.load(), 2) << "waiting work is replaced, not queued";
    EXPECT_TRUE (answeredOnMessageThread);
}

TEST (LatestWorkThread, AnAnswerNeverReachesAnOwnerThatIsGone)
{
    std::atomic<bool> answered { false }, made { false };
    {
        juce::WaitableEvent working;
        LatestWorkThread worker ("test worker");
        worker.run ([&] (const LatestWorkThread::StopFlag&)
        {
            working.signal();
            made = true;
            return [&] { answered = true; };
        });

        // Once the work has begun, the owner's end waits for it, and its
        // answer leaves for the message thread, which has not turned since.
        ASSERT_TRUE (working.wait (10000));
    }
    ASSERT_TRUE (made.load()) << "no answer was on its way";
    ASSERT_TRUE (deliverPendingMessages());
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
        worker.run ([&, i] (const LatestWorkThread::StopFlag&)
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

TEST (LatestWorkThread, WorkInProgressIsToldToStopWhenANewerRequestReplacesItOrItsOwnerGoes)
{
    // Work that runs until it is told to stop, as a listing of a huge folder
    // would: it notes whether the flag came, or whether it gave up waiting.
    struct Case { const char* what; bool ownerGoes; };
    const Case cases[] = {
        { "a newer request replaces it", false },
        { "its owner goes", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::atomic<bool> began { false }, stopSeen { false }, newerAnswered { false };

        auto worker = std::make_unique<LatestWorkThread> ("test worker");
        worker->run ([&] (const LatestWorkThread::StopFlag& stop) -> LatestWorkThread::Answer
        {
            began = true;
            const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;
            while (! stop.load() && juce::Time::getMillisecondCounter() < giveUpAt)
                juce::Thread::sleep (1);
            stopSeen = stop.load();
            return [] { ADD_FAILURE() << "the answer of stopped work arrived"; };
        });
        ASSERT_TRUE (waitFor ([&] { return began.load(); }, 10000));

        if (c.ownerGoes)
        {
            worker.reset();   // waits for the work, which stops at once
            EXPECT_TRUE (stopSeen.load());
        }
        else
        {
            worker->run ([&] (const LatestWorkThread::StopFlag&) -> LatestWorkThread::Answer
            {
                return [&] { newerAnswered = true; };
            });
            EXPECT_TRUE (waitFor ([&] { return newerAnswered.load(); }, 10000)) << "the newer request was not answered";
            EXPECT_TRUE (stopSeen.load());
            EXPECT_FALSE (worker->isBusy());
        }
        ASSERT_TRUE (deliverPendingMessages());
    }
}
