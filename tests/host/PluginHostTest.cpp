// Loads the built VST3 plug-ins as a host does and checks what the host and
// the instrument see. The simulated instrument inside each plug-in is opened
// from the prepared settings file and logs what reaches it.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostTestSupport.h"

namespace
{
    // One build under test: bundle is the VST3 path that the build defines, while name, instrument
    // and category are what the host must report for it.
    struct Build
    {
        const char* bundle;
        const char* name;
        bool instrument;
        const char* category;
    };

    // Lets gtest print a test parameter by its name in failure messages.
    void PrintTo (const Build& build, std::ostream* os)   { *os << build.name; }

    const Build effect     { SORVANTA_FX_VST3, "Sorvanta Editor", false, "Fx" };
    const Build instrument { SORVANTA_VI_VST3, "Sorvanta Editor-VI", true, "Instrument|Synth" };

    // Runs the message loop so that messages the plug-in posts are delivered, including those that
    // end in the simulator log.
    void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    // Polls the condition every 5 ms and runs the message loop in between. Returns true at once if
    // the condition already holds, and false once timeoutMs passes without it.
    template <typename Condition>
    bool pumpUntil (Condition condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            pump (5);
        }
        return true;
    }

    struct PluginHost : ::testing::TestWithParam<Build>
    {
        juce::StringPairArray settings;
        std::unique_ptr<PreparedHome> home;
        juce::VST3PluginFormat format;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> plugin;

        // Order matters: the settings file must be in place under the new HOME before the plug-in
        // is created, because the instrument is opened from it.
        void load (bool echoHostMidi = false)
        {
            // Both MIDI directions go to the simulated instrument, so whatever the plug-in sends
            // lands in the log.
            settings.set ("DefaultMidiInput", "Sorvanta Simulator");
            settings.set ("DefaultMidiOutput", "Sorvanta Simulator");
            // Only with this setting does host MIDI reach the instrument, as
            // HostMidiReachesTheInstrumentOnlyWhenEchoIsOn checks.
            if (echoHostMidi)
                settings.set ("EchoMIDIFromHost", "1");
            home = std::make_unique<PreparedHome> (settings);

            juce::OwnedArray<juce::PluginDescription> found;
            const auto bundle = juce::File (GetParam().bundle).getFullPathName();
            format.findAllTypesForFile (found, bundle);
            // The bundle must describe exactly one plug-in.
            ASSERT_EQ (found.size(), 1) << bundle;
            description = *found[0];

            juce::String error;
            // Uses 44100 Hz and 256 samples, the same as prepareStereo and runBlock's buffer.
            plugin = format.createInstanceFromDescription (description, 44100.0, 256, error);
            ASSERT_NE (plugin, nullptr) << error;

            // Lets the plug-in finish opening, then clears the log so that messages sent while
            // loading are not counted.
            pump (50);
            clearSimulatorLog();
        }

        // Also called by hand between loads. A second call finds plugin null and home already
        // reset. The pump runs before home.reset so that what the closing plug-in posts is handled
        // while the prepared HOME still exists.
        void TearDown() override
        {
            if (plugin != nullptr)
                plugin->releaseResources();
            plugin.reset();
            pump (20);
            home.reset();
        }

        // Indexes getParameters as it stands, with the bypass parameter included.
        juce::AudioProcessorParameter& parameter (int index) { return *plugin->getParameters()[index]; }

        /** Runs one block (of the prepared size) so that the host delivers
            parameter changes and MIDI. */
        void runBlock (juce::MidiBuffer midi = {})
        {
            // Two channels of 256 silent samples, matching prepareStereo; the output is not
            // checked.
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            plugin->processBlock (buffer, midi);
        }

        void prepareStereo()
        {
            // The channel counts and rate are set before prepareToPlay, as a host sets them.
            plugin->setPlayConfigDetails (2, 2, 44100.0, 256);
            plugin->prepareToPlay (44100.0, 256);
        }

        juce::MemoryBlock componentState()
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            // The wrapper's state is XML. The base64 text of its IComponent child holds the
            // plug-in's component state. An unreadable state or a missing child gives an empty
            // block.
            const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            juce::MemoryBlock component;
            if (xml != nullptr)
                component.fromBase64Encoding (xml->getChildElementAllSubText ("IComponent", {}));
            return component;
        }

        // Takes the current state, replaces only the IComponent text with raw in base64, and loads
        // the result, so the rest of the state is kept. The 100 ms pump lets whatever the restore
        // sends reach the log.
        void setComponentState (const juce::MemoryBlock& raw)
        {
            juce::MemoryBlock state;
            plugin->getStateInformation (state);
            auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            ASSERT_NE (xml, nullptr);
            auto* component = xml->getChildByName ("IComponent");
            ASSERT_NE (component, nullptr);
            component->deleteAllTextElements();
            component->addTextElement (raw.toBase64Encoding());

            juce::MemoryBlock replaced;
            juce::AudioProcessor::copyXmlToBinary (*xml, replaced);
            plugin->setStateInformation (replaced.getData(), (int) replaced.getSize());
            pump (100);
        }

        // One value per host parameter, bypass included, so that two calls can be compared whole.
        std::vector<float> allValues()
        {
            std::vector<float> values;
            for (auto* p : plugin->getParameters())
                values.push_back (p->getValue());
            return values;
        }
    };
}

TEST_P (PluginHost, IdentityAndCapabilities)
{
    // An ASSERT inside load leaves only load; this wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE (load());
    EXPECT_EQ (description.name, GetParam().name);
    EXPECT_EQ (description.manufacturerName, "Zelk Music Inc.");
    EXPECT_EQ (description.version, "3.0.4");
    EXPECT_EQ (description.isInstrument, GetParam().instrument);
    EXPECT_EQ (description.category, GetParam().category);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
}

TEST_P (PluginHost, HostSeesTheFortyFourParametersOfTheTable)
{
    ASSERT_NO_FATAL_FAILURE (load());
    // The VST3 wrapper adds the format's own bypass switch, which hosts
    // show as bypass, not as a parameter.
    juce::Array<juce::AudioProcessorParameter*> params;
    // Leaves out the bypass switch, so params holds the 44 table parameters in index order.
    for (auto* p : plugin->getParameters())
        if (p != plugin->getBypassParameter())
            params.add (p);
    ASSERT_EQ (params.size(), 44);

    for (int i = 0; i < 44; ++i)
        EXPECT_EQ (params[i]->getName (64), parameterNames()[i]) << i;

    struct Case { int index; float value; const char* text; };
    // LFOClockDivider reads 1/4 at 0.5 and 4 Bars at 0, LfoShape reads Ramp at 0.5, VCO1Waveform
    // reads Square at 1, and Glide reads Off at 0.
    const Case cases[] = {
        { 27, 0.5f, "1/4" }, { 27, 0.0f, "4 Bars" }, { 25, 0.5f, "Ramp" },
        { 10, 1.0f, "Square" }, { 34, 0.0f, "Off" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (params[c.index]->getText (c.value, 64).trim(), c.text) << c.index;

    // FilterCutoffFreq shows 0.25 as 0.250, with three decimals.
    EXPECT_EQ (params[16]->getText (0.25f, 64).trim(), "0.250");
}

TEST_P (PluginHost, AutomationReachesTheInstrumentAsControlChanges)
{
    ASSERT_NO_FATAL_FAILURE (load());
    prepareStereo();

    parameter (16).setValueNotifyingHost (1.0f);   // FilterCutoffFreq: a 14-bit pair
    runBlock();
    parameter (27).setValueNotifyingHost (0.55f);  // LFOClockDivider, entry 11
    runBlock();

    // Three lines are expected: the two halves of the cutoff pair, both 7F at full scale, then one
    // line for the divider. The extra 100 ms lets any further line arrive before the exact
    // comparison.
    ASSERT_TRUE (pumpUntil ([] { return readSimulatorLog().size() >= 3; }));
    pump (100);
    EXPECT_EQ (readSimulatorLog().joinIntoString (","), "B0 13 7F,B0 33 7F,B0 56 44");
}

TEST_P (PluginHost, StateIsTheCurrentPresetWithAGoodChecksum)
{
    ASSERT_NO_FATAL_FAILURE (load());
    prepareStereo();
    // VolumeEGAttack at full scale is stored in the preset as word 18 = 16383.
    parameter (0).setValueNotifyingHost (1.0f);
    runBlock();
    pump (50);

    const auto component = componentState();
    // The component state begins with the 381-byte preset, and only those bytes are checked.
    ASSERT_GE (component.getSize(), 381u);
    const juce::MemoryBlock preset (component.getData(), 381);
    const auto* bytes = static_cast<const juce::uint8*> (preset.getData());

    EXPECT_EQ (juce::String::toHexString (bytes, 32).toUpperCase(),
               "F0 04 08 04 01 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
    EXPECT_EQ (bytes[380], 0xF7);
    EXPECT_EQ (wordOfBlock (preset, 18), 16383);

    juce::uint16 sum = 0;
    // The 116 words, checksum included, must sum to 0 modulo 65536, just as makePresetFile builds
    // them.
    for (int i = 0; i < 116; ++i)
        sum = (juce::uint16) (sum + wordOfBlock (preset, i));
    EXPECT_EQ (sum, 0);
}

TEST_P (PluginHost, StatesOfTheWrongSizeChangeNothingAndSendNothing)
{
    ASSERT_NO_FATAL_FAILURE (load());
    const auto before = allValues();
    // A valid preset with words 18 to 82 at 5000, so that only its size is wrong.
    const auto preset = makePresetFile ([] (int i) { return (juce::uint16) (i >= 18 && i < 83 ? 5000 : 0); });

    // Size 380 cuts off the closing byte, and 382 adds a zero after it; in the second case jmin
    // copies all 381 bytes first.
    for (size_t size : { (size_t) 380, (size_t) 382 })
    {
        juce::MemoryBlock wrong (preset.getData(), juce::jmin (size, preset.getSize()));
        if (size > preset.getSize())
            wrong.append ("\0", 1);
        setComponentState (wrong);
        EXPECT_EQ (allValues(), before) << size;
    }

    // Waits before checking, so that a late send would still show in the log.
    pump (100);
    EXPECT_TRUE (readSimulatorLog().isEmpty());
}

TEST_P (PluginHost, RestoringAPresetFileSetsEveryParameterAndSendsOneEditBuffer)
{
    ASSERT_NO_FATAL_FAILURE (load());
    // Every word not listed below is 0.
    const auto preset = makePresetFile ([] (int i) -> juce::uint16
    {
        if (i == 18) return 16383;    // VolumeEGAttack
        if (i == 43) return 3;        // LfoShape "Ramp"
        if (i == 45) return 11;       // LFOClockDivider
        if (i == 55) return 1;        // Glide
        return 0;
    });

    setComponentState (preset);

    // 16383 is full scale and reads as 1.0. LfoShape word 3 reads as 0.6, divider entry 11 as
    // 0.55, and Glide 1 as 1.0.
    EXPECT_FLOAT_EQ (parameter (0).getValue(), 1.0f);
    EXPECT_FLOAT_EQ (parameter (25).getValue(), 0.6f);
    EXPECT_FLOAT_EQ (parameter (27).getValue(), 0.55f);
    EXPECT_FLOAT_EQ (parameter (34).getValue(), 1.0f);

    ASSERT_TRUE (pumpUntil ([] { return ! readSimulatorLog().isEmpty(); }));
    pump (100);
    const auto log = readSimulatorLog();
    // The restore sends the instrument exactly one message.
    ASSERT_EQ (log.size(), 1);
    // 381 bytes at two hex digits each, with blanks between: 381 × 3 − 1 = 1142 characters.
    EXPECT_EQ (log[0].length(), 381 * 3 - 1);
    // Differs from the file's header in byte 4 (05) and byte 22 (01).
    EXPECT_TRUE (log[0].startsWith ("F0 04 08 04 05 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 01 "));
    EXPECT_TRUE (log[0].endsWith ("F7"));
}

TEST_P (PluginHost, AudioPassesThroughUnchanged)
{
    ASSERT_NO_FATAL_FAILURE (load());

    for (int channels : { 1, 2 })
    {
        // Each pass releases, sets the new layout, and prepares again at 64 samples.
        plugin->releaseResources();
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (plugin->setBusesLayout (layout)) << channels;
        plugin->prepareToPlay (44100.0, 64);

        juce::AudioBuffer<float> buffer (channels, 64);
        for (int c = 0; c < channels; ++c)
            for (int s = 0; s < 64; ++s)
                buffer.setSample (c, s, (float) (c + 1) * 0.01f * (float) s);
        const juce::AudioBuffer<float> input (buffer);

        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);

        for (int c = 0; c < channels; ++c)
            for (int s = 0; s < 64; ++s)
                ASSERT_EQ (buffer.getSample (c, s), input.getSample (c, s)) << channels << " channels, " << c << "/" << s;
    }
}

TEST_P (PluginHost, HostMidiReachesTheInstrumentOnlyWhenEchoIsOn)
{
    // Each pass loads afresh, with or without echo, and tears down by hand; gtest's own TearDown
    // then runs once more at the end.
    for (bool echo : { false, true })
    {
        ASSERT_NO_FATAL_FAILURE (load (echo));
        prepareStereo();

        juce::MidiBuffer midi;
        // Channel 1, note 60, velocity 100 is logged as 90 3C 64.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        runBlock (midi);
        // The 200 ms gives an echoed note time to reach the log before the check, whichever result
        // is expected.
        pump (200);

        EXPECT_EQ (readSimulatorLog().contains ("90 3C 64"), echo) << "echo " << (int) echo;
        TearDown();
    }
}

TEST_P (PluginHost, TheInstrumentIsHeardAgainAfterTheHostReconfigures)
{
    ASSERT_NO_FATAL_FAILURE (load (true));

    // Echoed to the instrument: a sound for its edit buffer, then a request
    // for that edit buffer, whose dump sets the plug-in's parameters.
    const auto soundAndRequest = [] (juce::uint16 attack)
    {
        // A valid preset whose only nonzero sound word is 18, the attack.
        auto preset = makePresetFile ([attack] (int i) { return (juce::uint16) (i == 18 ? attack : 0); });
        static_cast<juce::uint8*> (preset.getData())[4] = 0x05;   // an edit-buffer send

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage (preset.getData(), (int) preset.getSize()), 0);
        const juce::uint8 request[] = { 0xF0, 0x04, 0x08, 0x06, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF7 };
        // Placed at sample 1, after the sound at sample 0, so that the answer to the request
        // carries the new edit buffer.
        midi.addEvent (juce::MidiMessage (request, (int) sizeof (request)), 1);
        return midi;
    };

    // Values from the instrument are not announced to the host; the saved
    // state shows them.
    const auto attackInState = [this] { return wordOfBlock (componentState(), 18); };

    // The host releases before it first prepares; the input must survive it.
    prepareStereo();
    // 16383 goes first; the later 100 can only appear in the state if the input still works after
    // the host reconfigures.
    runBlock (soundAndRequest (16383));
    ASSERT_TRUE (pumpUntil ([&] { return attackInState() == 16383; }));

    // Releases and prepares again at a new sample rate, as a host does when its settings change.
    plugin->releaseResources();
    plugin->setPlayConfigDetails (2, 2, 48000.0, 256);
    plugin->prepareToPlay (48000.0, 256);
    runBlock (soundAndRequest (100));
    EXPECT_TRUE (pumpUntil ([&] { return attackInState() == 100; }));
}

// Each test runs once per build, named Effect or Instrument.
INSTANTIATE_TEST_SUITE_P (Builds, PluginHost, ::testing::Values (effect, instrument),
                          [] (const auto& info) { return info.param.instrument ? "Instrument" : "Effect"; });
