#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include "model/EditorHooks.h"
#include "model/LibrarianHooks.h"
#include "model/ParametersManager.h"
#include "model/SysexReader.h"
#include "model/ZelkInterprocessConnection.h"

/** The instrument model: mirrors the instrument's current sound, owns the
    settings file and the MIDI ports, and creates the data folder with the
    preset library and the category file on first start. */
class PluginAudioProcessor : public juce::AudioProcessor,
                             public juce::MidiInputCallback,
                             public ZelkInterprocessConnection,
                             public juce::MultiTimer
{
public:
    /** Which deliverable the model lives in: they keep separate settings
        files, and only the standalone asks for the instrument's sound itself. */
    enum class Flavour { plugin, standalone };

    explicit PluginAudioProcessor (Flavour flavour = Flavour::plugin);
    ~PluginAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override                 { return "Sorvanta Editor"; }
    void prepareToPlay (double, int) override                   {}
    void releaseResources() override                            {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override                { return 0.0; }
    bool acceptsMidi() const override                           { return true; }
    bool producesMidi() const override                          { return true; }

    juce::AudioProcessorEditor* createEditor() override         { return nullptr; }
    bool hasEditor() const override                             { return false; }

    int getNumPrograms() override;
    int getCurrentProgram() override                            { return currentProgram; }
    void setCurrentProgram (int) override                       {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override  {}

    void getStateInformation (juce::MemoryBlock&) override      {}
    void setStateInformation (const void*, int) override        {}

    //==============================================================================
    // The parameter table as the host and the editor's poll see it.
    int getNumParameters() override;
    const juce::String getParameterName (int index) override;
    float getParameter (int index) override;
    const juce::String getParameterText (int index) override;

    //==============================================================================
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
    void timerCallback (int) override                           {}

    //==============================================================================
    // MIDI link: called by the constructor, filled in by the MIDI link.
    void rescanMidiPorts();
    bool openMidiIn (const juce::String& name, bool connectAfterwards);
    bool openMidiOut (const juce::String& name, bool connectAfterwards);
    void requestPanelSound();

    /** Creates the file with these bytes when nothing exists at that path;
        an existing file is left alone and failures are ignored. */
    static void createFileAndFillFromMemory (const juce::String& path, const void* data, int size);

    Flavour getFlavour() const noexcept                         { return flavour; }

    //==============================================================================
    EditorHooks* openEditor = nullptr;
    std::unique_ptr<juce::PropertiesFile> properties;
    LibrarianHooks* openLibrarian = nullptr;
    ParametersManager parameters;
    int currentProgram = 0;
    int setupIndex = 0;
    juce::String cvMappingDescriptions[3];
    std::unique_ptr<juce::MidiInput> midiInput;
    std::unique_ptr<juce::MidiOutput> midiOutput;
    juce::StringArray midiInputNames, midiOutputNames;
    juce::String openOutputName;
    bool sendMidiEnabled = false;
    bool stateRestored = false;
    juce::File dataFolder;
    juce::File libraryFolder;
    juce::File categoriesFile;
    juce::File selectorFolder;
    juce::OwnedArray<SysexReader> selectorPresets;
    std::unique_ptr<SysexReader> currentPreset;
    juce::ValueTree programs;

private:
    const Flavour flavour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessor)
};
