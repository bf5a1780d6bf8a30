#include "standalone/SorvantaEditorApplication.h"

#include "editor/PluginAudioProcessorEditor.h"

void SorvantaEditorApplication::initialise (const juce::String& commandLine)
{
    // The pictures decode on another core while the window is built.
    PluginAudioProcessorEditor::prefetchArtwork();

    const auto arguments = juce::StringArray::fromTokens (commandLine, true);
    mainWindow = std::make_unique<MainWindow> (arguments.contains ("--simulator"));
}

void SorvantaEditorApplication::shutdown()
{
    mainWindow = nullptr;
}
