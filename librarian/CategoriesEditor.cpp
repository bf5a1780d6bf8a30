/*
 * Shows a category file's names in a one-column table, where each row is a label that can be
 * renamed in place. The table gets its row count from getNumRows and its cells from
 * refreshComponentForCell, which reuses or makes a LabelCustomComponent and fills it from
 * categories. When a label's edit ends, labelTextChanged passes the row's tag to changeName.
 * changeName renames through the category file, shows an alert only when writing failed, and then
 * reload re-reads the file, refreshes the table and calls onCategoriesChanged. Selected rows can
 * be dragged out as a text list of row numbers.
 */
#include "librarian/CategoriesEditor.h"
#include "librarian/RenameGesture.h"

#include "model/Alerts.h"

CategoriesEditor::CategoriesEditor (const juce::File& file) : categories (file)
{
    // The file is loaded before the table gets its model, so the first row count is already the
    // file's.
    loadData (file);

    addAndMakeVisible (table);
    table.setModel (this);
    table.useSeeThroughLook();

    // One column; its title is never seen because the header is hidden.
    auto& header = table.getHeader();
    // Only column 1 exists, so every cell shows a name; setRowAndColumn would show the tag only
    // for a column 2.
    header.addColumn ("Edit categories", 1, 327, 30, -1, juce::TableHeaderComponent::defaultFlags);
    header.setPopupMenuActive (false);
    table.setHeaderHeight (0);
    table.setRowHeight (20);
    // A multiple selection is what getDragSourceDescription turns into several entries.
    table.setMultipleSelectionEnabled (true);

    table.getVerticalScrollBar().setAutoHide (false);

    setSize (230, 400);
}

CategoriesEditor::~CategoriesEditor()
{
    // The model is cleared before the table member is destroyed, so the table does not call back
    // into an editor that is being torn down.
    table.setModel (nullptr);
}

void CategoriesEditor::loadData (const juce::File& file)
{
    categories.load (file);
    // getNumRows returns this cached count until the next loadData.
    numRows = categories.getNumCategories();
    table.updateContent();
    table.repaint();
}

void CategoriesEditor::reload()
{
    loadData (categories.getFile());
    if (onCategoriesChanged)
        onCategoriesChanged();
}

void CategoriesEditor::changeName (int tag, const juce::String& newName)
{
    // Tags count from 1: tag 1 renames category 0, and tag 0 gives -1, which the range test below
    // skips.
    const auto number = tag - 1;

    // Any text is a name, the empty one too (stored as an empty Name).
    juce::String problem;
    // Only a failed write raises an alert; an out-of-range number and every other rename result
    // pass silently.
    if (number >= 0 && number < categories.getNumCategories()
        && categories.rename (number, newName, &problem) == CategoryFile::RenameResult::writeFailed)
    {
        Alerts::show ("Couldn't save the category name",
                      "The category file could not be written:\n" + categories.getFile().getFullPathName()
                          + "\n" + problem + "\n\nThe category keeps its old name.");
    }

    // The reload runs even when nothing was renamed, so a label whose edit was not stored goes
    // back to the file's text.
    reload();
}

//==============================================================================
void CategoriesEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::whitesmoke.withAlpha (0.15f));
}

void CategoriesEditor::resized()
{
    table.setBounds (getLocalBounds());
    table.autoSizeAllColumns();
}

int CategoriesEditor::getNumRows()
{
    return numRows;
}

void CategoriesEditor::paintRowBackground (juce::Graphics&, int, int, int, bool)
{
}

void CategoriesEditor::paintCell (juce::Graphics&, int, int, int, int, bool)
{
}

juce::Component* CategoriesEditor::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    // Cells of any other column get no component.
    if (columnId != 1 && columnId != 2)
        return nullptr;

    auto* cell = dynamic_cast<LabelCustomComponent*> (existing);
    if (cell == nullptr)
    {
        // The table deletes a component we do not hand back.
        cell = new LabelCustomComponent (*this);
    }
    // The table recycles cell components while scrolling, so a reused cell must be pointed at its
    // new row each time.
    cell->setRowAndColumn (row, columnId);
    return cell;
}

CategoriesEditor::LabelCustomComponent* CategoriesEditor::cellAt (int row, int columnId)
{
    // Null when the table holds no label cell at that position; both callers test for it.
    return dynamic_cast<LabelCustomComponent*> (table.getCellComponent (columnId, row));
}

void CategoriesEditor::cellClicked (int row, int columnId, const juce::MouseEvent& event)
{
    if (auto* cell = cellAt (row, columnId))
        RenameGesture::offer (event, table.isMenuClick (event), *cell, [cell] { cell->label.showEditor(); });
}

void CategoriesEditor::cellDoubleClicked (int row, int columnId, const juce::MouseEvent&)
{
    if (auto* cell = cellAt (row, columnId))
        cell->label.showEditor();
}

juce::var CategoriesEditor::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    juce::String description;
    // With rows 0 and 2 selected, the result is "CategoriesEditor:1 CategoriesEditor:3", using
    // each row index plus one.
    for (int i = 0; i < selectedRows.size(); ++i)
        description << "CategoriesEditor:" << (selectedRows[i] + 1) << " ";
    return description.trim();
}

void CategoriesEditor::itemDropped (const juce::DragAndDropTarget::SourceDetails&, int)
{
}

//==============================================================================
CategoriesEditor::LabelCustomComponent::LabelCustomComponent (CategoriesEditor& o) : owner (o)
{
    addAndMakeVisible (label);
    label.setFont (juce::Font (15.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    // The editor opens on a double click only, and losing focus discards the typed text instead of
    // committing it.
    label.setEditable (false, true, true);
    label.setColour (juce::Label::textColourId, juce::Colours::whitesmoke);
    label.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xFFF8F8F8));
    label.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentBlack);
    label.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xD2E8F3C1));   // copied to its editor
    label.addListener (this);

    // Clicks, double clicks and drags belong to the table's row; the table
    // opens the label's editor itself.
    setInterceptsMouseClicks (false, false);
    // Both the cell and its label let clicks through to the row underneath.
    label.setInterceptsMouseClicks (false, false);
}

CategoriesEditor::LabelCustomComponent::~LabelCustomComponent()
{
    label.removeListener (this);
}

void CategoriesEditor::LabelCustomComponent::resized()
{
    label.setBounds (getLocalBounds());
}

void CategoriesEditor::LabelCustomComponent::setRowAndColumn (int newRow, int newColumnId)
{
    row = newRow;
    columnId = newColumnId;

    const auto& categories = owner.categories;
    // Until the file is loaded, the label keeps whatever text it had before.
    if (categories.isLoaded())
        label.setText (columnId == 1 ? categories.getName (row) : categories.getTag (row), juce::dontSendNotification);
}

void CategoriesEditor::LabelCustomComponent::labelTextChanged (juce::Label*)
{
    // The re-read that follows may replace this cell: nothing of it is used afterwards.
    auto& editor = owner;
    // A tag that is not a number reads as 0, which changeName turns into index -1 and so skips the
    // rename.
    const auto tag = editor.categories.getTag (row).getIntValue();
    editor.changeName (tag, label.getText());
}
