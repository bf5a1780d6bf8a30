#include "tests/EditorFixture.h"
#include "tests/FakeMidiProvider.h"
#include "editor/PanelExtended.h"
#include "editor/PanelPreferences.h"
#include "editor/PanelSorvanta.h"
#include "editor/PanelUnderTheWood.h"
#include "librarian/PanelLibrarian.h"

#include <functional>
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
    };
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

    // It follows the first frame.
    EXPECT_EQ (findHint (*withoutOutput), nullptr);
    withoutOutput->createComponentSnapshot (withoutOutput->getLocalBounds());
    ASSERT_TRUE (waitFor ([&] { return findHint (*withoutOutput) != nullptr; }));
    auto* hint = findHint (*withoutOutput);
    EXPECT_TRUE (hint->isVisible());
    EXPECT_TRUE (hint->isAlwaysOnTop());
    close (withoutOutput);

    ASSERT_TRUE (model->openMidiOut ("Out", false));
    auto withOutput = openEditor();
    withOutput->createComponentSnapshot (withOutput->getLocalBounds());
    ASSERT_TRUE (deliverPendingMessages());
    EXPECT_EQ (findHint (*withOutput), nullptr);
    close (withOutput);
}

TEST_F (EditorOnFakePorts, TheEditorRegistersWithTheModelForItsLife)
{
    auto editor = openEditor();
    const bool inputOpened = model->openMidiIn ("In", false);
    ASSERT_TRUE (inputOpened);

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
