#include "model/CoalescedSettingsSaver.h"

CoalescedSettingsSaver::CoalescedSettingsSaver (juce::PropertiesFile& s, int minimumIntervalMs)
    : settings (s), intervalMs (juce::jmax (1, minimumIntervalMs))
{
}

CoalescedSettingsSaver::~CoalescedSettingsSaver()
{
    cancelPendingUpdate();
    stopTimer();
}

void CoalescedSettingsSaver::requestSave()
{
    requested = true;
    triggerAsyncUpdate();
}

void CoalescedSettingsSaver::saveNow()
{
    // Cleared before the file is read: a request made during the save gets
    // a save of its own when the interval ends.
    requested = false;
    cancelPendingUpdate();
    settings.saveIfNeeded();
    startTimer (intervalMs);
}

void CoalescedSettingsSaver::handleAsyncUpdate()
{
    // Within the interval after a save, the timer saves what has come since.
    if (! isTimerRunning())
        saveNow();
}

void CoalescedSettingsSaver::timerCallback()
{
    stopTimer();

    // Only new requests: a file that cannot be written is not retried for ever.
    if (requested)
        saveNow();
}
