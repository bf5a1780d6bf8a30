#include "librarian/NameWindow.h"

NameWindow::NameWindow (const juce::String& title, const juce::String& prompt, const juce::String& initialText)
    : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon)
{
    addTextBlock (prompt);
    addTextEditor ("text", initialText);
    addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

    for (auto* child : getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                       | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
            button->setSize (button->getWidth(), 20);
            button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
            button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
            button->setColour (juce::TextButton::buttonColourId,
                               button->getButtonText() == "OK" ? juce::Colours::grey : juce::Colours::lightgrey);
        }
    }

    // The buttons come first in the focus order; the field, lying above
    // them in the same place of that order, comes before them. So the
    // field takes the keyboard whenever the window does, also when a window
    // manager hands the new window the focus only after it has opened.
    getField().setExplicitFocusOrder (1);
}

void NameWindow::ask (std::function<void (bool, const juce::String&)> answer)
{
    // A window deleted while open (its asker went) tells nothing: the
    // callback still comes, after the window is gone.
    enterModalState (true, juce::ModalCallbackFunction::create ([self = SafePointer<NameWindow> (this), answer = std::move (answer)] (int result)
    {
        if (self != nullptr)
            answer (result == 1, self->getTextEditorContents ("text"));
    }), true);
}
