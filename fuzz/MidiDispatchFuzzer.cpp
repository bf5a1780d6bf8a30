// The model's incoming MIDI dispatch, with a librarian and an editor
// registered: the input is a stream of MIDI bytes, cut into messages the
// way a port delivers them (only whole messages reach the model).

#include "fuzz/FuzzEnvironment.h"
#include "model/InputChecks.h"

namespace
{
    /** The length of the message candidate starting at a status byte: up to
        and including the F7 of a SysEx (or up to the next status byte, which
        leaves it unfinished), else what the status byte asks for. */
    size_t candidateLength (const juce::uint8* data, size_t size)
    {
        if (data[0] == 0xF0)
        {
            for (size_t i = 1; i < size; ++i)
                if (data[i] >= 0x80)
                    return data[i] == 0xF7 ? i + 1 : i;
            return size;
        }

        return juce::jmin (size, (size_t) juce::MidiMessage::getMessageLengthFromFirstByte (data[0]));
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::get().getModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    auto& environment = FuzzEnvironment::get();
    auto& model = environment.getModel();

    for (size_t at = 0; at < size;)
    {
        if (data[at] < 0x80)
        {
            ++at;   // a data byte without its status: a port drops it
            continue;
        }

        const auto length = juce::jmax ((size_t) 1, candidateLength (data + at, size - at));
        if (InputChecks::isCompleteMidiMessage (data + at, length))
            model.handleIncomingMidiMessage (nullptr, juce::MidiMessage (data + at, (int) length));

        at += length;
    }

    environment.runPendingMessages();

    juce::MemoryBlock state;
    model.getStateInformation (state);
    SORVANTA_FUZZ_CHECK (state.getSize() == (size_t) SysexReader::presetBlockSize
                             && InputChecks::isCompleteMidiMessage (state.getData(), state.getSize()),
                         "after incoming MIDI the current sound is no longer a preset message");
    return 0;
}
