#include "librarian/Presetsbrowser.h"
#include "librarian/PanelLibrarian.h"
#include "model/PluginAudioProcessor.h"

Presetsbrowser::Presetsbrowser (PanelLibrarian* owner) : librarian (owner)
{
    if (librarian != nullptr && librarian->processor != nullptr)
        libraryFolder = librarian->processor->libraryFolder;
}

Presetsbrowser::~Presetsbrowser() = default;

void Presetsbrowser::refresh()
{
}

juce::File Presetsbrowser::getSelectedFolder() const
{
    return libraryFolder;
}

juce::ScrollBar* Presetsbrowser::getVerticalScrollBar()
{
    return nullptr;
}
