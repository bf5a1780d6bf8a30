// A small plug-in host that times how long a plug-in's editor takes to open
// (used by scripts/measure-performance.sh):
//
//   SorvantaEditorOpenHost BUNDLE.vst3 [OPENS]
//
// It loads the VST3, then opens its editor in a window OPENS times (default
// 6), closing it in between, and prints for each open "open N CREATE_MS
// SCREEN_MS": the host's createEditor call, and from before that call until
// the editor's pixels are on the X server. The first open in the process
// pays for what later ones share. The window's own background is the
// screen's unpainted colour, so only the plug-in's pixels count.

#include "tools/ScreenWatcher.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>

#include <atomic>
#include <iostream>
#include <thread>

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

    /** One open: {createEditor ms, until on screen ms}. */
    std::pair<double, double> open (double timeoutMs)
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

        window.clearContentComponent();
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        window.setVisible (false);
        pump (300);   // the window gone and the root's colour back before the next open

        if (paintedAt < 0.0)
            throw std::runtime_error ("the editor's pixels did not reach the screen within "
                                      + std::to_string ((int) (timeoutMs / 1000)) + " s");
        return { created, paintedAt.load() };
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
    if (argc < 2)
    {
        std::cerr << "usage: SorvantaEditorOpenHost BUNDLE.vst3 [OPENS]\n";
        return 2;
    }
    const int opens = argc > 2 ? juce::jmax (1, juce::String (argv[2]).getIntValue()) : 6;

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
        EditorOpenHost host (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
        EditorOpenHost::pump (200);

        for (int i = 1; i <= opens; ++i)
        {
            const auto [created, onScreen] = host.open (20000.0);
            std::cout << "open " << i << " " << juce::String (created, 1) << " " << juce::String (onScreen, 1) << std::endl;
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << "SorvantaEditorOpenHost: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
