#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** An open MIDI input. Incoming messages go to the callback given when it was
    opened, on a thread of the port's own, between start() and stop().
    Destroying the port stops it and waits until no callback is running. */
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

/** An open MIDI output; sendMessageNow may be called from any thread. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

/** A source of MIDI ports: the system's devices, the simulated instrument,
    or a test's fake. Ports are addressed by their position in the lists. */
class MidiPortProvider
{
public:
    virtual ~MidiPortProvider() = default;

    virtual juce::StringArray getInputNames() = 0;
    virtual juce::StringArray getOutputNames() = 0;

    /** nullptr when the port cannot be opened. */
    virtual std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput (int index) = 0;
};
