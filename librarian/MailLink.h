#pragma once

#include <juce_core/juce_core.h>

/** The one road by which the program hands a "mailto:" link to the user's
    mail program. Tests install a handler that records the link instead. */
class MailLink
{
public:
    struct Handler
    {
        virtual ~Handler() = default;
        virtual void openMailLink (const juce::URL& link) = 0;
    };

    /** Opens the link with the system's handler for "mailto:" links (or
        passes it to the installed handler). False when nothing could be
        started. Message thread. */
    static bool open (const juce::URL& link);

    /** Replaces the system's handler by one of the caller's (nullptr: the
        system's again) and returns the one it replaces. The handler must
        outlive its installation. */
    static Handler* setHandler (Handler* handler);
};
