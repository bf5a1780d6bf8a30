/*
 * Drives a MIDI lamp made of an image button whose toggle state picks the lit or the unlit
 * picture. A blink from any thread becomes a change message; on the message thread the lamp
 * lights, the time is noted and the off timer restarts, and when that fires the lamp goes dark.
 */
#include "editor/MidiLed.h"

#include "editor/ArtworkStore.h"
#include <BinaryData.h>

MidiLed::MidiLed()
{
    lamp = std::make_unique<juce::ImageButton> ("led");
    lamp->setButtonText ("new button");
    lamp->addListener (this);

    const auto off = ArtworkStore::get (BinaryData::qzh_ledoff_png, BinaryData::qzh_ledoff_pngSize);
    const auto on = ArtworkStore::get (BinaryData::qzh_ledon_png, BinaryData::qzh_ledon_pngSize);
    // A button toggled on draws its down image, here the lit one, so the toggle state alone
    // switches the lamp.
    lamp->setImages (false, true, true,
                     off, 1.0f, {},
                     off, 1.0f, juce::Colours::transparentBlack,
                     on, 1.0f, {},
                     0.0f);

    // The lamp shows state only; a click must not toggle it.
    lamp->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (lamp.get());

    setSize (20, 20);
    addChangeListener (this);
}

MidiLed::~MidiLed()
{
    removeChangeListener (this);
    stopTimer (offTimer);
}

void MidiLed::paint (juce::Graphics&)
{
}

void MidiLed::resized()
{
    lamp->setBounds (0, 0, getWidth(), getHeight());
}

void MidiLed::timerCallback (int timerID)
{
    if (timerID != offTimer)
        return;

    // JUCE's timer thread may fire a restarted timer early; the lamp stays
    // lit until a full period has passed since the last blink.
    const auto remaining = lastLitAtMs + litMilliseconds - juce::Time::getMillisecondCounterHiRes();
    if (remaining > 2.0)
    {
        // Example: fired 38 ms after the last blink, remaining is 12, so the timer restarts for 12
        // ms; at 2 ms or less the lamp goes dark at once.
        startTimer (offTimer, juce::jmax (1, (int) remaining));
        return;
    }

    lamp->setToggleState (false, juce::dontSendNotification);
    stopTimer (offTimer);
}

void MidiLed::changeListenerCallback (juce::ChangeBroadcaster*)
{
    lamp->setToggleState (true, juce::dontSendNotification);
    lastLitAtMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (offTimer, litMilliseconds);
}

void MidiLed::buttonClicked (juce::Button*)
{
}

void MidiLed::triggerLed()
{
    sendChangeMessage();
}

bool MidiLed::isLit() const
{
    return lamp->getToggleState();
}
