#include "librarian/FileDialogKeyboard.h"
#include "librarian/ComponentSearch.h"
#include "model/Alerts.h"

void FileDialogKeyboard::giveToFileNameField()
{
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    if (dialog == nullptr)
        return;

    auto* browser = ComponentSearch::findInside<juce::FileBrowserComponent> (*dialog, [] (auto&) { return true; });
    if (browser == nullptr)
        return;

    // The name field is the browser's own text editor (the folder box above
    // it is a combo box).
    juce::TextEditor* field = nullptr;
    for (auto* child : browser->getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && editor->isVisible())
            field = editor;
    if (field == nullptr)
        return;

    // The dialog takes the keyboard itself whenever its window gets it (a
    // moment after it opens): it hands it on instead, to the field, first in
    // the focus order.
    dialog->setWantsKeyboardFocus (false);
    field->setExplicitFocusOrder (1);

    // A click on one of its buttons leaves the keyboard where it was: the
    // window gives it back to the component that had it last, and after the
    // "New Folder" window closed, a name typed then went to that button (a
    // space pressed it again).
    std::function<void (juce::Component&)> leaveKeyboard = [&leaveKeyboard] (juce::Component& c)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            button->setMouseClickGrabsKeyboardFocus (false);
        for (auto* child : c.getChildren())
            leaveKeyboard (*child);
    };
    leaveKeyboard (*dialog);

    // The field keeps Escape from the dialog's Cancel button, whose shortcut
    // it is: it presses the button itself. (Return confirms the name.)
    field->onEscapeKey = [dialogRef = juce::Component::SafePointer<juce::Component> (dialog)]
    {
        const auto isCancel = [] (juce::Button& b) { return b.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)); };
        if (dialogRef != nullptr)
            if (auto* cancel = ComponentSearch::findInside<juce::Button> (*dialogRef, isCancel))
                cancel->triggerClick();
    };

    // Return with no name does nothing in the dialog (its button stays
    // disabled); the user is told why.
    field->onReturnKey = [fieldRef = juce::Component::SafePointer<juce::TextEditor> (field), confirm = field->onReturnKey]
    {
        if (fieldRef != nullptr && fieldRef->getText().trim().isEmpty())
            Alerts::show (noNameTitle, noNameMessage);
        else if (confirm)
            confirm();
    };

    field->grabKeyboardFocus();
}
