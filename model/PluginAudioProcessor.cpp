/*
 * Serves as the plugin or standalone model: one host parameter per table row, the data folders and
 * seeded settings, the remembered MIDI ports, and a current preset guarded by soundLock. MIDI from
 * the port handler's pipe is checked and passed to handleIncomingMidiMessage, and MIDI from the
 * host is echoed out while the echo setting is on. Program changes and restored state update the
 * current preset under the lock, copy it out, and hand the copy to loadPreset and sendToPanelSound
 * with the lock released. The destructor shuts the pipe, the settings listener and the input
 * before freeing the output and the preset.
 */
#include "model/PluginAudioProcessor.h"
#include "model/AtomicFileWriter.h"
#include "model/CoalescedSettingsSaver.h"
#include "model/DataLocations.h"
#include "model/HostParameter.h"
#include "model/InputChecks.h"
#include "model/MidiDevices.h"
#include "model/PreferenceTable.h"
#include "model/SettingsFile.h"
#include "editor/PluginAudioProcessorEditor.h"

#include <BinaryData.h>

// The order matters: parameters exist before host parameters are added, settings are open before
// they are seeded, and the ports are scanned before the remembered ones are opened by name.
PluginAudioProcessor::PluginAudioProcessor (Flavour f)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (BinaryData::PARAMETERS_csv, BinaryData::PARAMETERS_csvSize),
      flavour (f)
{
    // Host parameter i stands for table row i; the AudioProcessor owns what addParameter is given.
    for (int i = 0; i < parameters.getNumParameters(); ++i)
        addParameter (new HostParameter (*this, i));

    dataFolder = DataLocations::getDataFolder();
    bankFolder = DataLocations::getBankFolder();
    libraryFolder = DataLocations::getLibraryFolder();

    // createDirectory also makes any missing parent folders.
    if (! dataFolder.exists())
        dataFolder.createDirectory();
    if (! bankFolder.exists())
        bankFolder.createDirectory();

    categoriesFile = DataLocations::getCategoriesFile();
    // Written only when missing, so a user's edits to the categories survive.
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

    // A ValueTree copy shares its data, so this is the same tree the parameters built: one
    // program, "Default", with its two setups.
    programs = parameters.getProgramsTree();

    // The standalone and the plugin open their settings under different names.
    const juce::String applicationName = flavour == Flavour::standalone ? DataLocations::standaloneApplicationName
                                                                        : DataLocations::pluginApplicationName;
    properties = SettingsFile::open (applicationName);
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

    // Only keys not yet present are seeded, so an earlier choice survives.
    for (const auto& [key, value] : seeds)
        if (! properties->containsKey (key))
            properties->setValue (key, value);

    // Whatever the last run left, each start begins with no instrument known.
    properties->setValue ("HardwareIsConnected", "");
    properties->setValue ("FirmwareVersion", "hardware disconnected");
    properties->saveIfNeeded();

    // A burst of settings from the instrument is one write, not one per message.
    settingsSaver = std::make_unique<CoalescedSettingsSaver> (*properties, 250);

    // The echo choice is read now and again on every settings change.
    refreshEchoSetting();
    properties->addChangeListener (this);

    rescanMidiPorts();

    currentPreset = std::make_unique<SysexReader>();
    // Setup 0 is SETUPA, the first child of each program.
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
    // Removed before the settings are written below, so no change callback reaches the model while
    // it goes.
    properties->removeChangeListener (this);

    // The input goes first: after this no MIDI thread touches the model.
    midiInput.reset();
    settingsSaver.reset();   // what it had still to save is saved just below

    // Cleared on exit as well, so a settings file left behind shows no instrument.
    properties->setValue ("HardwareIsConnected", "");
    properties->saveIfNeeded();
    {
        // The output goes under outputLock, so a thread holding that lock sees it whole or gone.
        const juce::SpinLock::ScopedLockType sl (outputLock);
        midiOutput.reset();
    }

    // The preset and selector presets are freed under soundLock, the lock that guards the preset
    // elsewhere.
    const juce::ScopedLock sl (soundLock);
    currentPreset.reset();
    selectorPresets.clear();
}

juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    // The pictures decode on another core while the editor is built.
    PluginAudioProcessorEditor::prefetchArtwork();
    return new PluginAudioProcessorEditor (*this);
}

//==============================================================================
void PluginAudioProcessor::releaseResources()
{
    // Remembers that the host, not the user, paused the input, so prepareToPlay restarts it only
    // then.
    if (midiInput != nullptr)
    {
        midiInput->stop();
        inputPausedByHost = true;
    }
}

void PluginAudioProcessor::prepareToPlay (double, int)
{
    // Hosts release and prepare again whenever they reconfigure (a VST3 host
    // does so before the first block), so the input follows the host's
    // activation instead of staying deaf until a port is chosen again.
    if (midiInput != nullptr && inputPausedByHost)
        midiInput->start();
    // Cleared even with no input, so a later release is needed before a prepare restarts anything.
    inputPausedByHost = false;
}

void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // An atomic read, as this runs on the audio thread; every host message in the block is sent
    // out.
    if (echoMidiFromHost.load())
        for (const auto metadata : midi)
            sendMidiMessage (metadata.getMessage());

    // With the layouts allowed below, input and output counts are equal, so this clears nothing
    // and the audio passes through as it came.
    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannels();
    const auto out = layouts.getMainOutputChannels();
    // Mono to mono or stereo to stereo only; 1 in and 2 out is refused.
    return (in == 1 && out == 1) || (in == 2 && out == 2);
}

const juce::String PluginAudioProcessor::getInputChannelName (int channelIndex) const
{
    // Channel names count from one: index 0 is "1".
    return juce::String (channelIndex + 1);
}

const juce::String PluginAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

void PluginAudioProcessor::setEchoMidiFromHost (bool shouldEcho)
{
    // The atomic is set first so the audio thread follows at once; the stored value lets the
    // choice outlive the session.
    echoMidiFromHost = shouldEcho;
    properties->setValue ("EchoMIDIFromHost", shouldEcho);
}

void PluginAudioProcessor::refreshEchoSetting()
{
    // A missing key means no echo.
    echoMidiFromHost = properties->getBoolValue ("EchoMIDIFromHost", false);
}

void PluginAudioProcessor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Whoever wrote the settings, the audio thread sees the echo choice here.
    refreshEchoSetting();
}

//==============================================================================
void PluginAudioProcessor::setCurrentProgram (int index)
{
    // Each parameter takes the value stored under its name in the chosen program's setup; a
    // missing property, or an index with no such program, reads 0.0.
    currentProgram = index;

    const auto setup = programs.getChild (index).getChild (setupIndex);
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    for (int i = 0; i < getNumParameters(); ++i)
        setParameter (i, (float) setup.getProperty (juce::Identifier (parameters.getParameterName (i)), 0.0));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    SysexReader preset;
    {
        // Checksum, then memory, then the copy, all under soundLock; the copy lets loadPreset and
        // sendToPanelSound run without holding the lock.
        const juce::ScopedLock sl (soundLock);
        currentPreset->ComputePresetChecksum();
        currentPreset->fillMemoryFromPreset();
        preset = *currentPreset;
    }

    loadPreset (preset, false);
    sendToPanelSound (preset);
}

void PluginAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // The checksum is computed before the memory is filled and the block read after, with the lock
    // held so no other thread changes the preset between.
    const juce::ScopedLock sl (soundLock);
    currentPreset->ComputePresetChecksum();
    currentPreset->fillMemoryFromPreset();
    destination = currentPreset->getSysexBlock();
}

void PluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Only a block of exactly one preset's size is taken; anything else leaves the current preset
    // as it was.
    if (data == nullptr || sizeInBytes != SysexReader::presetBlockSize)
        return;

    SysexReader preset;
    {
        const juce::ScopedLock sl (soundLock);
        currentPreset->fillPresetFromMemory (juce::MemoryBlock (data, (size_t) sizeInBytes));
        currentPreset->ComputePresetChecksum();
        currentPreset->fillMemoryFromPreset();
        preset = *currentPreset;
    }

    // Set before the preset is loaded, so it holds by the time loadPreset and sendToPanelSound
    // run.
    stateRestored = true;
    loadPreset (preset, false);
    sendToPanelSound (preset);
}

//==============================================================================
bool PluginAudioProcessor::sendMessageToPipe (unsigned char type, const juce::MemoryBlock& payload)
{
    // One type byte goes before the payload: type 1 with a three-byte note-on makes four bytes,
    // the layout messageReceived reads back.
    juce::MemoryBlock block (&type, 1);
    block.append (payload.getData(), payload.getSize());
    return sendMessage (block);
}

void PluginAudioProcessor::messageReceived (const juce::MemoryBlock& block)
{
    // Only MIDI from the port handler concerns the model: replies and the
    // keep-alive are for whoever talks to it. A message cut short or run
    // together with another would be read past what arrived.
    if (block.getSize() < 2 || block[0] != 1)
        return;

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // The type byte is not part of the MIDI: 01 90 3C 64 leaves three bytes, a complete note-on,
    // while 01 90 3C leaves two and is dropped.
    const auto size = block.getSize() - 1;

    if (InputChecks::isCompleteMidiMessage (bytes + 1, size))
        handleIncomingMidiMessage (nullptr, juce::MidiMessage (bytes + 1, (int) size));
}

int PluginAudioProcessor::getNumPrograms()
{
    // As built by the parameters this is 1, and program 0 is named "Default".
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
    // The value in 0..1, as the host sees it.
    return parameters.getHostValue (index);
}

const juce::String PluginAudioProcessor::getParameterText (int index)
{
    return parameters.getParameterText (index);
}

//==============================================================================
void PluginAudioProcessor::createFileAndFillFromMemory (const juce::String& path, const void* data, int size)
{
    // An existing file is never overwritten.
    const juce::File target (path);
    if (target.exists())
        return;

    target.getParentDirectory().createDirectory();
    // A negative size writes no bytes.
    AtomicFileWriter::replaceWithData (target, data, (size_t) juce::jmax (0, size));
}
