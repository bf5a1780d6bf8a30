/*
 * Gives the label an in-place editor that takes the keyboard back when it loses it unannounced,
 * set up like the label's own editor with the label's font and explicit colours.
 */
#include "editor/KeyboardKeepingLabel.h"
#include "editor/KeyboardKeepingTextEditor.h"

KeyboardKeepingLabel::KeyboardKeepingLabel (const juce::String& name, const juce::String& text)
    : juce::Label (name, text)
{
}

juce::TextEditor* KeyboardKeepingLabel::createEditorComponent()
{
    // Set up as the label's own editor would be.
    auto* editor = new KeyboardKeepingTextEditor (getName());
    editor->applyFontToAllText (getLookAndFeel().getLabelFont (*this));
    copyAllExplicitColoursTo (*editor);

    // Each label editing colour and the editor colour it becomes; a colour set on neither the
    // label nor its look and feel keeps the editor's default.
    const std::pair<int, int> whenEditing[] = {
        { textWhenEditingColourId, juce::TextEditor::textColourId },
        { backgroundWhenEditingColourId, juce::TextEditor::backgroundColourId },
        { outlineWhenEditingColourId, juce::TextEditor::focusedOutlineColourId },
    };
    for (const auto& [from, to] : whenEditing)
        if (isColourSpecified (from) || getLookAndFeel().isColourSpecified (from))
            editor->setColour (to, findColour (from));

    return editor;
}
