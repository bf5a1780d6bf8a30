/*
 * Keeps a flag of whether the editor was told it holds the keyboard, and listens to every desktop
 * focus change only from a focus gain to the next loss; a change that leaves the flag set while
 * another component has the keys makes it grab them back.
 */
#include "editor/KeyboardKeepingTextEditor.h"

KeyboardKeepingTextEditor::KeyboardKeepingTextEditor (const juce::String& name) : juce::TextEditor (name)
{
}

KeyboardKeepingTextEditor::~KeyboardKeepingTextEditor()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void KeyboardKeepingTextEditor::focusGained (FocusChangeType cause)
{
    holdsKeyboard = true;
    juce::Desktop::getInstance().addFocusChangeListener (this);
    juce::TextEditor::focusGained (cause);
}

void KeyboardKeepingTextEditor::focusLost (FocusChangeType cause)
{
    holdsKeyboard = false;
    lastLoss = cause;
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::TextEditor::focusLost (cause);
}

void KeyboardKeepingTextEditor::globalFocusChanged (juce::Component*)
{
    // Still holding it, as far as this editor was told, but another has it.
    if (! holdsKeyboard || hasKeyboardFocus (false) || ! isShowing())
        return;

    // Only when its own window has the system focus, so switching to another window is never
    // undone.
    if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
        grabKeyboardFocus();
}
