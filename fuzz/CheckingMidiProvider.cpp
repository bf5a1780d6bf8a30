/*
 * Gives MIDI ports for the fuzz targets: each open call hands out a port for index 0 only, and the
 * inputs do nothing. Each send to an output is checked and counted in one counter shared by all
 * outputs in the process.
 */
#include "fuzz/CheckingMidiProvider.h"
#include "fuzz/FuzzCheck.h"
#include "model/InputChecks.h"

namespace
{
    std::atomic<juce::int64> numSent { 0 };
}

class CheckingMidiProvider::Input : public MidiInputPort
{
public:
    void start() override {}
    void stop() override {}
};

class CheckingMidiProvider::Output : public MidiOutputPort
{
public:
    void sendMessageNow (const juce::MidiMessage& m) override
    {
        // The jmax keeps a negative size from becoming a huge size_t.
        SORVANTA_FUZZ_CHECK (InputChecks::isCompleteMidiMessage (m.getRawData(), (size_t) juce::jmax (0, m.getRawDataSize())),
                             "a message sent to the instrument is not one complete MIDI message");
        ++numSent;
    }
};

std::unique_ptr<MidiInputPort> CheckingMidiProvider::openInput (int index, juce::MidiInputCallback&)
{
    // Any other index gets null, as does the matching case for outputs.
    return index == 0 ? std::make_unique<Input>() : nullptr;
}

std::unique_ptr<MidiOutputPort> CheckingMidiProvider::openOutput (int index)
{
    return index == 0 ? std::make_unique<Output>() : nullptr;
}

juce::int64 CheckingMidiProvider::getNumSent() noexcept
{
    return numSent.load();
}
