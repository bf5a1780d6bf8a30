/*
 * Builds a fixed-size component from one combo box and two picture arrow buttons, and owns all
 * three through unique_ptr members. The buttons and the box report to this object, whose handlers
 * in the header have empty bodies, so choosing an item or pressing an arrow changes nothing else.
 * The constructor creates the children and gives their appearance, and resized() places them at
 * absolute positions.
 */
#include "editor/PreferencesComboboxe.h"

#include "editor/ArtworkStore.h"
#include <BinaryData.h>

namespace
{
    // Builds one arrow button whose two pictures come from embedded binary data through
    // ArtworkStore::get, given as pointer and byte size.
    std::unique_ptr<juce::ImageButton> makeArrow (juce::Button::Listener* listener, const void* off, int offSize,
                                                  const void* on, int onSize)
    {
        auto button = std::make_unique<juce::ImageButton> ("new button");
        button->setButtonText ("new button");
        button->addListener (listener);
        const auto offImage = ArtworkStore::get (off, offSize);
        const auto onImage = ArtworkStore::get (on, onSize);
        // Hover reuses the off picture under a translucent black overlay (alpha 0x30), and the on
        // picture shows only while the button is down. Pictures rescale with the button but keep
        // their proportions.
        button->setImages (false, true, true,
                           offImage, 1.0f, juce::Colours::transparentBlack,
                           offImage, 1.0f, juce::Colour (0x30000000),
                           onImage, 1.0f, juce::Colours::transparentBlack, 0.0f);
        return button;
    }
}

PreferencesComboboxe::PreferencesComboboxe()
{
    upButton = makeArrow (this, BinaryData::arrowupOff_png, BinaryData::arrowupOff_pngSize,
                          BinaryData::arrowupOn_png, BinaryData::arrowupOn_pngSize);
    addAndMakeVisible (*upButton);
    downButton = makeArrow (this, BinaryData::arrowdownOff_png, BinaryData::arrowdownOff_pngSize,
                            BinaryData::arrowdownOn_png, BinaryData::arrowdownOn_pngSize);
    addAndMakeVisible (*downButton);

    comboBox = std::make_unique<juce::ComboBox> (juce::String());
    comboBox->setEditableText (false);
    comboBox->setJustificationType (juce::Justification::centredLeft);
    comboBox->setTextWhenNothingSelected ("Please choose...");
    comboBox->setTextWhenNoChoicesAvailable ("(no choices)");
    comboBox->addListener (this);
    addAndMakeVisible (*comboBox);

    setSize (100, 17);
}

PreferencesComboboxe::~PreferencesComboboxe()
{
    // The children are released here in this order (up, down, then box) instead of waiting for
    // member destruction, which would run in reverse declaration order.
    upButton = nullptr;
    downButton = nullptr;
    comboBox = nullptr;
}

void PreferencesComboboxe::resized()
{
    // Positions ignore the current size. The arrows stack, each 8 high, and the down arrow starts
    // at y 16, exactly where the up arrow ends.
    upButton->setBounds (200, 8, 10, 8);
    downButton->setBounds (200, 16, 10, 8);
    comboBox->setBounds (8, 8, 135, 17);
}
