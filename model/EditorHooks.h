#pragma once

/** What the model may ask of an open editor window. The editor implements it
    and registers itself with the model while it lives. startPreferencesRefresh
    comes on the MIDI input thread, releaseModeChanged on the message thread.
    The MIDI LEDs follow the model's MidiActivity signals instead. */
class EditorHooks
{
public:
    virtual ~EditorHooks() = default;

    /** Start timer 2 (10 ms): the preferences page shows the settings again. */
    virtual void startPreferencesRefresh() = 0;

    /** RELEASE_MODE changed: repaint the extended page and refresh the
        preferences page. */
    virtual void releaseModeChanged() = 0;
};
