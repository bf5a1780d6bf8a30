#include "librarian/LibraryDialogs.h"

namespace
{
    LibraryDialogs::Handler* installedHandler = nullptr;

    /** The name window: a text field named "text" and two buttons of 20
        pixels' height, "Cancel" light grey and "OK" grey, both with black text. */
    class NameWindow : public juce::AlertWindow
    {
    public:
        NameWindow (const juce::String& title, const juce::String& prompt, const juce::String& initialText)
            : juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon)
        {
            addTextEditor ("text", initialText, prompt);
            addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
            addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

            for (auto* child : getChildren())
            {
                auto* button = dynamic_cast<juce::TextButton*> (child);
                if (button == nullptr)
                    continue;
                const bool isOk = button->getButtonText() == "OK";
                button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                           | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
                button->setSize (button->getWidth(), 20);
                button->setColour (juce::TextButton::buttonColourId, isOk ? juce::Colours::grey : juce::Colours::lightgrey);
                button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
            }
        }
    };
}

LibraryDialogs::Handler* LibraryDialogs::setHandler (Handler* handler)
{
    return std::exchange (installedHandler, handler);
}

void LibraryDialogs::confirm (const juce::String& title, const juce::String& message, std::function<void (bool)> answer)
{
    if (installedHandler != nullptr)
        return installedHandler->confirm (title, message, std::move (answer));

    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, nullptr,
                                             juce::ModalCallbackFunction::create ([answer] (int result)
                                             {
                                                 answer (result != 0);
                                             }));
}

void LibraryDialogs::askForName (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                                 std::function<void (bool, const juce::String&)> answer)
{
    if (installedHandler != nullptr)
        return installedHandler->askForName (title, prompt, initialText, std::move (answer));

    auto* window = new NameWindow (title, prompt, initialText);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([window, answer] (int result)
    {
        answer (result == 1, window->getTextEditorContents ("text"));
    }), true);
}

void LibraryDialogs::chooseFromMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                     std::function<void (int)> answer)
{
    if (installedHandler != nullptr)
        return installedHandler->chooseFromMenu (menu, options, std::move (answer));

    juce::PopupMenu (menu).showMenuAsync (options, std::move (answer));
}

void LibraryDialogs::askForFileToSave (const juce::String& title, const juce::File& proposed, const juce::String& patterns,
                                       std::function<void (const juce::File&)> answer)
{
    if (installedHandler != nullptr)
        return installedHandler->askForFileToSave (title, proposed, patterns, std::move (answer));

    // The chooser must live until it answers; it is freed by its own callback.
    auto chooser = std::make_shared<juce::FileChooser> (title, proposed, patterns, true);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [chooser, answer] (const juce::FileChooser& c) mutable
                          {
                              answer (c.getResult());
                              juce::MessageManager::callAsync ([chooser = std::move (chooser)] {});
                          });
}
