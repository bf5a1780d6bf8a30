#include "librarian/PresetsDisplay.h"

PresetsDisplay::PresetsDisplay (PanelLibrarian* owner) : librarian (owner)
{
    addAndMakeVisible (table);
    table.setModel (this);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    table.setHeaderHeight (0);
}

PresetsDisplay::~PresetsDisplay()
{
    table.setModel (nullptr);
}

void PresetsDisplay::loadData (const juce::File& folder)
{
    currentFolder = folder;
    table.updateContent();
}

void PresetsDisplay::reload()
{
    loadData (currentFolder);
}

void PresetsDisplay::sortOrderChanged (int, bool)
{
}

juce::Array<juce::File> PresetsDisplay::getSelectedPresetFiles() const
{
    return {};
}

void PresetsDisplay::setActiveRow (int row)
{
    activeRow = row;
    table.repaint();
}

void PresetsDisplay::resized()
{
    table.setBounds (getLocalBounds());
}

int PresetsDisplay::getNumRows()
{
    return 0;
}
