/*
 * Connects the simulated instrument to the editor's port interface. Messages the editor sends go
 * through Output straight into the instrument's receive(), and the instrument's replies come back
 * on its own thread through deliver(), which passes each one to every registered Input under
 * inputsLock. An Input registers when opened and unregisters in its destructor, and forwards only
 * between start() and stop().
 */
#include "simulator/SimulatorPortProvider.h"

#include <atomic>

class SimulatorPortProvider::Input : public MidiInputPort
{
public:
    Input (SimulatorPortProvider& p, juce::MidiInputCallback& cb) : provider (p), callback (cb) {}
    ~Input() override   { provider.remove (this); }

    void start() override   { started = true; }
    void stop() override    { started = false; }

    void deliver (const juce::MidiMessage& m)
    {
        // Messages arriving before start() or after stop() are dropped, not held.
        if (started)
            callback.handleIncomingMidiMessage (nullptr, m);
    }

private:
    SimulatorPortProvider& provider;
    juce::MidiInputCallback& callback;
    std::atomic<bool> started { false };
};

class SimulatorPortProvider::Output : public MidiOutputPort
{
public:
    explicit Output (std::shared_ptr<SimulatorPortProvider> p) : provider (std::move (p)) {}
    void sendMessageNow (const juce::MidiMessage& m) override   { provider->instrument.receive (m); }

private:
    std::shared_ptr<SimulatorPortProvider> provider;   // the instrument outlives its cables
};

SimulatorPortProvider::SimulatorPortProvider()
{
    instrument.setOutput ([this] (const juce::MidiMessage& m) { deliver (m); });
}

SimulatorPortProvider::~SimulatorPortProvider()
{
    // Detaching first means the instrument's thread cannot call deliver() while members are torn
    // down, since setOutput returns only after any running callback ends.
    instrument.setOutput (nullptr);
}

std::shared_ptr<SimulatorPortProvider> SimulatorPortProvider::getShared()
{
    // Created on the first call and kept for the rest of the process.
    static std::shared_ptr<SimulatorPortProvider> shared = std::make_shared<SimulatorPortProvider>();
    return shared;
}

std::unique_ptr<MidiInputPort> SimulatorPortProvider::openInput (int index, juce::MidiInputCallback& callback)
{
    // Index 0 is the only simulator port; any other index yields null.
    if (index != 0)
        return nullptr;

    auto input = std::make_unique<Input> (*this, callback);
    std::lock_guard<std::mutex> guard (inputsLock);
    inputs.push_back (input.get());
    return input;
}

std::unique_ptr<MidiOutputPort> SimulatorPortProvider::openOutput (int index)
{
    if (index != 0)
        return nullptr;

    // shared_from_this needs the provider to be owned by a shared_ptr already.
    return std::make_unique<Output> (shared_from_this());
}

void SimulatorPortProvider::deliver (const juce::MidiMessage& message)
{
    std::lock_guard<std::mutex> guard (inputsLock);
    for (auto* input : inputs)
        input->deliver (message);
}

void SimulatorPortProvider::remove (Input* input)
{
    std::lock_guard<std::mutex> guard (inputsLock);
    inputs.erase (std::remove (inputs.begin(), inputs.end(), input), inputs.end());
}
