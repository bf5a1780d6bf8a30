#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/KillHarness.h"
#include "tests/TestSupport.h"

#include <cstdlib>

int main (int argc, char** argv)
{
    // Started by a test's kill harness: run only that action.
    if (const auto exitCode = KillHarness::runChildActionIfAsked (argc, argv))
        return *exitCode;

    ::testing::InitGoogleTest (&argc, argv);

    // A test that wants a screen starts an X server of its own; the others
    // must not reach one by chance. With DISPLAY unset JUCE tries ":0",
    // which on a shared machine may be someone else's server, and the
    // program ends when that server goes.
    if (const char* display = std::getenv ("DISPLAY"); display == nullptr || *display == 0)
        ::setenv ("DISPLAY", ":", 1);

    // Every test runs against a throw-away home, never the developer's own files.
    ScopedTestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    AlertRecorder noWindows;   // no test may open a real alert window

    return RUN_ALL_TESTS();
}
