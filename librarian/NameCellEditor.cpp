#include "librarian/NameCellEditor.h"
#include "editor/EmbeddedFonts.h"
#include "librarian/PanelLibrarian.h"
#include "model/SysexReader.h"

NameCellEditor::NameCellEditor()
    : cellFont (EmbeddedFonts::futuraFont (13.0f))
{
    const juce::Colour highlight (0x509E9E9E);

    addAndMakeVisible (nameLabel);
    nameLabel.setFont (cellFont);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setEditable (false, true, true);
    nameLabel.setColour (juce::Label::textColourId, textColour);
    nameLabel.setColour (juce::Label::textWhenEditingColourId, textColour);
    nameLabel.setColour (juce::TextEditor::highlightColourId, highlight);           // copied to its editor
    nameLabel.setColour (juce::TextEditor::highlightedTextColourId, textColour);
    nameLabel.addListener (this);

    // Typing happens in the shown name's place, in its face and without a frame.
    addChildComponent (nameEditor);
    nameEditor.setFont (cellFont);
    nameEditor.setColour (juce::TextEditor::textColourId, textColour);
    nameEditor.setColour (juce::TextEditor::highlightColourId, highlight);
    nameEditor.setColour (juce::TextEditor::highlightedTextColourId, textColour);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameEditor.setInputRestrictions (SysexReader::nameLength);
    nameEditor.setSelectAllWhenFocused (true);
    nameEditor.addListener (this);

    // A caret runs a timer of its own even while its editor is hidden, and
    // every visible row has an editor: the caret exists only while a rename
    // is open.
    nameEditor.setCaretVisible (false);

    setInterceptsMouseClicks (false, false);
}

NameCellEditor::~NameCellEditor()
{
    nameLabel.removeListener (this);
    nameEditor.removeListener (this);
}

void NameCellEditor::resized()
{
    nameLabel.setBounds (getLocalBounds());
    nameEditor.setBounds (getLocalBounds());
}

void NameCellEditor::startEditing()
{
    nameLabel.setVisible (false);
    nameEditor.setText (nameLabel.getText(), false);
    nameEditor.setCaretVisible (true);
    nameEditor.setVisible (true);
    setInterceptsMouseClicks (true, true);
    nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
}

void NameCellEditor::stopEditing()
{
    nameLabel.setVisible (true);
    nameEditor.setVisible (false);
    nameEditor.setCaretVisible (false);
    setInterceptsMouseClicks (false, false);
}

void NameCellEditor::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // The label tells labelTextChanged only when the text differs from what
    // it showed. The rename may take this cell with it, so the librarian is
    // looked up first.
    auto* librarian = getLibrarian();
    nameLabel.setText (nameEditor.getText(), juce::sendNotificationSync);

    if (librarian != nullptr)
        librarian->selectorsNeedRebuild = true;
}

void NameCellEditor::labelTextChanged (juce::Label*)
{
    const auto typed = nameLabel.getText();
    stopEditing();
    rename (typed);
}

void NameCellEditor::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    cancelEditing();
}

void NameCellEditor::textEditorFocusLost (juce::TextEditor&)
{
    // The editor tells of a loss through a posted message, which may arrive
    // after the focus came back.
    if (nameEditor.hasKeyboardFocus (true))
        return;

    // A window that hands the focus back to itself or to the cell's label
    // is not the user moving on: a closing pop-up menu (the one whose
    // "Rename" opened this editor) has the window do that a moment later. The
    // edit stays open, and takes the focus again when the window has it.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (nameEditor.getLastLoss() == focusChangedDirectly && isShowing()
        && (focused == nullptr || focused == getTopLevelComponent() || isParentOf (focused)))
    {
        if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
            nameEditor.grabKeyboardFocus();
        return;
    }

    stopEditing();
}
