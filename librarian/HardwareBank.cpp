/*
 * Shows the bank's slots in a two-column table of reusable cell components and turns clicks,
 * double clicks, drags and file drops into edits on `slots`, which owns the rows, files and
 * modified marks. Each edit ends in finishEdit: one alert lists every problem, any changed row
 * triggers the librarian's auto-sync, and reloadFolder re-reads the folder. reloadFolder refreshes
 * the cached numRows that the table reads, updates the table and flags the librarian's selectors
 * for rebuild. showNoRows sets numRows to zero until the next reload. Cells re-read the name, the
 * loaded-file state and the modified state from the owner each time the table refreshes them.
 */
#include "librarian/HardwareBank.h"
#include "librarian/DragDescription.h"
#include "librarian/DroppedFiles.h"
#include "librarian/LibrarianPageLayout.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/RenameGesture.h"
#include "model/Alerts.h"
#include "model/PluginAudioProcessor.h"

namespace
{
    // With no librarian or processor, the folder is an empty File, and the constructor then
    // creates nothing.
    juce::File bankFolderOf (PanelLibrarian* librarian)
    {
        if (librarian != nullptr && librarian->processor != nullptr)
            return librarian->processor->bankFolder;
        return {};
    }
}

//==============================================================================
HardwareBank::HardwareBank (PanelLibrarian* owner)
    : bankFolder (bankFolderOf (owner)),
      slots (bankFolder),
      librarian (owner)
{
    // First child, so the table lies in front of it: it shows through the
    // table's transparent background when there are no rows.
    statusLabel = std::make_unique<juce::Label> ("statusLabel", PanelLibrarian::disconnectedText);
    statusLabel->setFont (juce::Font (15.0f, juce::Font::plain));
    statusLabel->setJustificationType (juce::Justification::centredLeft);
    statusLabel->setEditable (false, false, false);
    statusLabel->setColour (juce::Label::textColourId, juce::Colour (0xFF979797));
    statusLabel->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    statusLabel->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (*statusLabel);

    addAndMakeVisible (table);
    table.setModel (this);
    table.useSeeThroughLook();

    auto& header = table.getHeader();
    // Column ids 1 (slot number) and 2 (name) are the only ones refreshComponentForCell and
    // exitEditing handle.
    header.addColumn ("ID", 1, LibrarianPageLayout::bankSlotColumnWidth, 50, 400, juce::TableHeaderComponent::defaultFlags);
    header.addColumn ("name", 2, 288, 50, 400, juce::TableHeaderComponent::defaultFlags);
    header.setSortColumnId (1, true);
    // The header is hidden, and rows keep the order that slots gives them.
    table.setHeaderHeight (0);
    table.setMultipleSelectionEnabled (true);
    // A Ctrl-click opens the menu, which cellClicked matches by selecting the row the way a right
    // click does.
    table.setCtrlClickOpensMenu (true);

    if (bankFolder != juce::File() && ! bankFolder.isDirectory())
        bankFolder.createDirectory();

    setSize (600, 400);
    // Fills numRows and the table before the first paint.
    reloadFolder();

    progressBar = std::make_unique<juce::ProgressBar> (progressValue);
    progressBar->setName ("progressBar");
    progressBar->setPercentageDisplay (false);
    progressBar->setTextToDisplay (progressText);
    // Shown by the page during a transfer only: a shown bar runs a timer.
    addChildComponent (*progressBar);
    progressBar->setBounds (85, 150, 100, 20);
}

HardwareBank::~HardwareBank()
{
    // A queued reloadFolderSoon must not run on an object being destroyed, and the table must stop
    // calling back into this model.
    cancelPendingUpdate();
    table.setModel (nullptr);
}

//==============================================================================
void HardwareBank::resized()
{
    statusLabel->setBounds (16, 136, 200, 24);
    table.setBounds (getLocalBounds());
    // For example, a height of 400 gives rows 25 high; jmax keeps the row height at least 1 before
    // the first layout, when the height is 0.
    table.setRowHeight (juce::jmax (1, table.getHeight() / 16));   // 16 rows fill the list
}

void HardwareBank::reloadFolder()
{
    // A reload now makes any queued reload redundant.
    cancelPendingUpdate();
    slots.reload();
    // The table reads numRows, not slots, so showNoRows can hide rows without touching the files.
    numRows = slots.getNumRows();
    table.updateContent();
    repaint();

    if (librarian != nullptr)
        librarian->selectorsNeedRebuild = true;
}

void HardwareBank::showNoRows()
{
    numRows = 0;
    table.updateContent();
    repaint();
}

void HardwareBank::setActiveRow (int row)
{
    activeRow = row;
    table.repaint();
}

int HardwareBank::getNumRows()
{
    return numRows;
}

juce::String HardwareBank::getPresetName (int row) const
{
    return slots.getRow (row).name;
}

bool HardwareBank::rowMatchLoadedFile (int row) const
{
    // The check is against numRows, so hidden rows never match the loaded file.
    if (librarian == nullptr || ! juce::isPositiveAndBelow (row, numRows))
        return false;

    const auto file = slots.getRow (row).file;
    // An out-of-range row gives an empty File, which must not match an empty loaded file.
    return file != juce::File() && file == librarian->getLoadedFile();
}

juce::Result HardwareBank::setPresetName (int row, const juce::String& name)
{
    // A slot's file keeps its number whatever its preset is called, so any
    // name the preset holds will do, as typed, the empty one too; a copy into
    // the library makes its own file name from it ("Untitled").
    const auto renamed = slots.renameSlot (row, name);
    // renameSlot reloads the rows itself, so the count is read again afterwards.
    numRows = slots.getNumRows();
    table.updateContent();
    return renamed;
}

//==============================================================================
void HardwareBank::sendProgramChange (int row)
{
    // activeRow is set even for row -1 or with no librarian, so the highlight follows the request.
    activeRow = row;

    if (row >= 0 && librarian != nullptr && librarian->processor != nullptr)
    {
        auto* processor = librarian->processor;
        // Program numbers are 7 bits, so slots 0 to 127 pass through the mask unchanged.
        processor->sendMidiMessage (juce::MidiMessage::programChange (processor->getInstrumentChannel(), row & 0x7F));

        // Only an existing slot file becomes the loaded file; an empty slot still gets the program
        // change.
        if (const auto slot = slots.getRow (row); slot.exists && slot.file != juce::File())
            librarian->setLoadedFile (slot.file);
    }

    if (librarian != nullptr)
    {
        librarian->setRowActive (row, this);
        librarian->syncUiFromHardware();
    }
}

void HardwareBank::cellDoubleClicked (int row, int, const juce::MouseEvent&)
{
    sendProgramChange (row);

    if (librarian != nullptr && librarian->properties != nullptr)
        librarian->properties->setValue ("PresetSelectorFolder", bankFolder.getFullPathName());
    if (librarian != nullptr)
        librarian->selectorsNeedRebuild = true;
}

//==============================================================================
void HardwareBank::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    // The marks cover the slot number and the start of the name. They are
    // placed on the row, not on the area being repainted, so a repaint of a
    // piece of the row never leaves a hole in them.
    const juce::Rectangle<int> strip (0, 0, juce::jmin (220, width), height);

    if (selected)
    {
        g.setColour (juce::Colours::lightyellow.withAlpha (0.15f));
        g.fillRect (strip);
    }

    // The drop-target row is tinted after the selection, so both tints show when they fall on the
    // same row.
    if (row == dragRow)
    {
        g.setColour (juce::Colours::lightcoral.withAlpha (0.2f));
        g.fillRect (strip);
    }
}

juce::Component* HardwareBank::refreshComponentForCell (int row, int column, bool, juce::Component* existing)
{
    if (! juce::isPositiveAndBelow (row, numRows) || (column != 1 && column != 2))
        return nullptr;   // the table deletes what it is not handed back

    // An existing cell is reused and only re-pointed; a new one passes to the table, which owns it
    // from then on.
    auto* cell = dynamic_cast<ValueCustomComponent*> (existing);
    if (cell == nullptr)
        cell = new ValueCustomComponent (*this);

    cell->setRowAndColumn (row, column);
    return cell;
}

int HardwareBank::getColumnAutoSizeWidth (int column)
{
    // For example, a width of 600 gives the name column 560 and the number column 20.
    return column == 2 ? getWidth() - 40 : 20;
}

void HardwareBank::selectedRowsChanged (int)
{
    // Any selection change ends an in-place rename.
    exitEditing();
}

HardwareBank::ValueCustomComponent* HardwareBank::getCell (int row, int column) const
{
    // getCellComponent takes the column first, the reverse of this method's parameters.
    return dynamic_cast<ValueCustomComponent*> (table.getCellComponent (column, row));
}

//==============================================================================
void HardwareBank::cellClicked (int row, int column, const juce::MouseEvent& event)
{
    // Clicks on cells that are not shown are ignored.
    auto* cell = getCell (row, column);
    if (cell == nullptr)
        return;

    // A Ctrl-click selects as a right click does, not as the list's own
    // Ctrl-click that adds the row.
    const bool menuClick = table.isMenuClick (event);
    if (menuClick)
        table.selectForMenuClick (row, event.mods);

    // RenameGesture decides whether this click starts a rename; enterEditing runs only if it does.
    RenameGesture::offer (event, menuClick, *cell, [this, cell] { enterEditing (cell); });
}

void HardwareBank::enterEditing (ValueCustomComponent* cell)
{
    // Only one cell edits at a time.
    exitEditing();
    if (cell != nullptr)
        cell->startEditing();
}

void HardwareBank::exitEditing()
{
    // getCell returns nullptr for rows off screen, so only visible cells are stopped.
    for (int row = 0; row < getNumRows(); ++row)
        for (int column : { 1, 2 })
            if (auto* cell = getCell (row, column); cell != nullptr && cell->isEditing())
                cell->stopEditing();
}

//==============================================================================
juce::var HardwareBank::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    std::vector<int> rows;
    for (int i = 0; i < selectedRows.size(); ++i)
        rows.push_back (selectedRows[i]);
    // A SparseSet is kept sorted, so the slots are listed in ascending order.
    return DragDescription::forBankSlots (rows);
}

void HardwareBank::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int row)
{
    // slots.drop parses the description: preset-table rows are copied in, bank slots are swapped,
    // and anything else only reloads.
    finishEdit (slots.drop (details.description.toString(), row));
}

void HardwareBank::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Each file goes to the row it lands on, as in a drop from the preset
    // table; a path that may stand for another file than the one dropped
    // leaves its row as it was, and so does one that is no path from the root.
    const auto row = table.getRowContainingPosition (x, y);
    HardwareBankSlots::EditReport report;
    juce::Array<juce::File> run;
    int runStart = row;
    // Consecutive accepted files go in one batch from runStart, so a skipped file splits the
    // batch. For example, dropping A, a refused B and C on row 10 puts A in 10, leaves 11
    // unchanged and puts C in 12.
    const auto placeRun = [&]
    {
        if (run.isEmpty())
            return;
        const auto placed = slots.dropPresetFiles (run, runStart);
        report.changedRows.insert (report.changedRows.end(), placed.changedRows.begin(), placed.changedRows.end());
        report.problems.addArray (placed.problems);
        run.clear();
    };

    DroppedFiles dropped;
    // Files beyond the last row are ignored.
    for (int i = 0; row >= 0 && i < files.size() && row + i < slots.getNumRows(); ++i)
    {
        const auto& path = files[i];
        const bool fromTheRoot = juce::File::isAbsolutePath (path);
        // Relative paths are skipped with no message; only absolute ones are checked for refusal.
        const auto refusal = fromTheRoot ? dropped.refusalFor (path) : juce::String();
        if (fromTheRoot && refusal.isEmpty())
        {
            if (run.isEmpty())
                runStart = row + i;
            run.add (juce::File (path));
            continue;
        }

        placeRun();
        if (refusal.isNotEmpty())
            report.problems.add (refusal);
    }
    // Places the batch still open when the loop ends.
    placeRun();

    finishEdit (report);
}

void HardwareBank::finishEdit (const HardwareBankSlots::EditReport& report)
{
    // All problems appear in one alert, one per line.
    if (report.anyFailed())
        Alerts::show (copyFailedTitle, report.problems.joinIntoString ("\n"));

    if (! report.changedRows.empty() && librarian != nullptr)
        librarian->autoSync();

    // The folder is reloaded even after a failed edit, so the table shows the files as they are.
    reloadFolder();
}

//==============================================================================
HardwareBank::ValueCustomComponent::ValueCustomComponent (HardwareBank& o)
    : owner (o)
{
}

void HardwareBank::ValueCustomComponent::setRowAndColumn (int row, int column)
{
    // The row is kept so rename knows which slot to change.
    cellRow = row;
    cellColumn = column;

    const auto name = owner.getPresetName (row);
    // Column 1 shows the padded slot number (row 7 shows "007"); column 2 shows the name or "(no
    // name)".
    nameLabel.setText (column == 1 ? juce::String (row).paddedLeft ('0', 3)
                                   : (name.isEmpty() ? juce::String ("(no name)") : name),
                       juce::dontSendNotification);

    auto font = cellFont;
    auto colour = textColour;

    if (owner.rowMatchLoadedFile (row))
    {
        font = cellFont.withHeight (13.5f);
        colour = juce::Colours::gold;
    }

    // A modified slot's italic face replaces the loaded-file font but keeps the gold colour.
    if (owner.slots.isModified (row))
        font = juce::Font (markedSlotFace, 15.0f, juce::Font::italic);

    nameLabel.setFont (font);
    nameLabel.setColour (juce::Label::textColourId, colour);
}

void HardwareBank::ValueCustomComponent::rename (const juce::String& typed)
{
    auto& bank = owner;

    // A failure shows an alert; a success is sent on by auto-sync.
    if (const auto renamed = bank.setPresetName (cellRow, typed); renamed.failed())
        Alerts::show (renameFailedTitle, renamed.getErrorMessage());
    else if (bank.librarian != nullptr)
        bank.librarian->autoSync();

    // After a refusal this shows the stored name again.
    bank.reloadFolder();
}
