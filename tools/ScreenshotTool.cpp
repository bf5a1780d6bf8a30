// Renders every page of the editor, with a sound from the simulated
// instrument loaded, to PNG files:
//     SorvantaScreenshotTool <output folder>
// It never uses a display, whether or not there is one, and it shares nothing
// with programs running beside it: its settings, data and pipes live in a
// throw-away home, and an alert is printed rather than shown.

#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/PluginAudioProcessorEditor.h"
#include "librarian/HardwareBank.h"
#include "librarian/PanelLibrarian.h"
#include "model/Alerts.h"
#include "model/DataLocations.h"
#include "model/PluginAudioProcessor.h"
#include "simulator/SimulatorPortProvider.h"

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace
{
    template <typename Condition>
    bool runUntil (Condition condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    void settle (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    juce::Button* findButton (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
            if (child->getName() == name)
                return dynamic_cast<juce::Button*> (child);
        return nullptr;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
    }

    /** Whatever a page would tell the user goes to the error output: a box
        would wait for a click nobody gives. */
    struct PrintedAlerts : Alerts::Handler
    {
        void showAlert (const juce::String& title, const juce::String& message) override
        {
            std::cerr << "alert: " << title << ": " << message << std::endl;
        }
    };

    /** Ends the program if the pictures are not done in time, so a page that
        hangs fails the run instead of stopping it for ever. */
    class Watchdog
    {
    public:
        explicit Watchdog (int seconds) : thread ([this, seconds]
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (! done.wait_for (lock, std::chrono::seconds (seconds), [this] { return finished; }))
            {
                std::cerr << "the pictures took longer than " << seconds << " s; giving up\n";
                std::_Exit (1);
            }
        }) {}

        ~Watchdog()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                finished = true;
            }
            done.notify_all();
            thread.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread thread;
    };
}

/** A small library of the kind a user builds: a few folders, presets of
    several categories, all made from the sound the instrument sent. */
static void fillLibrary (PluginAudioProcessor& model)
{
    struct Entry { const char* folder; const char* name; int category; };
    const Entry entries[] = {
        { "Factory Presets", "Fat Bass 2",    10 }, { "Factory Presets", "Fat Bass 10",  10 },
        { "Factory Presets", "Glass Keys",     0 }, { "Factory Presets", "Sync Sweep",    7 },
        { "Factory Presets", "Res Lead",       6 }, { "Factory Presets", "Sub Floor",    11 },
        { "Factory Presets", "Brass Stab",    12 }, { "Factory Presets", "Slow Motion",  15 },
        { "User",            "My Lead",        4 }, { "User",            "Night Drive",   8 },
        { "User/Live Set",   "Intro Drone",   14 }, { "User/Live Set",   "Kick Thump",   16 },
        { "Sound Design",    "Laser Zap",     17 }, { "Sound Design",    "Wind Noise",   17 },
    };

    const auto library = DataLocations::getLibraryFolder();
    for (const auto& e : entries)
    {
        auto preset = model.getCurrentPresetCopy();
        preset.setPresetName (e.name);
        preset.setPresetCategory (e.category);
        preset.fillMemoryFromPreset();

        const auto file = library.getChildFile (e.folder).getChildFile (juce::String (e.name) + ".syx");
        file.getParentDirectory().createDirectory();
        const auto& bytes = preset.getSysexBlock();
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " <output folder>\n";
        return 2;
    }

    const auto outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    outputFolder.createDirectory();

    // Pictures are drawn in memory. A display would only add windows: boxes
    // that crash or wait without a window manager, X errors that end the
    // program. Without DISPLAY JUCE would try :0 by itself, so it gets a name
    // no X server can have.
    setenv ("DISPLAY", "none", 1);
    unsetenv ("WAYLAND_DISPLAY");

    // A throw-away home: the pictures show a first start, and the user's own
    // settings and library stay untouched. The pipes live in it too, so a
    // plug-in editor open elsewhere is never found.
    const auto home = juce::File::createTempFile ("screenshot-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");
    const auto runtime = home.getChildFile ("runtime");
    mkdir (runtime.getFullPathName().toRawUTF8(), 0700);
    setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);

    PrintedAlerts alerts;
    Alerts::setHandler (&alerts);

    int result = 0;
    {
        const Watchdog watchdog (120);
        juce::ScopedJuceInitialiser_GUI juce;

        auto model = std::make_unique<PluginAudioProcessor> (PluginAudioProcessor::Flavour::standalone);
        model->openMidiIn (SimulatorPortProvider::portName, false);
        model->openMidiOut (SimulatorPortProvider::portName, false);

        // Slot 3 of the simulated instrument's factory bank, in its edit buffer.
        auto& instrument = SimulatorPortProvider::getShared()->getInstrument();
        instrument.setEditBuffer (instrument.getSlot (3));
        model->requestPanelSound();
        if (! runUntil ([&] { return model->getCurrentPresetCopy().getWord (1) != 0; }, 5000))
            std::cerr << "no sound arrived from the simulated instrument\n";

        fillLibrary (*model);

        // Drawn once first, as its window would be: the library is listed
        // after the editor's first frame.
        std::unique_ptr<juce::AudioProcessorEditor> editor (model->createEditor());
        editor->createComponentSnapshot ({ 1, 1 });
        settle (200);

        // The librarian page shows the instrument's bank, fetched as its get
        // button fetches it, with the slot of the sound selected.
        if (auto* librarian = dynamic_cast<PluginAudioProcessorEditor&> (*editor).getLibrarianPage())
        {
            librarian->getBankButton->triggerClick();
            if (runUntil ([&] { return librarian->isBankInSync() && ! librarian->isTimerRunning (PanelLibrarian::progressTimer); }, 8000))
                librarian->hardwareBank->sendProgramChange (3);
            else
                std::cerr << "no bank arrived from the simulated instrument\n";
            settle (400);
        }

        const std::pair<const char*, const char*> pages[] = {
            { "showSorvanta_k",     "screenshot-main.png" },
            { "showUnderTheWood_k", "screenshot-underthehood.png" },
            { "showExtended_k",     "screenshot-extended.png" },
            { "openPrefs_k",        "screenshot-preferences.png" },
            { "openLibrarian_k",    "screenshot-librarian.png" },
        };

        for (const auto& [buttonName, fileName] : pages)
        {
            // A page that cannot be reached or written fails the run, but the
            // other pictures are still made.
            auto* button = findButton (*editor, buttonName);
            if (button == nullptr)
            {
                std::cerr << "no button " << buttonName << " for " << fileName << "\n";
                result = 1;
                continue;
            }

            button->triggerClick();
            settle (150);

            const auto file = outputFolder.getChildFile (fileName);
            if (writePng (editor->createComponentSnapshot (editor->getLocalBounds()), file))
            {
                std::cout << file.getFullPathName() << "\n";
            }
            else
            {
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                result = 1;
            }
        }

        model->editorBeingDeleted (editor.get());
        editor.reset();
        model.reset();
    }

    Alerts::setHandler (nullptr);
    home.deleteRecursively();
    return result;
}
