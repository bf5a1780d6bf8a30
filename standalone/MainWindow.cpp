/*
 * Builds the native-titled, fixed-size window that owns the main component, and turns its close
 * button into the application's quit request.
 */
#include "standalone/MainWindow.h"
#include "standalone/MainComponent.h"

MainWindow::MainWindow (bool useSimulatorWhenNoPortsSaved)
    : juce::DocumentWindow ("Sorvanta Editor", juce::Colours::lightgrey,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    // The window owns and deletes the component.
    setContentOwned (new MainComponent (useSimulatorWhenNoPortsSaved), true);
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    centreWithSize (880, 620);
    setVisible (true);
}

void MainWindow::closeButtonPressed()
{
    juce::JUCEApplicationBase::getInstance()->systemRequestedQuit();
}
