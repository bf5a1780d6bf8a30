// A small plug-in host that times a plug-in's editor as a host shows it
// (used by scripts/measure-performance.sh):
//
//   SorvantaEditorOpenHost BUNDLE.vst3 [OPENS]
//   SorvantaEditorOpenHost --close-after MS BUNDLE.vst3 [OPENS]
//   SorvantaEditorOpenHost --idle SECONDS BUNDLE.vst3 [OPENS]
//
// It loads the VST3, then opens its editor in a window OPENS times (default
// 6), closing it in between. For each open it prints "open N CREATE_MS
// SCREEN_MS": the host's createEditor call, and from before that call until
// the editor's pixels are on the X server. The first open in the process
// pays for what later ones share. The window's own background is the
// screen's unpainted colour, so only the plug-in's pixels count.
//
// --close-after keeps the editor open MS more once its pixels are on the
// screen, then closes it and prints "close N CLOSE_MS": from the host's
// first step of the close (taking the editor out of its window) until the
// editor is deleted and the window hidden, the time the host's window
// stands still. --idle keeps it open SECONDS with no input from the moment
// its pixels are on the screen, while another thread posts a message to the
// message thread every 4 ms, and prints "idle N LONGEST_MS P99_MS": how long
// a message waited before it ran, the longest and the 99th percentile.

#include "tools/ScreenWatcher.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <thread>
#include <vector>

class EditorOpenHost
{
public:
    explicit EditorOpenHost (const juce::File& bundle)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());
        if (found.isEmpty())
            throw std::runtime_error ("no VST3 plug-in in " + bundle.getFullPathName().toStdString());

        juce::String error;
        plugin = format.createInstanceFromDescription (*found[0], 44100.0, 256, error);
        if (plugin == nullptr)
            throw std::runtime_error ("the plug-in did not load: " + error.toStdString());
    }

    ~EditorOpenHost()
    {
        plugin.reset();
    }

    struct Times
    {
        double created = 0.0, onScreen = 0.0, closed = 0.0, longestWait = 0.0, p99Wait = 0.0;
    };

    /** One open; keptOpenMs after the pixels are on the screen it closes
        again, with messages posted and timed meanwhile when timeWaits is set. */
    Times open (double timeoutMs, double keptOpenMs = 0.0, bool timeWaits = false)
    {
        std::atomic<unsigned long> windowId { 0 };
        std::atomic<double> paintedAt { -1.0 };
        std::atomic<bool> stop { false };

        const double start = monotonicMs();
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        const double created = monotonicMs() - start;
        if (editor == nullptr)
            throw std::runtime_error ("the plug-in has no editor");

        // Watched from another thread with a connection of its own, so that
        // looking does not hold up the message thread's painting.
        std::thread watcher ([&]
        {
            ScreenWatcher screen;
            while (! stop && screen.isReady())
            {
                if (const auto id = windowId.load())
                    if (const auto area = screen.areaOf (id))
                        if (screen.paintedShare (*area) >= 0.9)
                        {
                            paintedAt = monotonicMs() - start;
                            return;
                        }
                usleep (500);
            }
        });

        juce::DocumentWindow window ("Editor", juce::Colour (0xff000000 | ScreenWatcher::unpainted), 0, true);
        window.setUsingNativeTitleBar (true);
        window.setContentNonOwned (editor.get(), true);
        window.setTopLeftPosition (100, 100);
        window.setVisible (true);
        if (auto* peer = window.getPeer())
            windowId = (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle();

        while (paintedAt < 0.0 && monotonicMs() - start < timeoutMs)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        stop = true;
        watcher.join();

        Times times;
        times.created = created;
        times.onScreen = paintedAt.load();

        if (paintedAt >= 0.0 && keptOpenMs > 0.0)
        {
            const auto waits = keepOpen (keptOpenMs, timeWaits);
            if (! waits.empty())
            {
                times.longestWait = waits.back();
                times.p99Wait = waits[(size_t) (0.99 * (double) (waits.size() - 1))];
            }
        }

        const double closeStart = monotonicMs();
        window.clearContentComponent();
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        window.setVisible (false);
        times.closed = monotonicMs() - closeStart;
        pump (300);   // the window gone and the root's colour back before the next open

        if (paintedAt < 0.0)
            throw std::runtime_error ("the editor's pixels did not reach the screen within "
                                      + std::to_string ((int) (timeoutMs / 1000)) + " s");
        return times;
    }

    /** Runs the message loop for that long; with timeWaits, the waits of the
        messages posted every 4 ms meanwhile, sorted. */
    static std::vector<double> keepOpen (double milliseconds, bool timeWaits)
    {
        // Shared with the messages: one still on its way at the end finds it alive.
        auto waits = std::make_shared<std::vector<double>>();
        std::atomic<bool> stop { false };
        std::thread poster;
        if (timeWaits)
        {
            waits->reserve ((size_t) (milliseconds / 4.0) + 16);
            poster = std::thread ([&stop, waits]
            {
                while (! stop)
                {
                    const double posted = monotonicMs();
                    juce::MessageManager::callAsync ([waits, posted] { waits->push_back (monotonicMs() - posted); });
                    std::this_thread::sleep_for (std::chrono::milliseconds (4));
                }
            });
        }

        const double end = monotonicMs() + milliseconds;
        while (monotonicMs() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) juce::jlimit (1.0, 50.0, end - monotonicMs()));

        if (! timeWaits)
            return {};

        stop = true;
        poster.join();
        auto sorted = *waits;
        std::sort (sorted.begin(), sorted.end());
        return sorted;
    }

    static void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

private:
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

namespace
{
    // Without a window manager JUCE asks for atoms nobody has made; only a
    // JUCE application installs a handler for the errors that follow.
    int ignoreXError (Display*, XErrorEvent*)   { return 0; }
}

int main (int argc, char** argv)
{
    const char* usage = "usage: SorvantaEditorOpenHost [--close-after MS | --idle SECONDS] BUNDLE.vst3 [OPENS]\n";
    double keptOpenMs = 0.0;
    bool timeWaits = false;
    int first = 1;
    if (argc > 2 && (std::strcmp (argv[1], "--close-after") == 0 || std::strcmp (argv[1], "--idle") == 0))
    {
        timeWaits = std::strcmp (argv[1], "--idle") == 0;
        keptOpenMs = juce::String (argv[2]).getDoubleValue() * (timeWaits ? 1000.0 : 1.0);
        first = 3;
        if (keptOpenMs <= 0.0)
        {
            std::cerr << usage;
            return 2;
        }
    }
    if (argc <= first)
    {
        std::cerr << usage;
        return 2;
    }
    const int opens = argc > first + 1 ? juce::jmax (1, juce::String (argv[first + 1]).getIntValue()) : 6;

    XSetErrorHandler (ignoreXError);
    {
        ScreenWatcher screen;
        if (! screen.isReady())
        {
            std::cerr << "SorvantaEditorOpenHost: no X server with the test extension at DISPLAY\n";
            return 1;
        }
        screen.paintRoot();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        EditorOpenHost host (juce::File::getCurrentWorkingDirectory().getChildFile (argv[first]));
        EditorOpenHost::pump (200);

        for (int i = 1; i <= opens; ++i)
        {
            const auto times = host.open (20000.0, keptOpenMs, timeWaits);
            std::cout << "open " << i << " " << juce::String (times.created, 1) << " " << juce::String (times.onScreen, 1) << std::endl;
            if (timeWaits)
                std::cout << "idle " << i << " " << juce::String (times.longestWait, 1) << " " << juce::String (times.p99Wait, 1) << std::endl;
            else if (keptOpenMs > 0.0)
                std::cout << "close " << i << " " << juce::String (times.closed, 1) << std::endl;
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "SorvantaEditorOpenHost: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
