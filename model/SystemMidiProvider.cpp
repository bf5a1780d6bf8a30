/*
 * Lists and opens the system's MIDI devices through JUCE, wrapping each opened device in a port
 * object that owns it. Each name query replaces the stored device list under the lock, and an open
 * call resolves its position against that stored list. A position therefore refers to the list as
 * the matching name query last returned it. Only the identifier lookup is guarded; the device
 * itself is opened outside the lock.
 */
#include "model/SystemMidiProvider.h"

namespace
{
    // On Linux and BSD the sequencer device file stands for the presence of a MIDI system; every
    // other platform is taken to have one.
    bool systemHasMidi()
    {
       #if JUCE_LINUX || JUCE_BSD
        // Without a sound system ALSA cannot open its sequencer; asking it
        // anyway only prints errors.
        return juce::File ("/dev/snd/seq").exists();
       #else
        return true;
       #endif
    }

    juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray names;
        for (const auto& d : devices)
            names.add (d.name);
        return names;
    }

    class SystemInput : public MidiInputPort
    {
    public:
        // Owns the opened device, so destroying the wrapper closes it.
        explicit SystemInput (std::unique_ptr<juce::MidiInput> in) : input (std::move (in)) {}
        void start() override   { input->start(); }
        void stop() override    { input->stop(); }
    private:
        std::unique_ptr<juce::MidiInput> input;
    };

    class SystemOutput : public MidiOutputPort
    {
    public:
        explicit SystemOutput (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}
        void sendMessageNow (const juce::MidiMessage& m) override
        {
            const juce::ScopedLock sl (sendLock);   // senders on several threads share one device
            output->sendMessageNow (m);
        }
    private:
        std::unique_ptr<juce::MidiOutput> output;
        juce::CriticalSection sendLock;
    };
}

juce::StringArray SystemMidiProvider::getInputNames()
{
    const juce::ScopedLock sl (lock);
    // Without a MIDI system the stored list is emptied, so every later open by position returns
    // null.
    inputs = systemHasMidi() ? juce::MidiInput::getAvailableDevices() : juce::Array<juce::MidiDeviceInfo>();
    return namesOf (inputs);
}

juce::StringArray SystemMidiProvider::getOutputNames()
{
    const juce::ScopedLock sl (lock);
    outputs = systemHasMidi() ? juce::MidiOutput::getAvailableDevices() : juce::Array<juce::MidiDeviceInfo>();
    return namesOf (outputs);
}

std::unique_ptr<MidiInputPort> SystemMidiProvider::openInput (int index, juce::MidiInputCallback& callback)
{
    juce::String identifier;
    {
        const juce::ScopedLock sl (lock);
        // Positions out of range return null, and so does any position before the first name
        // query.
        if (! juce::isPositiveAndBelow (index, inputs.size()))
            return nullptr;
        identifier = inputs[index].identifier;
    }

    // The identifier was copied out under the lock, so a name query running at the same time
    // cannot change which device this opens.
    if (auto in = juce::MidiInput::openDevice (identifier, &callback))
        return std::make_unique<SystemInput> (std::move (in));
    return nullptr;
}

std::unique_ptr<MidiOutputPort> SystemMidiProvider::openOutput (int index)
{
    juce::String identifier;
    {
        const juce::ScopedLock sl (lock);
        if (! juce::isPositiveAndBelow (index, outputs.size()))
            return nullptr;
        identifier = outputs[index].identifier;
    }

    if (auto out = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemOutput> (std::move (out));
    return nullptr;
}
