#pragma once

#include "model/MidiDevices.h"

#include <mutex>
#include <vector>

/** MIDI ports for tests: named as the test likes, recording what is sent to
    them, and able to play messages into an open input (on the caller's
    thread). Ports listed in `refused` fail to open. */
class FakeMidiProvider : public MidiPortProvider
{
public:
    FakeMidiProvider (juce::StringArray inputNames, juce::StringArray outputNames);

    juce::StringArray getInputNames() override      { return inputNames; }
    juce::StringArray getOutputNames() override     { return outputNames; }
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

    /** Messages sent to any output, with the position of the output. */
    /** sentAtMs: the millisecond counter when the message reached the port. */
    struct Sent { int output; juce::MidiMessage message; double sentAtMs = 0.0; };
    std::vector<Sent> getSent() const;
    std::vector<juce::MidiMessage> getSentMessages() const;
    void clearSent();

    /** Plays a message into every started input, as the device would. */
    void playIntoInputs (const juce::MidiMessage& message);

    int openInputs() const;
    int openOutputs() const;

    juce::Array<int> refusedInputs, refusedOutputs;

private:
    class Input;
    class Output;

    juce::StringArray inputNames, outputNames;
    mutable std::recursive_mutex lock;
    std::vector<Input*> inputs;
    std::vector<Sent> sent;
    int outputsOpen = 0;
};

/** Installs providers for the life of the object. */
struct ScopedFakeMidi
{
    explicit ScopedFakeMidi (std::shared_ptr<FakeMidiProvider> p)
        : provider (std::move (p)), scope ({ provider }) {}

    std::shared_ptr<FakeMidiProvider> provider;
    MidiDevices::ScopedProviders scope;
};
