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
