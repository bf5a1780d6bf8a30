#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

/** The standalone's look for an open plug-in editor, which holds the instance
    pipe. Finding it takes a connection and one empty message, on which JUCE
    may spend a quarter of a second; so a look costs the message thread only a
    glance at the pipe's files, and only when they are there is the connection
    tried, on the probe's own thread (started once, waiting between looks). A
    look while the last one is still under way does nothing. */
class InstancePipeProbe : private juce::Thread,
                          private juce::AsyncUpdater
{
public:
    /** onFound runs on the message thread each time a look finds an editor. */
    explicit InstancePipeProbe (std::function<void()> onFound);
    ~InstancePipeProbe() override;

    /** Message thread; returns at once. pipePath is what the pipe calls take
        (PipeLocation::getPath); empty means there is nothing to look for. */
    void probe (const juce::String& pipePath);

private:
    void run() override;
    void handleAsyncUpdate() override;
    bool connectAndSend (const juce::String& pipePath);

    std::function<void()> onFound;
    std::atomic<bool> looking { false };
    juce::CriticalSection pathLock;
    juce::String path;   // the pipe of the look under way

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstancePipeProbe)
};
