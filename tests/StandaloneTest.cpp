/*
 * Checks the standalone window's start-up over three cases, each in a fresh home folder: ports may
 * be saved from an earlier run, then the main component is built. Each case checks the editor's
 * size and the opened output. It also checks whether the first-start hint appears once the first
 * frame is painted and the system font scan has ended. When the simulator output opened, it waits
 * for the simulator's sound to reach the model.
 */
#include "tests/EditorFixture.h"
#include "editor/SystemFontScan.h"
#include "standalone/MainComponent.h"

using namespace editor_test;

namespace
{
    struct Standalone : ::testing::Test
    {
        ScopedPrivateInstancePipe pipe;
        ScopedTestHome home;
        std::shared_ptr<SimulatorPortProvider> simulator = std::make_shared<SimulatorPortProvider>();
        // Installs the simulator as the source of MIDI ports for the fixture's lifetime; it must
        // be declared after simulator, whose pointer it is built from.
        MidiDevices::ScopedProviders installed { { simulator } };

        void savePorts (const juce::String& input, const juce::String& output)
        {
            // A separate standalone processor stands for an earlier run: it writes both port names
            // to the settings and saves them, so the component built next finds them at start.
            PluginAudioProcessor earlierRun (PluginAudioProcessor::Flavour::standalone);
            earlierRun.properties->setValue ("DefaultMidiInput", input);
            earlierRun.properties->setValue ("DefaultMidiOutput", output);
            earlierRun.properties->saveIfNeeded();
        }

        // True when any direct child is a bubble message, the form the first-start hint takes on
        // the editor.
        static bool showsFirstStartHint (juce::Component& editor)
        {
            for (auto* child : editor.getChildren())
                if (dynamic_cast<juce::BubbleMessageComponent*> (child) != nullptr)
                    return true;
            return false;
        }
    };
}

TEST_F (Standalone, TheSimulatorOptionStandsInOnlyWhereNoPortIsSaved)
{
    struct Case { const char* label; bool option; const char* savedPort; const char* expectedOutput; };
    const Case cases[] = {
        { "first start with the option", true,  "",          "Sorvanta Simulator" },
        { "first start without it",      false, "",          "" },
        { "ports saved, with the option", true, "Elsewhere", "" },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own home folder, so ports saved by one case cannot reach the next.
        ScopedTestHome freshHome;
        if (juce::String (c.savedPort).isNotEmpty())
            savePorts (c.savedPort, c.savedPort);

        auto content = std::make_unique<MainComponent> (c.option);
        auto& model = content->getModel();
        ASSERT_NE (content->getEditor(), nullptr) << c.label;
        EXPECT_EQ (content->getEditor()->getBounds(), juce::Rectangle<int> (0, 0, 880, 620)) << c.label;

        EXPECT_EQ (model.getOpenOutputName(), c.expectedOutput) << c.label;

        // The hint follows the window's first frame, once the system font it
        // is laid out in has been found.
        auto& editor = dynamic_cast<PluginAudioProcessorEditor&> (*content->getEditor());
        // Painting a snapshot gives the editor its first frame, which the hint waits for.
        editor.createComponentSnapshot (editor.getLocalBounds());
        ASSERT_TRUE (waitFor ([&] { return editor.hasShownFirstFrame() && SystemFontScan::isDone(); }, 20000)) << c.label;
        EditorWithInstrument::deliverPendingMessages();
        // The hint shows exactly when no output was opened, as in the second and third cases.
        EXPECT_EQ (showsFirstStartHint (editor), juce::String (c.expectedOutput).isEmpty()) << c.label;
        // With a port saved, the input setting must come through start-up unchanged.
        if (c.savedPort[0] != 0)
            EXPECT_EQ (model.properties->getValue ("DefaultMidiInput"), c.savedPort) << c.label;

        if (juce::String (c.expectedOutput).isNotEmpty())
        {
            // The simulated instrument's sound arrives and shows on the main page.
            const auto name = simulator->getInstrument().getEditBuffer()[1];
            EXPECT_TRUE (waitFor ([&] { return model.getCurrentPresetCopy().getWord (1) == name; })) << c.label;
        }

        content.reset();
    }
}
