#pragma once

#include <juce_events/juce_events.h>
#include <functional>

/** Tells the message thread that MIDI went by, from any thread and without
    waiting on a lock, so the audio thread may signal too. Bursts coalesce
    into one call of onActivity, on the message thread. */
class MidiActivity : private juce::AsyncUpdater
{
public:
    ~MidiActivity() override { cancelPendingUpdate(); }

    void signal() { triggerAsyncUpdate(); }

    /** Set and cleared on the message thread only. */
    std::function<void()> onActivity;

private:
    void handleAsyncUpdate() override
    {
        if (onActivity)
            onActivity();
    }
};
