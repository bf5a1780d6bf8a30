#pragma once

#include "librarian/FileBrowserRowLookAndFeel.h"

#include <functional>

/** The library's folder tree as a drop target: presets from the preset
    table, slots from the bank table and files from the file manager can be
    dropped onto a folder, or onto the empty area below the folders (the
    library root). While a drag hovers a folder, that folder becomes the only
    selected one, so the preset table already lists it; over the empty area
    nothing is selected and the whole tree is tinted.

    It only finds the folder a drop is meant for; its owner does the work
    (onItemsDropped, onFilesDropped). */
class FileTreeBrowser : public juce::FileTreeComponent
{
public:
    explicit FileTreeBrowser (juce::DirectoryContentsList& folders);
    ~FileTreeBrowser() override;

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isInterestedInFileDrag (const juce::StringArray&) override   { return true; }
    void fileDragEnter (const juce::StringArray&, int x, int y) override;
    void fileDragMove (const juce::StringArray&, int x, int y) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    bool isInterestedInDragSource (const SourceDetails&) override     { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** The folder of dropRow, or the library root when it is -1. */
    juce::File getDropFolder() const;

    /** What a drop asks of the owner: the drag description (or the dropped
        files) and the folder they were dropped on. */
    std::function<void (const juce::String& description, const juce::File& folder)> onItemsDropped;
    std::function<void (const juce::StringArray& files, const juce::File& folder)> onFilesDropped;

    int dropRow = -1;             // the row under the pointer at the last drop; -1 for none
    bool dragHighlight = false;   // a drag is over the tree but over no row
    juce::DirectoryContentsList* folderList;
    FileBrowserRowLookAndFeel rowLook;

private:
    void dragEntered();
    void dragMovedTo (int y);
    void dragEnded();
    int rowAt (int y) const;
    void giveRowsTheirPicture();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileTreeBrowser)
};
