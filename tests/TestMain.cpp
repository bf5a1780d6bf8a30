#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/KillHarness.h"
#include "tests/TestSupport.h"

int main (int argc, char** argv)
{
    // Started by a test's kill harness: run only that action.
    if (const auto exitCode = KillHarness::runChildActionIfAsked (argc, argv))
        return *exitCode;

    ::testing::InitGoogleTest (&argc, argv);

    // Every test runs against a throw-away home, never the developer's own files.
    ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    AlertRecorder noWindows;   // no test may open a real alert window

    return RUN_ALL_TESTS();
}
