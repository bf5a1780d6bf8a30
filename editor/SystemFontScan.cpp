#include "editor/SystemFontScan.h"
#include "editor/EmbeddedFonts.h"

#include <juce_events/juce_events.h>

JUCE_IMPLEMENT_SINGLETON (SystemFontScan)

SystemFontScan& SystemFontScan::instance()
{
    // JUCE's font list must outlive the scan's thread, and DeletedAtShutdown
    // deletes the newest first: making the embedded faces makes the list.
    EmbeddedFonts::futura();
    return *getInstance();
}

SystemFontScan::SystemFontScan() : juce::Thread ("system font scan")
{
}

SystemFontScan::~SystemFontScan()
{
    // The scan cannot be broken off; it ends by itself within a second or so.
    stopThread (-1);
    clearSingletonInstance();
}

void SystemFontScan::start()
{
    auto& scan = instance();
    {
        const std::lock_guard<std::mutex> l (scan.lock);
        if (std::exchange (scan.started, true))
            return;
    }
    // Not below normal: a lookup on the message thread may be waiting for it.
    scan.startThread (juce::Thread::Priority::normal);
}

bool SystemFontScan::isDone()
{
    auto& scan = instance();
    const std::lock_guard<std::mutex> l (scan.lock);
    return scan.done;
}

void SystemFontScan::whenDone (std::function<void()> then)
{
    auto& scan = instance();
    {
        const std::lock_guard<std::mutex> l (scan.lock);
        if (! scan.done)
        {
            scan.waiting.push_back (std::move (then));
            then = nullptr;
        }
    }

    if (then != nullptr)
        then();
    else
        start();
}

void SystemFontScan::run()
{
    // The default face, as a label or a text field asks for it: this reads
    // the font folders, picks the default names and opens that face's file.
    juce::Font::getDefaultTypefaceForFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 15.0f, juce::Font::plain));

    std::vector<std::function<void()>> toCall;
    {
        const std::lock_guard<std::mutex> l (lock);
        done = true;
        toCall.swap (waiting);
    }

    for (auto& f : toCall)
        juce::MessageManager::callAsync (std::move (f));
}
