#pragma once

#include "model/MidiPortProvider.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <mutex>

/** Owns one MIDI input and one MIDI output on behalf of one editor, which talks
    to it over a named pipe (this side creates the pipe). Every block on the pipe
    is one type byte and its data:

      type 0: text. "quit" restarts the keep-alive period; "openMidiOut::name"
              and "openMidiIn::name" open a port and are answered with
              "openMidiOut-OK"/"-FAIL" or "openMidiIn-OK"/"-FAIL";
              "reloadProperties..." re-reads the editor's settings file.
      type 1, 2: one MIDI message for the output, put on the instrument's
              channel (MIDI_CH_IN + 1 from the settings file).

    Text that is not well-formed UTF-8 and MIDI that is not one complete
    message are ignored, unanswered.

    Messages from the input go to the editor as type 1 blocks. Every keep-alive
    period the bare text "MidiPortHandlerApplication : activeSense" is written;
    when nobody can take it, or some time after the connection is lost, onQuit
    is called. Everything but the input callback runs on the message thread. */
class MidiPortHandler : public juce::InterprocessConnection,
                        public juce::MultiTimer,
                        public juce::MidiInputCallback
{
public:
    static constexpr const char* defaultPipeName = "Zelk Sorvanta MidiPorthandler pipe";
    static constexpr const char* keepAliveText = "MidiPortHandlerApplication : activeSense";

    /** JUCE's default block header number, which the editor's side uses too. */
    static constexpr juce::uint32 blockHeaderNumber = 0xf2b49e2c;

    struct Timing
    {
        int keepAliveMs = 5000;
        int quitAfterLostMs = 10000;
        int writeTimeoutMs = 50;      // a block nobody takes within this is not delivered
        int retryIntervalMs = 10;     // a port that will not open is tried again ...
        int retryForMs = 1000;        // ... for this long
    };

    explicit MidiPortHandler (const juce::String& pipeName = defaultPipeName);
    MidiPortHandler (const juce::String& pipeName, Timing timing);
    ~MidiPortHandler() override;

    /** Called on the message thread when the program should end. */
    std::function<void()> onQuit;

    /** Close the open port of that direction, then open the one listed at start
        under that exact name, retrying for a while. */
    bool openMidiIn (const juce::String& name);
    bool openMidiOut (const juce::String& name);

    /** Sends at once on the open output; dropped when none is open. */
    void sendToOutput (const juce::MidiMessage& message);

    void closePorts();

    /** The device names listed at start; devices connected later are not seen. */
    const juce::StringArray& getInputNames() const noexcept    { return inputNames; }
    const juce::StringArray& getOutputNames() const noexcept   { return outputNames; }

    /** The plug-ins' settings as last read; empty when they could not be read. */
    const juce::PropertiesFile& getSettings() const noexcept    { return *settings; }

    void connectionMade() override;
    void connectionLost() override;
    void messageReceived (const juce::MemoryBlock& block) override;
    void timerCallback (int timerID) override;
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    enum TimerIDs { quitTimer = 1, keepAliveTimer = 2 };

    void handleText (const juce::String& text);
    void reply (const juce::String& text);
    bool sendBlock (const void* payload, size_t size);
    bool sendTyped (juce::uint8 type, const void* data, size_t size);
    bool retryFor (const std::function<bool()>& attempt) const;
    int getInstrumentChannel() const;
    void requestQuit();

    static std::unique_ptr<juce::PropertiesFile> openSettings();

    const juce::String pipeName;
    const Timing timing;
    const juce::StringArray inputNames, outputNames;

    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<MidiInputPort> midiInput;
    std::unique_ptr<MidiOutputPort> midiOutput;

    std::mutex writeLock;   // the input's thread and the message thread both write whole blocks
    bool quitRequested = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPortHandler)
};
