#pragma once

#include "model/MidiPortProvider.h"

/** The system's MIDI devices through JUCE: ALSA on Linux, CoreMIDI on macOS,
    Windows MIDI on Windows. Without a MIDI system the lists are empty. */
class SystemMidiProvider : public MidiPortProvider
{
public:
    juce::StringArray getInputNames() override;
    juce::StringArray getOutputNames() override;
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

private:
    /** Identifiers in the order of the names last listed, so a position
        always opens the device that was shown there. */
    juce::Array<juce::MidiDeviceInfo> inputs, outputs;
    juce::CriticalSection lock;
};
