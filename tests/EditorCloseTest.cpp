// Closing a window while the library is being listed: the listings (the
// preset table's, the folder tree's, the top bar's) stop within a few
// milliseconds of their owner going, so a host's window, or the standalone
// at quit, never waits for a large library.

#include "tests/EditorFixture.h"
#include "tests/FakeMidiProvider.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/PresetFolderScanner.h"
#include "model/DataLocations.h"
#include "standalone/MainComponent.h"
#include "tests/GeneratedLibrary.h"

#include <functional>
#include <iostream>
#include <map>

using namespace editor_test;

namespace
{
    /** A window of the program as its owner opens and closes it: a host
        with the plug-in's editor, or the standalone's window content. */
    struct OpenWindow
    {
        virtual ~OpenWindow() = default;
        virtual PluginAudioProcessorEditor& getEditor() = 0;
        virtual void close() = 0;
    };

    struct PluginEditorInAHost : OpenWindow
    {
        PluginEditorInAHost()
            : editor (dynamic_cast<PluginAudioProcessorEditor*> (model->createEditor()))
        {
        }

        PluginAudioProcessorEditor& getEditor() override   { return *editor; }

        void close() override
        {
            model->editorBeingDeleted (editor.get());
            editor.reset();
        }

        std::unique_ptr<PluginAudioProcessor> model = std::make_unique<PluginAudioProcessor>();
        std::unique_ptr<PluginAudioProcessorEditor> editor;
    };

    struct StandaloneContent : OpenWindow
    {
        PluginAudioProcessorEditor& getEditor() override   { return *dynamic_cast<PluginAudioProcessorEditor*> (content->getEditor()); }
        void close() override                              { content.reset(); }   // as at quit: the editor, then the model

        std::unique_ptr<MainComponent> content = std::make_unique<MainComponent> (false);
    };

    struct Flavour
    {
        const char* what;
        std::function<std::unique_ptr<OpenWindow>()> open;
    };

    const Flavour flavours[] = {
        { "plug-in editor in a host", [] { return std::make_unique<PluginEditorInAHost>(); } },
        { "standalone window at quit", [] { return std::make_unique<StandaloneContent>(); } },
    };

    /** Opens the window and draws its first frame, after which the library
        is listed. */
    std::unique_ptr<OpenWindow> openAndDraw (const Flavour& flavour)
    {
        auto window = flavour.open();
        window->getEditor().createComponentSnapshot ({ 1, 1 });
        EXPECT_TRUE (waitFor ([&] { return window->getEditor().hasShownFirstFrame(); }, 30000));
        return window;
    }

    double closeTimed (OpenWindow& window)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        window.close();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    juce::int64 filesRead()   { return PresetFolderScanner::getShared().getStatistics().filesRead; }
}

TEST (EditorClose, ClosingWhileFiftyThousandPresetsAreListedTakesNoLongerThanWithAnEmptyLibrary)
{
    constexpr int presets = 50000;
    ScopedPrivateInstancePipe pipe;
    ScopedTestHome home;
    ScopedFakeMidi midi { std::make_shared<FakeMidiProvider> (juce::StringArray {}, juce::StringArray {}) };

    // This run's own figure with nothing to list, the slowest of a few.
    std::map<std::string, double> emptyClose;
    for (const auto& flavour : flavours)
        for (int round = 0; round < 3; ++round)
        {
            auto window = openAndDraw (flavour);
            emptyClose[flavour.what] = juce::jmax (emptyClose[flavour.what], closeTimed (*window));
        }

    // The library becomes a link to the generated presets.
    GeneratedLibrary generated (presets);
    ASSERT_TRUE (generated.made);
    const auto library = DataLocations::getLibraryFolder();
    removeEverything (library);
    ASSERT_TRUE (generated.folder.createSymbolicLink (library, false));

    for (const auto& flavour : flavours)
    {
        SCOPED_TRACE (flavour.what);
        PresetFolderScanner::getShared().clearCache();   // every preset is read, as in a fresh process

        auto window = openAndDraw (flavour);
        const auto before = filesRead();

        // Well under way (the bank's slot files, read beside it, are fewer).
        ASSERT_TRUE (waitFor ([&] { return filesRead() - before >= 1000; }, 60000)) << "the library was not listed";
        const auto closeMs = closeTimed (*window);
        const auto read = filesRead() - before;

        EXPECT_LT (read, presets) << "the listing went on to its end";
        EXPECT_LT (closeMs, 2.0 * emptyClose[flavour.what] + 250.0)
            << "closed in " << closeMs << " ms; with an empty library in " << emptyClose[flavour.what] << " ms";
        std::cout << flavour.what << ": closed in " << juce::String (closeMs, 1) << " ms while listing ("
                  << read << " of " << presets << " presets read); with an empty library "
                  << juce::String (emptyClose[flavour.what], 1) << " ms" << std::endl;
    }
}
