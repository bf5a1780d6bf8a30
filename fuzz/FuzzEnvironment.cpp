#include "fuzz/FuzzEnvironment.h"

#include <cstdlib>

// JUCE's own plug-in message thread drains the queue with this; it is not in
// a public header.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    juce::File makeHome()
    {
        // An empty value counts as unset.
        if (const char* given = std::getenv ("SORVANTA_FUZZ_HOME"); given != nullptr && *given != 0)
            return juce::File (juce::String::fromUTF8 (given));

        // With false, a numbered name is chosen when the folder exists already, so runs do not
        // share a home.
        return juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("sorvanta-fuzz-home", {}, false);
    }

    juce::File setHome (const juce::File& home)
    {
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        return home;
    }
}

FuzzEnvironment& FuzzEnvironment::get()
{
    // Made on first use and never destroyed, so the home and the model last across every input.
    static auto* environment = new FuzzEnvironment();
    return *environment;
}

FuzzEnvironment::FuzzEnvironment()
    : home (setHome (makeHome()))
{
    Alerts::setHandler (&alerts);
}

PluginAudioProcessor& FuzzEnvironment::getModel()
{
    if (model == nullptr)
    {
        model = std::make_unique<PluginAudioProcessor>();
        // The ports are scanned first, so the names can then be opened; the queue is drained last,
        // so the work that opening posted has run before the first input.
        model->rescanMidiPorts();
        model->openMidiOut (CheckingMidiProvider::outputName, false);
        model->openMidiIn (CheckingMidiProvider::inputName, false);
        model->setOpenLibrarian (&librarian);
        model->setOpenEditor (&editor);
        runPendingMessages();
    }
    return *model;
}

void FuzzEnvironment::runPendingMessages()
{
    // With true, the call returns false once nothing is pending rather than blocking.
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}

juce::StringArray FuzzEnvironment::namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    // A case-sensitive sort, so the targets can compare the result with a fixed list.
    names.sort (false);
    return names;
}
