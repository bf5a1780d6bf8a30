#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include "model/EditorHooks.h"
#include "model/LibrarianHooks.h"
#include "model/MidiActivity.h"
#include "model/MidiPortProvider.h"
#include "model/ParametersManager.h"
#include "model/SysexReader.h"
#include "model/ZelkInterprocessConnection.h"

#include <atomic>

class CoalescedSettingsSaver;

/** The instrument model: mirrors the instrument's current sound, owns the
    settings file and the MIDI ports, and creates the data folder with the
    preset library and the category file on first start.

    Threads: the message thread, the MIDI input thread, the host's threads and
    the pipe thread all change the sound. Parameter values are atomics; the
    current preset and every change that spans a value and its preset word
    are serialised by soundLock. Whether a change is sent to the instrument is
    decided per call, never by a shared switch, so a value applied from the
    instrument cannot swallow a knob the user turns at the same moment. The
    MIDI thread never takes the message-manager lock: work that must run on
    the message thread is posted there.
*/
class PluginAudioProcessor : public juce::AudioProcessor,
                             public juce::MidiInputCallback,
                             public ZelkInterprocessConnection,
                             public juce::MultiTimer,
                             private juce::ChangeListener
{
public:
    /** Which deliverable the model lives in: they keep separate settings
        files, and only the standalone asks for the instrument's sound itself. */
    enum class Flavour { plugin, standalone };

    explicit PluginAudioProcessor (Flavour flavour = Flavour::plugin);
    ~PluginAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override                 { return "Sorvanta Editor"; }
    void prepareToPlay (double, int) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int) const override          { return true; }
    bool isOutputChannelStereoPair (int) const override         { return true; }

    double getTailLengthSeconds() const override                { return 0.0; }
    bool acceptsMidi() const override                           { return true; }
    bool producesMidi() const override                          { return true; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override                             { return true; }

    int getNumPrograms() override;
    int getCurrentProgram() override                            { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override  {}

    /** The state is the current preset's 381-byte SysEx form. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Whether the host's MIDI is also sent to the instrument. Kept in an
        atomic beside the settings file, so the audio thread never waits for
        the settings file while it is being saved. */
    void setEchoMidiFromHost (bool shouldEcho);
    bool isEchoingMidiFromHost() const noexcept                 { return echoMidiFromHost.load(); }

    //==============================================================================
    // The parameter table as the host and the editor's poll see it.
    int getNumParameters() override;
    const juce::String getParameterName (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;

    /** A change from the host or the editor: stored, written into the current
        preset and sent to the instrument (once construction has finished). */
    void setParameter (int index, float value) override;

    /** The same with the choice of sending made by the caller. */
    void applyParameter (int index, float value, bool send);

    //==============================================================================
    // Control-change output and the two senders.
    void sendValueTo14BitsMSBLSB (int msbController, int lsbController, float value);
    void sendValueTo8BitsMSB (int controller, float value);
    void sendValueToOnOffMSB (int controller, float value);
    void sendValueToSteppedMSB (int controller, float value, int index, float stepSize, int offset);
    void createCCMidiMessage (int controller, int value);

    /** Blinks the outgoing LED and sends at once to the open output; dropped
        when no output is open. Any thread. */
    void sendMidiMessage (const juce::MidiMessage& message);

    /** Sends a SysEx written as hexadecimal byte tokens ("F0 04 08 1D F7"). */
    void createAndSendSysex (const juce::String& text);

    /** The instrument channel, 1 to 16, from MIDI_CH_IN. */
    int getInstrumentChannel() const;

    /** Saves the settings file on the message thread, soon, once for any
        number of calls close together. For settings written on the MIDI or
        pipe thread, which must not wait for the disk. Any thread. */
    void saveSettingsSoon();

    //==============================================================================
    // Requests, global-setting writes and presets into the model.
    void request128Presets();
    void requestPanelSound();
    void requestPreset (int slot);
    void requestGlobal();
    void requestCvMapping();
    void sendGlobalSysexToHardware (int settingId, int value, bool flag, int extra);
    void sendToPanelSound (SysexReader preset);
    void loadPreset (SysexReader preset, bool send);

    /** The same for a preset file. A file that is not one (missing, empty,
        unreadable, a pipe, the wrong size...) leaves the sound as it is, tells
        the user why and returns false. The librarian's loaded file is set
        either way. */
    bool loadPreset (const juce::File& presetFile, bool send);

    /** A copy of the current sound, consistent even while it changes. */
    SysexReader getCurrentPresetCopy() const;

    //==============================================================================
    // Incoming MIDI, from the open input's thread or the pipe.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    void timerCallback (int) override                           {}

    //==============================================================================
    // The pipe to the port handler: one type byte, then the payload.
    bool sendMessageToPipe (unsigned char type, const juce::MemoryBlock& payload);

    /** A type 1 block holding one complete MIDI message is handled like input
        from the port; every other block is ignored. */
    void messageReceived (const juce::MemoryBlock& block) override;

    juce::String getCvMappingDescription (int slot) const;

    //==============================================================================
    // MIDI ports, on the message thread.
    void rescanMidiPorts();
    bool openMidiIn (const juce::String& name, bool connectAfterwards);
    bool openMidiOut (const juce::String& name, bool connectAfterwards);
    bool isOutputOpen() const;
    juce::String getOpenOutputName() const;

    /** Numbers repeated names: A, B, A, A gives A, B, A #2, A #3. */
    static juce::StringArray numberDuplicateNames (juce::StringArray names);

    //==============================================================================
    // The editor and its librarian page register here while they live.
    void setOpenEditor (EditorHooks* editor);
    void setOpenLibrarian (LibrarianHooks* librarian);

    /** Creates the file with these bytes when nothing exists at that path;
        an existing file is left alone and failures are ignored. */
    static void createFileAndFillFromMemory (const juce::String& path, const void* data, int size);

    Flavour getFlavour() const noexcept                         { return flavour; }

    //==============================================================================
    std::unique_ptr<juce::PropertiesFile> properties;
    ParametersManager parameters;
    int currentProgram = 0;
    int setupIndex = 0;
    juce::StringArray midiInputNames, midiOutputNames;
    std::atomic<bool> sendMidiEnabled { false };
    std::atomic<bool> stateRestored { false };
    juce::File dataFolder;
    juce::File libraryFolder;
    juce::File bankFolder;
    juce::File categoriesFile;
    juce::File selectorFolder;
    juce::OwnedArray<SysexReader> selectorPresets;
    juce::ValueTree programs;

    /** Outgoing and incoming MIDI, for the editor's LEDs. */
    MidiActivity outgoingActivity, incomingActivity;

private:
    /** Stores a value and its preset word; the caller holds soundLock. */
    void storeParameter (int index, float value);
    void sendParameter (int index, float value);
    void handleControlChange (int controller, int value);
    void handleSysex (const juce::MidiMessage& message);
    void handleStoredPresetDump (const juce::MidiMessage& message);
    void handleGlobalSettingsDump (const juce::MidiMessage& message);
    void reportPortFailure (const juce::String& text);
    void connectIfBankOutOfSync (bool connectAfterwards);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void refreshEchoSetting();

    /** Runs f on the message thread, later, if the model still exists then. */
    void callOnMessageThread (std::function<void (PluginAudioProcessor&)> f);

    const Flavour flavour;
    std::atomic<bool> echoMidiFromHost { false };

    // Destroyed before the settings file it saves.
    std::unique_ptr<CoalescedSettingsSaver> settingsSaver;

    mutable juce::CriticalSection soundLock;
    std::unique_ptr<SysexReader> currentPreset;
    juce::String cvMappingDescriptions[3];

    // The editor and librarian pointers are used from the MIDI thread; the
    // lock keeps a page from going away in the middle of such a call.
    juce::CriticalSection hooksLock;
    EditorHooks* openEditor = nullptr;
    LibrarianHooks* openLibrarian = nullptr;

    std::unique_ptr<MidiInputPort> midiInput;
    bool inputPausedByHost = false;
    mutable juce::SpinLock outputLock;
    std::shared_ptr<MidiOutputPort> midiOutput;
    juce::String openOutputName;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessor)
};
