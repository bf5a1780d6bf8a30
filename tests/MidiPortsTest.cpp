/*
 * Checks how the model lists MIDI ports, numbers repeated device names, maps a numbered name back
 * to the device index it opens, saves the chosen port, reports failures as alerts and asks a
 * librarian to connect. The fixture installs a FakeMidiProvider through ScopedFakeMidi inside a
 * ScopedTestHome and records alerts, so each PluginAudioProcessor built in a test body enumerates
 * the fake devices and writes its settings under the test home. Tests then read back what the fake
 * was sent and what it has open.
 */
#include <gtest/gtest.h>

#include "model/DataLocations.h"
#include "model/PluginAudioProcessor.h"
#include "tests/FakeMidiProvider.h"
#include "tests/TestSupport.h"

namespace
{
    // Editor hooks that do nothing; only whether one is registered with setOpenEditor matters,
    // since that decides if failures are shown.
    struct NoEditor : EditorHooks
    {
        void startPreferencesRefresh() override {}
        void releaseModeChanged() override {}
    };

    // Counts connectToHardware calls, and lets each case choose what isBankInSync answers through
    // inSync.
    struct CountingLibrarian : LibrarianHooks
    {
        bool inSync = false;
        int connects = 0;
        void handleIncomingMidiMessage (const juce::MidiMessage&) override {}
        void setLoadedFile (const juce::File&) override {}
        void setSelectionNeedsUpdate() override {}
        juce::Array<juce::File> getSlotFiles() override { return {}; }
        void setSlotFiles (const juce::Array<juce::File>&) override {}
        void writeStoredPreset (const juce::File&, const SysexReader&) override {}
        void setRowActive (int) override {}
        bool isBankInSync() override { return inSync; }
        void connectToHardware() override { ++connects; }
    };

    struct MidiPorts : ::testing::Test
    {
        ScopedTestHome home;
        AlertRecorder alerts;
        // Inputs repeat "Synth" and outputs repeat "Out A" at different positions, so a numbered
        // name can be checked against the raw index it must open.
        std::shared_ptr<FakeMidiProvider> fake = std::make_shared<FakeMidiProvider> (
            juce::StringArray { "Keys", "Synth", "Synth" }, juce::StringArray { "Out A", "Out A", "Out B" });
        // Declared after fake because members are built in declaration order; it must exist before
        // any model is built in a test body.
        ScopedFakeMidi installed { fake };
    };
}

TEST (MidiPortNames, DuplicatesAreNumberedOnce)
{
    struct Case { juce::StringArray in, out; };
    // The first occurrence keeps its name and later ones get " #2", " #3". In the second case the
    // later "A" becomes "A #2", which clashes with the literal "A #2" and is numbered again.
    // Matching is case-sensitive, and empty input gives empty output.
    const Case cases[] = {
        { { "A", "B", "A", "A" }, { "A", "B", "A #2", "A #3" } },
        { { "A", "A #2", "A" }, { "A", "A #2", "A #2 #2" } },
        { { "a", "A" }, { "a", "A" } },
        { {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PluginAudioProcessor::numberDuplicateNames (c.in), c.out) << c.in.joinIntoString (",");
}

TEST_F (MidiPorts, ListsNumberDuplicatesAndOpenTheRightDevice)
{
    PluginAudioProcessor model;
    // The second "Synth", at index 2, is listed as "Synth #2".
    EXPECT_EQ (model.midiInputNames, (juce::StringArray { "Keys", "Synth", "Synth #2" }));
    EXPECT_EQ (model.midiOutputNames, (juce::StringArray { "Out A", "Out A #2", "Out B" }));

    ASSERT_TRUE (model.openMidiOut ("Out A #2", false));
    model.sendMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    ASSERT_EQ (fake->getSent().size(), 1u);
    // "Out A #2" is the second "Out A", so the message must reach raw output index 1.
    EXPECT_EQ (fake->getSent()[0].output, 1);
    EXPECT_EQ (model.getOpenOutputName(), "Out A #2");

    // The choice is on disk at once, for the next start.
    juce::PropertiesFile onDisk (DataLocations::getSettingsFile ("Sorvanta Editor"), DataLocations::getSettingsOptions ("Sorvanta Editor"));
    // Read through a separate PropertiesFile, so this checks the file on disk rather than the
    // model's copy in memory.
    EXPECT_EQ (onDisk.getValue ("DefaultMidiOutput"), "Out A #2");
    EXPECT_TRUE (alerts.getAlerts().empty());
}

TEST_F (MidiPorts, FailuresAreReportedOnlyWithAnEditorAndWarningsOn)
{
    struct Case { bool editor; const char* warnings; bool shown; };
    const Case cases[] = {
        { false, nullptr, false },
        { true,  nullptr, true },    // absent counts as on
        { true,  "1",     true },
        { true,  "0",     false },
    };

    for (const auto& c : cases)
    {
        AlertRecorder recorder;
        NoEditor editor;
        PluginAudioProcessor model;
        // Removed first so the case with nullptr tests a missing key.
        model.properties->removeValue ("MidiPortWarnings");
        if (c.warnings != nullptr)
            model.properties->setValue ("MidiPortWarnings", c.warnings);
        if (c.editor)
            model.setOpenEditor (&editor);

        EXPECT_FALSE (model.openMidiIn ("Nowhere", true));
        EXPECT_FALSE (model.openMidiOut ("Nowhere", true));
        model.setOpenEditor (nullptr);

        const auto shown = recorder.getAlerts();
        if (c.shown)
        {
            ASSERT_EQ (shown.size(), 2u);
            EXPECT_EQ (shown[0].title, "Error");
            EXPECT_EQ (shown[0].message, "Could not open MIDI input 'Nowhere'");
            EXPECT_EQ (shown[1].message, "Could not open MIDI output 'Nowhere'");
        }
        else
        {
            EXPECT_TRUE (shown.empty());
        }
        // A failed input open saves nothing as the default input.
        EXPECT_EQ (model.properties->getValue ("DefaultMidiInput"), "");
    }
}

TEST_F (MidiPorts, AFailedOpenClosesThePreviousPortButKeepsTheSavedChoice)
{
    // Output index 2 is "Out B" and input index 0 is "Keys".
    fake->refusedOutputs.add (2);
    fake->refusedInputs.add (0);

    PluginAudioProcessor model;
    ASSERT_TRUE (model.openMidiOut ("Out A", false));
    ASSERT_TRUE (model.openMidiIn ("Synth", false));

    EXPECT_FALSE (model.openMidiOut ("Out B", false));        // the device refuses
    EXPECT_FALSE (model.isOutputOpen());
    EXPECT_EQ (fake->openOutputs(), 0);
    // With no output open, requestGlobal reaches no device.
    model.requestGlobal();
    EXPECT_TRUE (fake->getSent().empty());
    // The failed open closes "Out A" but leaves its name and saved setting in place.
    EXPECT_EQ (model.getOpenOutputName(), "Out A");
    EXPECT_EQ (model.properties->getValue ("DefaultMidiOutput"), "Out A");

    // The refused "Keys" open also closes "Synth", while the saved input stays "Synth".
    EXPECT_FALSE (model.openMidiIn ("Keys", false));
    EXPECT_EQ (fake->openInputs(), 0);
    EXPECT_EQ (model.properties->getValue ("DefaultMidiInput"), "Synth");
}

TEST_F (MidiPorts, SavedPortsOpenAtStart)
{
    {
        PluginAudioProcessor first;
        ASSERT_TRUE (first.openMidiOut ("Out B", false));
    }
    // Destroying the model closes its port.
    EXPECT_EQ (fake->openOutputs(), 0);

    PluginAudioProcessor second;
    // The second model reopens the output saved by the first while it is built; the request lands
    // on index 2, "Out B".
    EXPECT_TRUE (second.isOutputOpen());
    EXPECT_EQ (fake->openInputs(), 0);   // no input was ever chosen
    second.requestGlobal();
    ASSERT_EQ (fake->getSent().size(), 1u);
    EXPECT_EQ (fake->getSent()[0].output, 2);
}

TEST_F (MidiPorts, ConnectsToTheInstrumentOnlyWhenAskedAndTheBankIsOutOfSync)
{
    struct Case { bool registered; bool inSync; bool connectAfterwards; int connects; };
    const Case cases[] = {
        { true, false, true, 2 },     // once per port
        { true, true, true, 0 },
        { true, false, false, 0 },
        { false, false, true, 0 },
    };

    for (const auto& c : cases)
    {
        CountingLibrarian librarian;
        librarian.inSync = c.inSync;
        PluginAudioProcessor model;
        if (c.registered)
            model.setOpenLibrarian (&librarian);

        EXPECT_TRUE (model.openMidiIn ("Keys", c.connectAfterwards));
        EXPECT_TRUE (model.openMidiOut ("Out A", c.connectAfterwards));
        model.setOpenLibrarian (nullptr);
        EXPECT_EQ (librarian.connects, c.connects);
    }
}

TEST_F (MidiPorts, ReopeningTheInputStopsTheOldOne)
{
    PluginAudioProcessor model;
    ASSERT_TRUE (model.openMidiIn ("Keys", false));
    ASSERT_TRUE (model.openMidiIn ("Synth #2", false));
    // "Synth #2" replaces "Keys", leaving one input open.
    EXPECT_EQ (fake->openInputs(), 1);
}

TEST (MidiPortsWithoutAMidiSystem, ListOnlyTheSimulatedInstrument)
{
    ScopedTestHome home;
    PluginAudioProcessor model;
    // With no fake installed the real system is listed; without the ALSA sequencer device the
    // simulated instrument is the only port, otherwise it is the last input.
    if (! juce::File ("/dev/snd/seq").exists())
    {
        EXPECT_EQ (model.midiInputNames, juce::StringArray ("Sorvanta Simulator"));
        EXPECT_EQ (model.midiOutputNames, juce::StringArray ("Sorvanta Simulator"));
    }
    else
    {
        EXPECT_EQ (model.midiInputNames[model.midiInputNames.size() - 1], "Sorvanta Simulator");
    }
}
