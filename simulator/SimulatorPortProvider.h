#pragma once

#include "model/MidiPortProvider.h"
#include "simulator/SimulatedSorvanta.h"

#include <memory>
#include <mutex>
#include <vector>

/** Offers the simulated instrument as one input and one output, both named
    "Sorvanta Simulator", listed after the system's devices. Every open input
    hears what the simulated instrument sends. */
class SimulatorPortProvider : public MidiPortProvider,
                              public std::enable_shared_from_this<SimulatorPortProvider>
{
public:
    static constexpr const char* portName = "Sorvanta Simulator";

    /** Make it with std::make_shared: open outputs keep it alive. */
    SimulatorPortProvider();
    ~SimulatorPortProvider() override;

    /** The one simulated instrument of the process. */
    static std::shared_ptr<SimulatorPortProvider> getShared();

    SimulatedSorvanta& getInstrument() noexcept     { return instrument; }

    juce::StringArray getInputNames() override      { return { portName }; }
    juce::StringArray getOutputNames() override     { return { portName }; }
    std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (int index) override;

private:
    class Input;
    class Output;

    void deliver (const juce::MidiMessage& message);
    void remove (Input* input);

    SimulatedSorvanta instrument;
    std::mutex inputsLock;   // held while delivering, so a closing input waits for its last callback
    std::vector<Input*> inputs;
};
