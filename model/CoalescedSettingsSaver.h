#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>

/** Saves a settings file on the message thread for writers on other threads.

    Writing and syncing the file takes milliseconds, far too long for the MIDI
    thread, and a stream of messages that each change a setting must not
    become a stream of file writes. A request costs the caller one posted
    message at most; the first save follows as soon as the message thread
    gets to it, and requests made while a save is recent are gathered into
    one more save at the end of the interval. */
class CoalescedSettingsSaver : private juce::AsyncUpdater,
                               private juce::Timer
{
public:
    CoalescedSettingsSaver (juce::PropertiesFile& settings, int minimumIntervalMs);
    ~CoalescedSettingsSaver() override;

    /** Any thread; never blocks on the file. */
    void requestSave();

    /** Message thread: a save that is due happens now. */
    void saveNow();

private:
    void handleAsyncUpdate() override;
    void timerCallback() override;

    juce::PropertiesFile& settings;
    const int intervalMs;
    std::atomic<bool> requested { false };

    JUCE_DECLARE_NON_COPYABLE (CoalescedSettingsSaver)
};
