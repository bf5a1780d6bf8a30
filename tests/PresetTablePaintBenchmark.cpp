// A keystroke in the librarian's search field until the rows are painted:
// the whole editor with the librarian page on top, held where a window would
// hold it, so the paint covers what a window would repaint (the field's echo,
// the table, and whatever lies beneath them that is not hidden).

#include <benchmark/benchmark.h>

#include "editor/PluginAudioProcessorEditor.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/PresetsDisplay.h"
#include "model/PluginAudioProcessor.h"
#include "tests/RepaintSpy.h"
#include "tools/PresetLibraryGenerator.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <unistd.h>

namespace
{
    /** Folders of generated presets ("Pad 0" ... "Sweep 49999"), made once
        per run and size, removed at exit. */
    class GeneratedLibraries
    {
    public:
        ~GeneratedLibraries()
        {
            for (auto& [size, folder] : folders)
                folder.deleteRecursively();
        }

        const juce::File& get (int size)
        {
            auto& folder = folders[size];
            if (folder == juce::File())
                folder = make (size);
            return folder;
        }

    private:
        static juce::File make (int size)
        {
            const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("sorvanta-bench-painted-" + juce::String (size) + "-"
                                                              + juce::String ((int) ::getpid()), {}, false);
            PresetLibraryGenerator::fill (folder, size);
            return folder;
        }

        std::map<int, juce::File> folders;
    };

    GeneratedLibraries& libraries()
    {
        static GeneratedLibraries l;
        return l;
    }

    /** Settings in a temporary home for the benchmark's editor. */
    struct ScopedBenchmarkHome
    {
        ScopedBenchmarkHome()
        {
            if (const char* home = std::getenv ("HOME"))
                previous = home;
            folder.createDirectory();
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedBenchmarkHome()
        {
            ::setenv ("HOME", previous.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        juce::String previous;
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("sorvanta-bench-home", {}, false);
    };
}

static void PresetTableKeystrokePainted (benchmark::State& state)
{
    const auto& folder = libraries().get ((int) state.range (0));

    juce::ScopedJuceInitialiser_GUI gui;
    ScopedBenchmarkHome home;
    PluginAudioProcessor model;
    std::unique_ptr<juce::AudioProcessorEditor> editorOwner (model.createEditor());
    auto& editor = dynamic_cast<PluginAudioProcessorEditor&> (*editorOwner);

    {
        RepaintSpy window (editor);
        auto& page = *editor.getLibrarianPage();
        auto& table = *page.presetsDisplay;

        const auto waitForRows = [&]
        {
            while (table.isListing())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        };

        page.fadeInAndShow();
        table.loadData (folder);
        waitForRows();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        window.paintMarkedAreas();

        const char* typed[] = { "p", "pa", "pad", "pad ", "pad 1", "pad 12", "b", "ba", "bass 9", "" };
        size_t k = 0;
        double paintedPixels = 0;
        for (auto _ : state)
        {
            // What the field does for a keystroke: its text, then the page told.
            page.searchEditor->setText (typed[k++ % std::size (typed)], false);
            page.updateSearch();
            waitForRows();

            for (const auto& area : window.getMarkedAreas())
                paintedPixels += area.getWidth() * area.getHeight();
            window.paintMarkedAreas();
        }

        state.counters["rows"] = (double) table.getNumRows();
        state.counters["painted pixels"] = benchmark::Counter (paintedPixels, benchmark::Counter::kAvgIterations);
    }

    model.editorBeingDeleted (&editor);
    editorOwner.reset();
}
BENCHMARK (PresetTableKeystrokePainted)->Arg (10000)->Arg (50000)->ArgName ("presets")->Unit (benchmark::kMillisecond)->UseRealTime();
