#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>

/** Commands to the instrument, run in order on the message thread, with
    pauses between them where the instrument needs time to take a command in
    before the next one. A pause holds back only the commands queued after
    it; the message thread goes on meanwhile. Commands still waiting when the
    queue is destroyed are dropped. */
class SpacedCommandQueue : private juce::Timer
{
public:
    SpacedCommandQueue() = default;
    ~SpacedCommandQueue() override { stopTimer(); }

    /** Runs at once when nothing is waiting, else after what is queued. */
    void run (std::function<void()> command);

    /** The next command runs no sooner than this many milliseconds after
        the commands queued before it. */
    void pause (int milliseconds);

    bool isWaiting() const noexcept     { return waiting; }

private:
    struct Step
    {
        std::function<void()> command;
        int pauseMilliseconds = 0;
    };

    void timerCallback() override;
    void runDueSteps();

    std::deque<Step> steps;
    bool waiting = false;
    double resumeAt = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpacedCommandQueue)
};
