/*
 * Shows the preset library's folders as a tree, read in the background by a time-slice thread, and
 * keeps the librarian page's preset table, the tree's selection and the loaded preset file in step
 * with it. The constructor builds the folder list and the tree and starts listing unless the page
 * holds it back. Selecting a folder or clicking one goes to the preset table or to a popup menu.
 * The menu's actions run in dialog callbacks that first check, through a SafePointer, that the
 * browser still exists. After a change on disk, refresh reads the list again and a timer polls
 * until loading ends; the remembered folder is then selected again on a later message. Drops hand
 * a parsed drag description or outside file paths to LibraryFileActions, show any problems in one
 * alert and reload the table.
 */
#include "librarian/Presetsbrowser.h"
#include "librarian/DragDescription.h"
#include "librarian/HardwareBank.h"
#include "librarian/LibraryDialogs.h"
#include "librarian/LibraryFileActions.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/PresetsDisplay.h"
#include "model/Alerts.h"
#include "model/DataLocations.h"
#include "model/PluginAudioProcessor.h"

namespace
{
    // Problems are joined one per line into a single alert, and an empty list shows nothing at
    // all.
    void tellProblems (const juce::StringArray& problems)
    {
        if (! problems.isEmpty())
            Alerts::show (Presetsbrowser::problemTitle, problems.joinIntoString ("\n"));
    }

    /** `file` as it is called once `from` has become `to`. */
    juce::File following (const juce::File& file, const juce::File& from, const juce::File& to)
    {
        if (file == from)
            return to;
        // A descendant keeps its path below the moved folder: with from /L/A and to /L/B, the file
        // /L/A/x/p.syx becomes /L/B/x/p.syx.
        if (file.isAChildOf (from))
            return to.getChildFile (file.getRelativePathFrom (from));
        return file;
    }

    bool isInside (const juce::File& file, const juce::File& folder)
    {
        // The folder itself counts as inside, which isAChildOf alone would not give.
        return file == folder || file.isAChildOf (folder);
    }
}

Presetsbrowser::Presetsbrowser (PanelLibrarian* owningLibrarian)
    : librarian (owningLibrarian)
{
    // With no librarian or no processor, the folder comes from DataLocations; it is created if
    // missing, so the list has a directory to read.
    auto* processor = librarian != nullptr ? librarian->processor : nullptr;
    libraryFolder = processor != nullptr ? processor->libraryFolder : DataLocations::getLibraryFolder();
    if (! libraryFolder.isDirectory())
        libraryFolder.createDirectory();

    // The tree is built on folderList before any listing starts, so it must not rely on entries
    // being present yet.
    tree = std::make_unique<FileTreeBrowser> (folderList);
    tree->setSize (600, 400);
    addAndMakeVisible (*tree);

    // The page may hold the listing back until its window has been drawn:
    // until then the list has no folder, so nothing reads one.
    if (librarian == nullptr || ! librarian->isListingHeld())
        startListing();

    setSize (600, 400);
    tree->addListener (this);
    // Every folder item opens by default, so the whole hierarchy shows without clicks.
    tree->setDefaultOpenness (true);
    if (auto* viewport = tree->getViewport())
    {
        // Only a vertical bar is shown, and it never hides, so the tree's width stays the same
        // whether it scrolls or not.
        viewport->setScrollBarsShown (true, false);
        viewport->setScrollBarThickness (14);
        viewport->getVerticalScrollBar().setAutoHide (false);
    }

    tree->setColour (juce::TreeView::linesColourId, juce::Colours::whitesmoke);
    tree->setColour (juce::TreeView::dragAndDropIndicatorColourId, juce::Colours::lightcoral.withAlpha (0.2f));
    tree->rowLook.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colours::lightyellow.withAlpha (0.15f));
    tree->rowLook.setColour (juce::DirectoryContentsDisplayComponent::textColourId, juce::Colours::whitesmoke);

    // Both drop callbacks carry the folder under the pointer as the target.
    tree->onItemsDropped = [this] (const juce::String& description, const juce::File& folder) { dropItems (description, folder); };
    tree->onFilesDropped = [this] (const juce::StringArray& files, const juce::File& folder) { dropFiles (files, folder); };

    // The table starts on the library root, which matches what getSelectedFolder returns while
    // nothing is selected.
    listInPresetTable (libraryFolder);
}

Presetsbrowser::~Presetsbrowser()
{
    // The timer and the listener are removed before the tree is destroyed; the scan thread is then
    // given up to 2000 ms to stop.
    stopTimer();
    tree->removeListener (this);
    tree.reset();
    scanThread.stopThread (2000);
}

void Presetsbrowser::startListing()
{
    // A second call does nothing, so listing never restarts; hasStartedListing reads the same
    // running flag.
    if (scanThread.isThreadRunning())
        return;

    // Files are listed too, and left out by the filter: JUCE's listing of
    // folders alone would pass over every file of a folder in one step, on
    // the message thread when a listing begins (a library folder of 50,000
    // presets took a third of a second) and on the scan thread with no way
    // to stop it. Entry by entry, a listing begins by reading one entry and
    // stops between any two.
    folderList.setDirectory (libraryFolder, true, true);

    // The tree's root item takes the folder the list has when it is made.
    tree->refresh();
    // Low priority, so reading a large library does not compete with audio or drawing.
    scanThread.startThread (juce::Thread::Priority::low);
}

void Presetsbrowser::resized()
{
    tree->setBounds (getLocalBounds().reduced (1));
}

juce::ScrollBar* Presetsbrowser::getVerticalScrollBar()
{
    auto* viewport = tree->getViewport();
    return viewport != nullptr ? &viewport->getVerticalScrollBar() : nullptr;
}

juce::File Presetsbrowser::getSelectedFolder() const
{
    // Only the first selected item counts.
    return tree->getNumSelectedFiles() > 0 ? tree->getSelectedFile (0) : libraryFolder;
}

//==============================================================================
void Presetsbrowser::selectionChanged()
{
    listInPresetTable (getSelectedFolder());
}

void Presetsbrowser::fileClicked (const juce::File& folder, const juce::MouseEvent& e)
{
    // A popup-menu click or Ctrl opens the menu for that folder; a Command-click clears the
    // selection and reloads the table.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        showMenu (folder);
    }
    else if (e.mods.isCommandDown())
    {
        tree->deselectAllFiles();
        reloadPresetTable();
    }
}

void Presetsbrowser::showMenu (const juce::File& folder)
{
    juce::PopupMenu menu;
    menu.addItem (1, "New folder");
    menu.addItem (2, "Rename");
    menu.addItem (3, "Reveal in finder");
    menu.addItem (4, "Delete");

    // The menu returns later, when the browser may be gone, hence the check; a dismissed menu
    // gives 0 and falls to the default case.
    LibraryDialogs::chooseFromMenu (*this, menu, juce::PopupMenu::Options(), [safe = SafePointer<Presetsbrowser> (this), folder] (int choice)
    {
        if (safe == nullptr)
            return;

        switch (choice)
        {
            case 1:
                // "New folder" reuses the page's own button handler and does nothing without a
                // page or a button.
                if (auto* page = safe->librarian)
                    if (auto* button = page->newFolderButton.get())
                        page->buttonClicked (button);
                break;
            case 2: safe->renameFolder (folder); break;
            case 3: folder.revealToUser(); break;
            case 4: safe->deleteFolder (folder); break;
            default: break;
        }
    });
}

void Presetsbrowser::renameFolder (const juce::File& folder)
{
    LibraryDialogs::askForName (*this, "Rename Folder", "Please enter the new name for the folder :", folder.getFileName(),
                                [safe = SafePointer<Presetsbrowser> (this), folder] (bool ok, const juce::String& text)
    {
        if (safe == nullptr)
            return;

        if (ok)
        {
            // On success, folderMoved redirects what pointed into the old folder before the
            // refresh; the refresh still runs after a cancel or a failure.
            const auto renamed = PresetFileOperations::renameFolder (folder, text);
            if (renamed.isOk())
                safe->folderMoved (folder, renamed.file);
            else
                Alerts::show ("Could not rename the folder", renamed.problem);
        }

        safe->refresh();
    });
}

void Presetsbrowser::deleteFolder (const juce::File& folder)
{
    LibraryDialogs::confirm (*this, "Folder is about to be deleted",
                             folder.getFileName().quoted() + "\n\nAre you sure you want to move it to the trash ?",
                             [safe = SafePointer<Presetsbrowser> (this), folder] (bool ok)
    {
        if (safe == nullptr || ! ok)
            return;

        // The folder is treated as gone only when no item failed; an empty destination tells
        // folderMoved that it went to the trash.
        const auto report = LibraryFileActions::moveToTrash ({ folder });
        tellProblems (report.problems);
        if (! report.anyFailed())
            safe->folderMoved (folder, {});
        safe->refresh();
    });
}

void Presetsbrowser::folderMoved (const juce::File& from, const juce::File& to)
{
    // The selection, the preset table's folder and the loaded preset follow
    // a renamed folder; a folder gone to the trash leaves the library root.
    const auto newPlace = [&] (const juce::File& f) { return to == juce::File() ? libraryFolder : following (f, from, to); };

    const auto selected = getSelectedFolder();
    // After a rename the new path is remembered; after a move to the trash nothing is, and a
    // deleted folder later fails isDirectory in the timer's callback.
    if (isInside (selected, from))
        folderToReselect = to == juce::File() ? juce::File() : following (selected, from, to);

    // Without a page, only the reselection is kept.
    if (librarian == nullptr)
        return;

    // The loaded file follows only a rename; a move to the trash leaves it unchanged.
    if (to != juce::File())
    {
        const auto loaded = librarian->getLoadedFile();
        if (isInside (loaded, from))
            librarian->setLoadedFile (following (loaded, from, to));
    }

    // The table is reloaded only when it shows a folder inside the one that moved.
    if (auto* table = librarian->presetsDisplay.get(); table != nullptr && isInside (table->getCurrentFolder(), from))
        table->loadData (newPlace (table->getCurrentFolder()));
}

void Presetsbrowser::refresh()
{
    // A reselection that folderMoved has already set takes priority over the current selection.
    if (folderToReselect == juce::File() && tree->getNumSelectedFiles() > 0)
        folderToReselect = tree->getSelectedFile (0);

    folderList.refresh();
    // Polls every 20 ms until the list has finished loading.
    startTimer (20);
}

void Presetsbrowser::timerCallback()
{
    if (folderList.isStillLoading())
        return;

    stopTimer();

    // The tree makes its rows anew, without a selection, from the list's last
    // change message, which is already on its way; the selection is given
    // back after it.
    juce::MessageManager::callAsync ([safe = SafePointer<Presetsbrowser> (this)]
    {
        if (safe == nullptr)
            return;

        // std::exchange reads and clears the folder together, so each refresh reselects at most
        // once; the root is skipped because an empty selection already lists it.
        const auto folder = std::exchange (safe->folderToReselect, juce::File());
        if (folder.isDirectory() && folder != safe->libraryFolder)
            safe->tree->setSelectedFile (folder);
    });
}

//==============================================================================
void Presetsbrowser::dropItems (const juce::String& description, const juce::File& folder)
{
    const auto dropped = DragDescription::parse (description);

    // Presets dragged from the table are moved, and the loaded file is replaced only when the
    // report places it somewhere else.
    if (dropped.source == DragDescription::Source::presetTable)
    {
        const auto report = LibraryFileActions::movePresets (dropped.presetFiles, folder);
        tellProblems (report.problems);

        if (librarian != nullptr)
        {
            const auto loaded = librarian->getLoadedFile();
            if (const auto movedTo = report.whereIs (loaded); movedTo != loaded)
                librarian->setLoadedFile (movedTo);
        }
    }
    else if (dropped.source == DragDescription::Source::hardwareBank)
    {
        // Bank slots are copied from the page's hardware bank, so nothing happens without one.
        if (librarian != nullptr && librarian->hardwareBank != nullptr)
            tellProblems (LibraryFileActions::copyBankSlots (dropped.bankSlots, librarian->hardwareBank->slots, folder).problems);
    }

    // The table is reloaded whatever the source, including one that is not recognised.
    reloadPresetTable();
}

void Presetsbrowser::dropFiles (const juce::StringArray& files, const juce::File& folder)
{
    tellProblems (LibraryFileActions::copyDroppedFiles (files, folder, false).problems);
    reloadPresetTable();
    // Unlike dropItems, this also reads the tree again.
    refresh();
}

void Presetsbrowser::reloadPresetTable()
{
    // Both helpers do nothing without a page or a preset table.
    if (librarian != nullptr && librarian->presetsDisplay != nullptr)
        librarian->presetsDisplay->reload();
}

void Presetsbrowser::listInPresetTable (const juce::File& folder)
{
    if (librarian != nullptr && librarian->presetsDisplay != nullptr)
        librarian->presetsDisplay->loadData (folder);
}
