#pragma once

#include "model/MidiPortProvider.h"

#include <atomic>

/** MIDI ports for the fuzz targets: one input and one output of each name.
    The inputs never play anything (the targets call the callbacks
    themselves); the outputs check that everything sent to the instrument is
    one complete MIDI message, and count it. */
class CheckingMidiProvider : public MidiPortProvider
{
public:
    static constexpr const char* inputName = "Fuzz In";
    static constexpr const char* outputName = "Fuzz Out";

    juce::StringArray getInputNames() override     { return { inputName }; }
    juce::StringArray getOutputNames() override    { return { outputName }; }
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

    /** Messages sent to any output so far. */
    static juce::int64 getNumSent() noexcept;

private:
    class Input;
    class Output;
};
