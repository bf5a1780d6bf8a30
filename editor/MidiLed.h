#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A lamp that blinks for MIDI traffic. triggerLed() may be called from any
    thread: it only posts a change message, and the lamp is switched on the
    message thread, staying lit until 50 ms after the last blink delivered. */
class MidiLed : public juce::Component,
                public juce::MultiTimer,
                public juce::ChangeBroadcaster,
                public juce::ChangeListener,
                public juce::Button::Listener
{
public:
    MidiLed();
    ~MidiLed() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerID) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;

    void triggerLed();

    /** Message thread only. */
    bool isLit() const;

    static constexpr int offTimer = 2;
    static constexpr int litMilliseconds = 50;

private:
    std::unique_ptr<juce::ImageButton> lamp;
    double lastLitAtMs = 0;   // message thread only

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLed)
};
