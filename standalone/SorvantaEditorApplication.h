#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "standalone/MainWindow.h"

/** The standalone editor: one window, one copy per user. A second launch
    hands over to the running copy, which ignores it. */
class SorvantaEditorApplication : public juce::JUCEApplication
{
public:
    SorvantaEditorApplication() = default;
    ~SorvantaEditorApplication() override = default;

    const juce::String getApplicationName() override        { return "ZelkSorvanta"; }
    const juce::String getApplicationVersion() override     { return "3.0.4"; }
    bool moreThanOneInstanceAllowed() override              { return false; }

    /** "--simulator": without saved MIDI ports, start with the simulated instrument. */
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override                     { quit(); }

private:
    std::unique_ptr<MainWindow> mainWindow;
};
