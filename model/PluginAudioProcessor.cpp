#include "model/PluginAudioProcessor.h"
#include "model/AtomicFileWriter.h"
#include "model/DataLocations.h"
#include "model/MidiDevices.h"
#include "model/PreferenceTable.h"
#include "model/Alerts.h"

#include <BinaryData.h>

PluginAudioProcessor::PluginAudioProcessor (Flavour f)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (BinaryData::PARAMETERS_csv, BinaryData::PARAMETERS_csvSize),
      flavour (f)
{
    dataFolder = DataLocations::getDataFolder();
    bankFolder = DataLocations::getBankFolder();
    libraryFolder = DataLocations::getLibraryFolder();

    if (! dataFolder.exists())
        dataFolder.createDirectory();
    if (! bankFolder.exists())
        bankFolder.createDirectory();

    categoriesFile = DataLocations::getCategoriesFile();
    if (! categoriesFile.exists())
        createFileAndFillFromMemory (categoriesFile.getFullPathName(),
                                     BinaryData::PresetCategories_xml, BinaryData::PresetCategories_xmlSize);

    // "User" is made only together with "Factory Presets", so a user who
    // deleted "User" alone does not get it back.
    const auto factoryFolder = libraryFolder.getChildFile ("Factory Presets");
    if (! factoryFolder.exists())
    {
        factoryFolder.createDirectory();
        const auto userFolder = libraryFolder.getChildFile ("User");
        if (! userFolder.exists())
            userFolder.createDirectory();
    }

    programs = parameters.getProgramsTree();

    const juce::String applicationName = flavour == Flavour::standalone ? DataLocations::standaloneApplicationName
                                                                        : DataLocations::pluginApplicationName;
    properties = std::make_unique<juce::PropertiesFile> (DataLocations::getSettingsFile (applicationName),
                                                         DataLocations::getSettingsOptions (applicationName));
    properties->saveIfNeeded();

    const std::pair<const char*, juce::var> seeds[] = {
        { "KnobBehavior", "Vertical" },
        { "MIDI_CH_IN", "" },
        { "TooltipsActive", true },
        { "MidiPortWarnings", true },
        { "DelayFilterControlInSendAll", "" },
        { "PreferencesShouldFade", true },
        { "PresetSelectorFolder", bankFolder.getFullPathName() },
        { "SearchSubfolders", true },
        { "expandView", true },
        { "RELEASE_MODE", 1 },
    };

    for (const auto& [key, value] : seeds)
        if (! properties->containsKey (key))
            properties->setValue (key, value);

    properties->setValue ("HardwareIsConnected", "");
    properties->setValue ("FirmwareVersion", "hardware disconnected");
    properties->saveIfNeeded();

    rescanMidiPorts();

    currentPreset = std::make_unique<SysexReader>();
    setupIndex = 0;

    const auto defaultInput = properties->getValue ("DefaultMidiInput");
    if (defaultInput.isNotEmpty())
        openMidiIn (defaultInput, true);

    const auto defaultOutput = properties->getValue ("DefaultMidiOutput");
    if (defaultOutput.isNotEmpty())
        openMidiOut (defaultOutput, true);

    stateRestored = false;
    sendMidiEnabled = true;

    if (flavour == Flavour::standalone)
        requestPanelSound();
}

PluginAudioProcessor::~PluginAudioProcessor()
{
    // No pipe callback may reach a half-destroyed model.
    disconnect();

    properties->setValue ("HardwareIsConnected", "");
    properties->saveIfNeeded();

    // The input goes first: after this no MIDI thread touches the model.
    midiInput.reset();
    {
        const juce::SpinLock::ScopedLockType sl (outputLock);
        midiOutput.reset();
    }

    const juce::ScopedLock sl (soundLock);
    currentPreset.reset();
    selectorPresets.clear();
}

//==============================================================================
void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    return (in == 1 && out == 1) || (in == 2 && out == 2);
}

int PluginAudioProcessor::getNumPrograms()
{
    return programs.getNumChildren();
}

const juce::String PluginAudioProcessor::getProgramName (int index)
{
    return programs.getChild (index).getType().toString();
}

//==============================================================================
int PluginAudioProcessor::getNumParameters()
{
    return parameters.getNumParameters();
}

const juce::String PluginAudioProcessor::getParameterName (int index)
{
    return parameters.getParameterName (index);
}

float PluginAudioProcessor::getParameter (int index)
{
    return parameters.getHostValue (index);
}

const juce::String PluginAudioProcessor::getParameterText (int index)
{
    return parameters.getParameterText (index);
}

//==============================================================================
void PluginAudioProcessor::createFileAndFillFromMemory (const juce::String& path, const void* data, int size)
{
    const juce::File target (path);
    if (target.exists())
        return;

    target.getParentDirectory().createDirectory();
    AtomicFileWriter::replaceWithData (target, data, (size_t) juce::jmax (0, size));
}
