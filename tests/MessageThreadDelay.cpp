// What an open, idle editor costs: the CPU the process takes while nothing
// happens, and how long a message posted to the message thread waits before
// it runs (what a knob drag, a repaint or a MIDI lamp waits for). Run by hand
// (figures in docs/performance.md):
//     SorvantaMessageThreadDelay [standalone|plugin|empty] [seconds]
// "empty" is a bare component, for JUCE's own share. With a display the
// component is put in a real window; without one it is only built, which
// runs the same timers.

#include <juce_gui_extra/juce_gui_extra.h>

#include "model/PluginAudioProcessor.h"
#include "standalone/MainComponent.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include "tests/ProcessClock.h"

#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
    using ProcessClock::nowMs;
    using ProcessClock::cpuSeconds;

    // Without a window manager JUCE asks for atoms nobody has made; only a
    // JUCE application installs a handler for the errors that follow.
    int ignoreXError (Display*, XErrorEvent*)   { return 0; }
}

int main (int argc, char** argv)
{
    const juce::String flavour = argc > 1 ? argv[1] : "standalone";
    const int seconds = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 20;

    const auto home = juce::File::createTempFile ("delay-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    XSetErrorHandler (ignoreXError);

    juce::ScopedJuceInitialiser_GUI juce;

    std::unique_ptr<juce::Component> content;
    std::unique_ptr<PluginAudioProcessor> pluginModel;

    if (flavour == "plugin")
    {
        pluginModel = std::make_unique<PluginAudioProcessor>();
        content.reset (pluginModel->createEditor());
    }
    else if (flavour == "empty")
    {
        content = std::make_unique<juce::Component>();
        content->setSize (880, 620);
    }
    else
    {
        content = std::make_unique<MainComponent> (true);
    }

    const bool onScreen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    if (onScreen)
    {
        content->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        content->setVisible (true);
    }

    // One real dispatch loop for the whole run (runDispatchLoopUntil would
    // poll every millisecond and measure itself): start-up settles, then the
    // idle CPU is taken, then the delays.
    double cpuStart = 0.0, idleStart = 0.0, idleCpu = 0.0;
    std::vector<double> delays;
    delays.reserve ((size_t) seconds * 250);
    std::atomic<bool> stop { false };
    std::thread poster;

    juce::Timer::callAfterDelay (3000, [&]
    {
        cpuStart = cpuSeconds();
        idleStart = nowMs();

        juce::Timer::callAfterDelay (seconds * 1000, [&]
        {
            idleCpu = 100.0 * (cpuSeconds() - cpuStart) / ((nowMs() - idleStart) / 1000.0);

            poster = std::thread ([&]
            {
                while (! stop)
                {
                    const double posted = nowMs();
                    juce::MessageManager::callAsync ([&delays, posted] { delays.push_back (nowMs() - posted); });
                    std::this_thread::sleep_for (std::chrono::milliseconds (4));
                }
            });

            juce::Timer::callAfterDelay (seconds * 1000, [&]
            {
                stop = true;
                poster.join();
                juce::Timer::callAfterDelay (300, [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
            });
        });
    });

    juce::MessageManager::getInstance()->runDispatchLoop();

    std::sort (delays.begin(), delays.end());
    auto at = [&] (double q) { return delays.empty() ? 0.0 : delays[(size_t) (q * (double) (delays.size() - 1))]; };

    std::cout << flavour << ", " << (onScreen ? "in a window" : "no display") << ", " << seconds << " s each\n"
              << "idle CPU: " << idleCpu << " % of a core\n"
              << "message-thread delay over " << delays.size() << " messages: median " << at (0.5)
              << " ms, p99 " << at (0.99) << " ms, max " << (delays.empty() ? 0.0 : delays.back()) << " ms\n";

    if (pluginModel != nullptr)
        pluginModel->editorBeingDeleted (dynamic_cast<juce::AudioProcessorEditor*> (content.get()));
    content.reset();
    pluginModel.reset();
    home.deleteRecursively();
    return 0;
}
