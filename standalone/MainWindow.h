#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The standalone application's one window, 880 x 620 and fixed in size. */
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (bool useSimulatorWhenNoPortsSaved);
    ~MainWindow() override = default;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
