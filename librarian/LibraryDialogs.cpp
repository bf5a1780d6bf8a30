#include "librarian/LibraryDialogs.h"
#include "librarian/FileDialogKeyboard.h"
#include "librarian/NameWindow.h"

namespace
{
    LibraryDialogs::Handler* installedHandler = nullptr;

    /** Watches the component that asked an open question; when it goes,
        `close` takes the question's window away and askerGone() turns true,
        so that no answer follows. Held by the question's callback, so it
        lives as long as the question. */
    class AskerWatch : private juce::ComponentListener
    {
    public:
        AskerWatch (juce::Component& askerToWatch, std::function<void()> closeQuestion)
            : asker (&askerToWatch), close (std::move (closeQuestion))
        {
            asker->addComponentListener (this);
        }

        ~AskerWatch() override
        {
            if (asker != nullptr)
                asker->removeComponentListener (this);
        }

        bool askerGone() const noexcept   { return asker == nullptr; }

    private:
        void componentBeingDeleted (juce::Component&) override
        {
            asker->removeComponentListener (this);
            asker = nullptr;
            if (close != nullptr)
                std::exchange (close, nullptr)();
        }

        juce::Component* asker;
        std::function<void()> close;

        JUCE_DECLARE_NON_COPYABLE (AskerWatch)
    };

    /** The system's file dialog for one question, deleted once it answers or,
        unanswered, when its asker goes. JUCE's own dialog (Linux) must not
        outlive the message loop either: JUCE's shutdown would free the
        dialog box inside it as if it stood alone, and abort. */
    class ChooserForAsker : private juce::ComponentListener
    {
    public:
        static void launch (juce::Component& asker, const juce::String& title, const juce::File& proposed,
                            const juce::String& patterns, int flags, std::function<void (const juce::File&)> answer)
        {
            auto* self = new ChooserForAsker (asker, title, proposed, patterns, std::move (answer));
            self->chooser->launchAsync (flags, [self] (const juce::FileChooser& c) { self->answered (c.getResult()); });
        }

    private:
        ChooserForAsker (juce::Component& askerToWatch, const juce::String& title, const juce::File& proposed,
                         const juce::String& patterns, std::function<void (const juce::File&)> answerToGive)
            : asker (&askerToWatch), answer (std::move (answerToGive)),
              chooser (std::make_unique<juce::FileChooser> (title, proposed, patterns, true))
        {
            asker->addComponentListener (this);
        }

        ~ChooserForAsker() override
        {
            if (asker != nullptr)
                asker->removeComponentListener (this);
        }

        void answered (const juce::File& chosen)
        {
            asker->removeComponentListener (this);
            asker = nullptr;

            // Freed once the chooser's callback has returned.
            juce::MessageManager::callAsync ([this] { delete this; });
            std::exchange (answer, nullptr) (chosen);
        }

        void componentBeingDeleted (juce::Component&) override
        {
            asker->removeComponentListener (this);
            asker = nullptr;
            delete this;   // the chooser with it: its dialog closes and answers nothing
        }

        juce::Component* asker;
        std::function<void (const juce::File&)> answer;
        std::unique_ptr<juce::FileChooser> chooser;

        JUCE_DECLARE_NON_COPYABLE (ChooserForAsker)
    };

    /** Shows a pop-up menu once no mouse button is held. A menu that opens
        under the pointer while the button that asked for it is still down
        takes that button's release, when it comes a little late, as a
        choice of the item under the pointer (the first one, for a menu
        opened at the pointer). Deletes itself. */
    class MenuOnceTheButtonIsUp : private juce::Timer
    {
    public:
        static void show (juce::Component& asker, const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                          std::function<void (int)> answer)
        {
            if (! juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
                juce::PopupMenu (menu).showMenuAsync (options, std::move (answer));
            else
                new MenuOnceTheButtonIsUp (asker, menu, options, std::move (answer));
        }

    private:
        MenuOnceTheButtonIsUp (juce::Component& a, const juce::PopupMenu& m, const juce::PopupMenu::Options& o,
                               std::function<void (int)> f)
            : menu (m), options (o), answer (std::move (f)), asker (&a), target (o.getTargetComponent()),
              hadTarget (o.getTargetComponent() != nullptr), since (juce::Time::getMillisecondCounter())
        {
            startTimer (10);
        }

        void timerCallback() override
        {
            // Whoever asked is gone: no menu, and no answer.
            if (asker == nullptr)
            {
                stopTimer();
                delete this;
                return;
            }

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
        juce::Component::SafePointer<juce::Component> asker, target;
        bool hadTarget;
        juce::uint32 since;
    };
}

LibraryDialogs::Handler* LibraryDialogs::setHandler (Handler* handler)
{
    return std::exchange (installedHandler, handler);
}

void LibraryDialogs::confirm (juce::Component& asker, const juce::String& title, const juce::String& message,
                              std::function<void (bool)> answer)
{
    if (installedHandler != nullptr)
        return installedHandler->confirm (title, message, std::move (answer));

   #if JUCE_LINUX || JUCE_BSD
    // JUCE's stand-in for a system box, made here rather than by JUCE so
    // that it can be closed with its asker.
    auto* box = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (title, message, TRANS ("OK"), TRANS ("Cancel"), {},
                                                                             juce::MessageBoxIconType::QuestionIcon, 2, nullptr);
    auto watch = std::make_shared<AskerWatch> (asker, [open = juce::Component::SafePointer<juce::Component> (box)]
    {
        delete open.getComponent();
    });
    box->enterModalState (true, juce::ModalCallbackFunction::create ([watch, answer] (int result)
    {
        if (! watch->askerGone())
            answer (result != 0);
    }), true);
   #else
    // The system's box cannot be closed from here; once its asker is gone it answers nothing.
    auto watch = std::make_shared<AskerWatch> (asker, nullptr);
    juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, nullptr,
                                             juce::ModalCallbackFunction::create ([watch, answer] (int result)
                                             {
                                                 if (! watch->askerGone())
                                                     answer (result != 0);
                                             }));
   #endif
}

void LibraryDialogs::askForName (juce::Component& asker, const juce::String& title, const juce::String& prompt,
                                 const juce::String& initialText, std::function<void (bool, const juce::String&)> answer)
{
    if (installedHandler != nullptr)
        return installedHandler->askForName (title, prompt, initialText, std::move (answer));

    auto* window = new NameWindow (title, prompt, initialText);
    auto watch = std::make_shared<AskerWatch> (asker, [open = juce::Component::SafePointer<juce::Component> (window)]
    {
        delete open.getComponent();
    });
    window->ask ([watch, answer] (bool ok, const juce::String& text)
    {
        if (! watch->askerGone())
            answer (ok, text);
    });
}

void LibraryDialogs::chooseFromMenu (juce::Component& asker, const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                     std::function<void (int)> answer)
{
    if (installedHandler != nullptr)
        return installedHandler->chooseFromMenu (menu, options, std::move (answer));

    // A menu is dismissed by any click outside it, so at most one is open:
    // the one whose asker went.
    auto watch = std::make_shared<AskerWatch> (asker, [] { juce::PopupMenu::dismissAllActiveMenus(); });
    MenuOnceTheButtonIsUp::show (asker, menu, options, [watch, answer] (int chosen)
    {
        if (! watch->askerGone())
            answer (chosen);
    });
}

void LibraryDialogs::askForFileToSave (juce::Component& asker, const juce::String& title, const juce::File& proposed,
                                       const juce::String& patterns, std::function<void (const juce::File&)> answer)
{
    if (installedHandler != nullptr)
        return installedHandler->askForFileToSave (title, proposed, patterns, std::move (answer));

    ChooserForAsker::launch (asker, title, proposed, patterns,
                             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting,
                             std::move (answer));
    FileDialogKeyboard::giveToFileNameField();
}
