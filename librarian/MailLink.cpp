/*
 * Hands a mailto link to a handler installed process-wide through an atomic pointer, or, with none
 * installed, to the system's default browser launch.
 */
#include "librarian/MailLink.h"

#include <atomic>

namespace
{
    std::atomic<MailLink::Handler*> installedHandler { nullptr };
}

MailLink::Handler* MailLink::setHandler (Handler* handler)
{
    return installedHandler.exchange (handler);
}

bool MailLink::open (const juce::URL& link)
{
    if (auto* handler = installedHandler.load())
    {
        handler->openMailLink (link);
        return true;
    }

    return link.launchInDefaultBrowser();
}
