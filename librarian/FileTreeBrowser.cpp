/*
 * Makes the folder tree a drop target that tracks which folder a drag hovers and hands each drop
 * to the owner's callbacks. Both kinds of drag go through three steps: dragEntered turns the row
 * highlight coral, dragMovedTo selects the folder under the pointer or tints the whole tree over
 * empty space, and dragEnded restores the usual highlight. A drop first records dropRow from the
 * drop position, then resolves it to a folder with getDropFolder, calls the callback, and finally
 * ends the drag.
 */
#include "librarian/FileTreeBrowser.h"

namespace
{
    const juce::Colour listText (200, 150, 50);
}

FileTreeBrowser::FileTreeBrowser (juce::DirectoryContentsList& folders)
    : juce::FileTreeComponent (folders), folderList (&folders)
{
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, listText);
    setColour (juce::TreeView::linesColourId, listText);
    setLookAndFeel (&rowLook);
}

FileTreeBrowser::~FileTreeBrowser()
{
    // Cleared here, while the member rowLook still exists, so that the component never points at a
    // destroyed look.
    setLookAndFeel (nullptr);
}

void FileTreeBrowser::mouseDown (const juce::MouseEvent&)
{
    // A click on the tree itself, below the folders: the library root.
    deselectAllFiles();
}

void FileTreeBrowser::paint (juce::Graphics& g)
{
    // Done before the base paint, so that each row finds its picture in the cache when it draws.
    giveRowsTheirPicture();
    juce::FileTreeComponent::paint (g);

    // Drawn after the rows so that the tint covers them too.
    if (dragHighlight)
        g.fillAll (juce::Colours::lightcoral.withAlpha (0.2f));
}

void FileTreeBrowser::giveRowsTheirPicture()
{
    // A row draws the folder pictures once the framework has the system's
    // icon for the folder; Linux gives none, so every row is handed the
    // look's own picture where the framework looks for it.
    for (int row = 0; row < getNumRowsInTree(); ++row)
    {
        if (auto* item = getItemOnRow (row))
        {
            const auto hash = (item->getUniqueName() + "_iconCacheSalt").hashCode();
            // A picture is added only when the hash has none, so an image already cached under
            // that hash is kept.
            if (juce::ImageCache::getFromHashCode (hash).isNull())
                juce::ImageCache::addImageToCache (rowLook.folderImage, hash);
        }
    }
}

//==============================================================================
int FileTreeBrowser::rowAt (int y) const
{
    if (auto* item = getItemAt (y))
        return item->getRowNumberInTree();
    return -1;
}

juce::File FileTreeBrowser::getDropFolder() const
{
    // A row stands for its folder (its unique name is the folder's path).
    if (auto* item = dropRow >= 0 ? getItemOnRow (dropRow) : nullptr)
        return juce::File (item->getUniqueName());
    return folderList->getDirectory();
}

void FileTreeBrowser::dragEntered()
{
    rowLook.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colours::lightcoral.withAlpha (0.2f));
    dragHighlight = true;
    repaint();
}

void FileTreeBrowser::dragMovedTo (int y)
{
    if (auto* item = getItemAt (y))
    {
        dragHighlight = false;
        // The preset table lists the folder while the drag hovers it.
        if (! (item->isSelected() && getNumSelectedItems() == 1))
            item->setSelected (true, true);
    }
    else
    {
        dragHighlight = true;
        if (getNumSelectedItems() > 0)
            deselectAllFiles();
    }
    repaint();
}

void FileTreeBrowser::dragEnded()
{
    rowLook.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colours::lightyellow.withAlpha (0.15f));
    dragHighlight = false;
    repaint();
}

void FileTreeBrowser::fileDragEnter (const juce::StringArray&, int, int y)   { dragEntered(); dragMovedTo (y); }
void FileTreeBrowser::fileDragMove (const juce::StringArray&, int, int y)    { dragMovedTo (y); }
void FileTreeBrowser::fileDragExit (const juce::StringArray&)                { dragEnded(); }
void FileTreeBrowser::itemDragEnter (const SourceDetails& details)           { dragEntered(); dragMovedTo (details.localPosition.y); }
void FileTreeBrowser::itemDragMove (const SourceDetails& details)            { dragMovedTo (details.localPosition.y); }
void FileTreeBrowser::itemDragExit (const SourceDetails&)                    { dragEnded(); }

void FileTreeBrowser::itemDropped (const SourceDetails& details)
{
    // The row is worked out from the drop position itself, because dragMovedTo keeps no row.
    dropRow = rowAt (details.localPosition.y);
    const auto folder = getDropFolder();
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (onItemsDropped != nullptr)
        onItemsDropped (details.description.toString(), folder);

    // Restores the normal highlight colour after the owner's callback has run.
    dragEnded();
}

void FileTreeBrowser::filesDropped (const juce::StringArray& files, int, int y)
{
    dropRow = rowAt (y);
    const auto folder = getDropFolder();

    if (onFilesDropped != nullptr)
        onFilesDropped (files, folder);

    dragEnded();
}
