#include "librarian/LibraryDialogs.h"
#include "librarian/FileDialogKeyboard.h"
#include "librarian/NameWindow.h"

namespace
{
    LibraryDialogs::Handler* installedHandler = nullptr;

    /** Shows a pop-up menu once no mouse button is held. A menu that opens
        under the pointer while the button that asked for it is still down
        takes that button's release, when it comes a little late, as a
        choice of the item under the pointer (the first one, for a menu
        opened at the pointer). Deletes itself. */
    class MenuOnceTheButtonIsUp : private juce::Timer
    {
    public:
        static void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                          std::function<void (int)> answer)
        {
            if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
                juce::PopupMenu (menu).showMenuAsync (options, std::move (answer));
            else
                new MenuOnceTheButtonIsUp (menu, options, std::move (answer));
        }

    private:
        MenuOnceTheButtonIsUp (const juce::PopupMenu& m, const juce::PopupMenu::Options& o, std::function<void (int)> a)
            : menu (m), options (o), answer (std::move (a)), target (o.getTargetComponent()),
              hadTarget (o.getTargetComponent() != nullptr), since (juce::Time::getMillisecondCounter())
        {
            startTimer (10);
        }

        void timerCallback() override
        {
            // The menu belongs to a cell that is gone: nothing to choose from.
            if (hadTarget && target == nullptr)
            {
                stopTimer();
                answer (0);
                delete this;
                return;
            }

            // The framework learns of the release from its event; should that
            // never come, the pointer's real state settles it after a while.
            bool held = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
            if (held && juce::Time::getMillisecondCounter() - since > 2000)
                held = juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown();
            if (held)
                return;

            stopTimer();
            menu.showMenuAsync (options, std::move (answer));
            delete this;
        }

        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> answer;
        juce::Component::SafePointer<juce::Component> target;
        bool hadTarget;
        juce::uint32 since;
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

    (new NameWindow (title, prompt, initialText))->ask (std::move (answer));
}

void LibraryDialogs::chooseFromMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                     std::function<void (int)> answer)
{
    if (installedHandler != nullptr)
        return installedHandler->chooseFromMenu (menu, options, std::move (answer));

    MenuOnceTheButtonIsUp::show (menu, options, std::move (answer));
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
