#include "librarian/LibraryDialogs.h"
#include "librarian/FileDialogKeyboard.h"
#include "librarian/NameWindow.h"

namespace
{
    LibraryDialogs::Handler* installedHandler = nullptr;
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

    (new NameWindow (title, prompt, initialText))->ask (std::move (answer));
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
    FileDialogKeyboard::giveToFileNameField();
}
