#include "tests/EditorFixture.h"
#include "tests/FakeMidiProvider.h"
#include "editor/PanelExtended.h"
#include "editor/PanelPreferences.h"
#include "editor/PanelSorvanta.h"
#include "editor/PanelUnderTheWood.h"
#include "editor/SystemFontScan.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/Presetsbrowser.h"
#include "librarian/PresetsDisplay.h"
#include "tests/LibraryTestSupport.h"
#include "tests/ScopedFolderReadWatch.h"

#include <filesystem>
#include <mutex>

#include <functional>
#include <optional>
#include <thread>

using namespace editor_test;

namespace
{
    struct EditorWindow : EditorWithInstrument
    {
        juce::Button& topButton (const char* name) const
        {
            auto* b = findChild<juce::Button> (*editor, name);
            EXPECT_NE (b, nullptr) << name;
            return *b;
        }

        void click (const char* name) const
        {
            topButton (name).triggerClick();
            deliverPendingMessages();   // the click comes as a message
        }

        /** The page the user sees: the highest visible one. */
        juce::Component* topPage() const
        {
            juce::Component* top = nullptr;
            for (auto* page : pages())
                if (page->isVisible() && (top == nullptr || editor->getIndexOfChildComponent (page) > editor->getIndexOfChildComponent (top)))
                    top = page;
            return top;
        }

        std::vector<juce::Component*> pages() const
        {
            return { (juce::Component*) editor->getUnderTheWoodPage(), (juce::Component*) editor->getExtendedPage(),
                     (juce::Component*) editor->getMainPage(), (juce::Component*) editor->getPreferencesPage(),
                     (juce::Component*) editor->getLibrarianPage() };
        }

        bool isBelow (juce::Component* lower, juce::Component* upper) const
        {
            return editor->getIndexOfChildComponent (lower) < editor->getIndexOfChildComponent (upper);
        }
    };

    juce::BubbleMessageComponent* findHint (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* bubble = dynamic_cast<juce::BubbleMessageComponent*> (child))
                return bubble;
        return nullptr;
    }
}

TEST_F (EditorWindow, OpensAtItsSizeWithTheMainPageOnTop)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 880, 620));
    EXPECT_EQ (topPage(), (juce::Component*) editor->getMainPage());
    EXPECT_EQ (editor->getCurrentPage(), 0);
    EXPECT_TRUE (topButton ("showSorvanta_k").getToggleState());

    for (auto* page : pages())
        EXPECT_EQ (page->getBounds(), juce::Rectangle<int> (0, 76, 880, 544));

    // Below the main page, in the order they were added.
    EXPECT_TRUE (isBelow (editor->getUnderTheWoodPage(), editor->getExtendedPage()));
    EXPECT_TRUE (isBelow (editor->getExtendedPage(), editor->getMainPage()));
}

TEST_F (EditorWindow, PageButtonsChooseTheSoundPageAndTheLampsFollowIt)
{
    const std::pair<const char*, int> cases[] = { { "showUnderTheWood_k", 1 }, { "showExtended_k", 2 }, { "showSorvanta_k", 0 } };
    for (const auto& [name, page] : cases)
    {
        click (name);
        EXPECT_EQ (editor->getCurrentPage(), page) << name;
        EXPECT_EQ (topPage(), pages()[page == 0 ? 2 : page == 1 ? 0 : 1]) << name;
        for (const auto& [other, unused] : cases)
            EXPECT_EQ (topButton (other).getToggleState(), juce::String (other) == name) << name << " / " << other;
    }
}

TEST_F (EditorWindow, PreferencesAndLibrarianButtonsRestackThePages)
{
    auto* prefs = (juce::Component*) editor->getPreferencesPage();
    auto* librarian = (juce::Component*) editor->getLibrarianPage();
    auto* main = (juce::Component*) editor->getMainPage();

    click ("openLibrarian_k");
    EXPECT_EQ (topPage(), librarian);
    EXPECT_TRUE (librarian->isVisible());

    // Preferences over an open librarian: the librarian is hidden.
    click ("openPrefs_k");
    EXPECT_FALSE (topButton ("openLibrarian_k").getToggleState());
    EXPECT_FALSE (librarian->isVisible());
    EXPECT_EQ (topPage(), prefs);

    // Librarian over the preferences: the preferences go to the back.
    click ("openLibrarian_k");
    EXPECT_FALSE (topButton ("openPrefs_k").getToggleState());
    EXPECT_EQ (topPage(), librarian);
    for (auto* page : pages())
        if (page != prefs)
            EXPECT_TRUE (isBelow (prefs, page));

    // A page button covers the librarian but leaves it shown...
    click ("showExtended_k");
    EXPECT_FALSE (topButton ("openLibrarian_k").getToggleState());
    EXPECT_TRUE (librarian->isVisible());
    EXPECT_EQ (topPage(), (juce::Component*) editor->getExtendedPage());
    EXPECT_TRUE (isBelow (librarian, editor->getExtendedPage()));

    // ...so its button brings it up again without a change of visibility.
    click ("openLibrarian_k");
    EXPECT_EQ (topPage(), librarian);

    click ("openLibrarian_k");
    EXPECT_FALSE (librarian->isVisible());
    EXPECT_EQ (topPage(), (juce::Component*) editor->getExtendedPage());

    // Preferences off uncovers what lay below them.
    click ("showSorvanta_k");
    click ("openPrefs_k");
    EXPECT_EQ (topPage(), prefs);
    click ("openPrefs_k");
    EXPECT_EQ (topPage(), main);
}

TEST_F (EditorWindow, OpeningThePreferencesAsksTheInstrumentForItsSettings)
{
    // The instrument now reports another firmware, and only its
    // global-settings dump answers, so only that can refresh the page.
    for (int i = 0; i < 3; ++i)
        instrument.setGlobal (SimulatedSorvanta::firstFirmwareWord + i, (std::uint16_t) (2 + i));
    instrument.setReplyFault (SimulatedSorvanta::Reply::cvMappingReply, { true });
    auto* firmware = editor->getPreferencesPage()->firmwareLabel.get();
    ASSERT_NE (firmware->getText(), "2.3.4");
    click ("openPrefs_k");

    // The global-settings dump is taken in; its reply restarts the refresh,
    // which shows it on the page and stops.
    ASSERT_TRUE (waitFor ([&] { return model->properties->getValue ("FirmwareVersion") == "2.3.4"; }));
    EXPECT_TRUE (waitFor ([&] { return firmware->getText() == "2.3.4"; })) << "the page shows " << firmware->getText();
    EXPECT_TRUE (waitFor ([&] { return ! editor->isTimerRunning (2); })) << "the refresh keeps running";

    ASSERT_TRUE (instrument.waitUntilIdle());
    int requests = 0;
    for (const auto& m : instrument.getReceivedMessages())
        requests += m.isSysEx() ? 1 : 0;
    EXPECT_EQ (requests, 2);
}

TEST_F (EditorWindow, ThePreferencesRefreshMayBeStartedFromAnotherThread)
{
    std::thread midiThread ([this] { editor->startPreferencesRefresh(); });
    midiThread.join();
    EXPECT_TRUE (editor->isTimerRunning (2));
    EXPECT_TRUE (waitFor ([&] { return ! editor->isTimerRunning (2); }, 500));
}

TEST_F (EditorWindow, TooltipsFollowTheSetting)
{
    auto& prefs = dynamic_cast<juce::SettableTooltipClient&> (topButton ("openPrefs_k"));

    model->properties->setValue ("TooltipsActive", true);
    oneTick();
    EXPECT_EQ (prefs.getTooltip(), "Click to open the preferences window");

    model->properties->setValue ("TooltipsActive", false);
    oneTick();
    for (auto* child : editor->getChildren())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (child))
            EXPECT_TRUE (client->getTooltip().isEmpty()) << child->getName();
}

TEST_F (EditorWindow, WithTooltipsOnTheFirstPollSetsTheirDelayBackTo300Milliseconds)
{
    // The window opens with a 500 ms delay whatever the setting says.
    struct Case { const char* what; std::optional<bool> setting; int afterThePoll; };
    const Case cases[] = {
        { "on",     true,         300 },
        { "off",    false,        500 },
        { "absent", std::nullopt, 500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        model->editorBeingDeleted (editor.get());
        editor.reset();
        if (c.setting)
            model->properties->setValue ("TooltipsActive", *c.setting);
        else
            model->properties->removeValue ("TooltipsActive");

        editor.reset (dynamic_cast<PluginAudioProcessorEditor*> (model->createEditor()));
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getTooltipDelay(), 500);
        oneTick();
        EXPECT_EQ (editor->getTooltipDelay(), c.afterThePoll);
        oneTick();
        EXPECT_EQ (editor->getTooltipDelay(), c.afterThePoll);
    }
}

TEST_F (EditorWindow, APollWithTheTooltipSettingUnchangedLeavesTheTooltipsAlone)
{
    auto& library = dynamic_cast<juce::SettableTooltipClient&> (topButton ("openLibrarian_k"));

    model->properties->setValue ("TooltipsActive", false);
    oneTick();
    library.setTooltip ("set since");
    oneTick();
    EXPECT_EQ (library.getTooltip(), "set since");

    model->properties->setValue ("TooltipsActive", true);
    oneTick();
    model->properties->setValue ("TooltipsActive", false);
    oneTick();
    EXPECT_TRUE (library.getTooltip().isEmpty());
}

namespace
{
    /** Counts its paints; paints nothing. */
    struct PaintCounter : juce::Component
    {
        void paint (juce::Graphics&) override   { ++paints; }
        int paints = 0;
    };
}

TEST_F (EditorWindow, OnlyThePageOnTopIsPainted)
{
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        { "main",        [&] { editor->switchEditorPanel (0); } },
        { "under",       [&] { editor->switchEditorPanel (1); } },
        { "extended",    [&] { editor->switchEditorPanel (2); } },
        { "preferences", [&] { editor->getPreferencesPage()->toFront (false); } },
        { "librarian",   [&] { editor->getLibrarianPage()->fadeInAndShow(); } },
    };

    // A counter on every page, at the same place of the window.
    std::vector<std::unique_ptr<PaintCounter>> counters;
    for (auto* page : pages())
    {
        counters.push_back (std::make_unique<PaintCounter>());
        page->addAndMakeVisible (*counters.back());
        counters.back()->setBounds (400, 200, 20, 20);
    }

    for (const auto& [name, bringToTop] : cases)
    {
        bringToTop();
        for (auto& c : counters)
            c->paints = 0;

        editor->createComponentSnapshot (editor->getLocalBounds());

        for (size_t i = 0; i < counters.size(); ++i)
            EXPECT_EQ (counters[i]->paints, pages()[i] == topPage() ? 1 : 0) << name << ", page " << i;
    }

    for (size_t i = 0; i < counters.size(); ++i)
        pages()[i]->removeChildComponent (counters[i].get());
}

//==============================================================================
namespace
{
    /** A plug-in model on fake ports, so the test sees the exact bytes sent. */
    struct EditorOnFakePorts : ::testing::Test
    {
        ScopedPrivateInstancePipe pipe;
        ScopedTestHome home;
        ScopedFakeMidi midi { std::make_shared<FakeMidiProvider> (juce::StringArray { "In" }, juce::StringArray { "Out" }) };
        std::unique_ptr<PluginAudioProcessor> model = std::make_unique<PluginAudioProcessor>();

        std::unique_ptr<PluginAudioProcessorEditor> openEditor()
        {
            return std::unique_ptr<PluginAudioProcessorEditor> (dynamic_cast<PluginAudioProcessorEditor*> (model->createEditor()));
        }

        void close (std::unique_ptr<PluginAudioProcessorEditor>& editor)
        {
            model->editorBeingDeleted (editor.get());
            editor.reset();
        }

        /** Runs the message loop until a message posted now has come through. */
        static void deliverPendingMessages()
        {
            EditorWithInstrument::deliverPendingMessages();
        }
    };

    /** How many pixels differ between two pictures of the same size. */
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return a.getWidth() * a.getHeight();

        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                    ++count;
        return count;
    }
}

TEST_F (EditorOnFakePorts, APluginEditorAsksForTheSoundUnlessTheHostRestoredOne)
{
    ASSERT_TRUE (model->openMidiOut ("Out", false));

    for (const bool restored : { false, true })
    {
        model->stateRestored = restored;
        midi.provider->clearSent();
        auto editor = openEditor();

        // The librarian page, shown while the editor is built, first checks
        // the connection (its bank is not in sync): All Notes Off and a
        // global-settings request. Then comes the editor's own request.
        std::vector<juce::String> sent;
        for (const auto& m : midi.provider->getSentMessages())
            sent.push_back (hexFromBytes (m.getRawData(), (size_t) m.getRawDataSize()));

        std::vector<juce::String> expected { "B0 7B 00", "F0 04 08 06 05 00 00 00 00 00 00 00 00 00 00 00 F7" };
        if (! restored)
            expected.push_back ("F0 04 08 06 03 00 00 00 00 00 00 00 00 00 00 00 F7");   // edit-buffer request
        EXPECT_EQ (sent, expected) << (restored ? "restored" : "fresh");
        close (editor);
    }
}

TEST_F (EditorOnFakePorts, TheFirstStartHintShowsOnlyWhileNoOutputHasOpened)
{
    auto withoutOutput = openEditor();

    // It follows the first frame, once the system font it needs is found.
    EXPECT_EQ (findHint (*withoutOutput), nullptr);
    withoutOutput->createComponentSnapshot (withoutOutput->getLocalBounds());
    ASSERT_TRUE (waitFor ([&] { return findHint (*withoutOutput) != nullptr; }, 20000));
    auto* hint = findHint (*withoutOutput);
    EXPECT_TRUE (hint->isVisible());
    EXPECT_TRUE (hint->isAlwaysOnTop());
    close (withoutOutput);

    ASSERT_TRUE (model->openMidiOut ("Out", false));
    auto withOutput = openEditor();
    withOutput->createComponentSnapshot (withOutput->getLocalBounds());
    ASSERT_TRUE (waitFor ([&] { return withOutput->hasShownFirstFrame() && SystemFontScan::isDone(); }, 20000));
    ASSERT_TRUE (::deliverPendingMessages());
    EXPECT_EQ (findHint (*withOutput), nullptr);
    close (withOutput);
}

TEST_F (EditorOnFakePorts, TheFirstFrameShowsTheCurrentSound)
{
    ASSERT_TRUE (model->openMidiOut ("Out", false));
    ASSERT_TRUE (model->openMidiIn ("In", false));

    // A sound unlike the controls' defaults, with its own name and category.
    SysexReader sound;
    sound.fillPresetFromMemory (presetBytes ("Lead 042", 3, 7));
    model->loadPreset (sound, false);

    // Traffic while the window is built: the editor asks for the sound, the
    // instrument answers with a note. What was posted meanwhile (the main
    // page button's click, the lamps' signals) arrives before a window's
    // first paint.
    auto editor = openEditor();
    midi.provider->playIntoInputs (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    deliverPendingMessages();
    const auto firstFrame = editor->createComponentSnapshot (editor->getLocalBounds());

    // What was sent and received before the first frame lights no lamp.
    EXPECT_FALSE (editor->getMainPage()->midiOutLed->isLit());
    EXPECT_FALSE (editor->getMainPage()->midiInLed->isLit());
    ASSERT_TRUE (waitFor ([&] { return editor->hasShownFirstFrame(); }));

    // The first frame shows what the polls show afterwards: the sound's
    // knobs, switches and boxes, and its name and category in the top bar.
    editor->timerCallback (1);
    ASSERT_TRUE (waitFor ([&] { return ! editor->isListingSelectorFolder(); }));
    editor->timerCallback (1);
    const auto polled = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (differingPixels (firstFrame, polled), 0) << "the first frame was not the polled one";

    auto* presetShown = findChild<juce::ComboBox> (*editor, "presetSelector_k");
    ASSERT_NE (presetShown, nullptr);
    EXPECT_EQ (presetShown->getText(), juce::String ("Lead 042"));
    const auto& knob = *editor->getMainPage()->FilterCutoffFreq;
    const int cutoff = model->parameters.getParameterIDFromName ("FilterCutoffFreq");
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    EXPECT_EQ (knob.getValue(), model->parameters.convertFrom01 (cutoff, model->getParameter (cutoff)));
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    EXPECT_NE (knob.getValue(), knob.getMinimum());

    // Traffic after the first frame lights the lamps.
    midi.provider->playIntoInputs (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    EXPECT_TRUE (waitFor ([&] { return editor->getMainPage()->midiInLed->isLit(); }, 5000));
    close (editor);
}

TEST_F (EditorOnFakePorts, TheLibraryIsListedAfterTheFirstFrame)
{
    constexpr int presets = 12;
    for (int i = 0; i < presets; ++i)
        writePreset (model->libraryFolder.getChildFile ("Pad " + juce::String (i) + ".syx"), "Pad " + juce::String (i), 1, i);
    writePreset (model->libraryFolder.getChildFile ("Pads/Warm/warm.syx"), "Warm");
    model->properties->setValue ("PresetSelectorFolder", model->libraryFolder.getFullPathName());

    // Every read of a library folder, by any thread, is noted with whether
    // the first frame had been asked for.
    const juce::File library (juce::String (std::filesystem::canonical (model->libraryFolder.getFullPathName().toStdString()).c_str()));
    std::atomic<bool> drawing { false };
    std::atomic<int> readsAfter { 0 };
    std::mutex lock;
    juce::StringArray readBefore;
    ScopedFolderReadWatch watch ([&] (const juce::File& folder)
    {
        if (folder != library && ! folder.isAChildOf (library))
            return;
        if (drawing)
            ++readsAfter;
        else
        {
            const std::lock_guard<std::mutex> guard (lock);
            readBefore.addIfNotAlreadyThere (folder.getRelativePathFrom (library));
        }
    });

    auto editor = openEditor();
    auto& page = *editor->getLibrarianPage();

    // Built, and polled, but not drawn yet: nothing of the library is read.
    editor->timerCallback (1);
    deliverPendingMessages();
    EXPECT_FALSE (page.presetsDisplay->isListing()) << "the preset table was listed before the first frame";
    EXPECT_FALSE (page.presetsBrowser->hasStartedListing()) << "the folder tree was listed before the first frame";
    EXPECT_FALSE (editor->isListingSelectorFolder()) << "the selectors were listed before the first frame";
    EXPECT_EQ (page.presetsDisplay->getNumRows(), 0);

    // After the first frame the table, the tree and the selectors list it.
    drawing = true;
    editor->createComponentSnapshot ({ 1, 1 });
    ASSERT_TRUE (waitFor ([&] { return editor->hasShownFirstFrame(); }));
    EXPECT_TRUE (page.presetsBrowser->hasStartedListing());
    EXPECT_TRUE (waitFor ([&] { return page.presetsDisplay->getNumRows() == presets + 1; }, 20000));
    // "Factory Presets", "Pads", "Warm" and "User".
    EXPECT_TRUE (waitFor ([&] { return ! page.presetsBrowser->isLoading() && page.presetsBrowser->tree->getNumRowsInTree() == 4; }, 20000))
        << "the folder tree was not listed";
    editor->timerCallback (1);
    EXPECT_TRUE (waitFor ([&] { return (int) editor->getSelectorLists().getEntries().size() == presets; }, 20000));
    close (editor);

    const std::lock_guard<std::mutex> guard (lock);
    EXPECT_TRUE (readBefore.isEmpty()) << "read before the first frame: " << readBefore.joinIntoString (", ");
    EXPECT_GT (readsAfter.load(), 0);
}

TEST_F (EditorOnFakePorts, TheEditorRegistersWithTheModelForItsLife)
{
    auto editor = openEditor();
    const bool inputOpened = model->openMidiIn ("In", false);
    ASSERT_TRUE (inputOpened);
    editor->createComponentSnapshot ({ 1, 1 });
    ASSERT_TRUE (waitFor ([&] { return editor->hasShownFirstFrame(); }));

    // The incoming lamp of the current page follows the model's signal.
    midi.provider->playIntoInputs (juce::MidiMessage::controllerEvent (1, 19, 5));
    ASSERT_TRUE (waitFor ([&] { return editor->getMainPage()->midiInLed->isLit(); }, 1000));

    close (editor);
    EXPECT_FALSE ((bool) model->incomingActivity.onActivity);
    EXPECT_FALSE ((bool) model->outgoingActivity.onActivity);

    // The MIDI thread finds no editor to start a refresh on.
    midi.provider->playIntoInputs (juce::MidiMessage::controllerEvent (1, 19, 6));
    runLoop (30);
}

TEST_F (EditorOnFakePorts, TheStandaloneGivesWayToAnOpenPluginEditor)
{
    AlertRecorder alerts;
    auto pluginEditor = openEditor();

    PluginAudioProcessor standaloneModel (PluginAudioProcessor::Flavour::standalone);
    auto standaloneEditor = std::unique_ptr<PluginAudioProcessorEditor> (
        dynamic_cast<PluginAudioProcessorEditor*> (standaloneModel.createEditor()));
    EXPECT_TRUE (standaloneEditor->isTimerRunning (3));
    EXPECT_FALSE (pluginEditor->isTimerRunning (3));

    ASSERT_TRUE (waitFor ([&] { return ! alerts.getAlerts().empty(); }, 3000));
    const auto shown = alerts.getAlerts();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "Zelk Sorvanta : Plugin version is already running !");
    EXPECT_EQ (shown[0].message, "This application will now quit.");
    EXPECT_FALSE (standaloneEditor->isTimerRunning (3));

    standaloneModel.editorBeingDeleted (standaloneEditor.get());
    standaloneEditor.reset();
    close (pluginEditor);
}
