#pragma once

#include <juce_events/juce_events.h>

/** A named-pipe connection whose callbacks run on its own reading thread and
    do nothing; the model derives from it as its pipe client. */
class ZelkInterprocessConnection : public juce::InterprocessConnection
{
public:
    ZelkInterprocessConnection();
    ~ZelkInterprocessConnection() override;

    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock&) override {}
};
