#pragma once

#include "librarian/FileTreeBrowser.h"
#include "librarian/LibraryFolderFilter.h"

class PanelLibrarian;

/** The left column of the librarian page: the folders of the preset library,
    all open, read on a thread of their own ("thread"). Selecting a folder
    makes the preset table list it; selecting none lists the library root.
    Its menu makes, renames, reveals and deletes folders (to the trash);
    presets dropped on a folder move there, bank slots and outside files are
    copied there. Names the user types are checked (PresetFileNames), nothing
    is replaced, and a folder never merges into another; every failure is
    told. A folder reached again through a symbolic link to a folder above it
    is shown but not opened (LibraryFolderFilter), so link loops never make
    the tree grow without end. */
class Presetsbrowser : public juce::Component,
                       public juce::FileBrowserListener,
                       public juce::DragAndDropContainer,
                       private juce::Timer
{
public:
    /** The librarian may be null (a tree on its own, as tests use it): moves
        and copies then still happen, and what the page adds is left out. */
    explicit Presetsbrowser (PanelLibrarian* librarian);
    ~Presetsbrowser() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override;
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

    /** Starts reading the folder list, when the page held it back. */
    void startListing();

    /** Reads the folder list again; the selected folder stays selected. */
    void refresh();

    /** The folder selected in the tree, or the library root. */
    juce::File getSelectedFolder() const;

    juce::ScrollBar* getVerticalScrollBar();

    /** Whether the folder list is still being read. */
    bool isLoading() const    { return folderList.isStillLoading(); }

    /** Whether the folder list has begun to be read (the page may hold it back). */
    bool hasStartedListing() const    { return scanThread.isThreadRunning(); }

    /** The folder menu's actions, as its items run them. */
    void renameFolder (const juce::File& folder);
    void deleteFolder (const juce::File& folder);

    /** What a drop onto the tree does. */
    void dropItems (const juce::String& description, const juce::File& folder);
    void dropFiles (const juce::StringArray& files, const juce::File& folder);

    static constexpr const char* problemTitle = "Preset library";

    juce::TimeSliceThread scanThread { "thread" };
    LibraryFolderFilter folderFilter;
    juce::DirectoryContentsList folderList { &folderFilter, scanThread };
    std::unique_ptr<FileTreeBrowser> tree;
    juce::File libraryFolder;

private:
    void timerCallback() override;
    void showMenu (const juce::File& folder);
    void reloadPresetTable();
    void listInPresetTable (const juce::File& folder);

    /** After a folder moved or went: what pointed into it follows. */
    void folderMoved (const juce::File& from, const juce::File& to);

    PanelLibrarian* const librarian;
    juce::File folderToReselect;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Presetsbrowser)
};
