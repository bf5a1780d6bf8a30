#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PanelLibrarian;

/** The library's folder tree. This version only knows the library folder;
    the full tree replaces it. */
class Presetsbrowser : public juce::Component
{
public:
    explicit Presetsbrowser (PanelLibrarian* librarian);
    ~Presetsbrowser() override;

    void refresh();                              // re-read the folder list
    juce::File getSelectedFolder() const;        // the folder selected in the tree, or libraryFolder
    juce::ScrollBar* getVerticalScrollBar();     // the page gives it the look (may return nullptr)

    juce::File libraryFolder;
    PanelLibrarian* librarian;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Presetsbrowser)
};
