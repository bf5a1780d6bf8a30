#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginAudioProcessor;

/** The librarian page. For now it only shows its ground and can be shown and
    hidden by the editor's librarian button; the library comes later. */
class PanelLibrarian : public juce::Component
{
public:
    explicit PanelLibrarian (PluginAudioProcessor* processor);

    void paint (juce::Graphics&) override;

    /** Shows the page above every other page. */
    void fadeInAndShow();
    void fadeOutAndHide();

    /** The page's two pictures: its ground, and the printing over it. Both
        cover the whole window; the page shows them from row 76 down. */
    juce::Image librarianpage_final_png, librarianpage_back_png;

private:
    PluginAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelLibrarian)
};
