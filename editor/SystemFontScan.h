#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <mutex>
#include <vector>

/** Reading the system's font folders, once per process, on a thread of its
    own.

    JUCE reads every installed font's file when a system font is first
    wanted (cmake/juce-patches/0004): tens of milliseconds on a quiet
    machine, up to a second on a busy one. Left to the message thread, that
    falls on whatever first draws text in a system font: the first letter
    typed in the search field, the first value box, the first-start hint. So
    each editor starts it just after its first frame, where nobody waits
    for it. JUCE's font list is safe to use from any thread while the scan
    runs: a lookup on the message thread during the scan waits for it rather
    than find the list half filled. */
class SystemFontScan : private juce::DeletedAtShutdown,
                       private juce::Thread
{
public:
    /** Starts the scan on its thread unless it has begun already; returns at
        once. Any thread. */
    static void start();

    /** Whether the scan has ended, so that a system font is found without
        reading a folder. Any thread. */
    static bool isDone();

    /** Runs `then` on the message thread once the scan has ended: at once
        when it has, otherwise posted when it does. The scan is started if it
        has not been. Message thread. */
    static void whenDone (std::function<void()> then);

    ~SystemFontScan() override;

    JUCE_DECLARE_SINGLETON (SystemFontScan, false)

private:
    SystemFontScan();
    static SystemFontScan& instance();
    void run() override;

    std::mutex lock;
    bool started = false, done = false;          // guarded by lock
    std::vector<std::function<void()>> waiting;  // guarded by lock

    JUCE_DECLARE_NON_COPYABLE (SystemFontScan)
};
