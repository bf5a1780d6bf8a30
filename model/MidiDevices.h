#pragma once

#include "model/MidiPortProvider.h"
#include <memory>
#include <vector>

/** Every MIDI port the program can open, as one list per direction: the
    system's devices first, then the simulated instrument. Tests replace the
    providers with their own for as long as a ScopedProviders lives. */
class MidiDevices
{
public:
    static juce::StringArray getInputNames();
    static juce::StringArray getOutputNames();

    /** Positions count over the combined lists of the last getInputNames /
        getOutputNames. */
    static std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback);
    static std::unique_ptr<MidiOutputPort> openOutput (int index);

    using Providers = std::vector<std::shared_ptr<MidiPortProvider>>;

    class ScopedProviders
    {
    public:
        explicit ScopedProviders (Providers replacement);
        ~ScopedProviders();
    private:
        Providers previous;
    };
};
