/*
 * Runs commands in the order given, with pauses between them that are timed by a JUCE Timer. Both
 * run() and pause() append a step and then drain the queue at once. Commands run immediately on
 * the caller's thread until a positive pause sets `waiting`; timerCallback then clears `waiting`
 * and drains the rest. A pause of zero or less is dropped without effect.
 */
#include "editor/SpacedCommandQueue.h"

#include <cmath>

void SpacedCommandQueue::run (std::function<void()> command)
{
    steps.push_back ({ std::move (command), 0 });
    runDueSteps();
}

void SpacedCommandQueue::pause (int milliseconds)
{
    steps.push_back ({ nullptr, milliseconds });
    runDueSteps();
}

void SpacedCommandQueue::runDueSteps()
{
    while (! waiting && ! steps.empty())
    {
        // The step leaves the queue before it runs, so a command that queues more steps
        // (re-entering this loop) never meets itself again.
        auto step = std::move (steps.front());
        steps.pop_front();

        if (step.command != nullptr)
        {
            step.command();
        }
        else if (step.pauseMilliseconds > 0)
        {
            waiting = true;
            // An absolute deadline, kept so that the callback can check the real elapsed time.
            resumeAt = juce::Time::getMillisecondCounterHiRes() + step.pauseMilliseconds;
            startTimer (step.pauseMilliseconds);
        }
    }
}

void SpacedCommandQueue::timerCallback()
{
    // Timers may fire a little early; the pause is a promise to the instrument.
    if (const auto remaining = resumeAt - juce::Time::getMillisecondCounterHiRes(); remaining > 0.0)
    {
        // For example, 0.3 ms still left rounds up to a 1 ms restart. jmax keeps the interval at
        // least 1.
        startTimer (juce::jmax (1, (int) std::ceil (remaining)));
        return;
    }

    // The timer stops before the drain, so it cannot fire again unless a later pause restarts it.
    stopTimer();
    waiting = false;
    runDueSteps();
}
