// Renders every page of the editor, with a sound from the simulated
// instrument loaded, to PNG files. Needs no display:
//     SorvantaScreenshotTool <output folder>

#include <juce_gui_extra/juce_gui_extra.h>

#include "editor/PluginAudioProcessorEditor.h"
#include "model/PluginAudioProcessor.h"
#include "simulator/SimulatorPortProvider.h"

#include <cstdlib>
#include <iostream>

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

    // A throw-away home: the pictures show a first start, and the user's own
    // settings and library stay untouched.
    const auto home = juce::File::createTempFile ("screenshot-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    int result = 0;
    {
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

        std::unique_ptr<juce::AudioProcessorEditor> editor (model->createEditor());
        settle (200);

        const std::pair<const char*, const char*> pages[] = {
            { "showSorvanta_k",     "screenshot-main.png" },
            { "showUnderTheWood_k", "screenshot-underthehood.png" },
            { "showExtended_k",     "screenshot-extended.png" },
            { "openPrefs_k",        "screenshot-preferences.png" },
            { "openLibrarian_k",    "screenshot-librarian.png" },
        };

        for (const auto& [buttonName, fileName] : pages)
        {
            if (auto* button = findButton (*editor, buttonName))
                button->triggerClick();
            settle (150);

            const auto file = outputFolder.getChildFile (fileName);
            if (writePng (editor->createComponentSnapshot (editor->getLocalBounds()), file))
                std::cout << file.getFullPathName() << "\n";
            else
                result = 1;
        }

        model->editorBeingDeleted (editor.get());
        editor.reset();
        model.reset();
    }

    home.deleteRecursively();
    return result;
}
