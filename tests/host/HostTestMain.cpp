#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <unistd.h>

#include "tests/host/HostTestSupport.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The simulated instrument inside each loaded plug-in writes what it
    // receives here, since a host cannot reach objects inside a plug-in.
    // One file per process: ctest runs several test processes at once.
    const auto log = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("sorvanta-simulator-" + juce::String ((int) ::getpid()) + ".log");
    log.deleteFile();
    ::setenv ("SORVANTA_SIMULATOR_LOG", log.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    log.deleteFile();
    return result;
}
