#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The rows of the library's folder tree: a folder picture (its own picture
    for the selected row) and the folder's name in the panel's face. The tree
    sets the colours; this look only reads them. */
class FileBrowserRowLookAndFeel : public juce::LookAndFeel_V2
{
public:
    FileBrowserRowLookAndFeel();
    ~FileBrowserRowLookAndFeel() override;

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;

    juce::Font rowFont;
    juce::Image folderImage;
    juce::Image selectedFolderImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBrowserRowLookAndFeel)
};
