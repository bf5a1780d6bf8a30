#include "librarian/PresetsDisplay.h"
#include "librarian/DragDescription.h"
#include "librarian/HardwareBank.h"
#include "librarian/LibraryDialogs.h"
#include "librarian/LibraryFileActions.h"
#include "librarian/PanelLibrarian.h"
#include "model/Alerts.h"
#include "model/DataLocations.h"
#include "model/PluginAudioProcessor.h"
#include "model/PresetFile.h"

#include <functional>
#include <unordered_set>

namespace
{
    const juce::Colour& listText = NameCellEditor::textColour;

    constexpr int categoryColumn = 1, nameColumn = 2;

    /** The page's model, when the table lies on a page. */
    PluginAudioProcessor* processorOf (PanelLibrarian* librarian)
    {
        return librarian != nullptr ? librarian->processor : nullptr;
    }
}

//==============================================================================
PresetsDisplay::PresetsDisplay (PanelLibrarian* owningLibrarian)
    : librarian (owningLibrarian)
{
    addAndMakeVisible (table);
    table.setModel (this);
    table.useSeeThroughLook();

    auto& header = table.getHeader();
    header.addColumn ("category", categoryColumn, 60, 50, 400);
    header.addColumn ("name", nameColumn, 100, 50, 400);
    header.setPopupMenuActive (false);
    table.setHeaderHeight (0);
    table.setRowHeight (20);

    table.getVerticalScrollBar().setAutoHide (false);

    table.setMultipleSelectionEnabled (true);
    table.setCtrlClickOpensMenu (true);
    setSize (230, 400);

    auto* processor = processorOf (librarian);
    dataFolder = processor != nullptr ? processor->dataFolder : DataLocations::getDataFolder();
    currentFolder = dataFolder.getChildFile ("Presets Library");
    activeRow = -1;
}

PresetsDisplay::~PresetsDisplay()
{
    table.setModel (nullptr);
}

//==============================================================================
void PresetsDisplay::loadData (const juce::File& folder)
{
    list (folder, false);
}

void PresetsDisplay::searchChanged()
{
    // Only a listing of this very folder, as the table lists it now, may be
    // filtered again; anything else waits for its own listing.
    const bool filterHeld = shownFolder != juce::File() && shownFolder == currentFolder
                         && shownWithSubfolders == searchSubfolders;
    if (filterHeld)
    {
        const auto selected = getSelectedPresetFiles();
        rows.filter (searchText);
        showRowsFiltered();
        selectFiles (selected);
    }

    list (currentFolder, filterHeld);
}

void PresetsDisplay::list (const juce::File& folder, bool rowsFiltered)
{
    currentFolder = folder;

    // Until the page lets it begin, the folder is only noted.
    if (librarian != nullptr && librarian->isListingHeld())
        return;

    // Rows just filtered by this search text are checked against the new
    // listing on the listing thread: when the folder still holds the same
    // presets, the message thread has nothing left to do.
    auto held = rowsFiltered ? rows.getPresets() : nullptr;
    auto heldCategories = rowsFiltered ? rows.getCategoryNames() : juce::StringArray();

    // Read on the listing thread; shown by the message thread when ready.
    lister.run ([this, folder, subfolders = searchSubfolders, search = searchText, held = std::move (held),
                 heldCategories = std::move (heldCategories), column = sortColumn,
                 categoriesFile = dataFolder.getChildFile ("PresetCategories.xml")] (const LatestWorkThread::StopFlag& stop) -> LatestWorkThread::Answer
    {
        auto listing = PresetTableRows::list (PresetFolderScanner::getShared(), folder, subfolders, categoriesFile, 0, &stop);
        if (listing.stopped)
            return nullptr;

        if (held != nullptr && PresetTableRows::holdsSame (listing, *held, heldCategories))
            return [this, held]
            {
                // Only the newest request is answered, and only a listing
                // replaces the presets: this check is for the presets shown.
                jassertquiet (rows.getPresets() == held);
            };

        // The rows' order for the sort arrows is found here, not on the message thread.
        PresetTableRows::findPlacesFor (listing, column, &stop);
        if (listing.stopped)
            return nullptr;

        return [this, listing = std::move (listing), search, subfolders]() mutable
        {
            showListing (std::move (listing), search, subfolders);
        };
    });
}

void PresetsDisplay::showListing (PresetTableRows::Listing listing, const juce::String& searchTextUsed, bool subfolders)
{
    if (listing.folder != currentFolder)
        return;

    // Selected presets stay selected where the new rows still show them.
    const auto selected = getSelectedPresetFiles();
    if (! rows.show (std::move (listing), searchTextUsed))
    {
        shownFolder = juce::File();   // the rows no longer hold this folder's listing
        return;
    }

    shownFolder = rows.getFolder();
    shownWithSubfolders = subfolders;
    showRowsFiltered();
    selectFiles (selected);

    // The folder may have changed on disk: the top bar's selectors list it
    // again. A search alone changes nothing there (and filling them with
    // thousands of presets takes longer than a frame).
    if (librarian != nullptr)
        librarian->selectorsNeedRebuild = true;
}

void PresetsDisplay::showRowsFiltered()
{
    // New rows come in listing order; they keep the order the sort arrows show.
    rows.sort (sortColumn, sortForwards);

    // The rows and cells repaint what they show anew; what shows the same is
    // left as it is (a keystroke would otherwise repaint the whole table).
    exitEditing();
    table.updateContent();
}

void PresetsDisplay::selectFiles (const juce::Array<juce::File>& files)
{
    // One pass over the rows, however many are selected (all 10,000, say).
    std::unordered_set<juce::String> paths;
    for (const auto& f : files)
        paths.insert (f.getFullPathName());

    juce::SparseSet<int> toSelect;
    if (! paths.empty())
        for (int row = 0; row < rows.getNumRows(); ++row)
            if (paths.count (rows.getFile (rows.getFileId (row)).getFullPathName()) > 0)
                toSelect.addRange ({ row, row + 1 });

    if (toSelect != table.getSelectedRows())
        table.setSelectedRows (toSelect, juce::dontSendNotification);
}

juce::Array<juce::File> PresetsDisplay::getSelectedPresetFiles() const
{
    return rows.getFilesOfRows (table.getSelectedRows());
}

void PresetsDisplay::setActiveRow (int row)
{
    activeRow = row;
    table.updateContent();
    table.repaint();
}

bool PresetsDisplay::rowMatchLoadedFile (int fileId) const
{
    const auto* preset = rows.getPreset (fileId);
    return preset != nullptr && librarian != nullptr && preset->file == librarian->getLoadedFile();
}

juce::String PresetsDisplay::getAttributeNameForColumnId (int columnId) const
{
    switch (columnId)
    {
        case categoryColumn: return "category";
        case nameColumn:     return "name";
        default:             return {};
    }
}

//==============================================================================
void PresetsDisplay::paint (juce::Graphics& g)
{
    if (bankDragHover || isDragging)
        g.fillAll (juce::Colours::lightcoral.withAlpha (0.2f));
}

void PresetsDisplay::resized()
{
    table.setBoundsInset (juce::BorderSize<int> (0));
    table.autoSizeAllColumns();
}

int PresetsDisplay::getNumRows()
{
    return rows.getNumRows();
}

int PresetsDisplay::getColumnAutoSizeWidth (int columnId)
{
    return columnId == nameColumn ? 162 : 165;
}

void PresetsDisplay::paintRowBackground (juce::Graphics& g, int, int width, int height, bool selected)
{
    g.setColour (juce::Colours::darkgrey);
    g.drawLine (0.0f, (float) height - 1.0f, (float) width - 28.0f, (float) height - 1.0f);
    g.drawLine (150.0f, 0.0f, 150.0f, (float) height);

    if (selected)
    {
        // Placed on the row, not on the area being repainted, so a partial
        // repaint draws the same mark.
        g.setColour (juce::Colours::lightyellow.withAlpha (0.15f));
        g.fillRect (0, 0, juce::jmin (299, width), height);
    }
}

void PresetsDisplay::sortOrderChanged (int columnId, bool forwards)
{
    if (columnId == 0)
        return;

    sortColumn = columnId;
    sortForwards = forwards;
    const auto selected = getSelectedPresetFiles();
    rows.sort (columnId, forwards);
    table.updateContent();
    selectFiles (selected);
    table.repaint();

    if (librarian != nullptr)
    {
        if (auto* byCategory = librarian->sortByCategoryToggle.get())
            byCategory->setAlpha (columnId == categoryColumn ? 1.0f : 0.4f);
        if (auto* byName = librarian->sortByNameToggle.get())
            byName->setAlpha (columnId == categoryColumn ? 0.4f : 1.0f);
    }
}

juce::Component* PresetsDisplay::refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing)
{
    if (rows.getFileId (row) < 0)
    {
        delete existing;
        return nullptr;
    }

    // A cell of the right kind is filled again; any other is replaced.
    const auto reuse = [existing, this] (auto* cell)
    {
        using Cell = std::remove_pointer_t<decltype (cell)>;
        if (cell == nullptr)
        {
            delete existing;
            cell = new Cell (*this);
        }
        return cell;
    };

    if (columnId == nameColumn)
    {
        auto* cell = reuse (dynamic_cast<ValueCustomComponent*> (existing));
        cell->setRowAndColumn (row, columnId);
        return cell;
    }

    if (columnId == categoryColumn)
    {
        auto* cell = reuse (dynamic_cast<CategoryColumnCustomComponent*> (existing));
        cell->setRowAndColumn (row, columnId);
        // The drop-down's arrow shows on selected rows only.
        cell->categoryBox.setColour (juce::ComboBox::arrowColourId, selected ? listText : juce::Colours::transparentBlack);
        return cell;
    }

    delete existing;
    return nullptr;
}

//==============================================================================
void PresetsDisplay::cellClicked (int row, int columnId, const juce::MouseEvent& e)
{
    if (rows.getPreset (rows.getFileId (row)) == nullptr)
        return;

    auto* cell = table.getCellComponent (columnId, row);
    if (cell == nullptr)
        return;

    // The right button, or the control key, asks for the menu.
    const bool wantsMenu = table.isMenuClick (e);
    if (wantsMenu)
        table.selectForMenuClick (row, e.mods);

    if (columnId == categoryColumn)
    {
        const auto downX = e.getMouseDownX();
        if (wantsMenu)
            showMenu (row, columnId, cell, e.getMouseDownScreenPosition());
        else if (e.mods.isAltDown() || (downX >= 137 && downX <= 149))
            if (auto* category = dynamic_cast<CategoryColumnCustomComponent*> (cell))
                category->categoryBox.showPopup();
    }
    else if (columnId == nameColumn)
    {
        if (wantsMenu)
            showMenu (row, columnId, cell, e.getMouseDownScreenPosition());
        else if (e.mods.isAltDown())
            enterEditing (dynamic_cast<ValueCustomComponent*> (cell));
    }
}

void PresetsDisplay::showMenu (int row, int columnId, juce::Component* cell, juce::Point<int> pointer)
{
    juce::PopupMenu menu;
    menu.addItem (1, columnId == categoryColumn ? "Change category" : "Rename");
    menu.addItem (2, "Copy");
    menu.addItem (3, "Paste");
    menu.addItem (4, "Reveal in finder");
    menu.addItem (5, "Delete");

    const auto file = rows.getFile (rows.getFileId (row));
    // In the clicked cell, its corner at the pointer.
    const auto options = juce::PopupMenu::Options().withMinimumWidth (100).withMaximumNumColumns (3).withTargetComponent (cell)
                             .withTargetScreenArea (juce::Rectangle<int>().withPosition (pointer));

    LibraryDialogs::chooseFromMenu (*this, menu, options, [safe = SafePointer<PresetsDisplay> (this), row, columnId, file] (int choice)
    {
        if (safe == nullptr)
            return;

        auto& self = *safe;
        auto* cellNow = self.table.getCellComponent (columnId, row);

        switch (choice)
        {
            case 1:
                // The menu hands the focus back as it goes; the editor or the
                // drop-down opens once that is done, so it keeps it.
                juce::MessageManager::callAsync ([safe, row, columnId]
                {
                    if (safe == nullptr)
                        return;

                    auto* cellThen = safe->table.getCellComponent (columnId, row);
                    if (auto* category = dynamic_cast<CategoryColumnCustomComponent*> (cellThen))
                        category->categoryBox.showPopup();
                    else if (auto* name = dynamic_cast<ValueCustomComponent*> (cellThen))
                        safe->enterEditing (name);
                });
                break;
            case 2: self.copySelection(); break;
            case 3: self.pastePresets(); break;
            case 4: file.revealToUser(); break;
            case 5: self.deleteKeyPressed (row); break;
            default: break;
        }
    });
}

void PresetsDisplay::copySelection()
{
    copiedPaths.clear();
    for (const auto& f : getSelectedPresetFiles())
        copiedPaths.add (f.getFullPathName());
}

void PresetsDisplay::pastePresets()
{
    tellProblems (LibraryFileActions::copyInto (copiedPaths, currentFolder).problems);
    reload();
}

void PresetsDisplay::deleteKeyPressed (int)
{
    // The presets are those selected when the user asked, whatever the rows
    // show by the time the question is answered.
    const auto files = getSelectedPresetFiles();

    juce::StringArray names;
    const auto selected = table.getSelectedRows();
    for (int i = 0; i < selected.size(); ++i)
    {
        const auto fileId = rows.getFileId (selected[i]);
        if (rows.getPreset (fileId) == nullptr)
            continue;
        const auto name = rows.getPresetName (fileId);
        names.add (name.isEmpty() ? juce::String ("(no name)") : name);
    }

    LibraryDialogs::confirm (*this, deleteTitle, deleteQuestion (names), [safe = SafePointer<PresetsDisplay> (this), files] (bool ok)
    {
        if (safe == nullptr)
            return;

        if (ok)
            safe->tellProblems (LibraryFileActions::moveToTrash (files).problems);

        safe->table.deselectAllRows();
        safe->reload();
    });
}

juce::String PresetsDisplay::deleteQuestion (const juce::StringArray& names)
{
    if (names.isEmpty())
        return "No preset is selected, so none will be moved.";

    // A long selection is named by its first few and counted; "and 1 more"
    // would take the line the name itself needs.
    constexpr int namedAtMost = 5;
    const auto named = names.size() <= namedAtMost + 1 ? names.size() : namedAtMost;

    juce::StringArray lines;
    for (int i = 0; i < named; ++i)
        lines.add (names[i].quoted());
    if (named < names.size())
        lines.add ("and " + juce::String (names.size() - named) + " more (" + juce::String (names.size()) + " presets)");

    return lines.joinIntoString ("\n") + "\n\nAre you sure ?";
}

void PresetsDisplay::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    const auto* preset = rows.getPreset (rows.getFileId (row));
    if (preset == nullptr)
        return;

    const auto file = preset->file;
    if (const auto read = PresetFile::read (file); ! read.isOk())
    {
        Alerts::show (PresetFile::refusalTitle, read.reason);
        return;
    }

    if (librarian == nullptr)
        return;

    librarian->sendToPanelSound (file);
    if (auto* processor = librarian->processor)
        processor->loadPreset (file, false);
    librarian->setRowActive (row, this);
    librarian->syncUiFromHardware();

    if (auto* properties = librarian->properties)
        properties->setValue ("PresetSelectorFolder", file.getParentDirectory().getFullPathName());
    librarian->selectorsNeedRebuild = true;
}

void PresetsDisplay::selectedRowsChanged (int)
{
    exitEditing();
}

//==============================================================================
void PresetsDisplay::setPresetName (int fileId, const juce::String& name)
{
    const auto* preset = rows.getPreset (fileId);
    if (preset == nullptr)
        return;

    const auto oldFile = preset->file;
    const auto renamed = LibraryFileActions::renamePreset (oldFile, name);
    if (! renamed.isOk())
    {
        Alerts::show ("Could not rename the preset", renamed.problem);
        return;
    }

    if (librarian != nullptr && librarian->getLoadedFile() == oldFile)
    {
        librarian->setLoadedFile (renamed.file);
        if (auto* processor = librarian->processor)
        {
            auto current = processor->getCurrentPresetCopy();
            current.setPresetName (name.trim());
            processor->loadPreset (current, false);
        }
    }
}

void PresetsDisplay::setCategoryId (int fileId, int category)
{
    const auto* preset = rows.getPreset (fileId);
    if (preset == nullptr)
        return;

    const auto file = preset->file;
    if (const auto written = LibraryFileActions::setCategory (file, category); written.failed())
    {
        Alerts::show ("Could not change the category", written.getErrorMessage());
        return;
    }

    if (librarian != nullptr && librarian->getLoadedFile() == file)
    {
        if (auto* processor = librarian->processor)
        {
            auto current = processor->getCurrentPresetCopy();
            current.setPresetCategory (category);
            processor->loadPreset (current, false);
        }
    }
}

//==============================================================================
void PresetsDisplay::enterEditing (ValueCustomComponent* cell)
{
    exitEditing();
    if (cell == nullptr)
        return;

    cell->startEditing();
}

void PresetsDisplay::exitEditing()
{
    // Every cell the list keeps: besides the rows on screen it keeps a few
    // just off it, where a row scrolled away while its name was typed still
    // has the editor open.
    std::function<void (juce::Component&)> stopIn = [&stopIn] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* cell = dynamic_cast<ValueCustomComponent*> (child))
                cell->stopEditing();
            else
                stopIn (*child);
        }
    };

    if (auto* rowsHolder = table.getViewport()->getViewedComponent())
        stopIn (*rowsHolder);
}

//==============================================================================
juce::var PresetsDisplay::getDragSourceDescription (const juce::SparseSet<int>& rowsToDrag)
{
    return DragDescription::forPresetFiles (rows.getFilesOfRows (rowsToDrag));
}

void PresetsDisplay::itemDragEnter (const juce::DragAndDropTarget::SourceDetails& details, int)
{
    if (DragDescription::parse (details.description.toString()).source == DragDescription::Source::hardwareBank)
    {
        bankDragHover = true;
        repaint();
    }
}

void PresetsDisplay::itemDragMove (const juce::DragAndDropTarget::SourceDetails& details, int row)
{
    itemDragEnter (details, row);
}

void PresetsDisplay::itemDragExit (const juce::DragAndDropTarget::SourceDetails&, int)
{
    bankDragHover = false;
    repaint();
}

void PresetsDisplay::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int)
{
    setRowActiveOnPage (-1);
    bankDragHover = false;
    repaint();

    const auto dropped = DragDescription::parse (details.description.toString());
    if (dropped.source != DragDescription::Source::hardwareBank || librarian == nullptr || librarian->hardwareBank == nullptr)
        return;

    // The copies are shown unfiltered.
    if (auto* clear = librarian->clearSearchButton.get())
        librarian->buttonClicked (clear);

    tellProblems (LibraryFileActions::copyBankSlots (dropped.bankSlots, librarian->hardwareBank->slots, currentFolder).problems);
    reload();
}

void PresetsDisplay::filesDropped (const juce::StringArray& files, int, int)
{
    setRowActiveOnPage (-1);
    tellProblems (LibraryFileActions::copyDroppedFiles (files, currentFolder, true).problems);
    reload();
}

void PresetsDisplay::setRowActiveOnPage (int row)
{
    if (librarian != nullptr)
        librarian->setRowActive (row, this);
}

void PresetsDisplay::tellProblems (const juce::StringArray& problems) const
{
    if (! problems.isEmpty())
        Alerts::show (problemTitle, problems.joinIntoString ("\n"));
}

//==============================================================================
PresetsDisplay::ValueCustomComponent::ValueCustomComponent (PresetsDisplay& table)
    : owner (table)
{
}

void PresetsDisplay::ValueCustomComponent::setRowAndColumn (int row, int column)
{
    cellRow = row;
    cellColumn = column;
    const auto fileId = owner.getRows().getFileId (row);

    const auto name = owner.getPresetName (fileId);
    nameLabel.setText (name.isEmpty() ? juce::String ("(no name)") : name, juce::dontSendNotification);

    const bool loaded = owner.rowMatchLoadedFile (fileId);
    nameLabel.setFont (loaded ? cellFont.withHeight (13.5f) : cellFont);
    nameLabel.setColour (juce::Label::textColourId, loaded ? juce::Colours::gold : listText);
}

void PresetsDisplay::ValueCustomComponent::rename (const juce::String& typed)
{
    auto& display = owner;
    display.setPresetName (display.getRows().getFileId (cellRow), typed);
    display.reload();
}

//==============================================================================
PresetsDisplay::CategoryColumnCustomComponent::CategoryColumnCustomComponent (PresetsDisplay& table)
    : owner (table)
{
    addAndMakeVisible (categoryBox);
    categoryBox.addListener (this);
    categoryBox.setWantsKeyboardFocus (false);
    for (auto id : { juce::ComboBox::arrowColourId, juce::ComboBox::buttonColourId,
                     juce::ComboBox::outlineColourId, juce::ComboBox::backgroundColourId })
        categoryBox.setColour (id, juce::Colours::transparentBlack);
    categoryBox.setColour (juce::ComboBox::textColourId, listText);
    categoryBox.setJustificationType (juce::Justification::centredLeft);
    categoryBox.setLookAndFeel (&categoryLook);

    // The drop-down opens only when the table asks it to.
    setInterceptsMouseClicks (false, false);
}

PresetsDisplay::CategoryColumnCustomComponent::~CategoryColumnCustomComponent()
{
    categoryBox.setLookAndFeel (nullptr);
}

void PresetsDisplay::CategoryColumnCustomComponent::resized()
{
    categoryBox.setBounds (getLocalBounds().withTrimmedRight (14));
}

void PresetsDisplay::CategoryColumnCustomComponent::setRowAndColumn (int row, int column)
{
    cellRow = row;
    cellColumn = column;

    // Filled again only when the names changed: a refill repaints the box.
    const auto& names = owner.getRows().getCategoryNames();
    if (names != filledNames)
    {
        filledNames = names;
        categoryBox.clear (juce::dontSendNotification);
        for (int i = 0; i < names.size(); ++i)
            if (names[i].isNotEmpty())
                categoryBox.addItem (names[i], i + 1);
    }

    const auto fileId = owner.getRows().getFileId (row);
    categoryBox.setColour (juce::ComboBox::textColourId, owner.rowMatchLoadedFile (fileId) ? juce::Colours::gold : listText);
    categoryBox.setSelectedId (owner.getCategoryId (fileId) + 1, juce::dontSendNotification);
    categoryBox.setWantsKeyboardFocus (false);
}

void PresetsDisplay::CategoryColumnCustomComponent::comboBoxChanged (juce::ComboBox*)
{
    // Only a choice of the user's: filling the box sends no change.
    owner.setCategoryId (owner.getRows().getFileId (cellRow), categoryBox.getSelectedId() - 1);
}
