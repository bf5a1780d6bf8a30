// How long a message posted to the message thread waits before it runs while
// an editor window is open and idle: what a knob drag, a repaint or a MIDI
// lamp waits for. Run by hand (figures in docs/performance.md):
//     SorvantaMessageThreadDelay [standalone|plugin] [seconds]
// With a display the editor is put in a real window; without one it is only
// built, which runs the same timers.

#include <juce_gui_extra/juce_gui_extra.h>

#include "model/PluginAudioProcessor.h"
#include "standalone/MainComponent.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }
}

int main (int argc, char** argv)
{
    const juce::String flavour = argc > 1 ? argv[1] : "standalone";
    const int seconds = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 20;

    const auto home = juce::File::createTempFile ("delay-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    juce::ScopedJuceInitialiser_GUI juce;
    const bool standalone = flavour != "plugin";

    std::unique_ptr<juce::Component> content;
    std::unique_ptr<PluginAudioProcessor> pluginModel;

    if (standalone)
    {
        content = std::make_unique<MainComponent> (true);
    }
    else
    {
        pluginModel = std::make_unique<PluginAudioProcessor>();
        content.reset (pluginModel->createEditor());
    }

    const bool onScreen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    if (onScreen)
    {
        content->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        content->setVisible (true);
    }

    // Let start-up work settle before measuring.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);

    std::vector<double> delays;
    delays.reserve ((size_t) seconds * 250);
    std::atomic<bool> stop { false };

    std::thread poster ([&]
    {
        while (! stop)
        {
            const double posted = nowMs();
            juce::MessageManager::callAsync ([&delays, posted] { delays.push_back (nowMs() - posted); });
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        }
    });

    juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 1000);
    stop = true;
    poster.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

    std::sort (delays.begin(), delays.end());
    auto at = [&] (double q) { return delays.empty() ? 0.0 : delays[(size_t) (q * (double) (delays.size() - 1))]; };

    std::cout << (standalone ? "standalone" : "plugin") << " editor, " << (onScreen ? "in a window" : "no display")
              << ", " << seconds << " s, " << delays.size() << " messages\n"
              << "message-thread delay: median " << at (0.5) << " ms, p99 " << at (0.99)
              << " ms, max " << (delays.empty() ? 0.0 : delays.back()) << " ms\n";

    if (pluginModel != nullptr)
        pluginModel->editorBeingDeleted (dynamic_cast<juce::AudioProcessorEditor*> (content.get()));
    content.reset();
    pluginModel.reset();
    home.deleteRecursively();
    return 0;
}
