#include "standalone/SorvantaEditorApplication.h"

#include "editor/ArtworkStore.h"

void SorvantaEditorApplication::initialise (const juce::String& commandLine)
{
    // The pictures decode on other cores while the window is built.
    ArtworkStore::prefetchAll();

    const auto arguments = juce::StringArray::fromTokens (commandLine, true);
    mainWindow = std::make_unique<MainWindow> (arguments.contains ("--simulator"));
}

void SorvantaEditorApplication::shutdown()
{
    mainWindow = nullptr;
}
