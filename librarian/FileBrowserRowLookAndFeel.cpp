/*
 * Draws one row of the folder tree: the selection highlight, a folder picture chosen by whether
 * the row is selected, and the name in a fixed font. Colours are looked up on the tree component
 * first. The row's own icon is never drawn; it only tells whether the tree has loaded one, which
 * decides between the look's pictures and the framework's default folder.
 */
#include "librarian/FileBrowserRowLookAndFeel.h"

#include "editor/ArtworkStore.h"
#include "editor/EmbeddedFonts.h"

#include <BinaryData.h>

FileBrowserRowLookAndFeel::FileBrowserRowLookAndFeel()
    : rowFont (EmbeddedFonts::futuraFont (13.0f)),
      folderImage (ArtworkStore::get (BinaryData::BrowserFolder_png, BinaryData::BrowserFolder_pngSize)),
      selectedFolderImage (ArtworkStore::get (BinaryData::BrowserFolderSelected_png, BinaryData::BrowserFolderSelected_pngSize))
{
}

FileBrowserRowLookAndFeel::~FileBrowserRowLookAndFeel() = default;

void FileBrowserRowLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                                    const juce::String& filename, juce::Image* icon,
                                                    const juce::String&, const juce::String&,
                                                    bool, bool isItemSelected, int,
                                                    juce::DirectoryContentsDisplayComponent& display)
{
    using juce::DirectoryContentsDisplayComponent;

    // The tree's own colours win; the look's stand in where the tree has none.
    auto* displayComponent = dynamic_cast<juce::Component*> (&display);
    auto colour = [&] (int id)
    {
        return displayComponent != nullptr ? displayComponent->findColour (id) : findColour (id);
    };

    if (isItemSelected)
        g.fillAll (colour (DirectoryContentsDisplayComponent::highlightColourId));

    // The text starts 32 pixels in, and the picture gets the strip before it, inset by 2; a
    // 24-pixel row gives an icon area of 28 by 20 at (2, 2).
    constexpr int textX = 32;
    // Pictures larger than the area shrink to fit and keep their shape, while smaller ones are
    // drawn centred at their own size.
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;
    const auto iconArea = juce::Rectangle<int> (2, 2, textX - 4, height - 4);

    if (icon != nullptr && icon->isValid())
    {
        g.setOpacity (1.0f);   // the highlight left a faint colour behind
        g.drawImageWithin (isItemSelected ? selectedFolderImage : folderImage, iconArea.getX(), iconArea.getY(),
                           iconArea.getWidth(), iconArea.getHeight(), placement, false);
    }
    else if (auto* folder = getDefaultFolderImage())
    {
        // The tree lists folders only; until the tree has loaded a row's icon
        // the framework's folder stands in.
        folder->drawWithin (g, iconArea.toFloat(), placement, 1.0f);
    }

    g.setColour (colour (DirectoryContentsDisplayComponent::textColourId));
    g.setFont (rowFont);
    // The name is kept to one line and may be squeezed to 70% of its width before it is cut short.
    g.drawFittedText (filename, textX, 0, width - textX, height, juce::Justification::centredLeft, 1, 0.7f);
}
