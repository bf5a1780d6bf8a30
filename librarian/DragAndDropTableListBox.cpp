/*
 * Forwards each drag-and-drop event from the list box to its model, when that model is a
 * DragAndDropTableListBoxModel, and keeps the model's isDragging and dragRow in step before
 * repainting. Item drags pass the row under the pointer, and file drags pass the raw position.
 * Apart from drags, isMenuClick decides which clicks open a row's menu, and selectForMenuClick
 * makes the selection match what a right click would leave.
 */
#include "librarian/DragAndDropTableListBox.h"

DragAndDropTableListBox::DragAndDropTableListBox() : juce::TableListBox ({}, nullptr)
{
}

DragAndDropTableListBox::~DragAndDropTableListBox() = default;

void DragAndDropTableListBox::useSeeThroughLook()
{
    setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    // A one-pixel outline in a transparent colour: it takes up its space but shows nothing.
    setOutlineThickness (1);

    auto& viewport = *getViewport();
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (14);
}

bool DragAndDropTableListBox::isMenuClick (const juce::MouseEvent& e) const
{
    return e.mods.isPopupMenu() || (ctrlClickOpensMenu && e.mods.isCtrlDown());
}

void DragAndDropTableListBox::selectForMenuClick (int row, const juce::ModifierKeys& mods)
{
    // A list with no model, and a row outside 0 to getNumRows() - 1, are left alone.
    if (getModel() == nullptr || ! juce::isPositiveAndBelow (row, getModel()->getNumRows()))
        return;

    // Where Ctrl is the command key (Linux), the list has already added the
    // row to the selection or taken it out, as for a Ctrl-click that only
    // selects; that is undone.
    const bool wasSelected = mods.isCommandDown() ? ! isRowSelected (row) : isRowSelected (row);

    // Example: row 3 is not selected and is Ctrl-clicked on Linux, so the list has already
    // selected it; isRowSelected is true, wasSelected is false, and row 3 becomes the only
    // selection. A row that was selected keeps the whole selection and only makes sure the row is
    // in it, without scrolling.
    if (wasSelected)
        selectRow (row, true, false);
    else
        selectRow (row, true, true);
}

DragAndDropTableListBoxModel* DragAndDropTableListBox::dragModel() const
{
    // Null when the model is unset or is some other TableListBoxModel; the drag handlers then only
    // repaint, or do nothing.
    return dynamic_cast<DragAndDropTableListBoxModel*> (getModel());
}

int DragAndDropTableListBox::rowAt (juce::Point<int> position) const
{
    // -1 when the position is in no row, such as below the last one.
    return getRowContainingPosition (position.x, position.y);
}

bool DragAndDropTableListBox::isInterestedInDragSource (const SourceDetails&)
{
    return true;
}

bool DragAndDropTableListBox::shouldDrawDragImageWhenOver()
{
    return true;
}

void DragAndDropTableListBox::itemDragEnter (const SourceDetails& details)
{
    const auto row = rowAt (details.localPosition);
    if (auto* model = dragModel())
    {
        model->itemDragEnter (details, row);
        // Set after the model's own itemDragEnter, so that handler still sees the state from
        // before the drag.
        model->isDragging = true;
        model->dragRow = row;
    }
    repaint();
}

void DragAndDropTableListBox::itemDragMove (const SourceDetails& details)
{
    const auto row = rowAt (details.localPosition);
    if (auto* model = dragModel())
    {
        model->itemDragMove (details, row);
        model->isDragging = true;

        // Moves within one row change nothing the owner draws.
        if (row != model->dragRow)
        {
            model->dragRow = row;
            repaint();
        }
    }
}

void DragAndDropTableListBox::itemDragExit (const SourceDetails& details)
{
    if (auto* model = dragModel())
    {
        model->itemDragExit (details, 0);
        model->isDragging = false;
        model->dragRow = -1;
    }
    repaint();
}

void DragAndDropTableListBox::itemDropped (const SourceDetails& details)
{
    const auto row = rowAt (details.localPosition);
    if (auto* model = dragModel())
    {
        // Cleared first, so the owner's drop handling already paints no highlight.
        model->isDragging = false;
        model->dragRow = -1;
        model->itemDropped (details, row);
    }
    repaint();
}

bool DragAndDropTableListBox::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return false;

    return juce::File (files[0]).hasFileExtension ("syx");
}

void DragAndDropTableListBox::fileDragEnter (const juce::StringArray& files, int x, int y)
{
    if (auto* model = dragModel())
    {
        model->fileDragEnter (files, x, y);
        model->isDragging = true;
    }
    repaint();
}

void DragAndDropTableListBox::fileDragMove (const juce::StringArray&, int, int)
{
}

void DragAndDropTableListBox::fileDragExit (const juce::StringArray& files)
{
    if (auto* model = dragModel())
    {
        model->fileDragExit (files);
        // Only isDragging changes here, because file drags never set dragRow.
        model->isDragging = false;
    }
    repaint();
}

void DragAndDropTableListBox::filesDropped (const juce::StringArray& files, int x, int y)
{
    if (auto* model = dragModel())
    {
        model->filesDropped (files, x, y);
        model->isDragging = false;
    }
    repaint();
}
