// How long a window of the editor takes to be ready, measured inside one
// process: building the standalone's content or a plug-in editor and painting
// its first frame into an image, for the first open and for the later ones
// (which may reuse what the first decoded). Run by hand (figures in
// docs/performance.md):
//     SorvantaEditorOpenTimes [plugin|standalone] [opens] [pause between opens, ms]
// No display is needed; the frame is painted as the window would paint it.

#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/PluginAudioProcessorEditor.h"
#include "model/PluginAudioProcessor.h"
#include "standalone/MainComponent.h"

#include "tests/ProcessClock.h"

#include <cstdlib>
#include <iomanip>
#include <iostream>

namespace
{
    using ProcessClock::nowMs;

    double processCpuMs()   { return ProcessClock::cpuSeconds() * 1e3; }
}

int main (int argc, char** argv)
{
    const auto startMs = nowMs();
    const juce::String flavour = argc > 1 ? argv[1] : "plugin";
    const int opens = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 5;
    const int pauseMs = argc > 3 ? juce::jmax (0, juce::String (argv[3]).getIntValue()) : 0;

    const auto home = juce::File::createTempFile ("open-times-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<PluginAudioProcessor> pluginModel;

    if (flavour == "plugin")
        pluginModel = std::make_unique<PluginAudioProcessor>();

    std::cout << std::fixed << std::setprecision (1) << flavour << ", " << opens << " opens, "
              << pauseMs << " ms apart (wall ms / CPU ms of the process)\n";

    for (int open = 1; open <= opens; ++open)
    {
        const auto cpu0 = processCpuMs();
        const auto t0 = nowMs();
        std::unique_ptr<juce::Component> content;

        if (pluginModel != nullptr)
            content.reset (pluginModel->createEditor());
        else
            content = std::make_unique<MainComponent> (true);

        const auto built = nowMs();
        const auto frame = content->createComponentSnapshot (content->getLocalBounds());
        const auto painted = nowMs();
        const auto cpu1 = processCpuMs();

        std::cout << "open " << open << ": built " << built - t0 << ", first frame painted " << painted - built
                  << ", together " << painted - t0 << " (CPU " << cpu1 - cpu0 << ")";
        if (open == 1)
            std::cout << ", since main " << painted - startMs;
        std::cout << "\n";

        if (pluginModel != nullptr)
            pluginModel->editorBeingDeleted (dynamic_cast<juce::AudioProcessorEditor*> (content.get()));
        content.reset();

        if (pauseMs > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (pauseMs);
    }

    pluginModel.reset();
    home.deleteRecursively();
    return 0;
}
