#include "model/Alerts.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>

namespace
{
    std::atomic<Alerts::Handler*> installedHandler { nullptr };
}

Alerts::Handler* Alerts::setHandler (Handler* handler)
{
    return installedHandler.exchange (handler);
}

void Alerts::show (const juce::String& title, const juce::String& message)
{
    if (auto* handler = installedHandler.load())
    {
        handler->showAlert (title, message);
        return;
    }

    juce::MessageManager::callAsync ([title, message]
    {
        juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    });
}

void Alerts::show (const juce::String& title, const juce::String& message, std::function<void()> afterClosing)
{
    if (auto* handler = installedHandler.load())
    {
        handler->showAlert (title, message);
        juce::MessageManager::callAsync (std::move (afterClosing));
        return;
    }

    juce::MessageManager::callAsync ([title, message, afterClosing = std::move (afterClosing)]
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle (title)
                                 .withMessage (message)
                                 .withButton ("OK");
        juce::NativeMessageBox::showAsync (options, [afterClosing] (int) { afterClosing(); });
    });
}
