/*
 * Implements the test MIDI provider by handing out port objects that hold a reference back to it,
 * so the provider must outlive every port it opens. An input adds itself to the provider's list
 * when opened and removes itself when destroyed; playIntoInputs delivers messages only to inputs
 * that are started. An output appends each message it sends to a shared record, tagged with its
 * index, and the provider counts outputs while they are alive. One recursive mutex guards the
 * input list, the record and the count.
 */
#include "tests/FakeMidiProvider.h"

#include <atomic>

class FakeMidiProvider::Input : public MidiInputPort
{
public:
    Input (FakeMidiProvider& p, juce::MidiInputCallback& cb) : owner (p), callback (cb) {}
    ~Input() override
    {
        // Unregisters under the provider's lock, so playIntoInputs cannot reach this input once
        // destruction has begun.
        std::lock_guard<std::recursive_mutex> guard (owner.lock);
        owner.inputs.erase (std::remove (owner.inputs.begin(), owner.inputs.end(), this), owner.inputs.end());
    }
    void start() override   { started = true; }
    void stop() override    { started = false; }

    FakeMidiProvider& owner;
    juce::MidiInputCallback& callback;
    // Atomic so that start and stop can race with playIntoInputs reading it without a data race.
    std::atomic<bool> started { false };
};

class FakeMidiProvider::Output : public MidiOutputPort
{
public:
    Output (FakeMidiProvider& p, int i) : owner (p), index (i) {}
    ~Output() override
    {
        std::lock_guard<std::recursive_mutex> guard (owner.lock);
        --owner.outputsOpen;
    }
    void sendMessageNow (const juce::MidiMessage& m) override
    {
        std::lock_guard<std::recursive_mutex> guard (owner.lock);
        // The timestamp is taken as the message reaches the port, so gaps between sends can be
        // measured.
        owner.sent.push_back ({ index, m, juce::Time::getMillisecondCounterHiRes() });
    }

    FakeMidiProvider& owner;
    int index;
};

FakeMidiProvider::FakeMidiProvider (juce::StringArray in, juce::StringArray out)
    : inputNames (std::move (in)), outputNames (std::move (out)) {}

std::unique_ptr<MidiInputPort> FakeMidiProvider::openInput (int index, juce::MidiInputCallback& callback)
{
    // An index outside the names, or one listed as refused, yields nullptr in the same way.
    if (! juce::isPositiveAndBelow (index, inputNames.size()) || refusedInputs.contains (index))
        return nullptr;

    auto input = std::make_unique<Input> (*this, callback);
    std::lock_guard<std::recursive_mutex> guard (lock);
    inputs.push_back (input.get());
    return input;
}

std::unique_ptr<MidiOutputPort> FakeMidiProvider::openOutput (int index)
{
    if (! juce::isPositiveAndBelow (index, outputNames.size()) || refusedOutputs.contains (index))
        return nullptr;

    std::lock_guard<std::recursive_mutex> guard (lock);
    // Decremented in the Output destructor, so openOutputs reports the ports still alive.
    ++outputsOpen;
    return std::make_unique<Output> (*this, index);
}

std::vector<FakeMidiProvider::Sent> FakeMidiProvider::getSent() const
{
    std::lock_guard<std::recursive_mutex> guard (lock);
    return sent;
}

std::vector<juce::MidiMessage> FakeMidiProvider::getSentMessages() const
{
    std::vector<juce::MidiMessage> messages;
    // getSent copies the record under the lock, so the messages come from one consistent snapshot.
    for (const auto& s : getSent())
        messages.push_back (s.message);
    return messages;
}

void FakeMidiProvider::clearSent()
{
    std::lock_guard<std::recursive_mutex> guard (lock);
    sent.clear();
}

void FakeMidiProvider::playIntoInputs (const juce::MidiMessage& message)
{
    // The callback runs on the caller's thread with the lock held; the mutex is recursive, so the
    // callback can call getSent or clearSent on the same thread without deadlocking.
    std::lock_guard<std::recursive_mutex> guard (lock);
    for (auto* input : inputs)
        if (input->started)
            input->callback.handleIncomingMidiMessage (nullptr, message);
}

int FakeMidiProvider::openInputs() const
{
    std::lock_guard<std::recursive_mutex> guard (lock);
    return (int) inputs.size();
}

int FakeMidiProvider::openOutputs() const
{
    std::lock_guard<std::recursive_mutex> guard (lock);
    return outputsOpen;
}
