#include "standalone/SorvantaEditorApplication.h"

void SorvantaEditorApplication::initialise (const juce::String& commandLine)
{
    const auto arguments = juce::StringArray::fromTokens (commandLine, true);
    mainWindow = std::make_unique<MainWindow> (arguments.contains ("--simulator"));
}

void SorvantaEditorApplication::shutdown()
{
    mainWindow = nullptr;
}
