/*
 * Drives the editor's preferences page the way a user would and checks what reaches the MIDI
 * output and the settings file. One fixture puts a processor and its editor on fake ports that
 * record each sent message with its time. Tests pick combo items synchronously or click buttons,
 * then wait for the messages and for the timers that space requests after a command, and compare
 * hex frames against expected sequences. A second fixture uses a simulated instrument to check
 * that the boxes show what it reports and that chosen settings end up in it. The last test checks
 * the sizes of the page's embedded pictures and that their on and off states differ.
 */
#include "tests/EditorFixture.h"
#include "tests/FakeMidiProvider.h"

#include "editor/PanelPreferences.h"
#include "editor/PanelSorvanta.h"
#include "editor/PreferencesPageLayout.h"
#include "model/PreferenceTable.h"

#include <BinaryData.h>

using namespace editor_test;

namespace
{
    // The two requests the page sends after a change, written as hex() renders them so whole
    // sequences can be compared as strings.
    const std::string requestGlobal = "F0 04 08 06 05 00 00 00 00 00 00 00 00 00 00 00 F7";
    const std::string requestCvMapping = "F0 04 08 22 01 00 00 00 00 00 00 00 00 00 01 00 F7";

    std::string hex (const juce::MidiMessage& m)
    {
        // toHexString separates bytes with spaces; upper-casing makes the result match literals
        // such as "F0 04 08".
        return juce::String::toHexString (m.getRawData(), m.getRawDataSize()).toUpperCase().toStdString();
    }

    /** Chooses the item with this text as a user would, the handler running at once. */
    void choose (juce::ComboBox& box, const juce::String& text)
    {
        // Matches on item text by index, so the first item with that text wins.
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            if (box.getItemText (i) == text)
            {
                // sendNotificationSync runs the box's change handler before returning, so a test
                // can count sent messages right after the call.
                box.setSelectedItemIndex (i, juce::sendNotificationSync);
                return;
            }
        }
        // ADD_FAILURE records the failure but lets the test go on.
        ADD_FAILURE() << "no item " << text;
    }

    /** What a fresh reader of the settings file finds on disk. */
    juce::String onDisk (const juce::PropertiesFile& settings, const juce::String& key)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A second reader of the same file shows the value was written to disk, not only held in
        // memory; it reads the file as XML.
        juce::PropertiesFile reader (settings.getFile(), options);
        return reader.getValue (key);
    }

    //==============================================================================
    /** The editor on fake ports that record every byte, with the time it left. */
    struct PreferencesPageOnFakePorts : ::testing::Test
    {
        ScopedPrivateInstancePipe pipe;
        ScopedTestHome home;
        // Two inputs and two outputs give the port tests an alternative to switch to.
        ScopedFakeMidi fake { std::make_shared<FakeMidiProvider> (juce::StringArray { "In A", "In B" },
                                                                  juce::StringArray { "Out A", "Out B" }) };
        // Declared after the scoped helpers, so even without TearDown the editor and model are
        // destroyed before the fake ports and the test home.
        std::unique_ptr<PluginAudioProcessor> model;
        std::unique_ptr<PluginAudioProcessorEditor> editor;
        PanelPreferences* page = nullptr;

        void SetUp() override
        {
            model = std::make_unique<PluginAudioProcessor>();
            ASSERT_TRUE (model->openMidiOut ("Out A", false));
            openEditor();
            // Clears what opening the editor sent, so each test counts only its own messages.
            fake.provider->clearSent();
        }

        void openEditor()
        {
            // A null result from dynamic_cast, if the editor is of another type, is caught by the
            // ASSERT_NE.
            editor.reset (dynamic_cast<PluginAudioProcessorEditor*> (model->createEditor()));
            ASSERT_NE (editor, nullptr);
            page = editor->getPreferencesPage();
            // The knob-behaviour box delivers its first change after construction.
            ASSERT_TRUE (deliverPendingMessages());
        }

        void TearDown() override
        {
            // The editor can be null if openEditor failed, so the processor is told only about an
            // editor that exists.
            if (editor != nullptr)
                model->editorBeingDeleted (editor.get());
            editor.reset();
            model.reset();
        }

        std::vector<std::string> frames() const
        {
            std::vector<std::string> result;
            for (const auto& m : fake.provider->getSentMessages())
                result.push_back (hex (m));
            return result;
        }

        /** Waits until `count` messages went out and the commands spaced
            after them would have gone too, then returns them. */
        std::vector<FakeMidiProvider::Sent> waitForSent (size_t count) const
        {
            EXPECT_TRUE (waitFor ([&] { return fake.provider->getSent().size() >= count; }));
            // Running the timers due within two spacing periods lets any trailing request leave,
            // so an unexpected extra message appears in the comparison instead of going unseen.
            EXPECT_TRUE (runTimersDueWithin (2 * PanelPreferences::commandSpacingMs));
            return fake.provider->getSent();
        }
    };
}

//==============================================================================
TEST_F (PreferencesPageOnFakePorts, AGlobalSettingSendsTheChosenItemPositionThenAsksForTheSettings)
{
    // Each frame carries the chosen item's position: MIDI_IN_TRANSPOSE lists -24 to 24, so "0"
    // sits at position 24 (0x18) and "24" at 48 (0x30); PolyVoiceNumber "1" is position 0.
    const struct { const char* row; const char* item; std::string frame; } cases[] = {
        { "RELEASE_MODE",      "independent decay/release", "F0 04 08 23 00 00 01 00 F7" },
        { "MIDI_IN_TRANSPOSE", "0",                         "F0 04 08 23 12 00 18 00 F7" },
        { "MIDI_IN_TRANSPOSE", "24",                        "F0 04 08 23 12 00 30 00 F7" },
        { "KB_PRIORITY",       "Per Preset",                "F0 04 08 23 04 00 03 00 F7" },
        { "PolyVoiceNumber",   "1",                         "F0 04 08 23 05 00 00 00 F7" },
        { "MIDI_CC_Filter",    "On",                        "F0 04 08 23 13 00 01 00 F7" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row + std::string (" ") + c.item);
        // Cleared per case, so each case sees only its own command and two requests.
        fake.provider->clearSent();
        auto* box = page->getGlobalSettingBox (c.row);
        ASSERT_NE (box, nullptr);
        choose (*box, c.item);
        waitForSent (3);
        EXPECT_EQ (frames(), (std::vector<std::string> { c.frame, requestGlobal, requestCvMapping }));
    }
}

TEST_F (PreferencesPageOnFakePorts, TheInstrumentChannelIsStoredSavedAndAnnouncedToThePortHandler)
{
    choose (*page->getGlobalSettingBox ("MIDI_CH_IN"), "5");
    waitForSent (3);

    // Item "5" is position 4, so the frame carries 04 and the stored value is 4, while the port
    // handler is given channel 5.
    EXPECT_EQ (frames(), (std::vector<std::string> { "F0 04 08 23 02 00 04 00 F7", requestGlobal, requestCvMapping }));
    EXPECT_EQ (model->properties->getIntValue ("MIDI_CH_IN", -1), 4);
    EXPECT_EQ (onDisk (*model->properties, "MIDI_CH_IN"), "4");
    EXPECT_EQ (model->getInstrumentChannel(), 5);
}

TEST_F (PreferencesPageOnFakePorts, CvMappingAndRestoreCommandsGiveTheInstrumentTenMillisecondsBeforeTheirRequests)
{
    // Shared start of each CV mapping command; only the trailing byte pairs differ per case.
    const std::string mapping = "F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 ";
    const struct { const char* what; std::function<void (PanelPreferences&)> act; std::vector<std::string> expected; } cases[] = {
        { "Mod Wheel on CV 1", [] (PanelPreferences& p) { choose (*p.cvMappingBox1, "Mod Wheel"); },
          { mapping + "78 41 F7", requestGlobal, requestCvMapping } },
        { "cutoff on CV 2", [] (PanelPreferences& p) { choose (*p.cvMappingBox2, "Filter Cutoff Freq."); },
          { mapping + "79 11 F7", requestGlobal, requestCvMapping } },
        { "default on the gate", [] (PanelPreferences& p) { choose (*p.cvMappingBox3, "Glide"); choose (*p.cvMappingBox3, "Default"); },
          { mapping + "7B 26 F7", requestGlobal, requestCvMapping, mapping + "7B 00 F7", requestGlobal, requestCvMapping } },
        { "restore mapping", [] (PanelPreferences& p) { p.buttonClicked (p.restoreCvMappingButton.get()); },
          { mapping + "78 00 79 00 7B 00 F7", requestCvMapping } },
        { "restore settings", [] (PanelPreferences& p) { p.buttonClicked (p.restoreGlobalSettingsButton.get()); },
          { "F0 04 08 1D F7", requestGlobal } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fake.provider->clearSent();
        c.act (*page);

        // The wait never holds up the message thread: the command is out,
        // its requests are not yet.
        EXPECT_EQ (fake.provider->getSent().size(), 1u);

        const auto sent = waitForSent (c.expected.size());
        EXPECT_EQ (frames(), c.expected);
        ASSERT_EQ (sent.size(), c.expected.size());

        // Every command frame is followed by a gap of at least 10 ms.
        for (size_t i = 0; i + 1 < sent.size(); ++i)
            if (hex (sent[i].message).rfind ("F0 04 08 06", 0) != 0 && hex (sent[i].message).rfind ("F0 04 08 22", 0) != 0)
                EXPECT_GE (sent[i + 1].sentAtMs - sent[i].sentAtMs, 9.9) << "after " << hex (sent[i].message);
    }
}

TEST_F (PreferencesPageOnFakePorts, ChangesQueuedBehindAWaitKeepTheirOrder)
{
    // Three actions without waiting in between: the second and third queue behind the first's
    // wait, and calibration stop comes last with no requests after it.
    choose (*page->cvMappingBox1, "Glide");
    choose (*page->getGlobalSettingBox ("RELEASE_MODE"), "independent decay/release");
    page->noteCalibrationStopButton->triggerClick();

    waitForSent (6);
    EXPECT_EQ (frames(), (std::vector<std::string> {
        "F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 78 26 F7", requestGlobal, requestCvMapping,
        "F0 04 08 23 00 00 01 00 F7", requestGlobal, requestCvMapping, "F0 04 08 13 F7" }));
}

TEST_F (PreferencesPageOnFakePorts, CalibrationButtonsSendTheirCommandAndNothingElse)
{
    const struct { juce::Button* button; std::string frame; } cases[] = {
        { page->noteCalibrationStartButton.get(), "F0 04 08 12 0A 48 F7" },
        { page->noteCalibrationStopButton.get(),  "F0 04 08 13 F7" },
        { page->pitchCv1VButton.get(),            "F0 04 08 19 F7" },
        { page->pitchCv4VButton.get(),            "F0 04 08 1A F7" },
        { page->restoreCvCalibrationButton.get(), "F0 04 08 24 F7" },
    };

    for (const auto& c : cases)
    {
        fake.provider->clearSent();
        c.button->triggerClick();
        // Even with a count of one, timers are run, so a request after a calibration frame would
        // show in frames().
        waitForSent (1);
        EXPECT_EQ (frames(), std::vector<std::string> { c.frame });
    }
}

TEST_F (PreferencesPageOnFakePorts, ChoosingPortsOpensThemAndSavesThemAsDefaults)
{
    // One item per fake port.
    EXPECT_EQ (page->midiInputBox->getNumItems(), 2);
    EXPECT_EQ (page->midiOutputBox->getNumItems(), 2);

    choose (*page->midiInputBox, "In B");
    waitForSent (2);
    // After switching to "In B" only one input is open.
    EXPECT_EQ (fake.provider->openInputs(), 1);
    EXPECT_EQ (onDisk (*model->properties, "DefaultMidiInput"), "In B");
    // The preferences ask nothing; the librarian, its bank not in sync,
    // checks the connection once.
    EXPECT_EQ (frames(), (std::vector<std::string> { "B0 7B 00", requestGlobal })) << "a new input";
    fake.provider->clearSent();

    choose (*page->midiOutputBox, "Out B");
    waitForSent (4);
    EXPECT_EQ (model->getOpenOutputName(), "Out B");
    EXPECT_EQ (onDisk (*model->properties, "DefaultMidiOutput"), "Out B");
    // The test expects the fade flag stored as "1" once an output is chosen here.
    EXPECT_EQ (onDisk (*model->properties, "PreferencesShouldFade"), "1");

    // On the new output: the librarian's connection check, then the page's requests.
    const auto sent = fake.provider->getSent();
    ASSERT_EQ (sent.size(), 4u);
    // Output 1 is "Out B", so every message after the switch goes to the new port.
    for (const auto& s : sent)
        EXPECT_EQ (s.output, 1);
    // The global request appears twice: once from the librarian's check and once from the page.
    EXPECT_EQ (frames(), (std::vector<std::string> { "B0 7B 00", requestGlobal, requestGlobal, requestCvMapping }));
}

TEST_F (PreferencesPageOnFakePorts, EditorOptionsStoreTheirChoiceAndAskForTheSettings)
{
    // On and Off are stored as "1" and "0"; the knob choice is stored as its item text.
    const struct { juce::ComboBox* box; const char* item; const char* key; juce::String stored; } cases[] = {
        { page->midiPortWarningsBox.get(), "Off",    "MidiPortWarnings", "0" },
        { page->midiPortWarningsBox.get(), "On",     "MidiPortWarnings", "1" },
        { page->echoMidiFromHostBox.get(), "On",     "EchoMIDIFromHost", "1" },
        { page->echoMidiFromHostBox.get(), "Off",    "EchoMIDIFromHost", "0" },
        { page->knobBehaviorBox.get(),     "Rotary", "KnobBehavior",     "Rotary" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key + std::string (" ") + c.item);
        fake.provider->clearSent();
        choose (*c.box, c.item);
        waitForSent (2);
        EXPECT_EQ (model->properties->getValue (c.key), c.stored);
        EXPECT_EQ (frames(), (std::vector<std::string> { requestGlobal, requestCvMapping }));
    }
}

TEST_F (PreferencesPageOnFakePorts, OpeningThePageWithRotaryKnobsAsksForTheSettingsExactlyOnce)
{
    // The editor is closed and the settings changed before reopening, so the new page reads them
    // while it is built.
    model->editorBeingDeleted (editor.get());
    editor.reset();
    model->properties->setValue ("KnobBehavior", "Rotary");
    model->properties->setValue ("MidiPortWarnings", 1);
    // With the key removed, the echo box shows "Off".
    model->properties->removeValue ("EchoMIDIFromHost");
    fake.provider->clearSent();

    openEditor();

    // One request of each from the preferences page; the librarian page's
    // connection check adds one global-settings request of its own.
    const auto count = [this] (const std::string& frame)
    {
        const auto sent = frames();
        return std::count (sent.begin(), sent.end(), frame);
    };
    // After waiting for the expected requests and running the spaced timers, exact counts catch a
    // second request set that the knob box's first change after construction could trigger.
    EXPECT_TRUE (waitFor ([&] { return count (requestGlobal) >= 2 && count (requestCvMapping) >= 1; }));
    ASSERT_TRUE (runTimersDueWithin (2 * PanelPreferences::commandSpacingMs));
    const auto sent = frames();
    EXPECT_EQ (std::count (sent.begin(), sent.end(), requestGlobal), 2);
    EXPECT_EQ (std::count (sent.begin(), sent.end(), requestCvMapping), 1);
    EXPECT_EQ (std::count (sent.begin(), sent.end(), std::string ("B0 7B 00")), 1) << "the librarian's All Notes Off";
    EXPECT_EQ (page->knobBehaviorBox->getText(), "Rotary");
    EXPECT_EQ (page->midiPortWarningsBox->getText(), "On");
    EXPECT_EQ (page->echoMidiFromHostBox->getText(), "Off");
    // Opening the page must not write HardwareIsConnected.
    EXPECT_EQ (model->properties->getValue ("HardwareIsConnected"), "");
}

TEST_F (PreferencesPageOnFakePorts, GlobalSettingBoxesStandInOneColumnInTableOrder)
{
    const auto table = PreferenceTable::createEmbeddedTree();
    // The layout's list of settings and the embedded table must be the same length for the index
    // pairing below to hold.
    ASSERT_EQ (table.getNumChildren(), PreferencesPageLayout::numGlobalSettings);

    for (int k = 0; k < table.getNumChildren(); ++k)
    {
        const auto name = table.getChild (k)["Name"].toString();
        SCOPED_TRACE (name);
        // The background prints this row's caption beside the box.
        EXPECT_EQ (name, juce::String (PreferencesPageLayout::globalSettings[k].name.data(),
                                       PreferencesPageLayout::globalSettings[k].name.size()));
        auto* box = page->getGlobalSettingBox (name);
        ASSERT_NE (box, nullptr);
        // Boxes stack 26 pixels apart from y 36 at x 392: row k = 2 lands at y 88, each 130 by 17.
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (392, 36 + 26 * k, 130, 17));
        // No item is selected until the instrument reports a value.
        EXPECT_EQ (box->getSelectedId(), 0);
        // The boxes are added after the page's fixed controls, in table order.
        EXPECT_EQ (page->getIndexOfChildComponent (box), PreferencesPageLayout::numControls + k);
    }

    auto* transpose = page->getGlobalSettingBox ("MIDI_IN_TRANSPOSE");
    ASSERT_EQ (transpose->getNumItems(), 49);
    EXPECT_EQ (transpose->getItemText (0), "-24");
    // Item IDs are position plus one, so the 49th item, "24", has ID 49.
    EXPECT_EQ (transpose->getItemId (48), 49);
    EXPECT_EQ (page->getGlobalSettingBox ("RELEASE_MODE")->getItemText (1), "independent decay/release");
}

//==============================================================================
namespace
{
    struct PreferencesPageWithInstrument : EditorWithInstrument
    {
        PanelPreferences* page() const { return editor->getPreferencesPage(); }

        juce::String shown (const char* row) const { return page()->getGlobalSettingBox (row)->getText(); }

        /** Asks the instrument, as the page's button does, and waits for the page. */
        void refreshFromInstrument (const juce::String& expectedFirmware)
        {
            // The same two requests the page's button sends.
            model->requestGlobal();
            model->requestCvMapping();
            // The firmware label changes when the reply arrives, so it marks that the page has
            // processed it.
            ASSERT_TRUE (waitFor ([&] { return page()->firmwareLabel->getText() == expectedFirmware; }));
            ASSERT_TRUE (instrument.waitUntilIdle());
            // The last reply's refresh has run.
            ASSERT_TRUE (waitFor ([&] { return ! editor->isTimerRunning (2); }));
        }
    };
}

TEST_F (PreferencesPageWithInstrument, BoxesShowWhatTheInstrumentReports)
{
    // The word holds 9 and the box shows "10": the channel is stored counting from zero and shown
    // counting from one.
    instrument.setGlobal (SimulatedSorvanta::midiChannelInWord, 9);
    instrument.setGlobal (8, 30);           // MIDI in transpose +6
    instrument.setGlobal (12, 1);           // poly voice number 2
    // Sending this CV mapping command to the instrument first makes its later reply carry the
    // mapping checked below.
    instrument.receive (juce::MidiMessage::createSysExMessage (
        std::vector<juce::uint8> { 0x04, 0x08, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x78, 0x41, 0x79, 0x11, 0x7B, 0x26 }.data(), 21));

    refreshFromInstrument ("1.0.2");

    EXPECT_EQ (shown ("MIDI_CH_IN"), "10");
    EXPECT_EQ (shown ("MIDI_IN_TRANSPOSE"), "6");
    EXPECT_EQ (shown ("PolyVoiceNumber"), "2");
    EXPECT_EQ (shown ("KB_PRIORITY"), "Last Note");
    EXPECT_EQ (page()->cvMappingBox1->getText(), "Mod Wheel");
    EXPECT_EQ (page()->cvMappingBox2->getText(), "Filter Cutoff Freq.");
    EXPECT_EQ (page()->cvMappingBox3->getText(), "Glide");
}

TEST_F (PreferencesPageWithInstrument, AChosenSettingEndsUpAsTheInstrumentHoldsIt)
{
    choose (*page()->getGlobalSettingBox ("MIDI_CH_IN"), "5");
    choose (*page()->cvMappingBox2, "LFO Rate");
    // Waits until both the instrument holds the new mapping and the model describes it, so neither
    // side lags when the checks run.
    ASSERT_TRUE (waitFor ([&] { return instrument.getCvMapping()[1] == 27 && model->getCvMappingDescription (1) == "LFO Rate"; }));
    ASSERT_TRUE (instrument.waitUntilIdle());
    ASSERT_TRUE (waitFor ([&] { return ! editor->isTimerRunning (2); }));   // the last reply's refresh has run

    EXPECT_EQ (instrument.getReceiveChannel(), 5);
    EXPECT_EQ (page()->cvMappingBox2->getText(), "LFO Rate");
    // The stored setting stays zero-based (4) while the instrument receives on channel 5.
    EXPECT_EQ (model->properties->getIntValue ("MIDI_CH_IN", -1), 4);
    EXPECT_EQ (shown ("MIDI_CH_IN"), "5");

    // The next knob goes out on the new channel, and the instrument follows it.
    instrument.clearReceivedMessages();
    // A parameter change after the channel switch has to go out as a controller on channel 5.
    setModelValue ("FilterResonance", 0.7f);
    ASSERT_TRUE (instrument.waitUntilIdle());
    const auto received = instrument.getReceivedMessages();
    ASSERT_FALSE (received.empty());
    EXPECT_TRUE (received.back().isController());
    EXPECT_EQ (received.back().getChannel(), 5);

    page()->restoreGlobalSettingsButton->triggerClick();
    // After restoring defaults, the instrument receives on channel 1 and the box shows "1".
    ASSERT_TRUE (waitFor ([&] { return shown ("MIDI_CH_IN") == "1"; }));
    EXPECT_EQ (instrument.getReceiveChannel(), 1);
}

TEST_F (PreferencesPageWithInstrument, ASettingsDumpOfTheWrongSizeLeavesTheBoxesAlone)
{
    instrument.setGlobal (SimulatedSorvanta::midiChannelInWord, 2);
    refreshFromInstrument ("1.0.2");
    ASSERT_EQ (shown ("MIDI_CH_IN"), "3");
    const auto cvShown = page()->cvMappingBox1->getText();

    instrument.setGlobal (SimulatedSorvanta::midiChannelInWord, 7);
    // The globals dump reply is made faulty; the firmware label then shows the error text, while
    // the boxes keep what they showed before.
    instrument.setReplyFault (SimulatedSorvanta::Reply::globalsDump, { false, 100, 0 });
    instrument.receive (juce::MidiMessage::createSysExMessage (
        std::vector<juce::uint8> { 0x04, 0x08, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x78, 0x41 }.data(), 17));
    refreshFromInstrument ("Invalid sysex: 100");

    EXPECT_EQ (shown ("MIDI_CH_IN"), "3");
    // The CV box keeps its text even though a new mapping was sent before the faulty refresh.
    EXPECT_EQ (page()->cvMappingBox1->getText(), cvShown);
}

//==============================================================================
TEST_F (PreferencesPageOnFakePorts, TheLinkLeadsToTheMakerWebSiteSetting)
{
    EXPECT_EQ (page->hyperlinkButton->getURL().toString (false), "https://www.zelk.example");

    // The editor is reopened after storing MakerWebSite, because the page reads the setting when
    // it is built; the page's link, its tooltip and the main page's link all take it.
    model->editorBeingDeleted (editor.get());
    editor.reset();
    model->properties->setValue ("MakerWebSite", "https://sorvanta.zelk.example/support");
    openEditor();

    EXPECT_EQ (page->hyperlinkButton->getURL().toString (false), "https://sorvanta.zelk.example/support");
    EXPECT_EQ (page->hyperlinkButton->getTooltip(), "https://sorvanta.zelk.example/support");
    EXPECT_EQ (editor->getMainPage()->webLinkButton->getURL().toString (false), "https://sorvanta.zelk.example/support");
}

TEST (PreferencesArtwork, EveryPictureOfThePageHasItsSizeAndItsStatesDiffer)
{
    // Looks up the resource under its name plus "_png"; a missing resource gives an invalid Image,
    // which the checks below fail on.
    auto decode = [] (const juce::String& name)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource ((name + "_png").toRawUTF8(), size);
        return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
    };

    EXPECT_EQ (decode ("prefspage_back").getBounds(), juce::Rectangle<int> (0, 0, 880, 620));

    const struct { const char* off; const char* on; int width, height; } pairs[] = {
        { "buttonnotecalibrationstartOff",         "buttonnotecalibrationstartOn",         279, 27 },
        { "buttonnotecalibrationstopOff",          "buttonnotecalibrationstopOn",          279, 27 },
        { "buttonpitchcvcalibration1voff",         "buttonpitchcvcalibration1von",         279, 27 },
        { "buttonpitchcvcalibration4voff",         "buttonpitchcvcalibration4von",         279, 27 },
        { "buttonrestoredefaultcvcalibrationOff",  "buttonrestoredefaultcvcalibrationOn",  279, 27 },
        { "buttonrestoredefaultcvmappingOff",      "buttonrestoredefaultcvmappingOn",      279, 27 },
        { "buttonrestoredefaultglobalsettingsOff", "buttonrestoredefaultglobalsettingsOn", 249, 27 },
        { "arrowupOff",                            "arrowupOn",                             10,  8 },
        { "arrowdownOff",                          "arrowdownOn",                           10,  8 },
    };

    for (const auto& p : pairs)
    {
        SCOPED_TRACE (p.off);
        const auto off = decode (p.off), on = decode (p.on);
        ASSERT_TRUE (off.isValid() && on.isValid());
        // Both states must share one size; this also keeps getPixelAt within bounds in the scan
        // below.
        EXPECT_EQ (off.getBounds(), juce::Rectangle<int> (p.width, p.height));
        EXPECT_EQ (on.getBounds(), juce::Rectangle<int> (p.width, p.height));

        bool differ = false;
        // The scan stops at the first differing pixel; identical pictures fail the check.
        for (int y = 0; y < off.getHeight() && ! differ; ++y)
            for (int x = 0; x < off.getWidth() && ! differ; ++x)
                differ = off.getPixelAt (x, y) != on.getPixelAt (x, y);
        EXPECT_TRUE (differ);
    }

    // The labels are drawn in: the two calibration voltages must not look alike.
    const auto oneVolt = decode ("buttonpitchcvcalibration1voff"), fourVolts = decode ("buttonpitchcvcalibration4voff");
    bool labelsDiffer = false;
    for (int y = 0; y < oneVolt.getHeight() && ! labelsDiffer; ++y)
        for (int x = 0; x < oneVolt.getWidth() && ! labelsDiffer; ++x)
            labelsDiffer = oneVolt.getPixelAt (x, y) != fourVolts.getPixelAt (x, y);
    EXPECT_TRUE (labelsDiffer);
}
