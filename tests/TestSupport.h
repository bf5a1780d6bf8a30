#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include "model/Alerts.h"

#include <mutex>
#include <optional>
#include <vector>

/** Points HOME at a fresh empty folder for the life of the object, so every
    test sees a first start of the program. The session's runtime folder, where
    the named pipes live, moves into it too, so tests running side by side
    (in other processes or worktrees) never meet each other's pipes. */
class ScopedTestHome
{
public:
    ScopedTestHome();
    ~ScopedTestHome();

    const juce::File& getHome() const noexcept { return home; }
    juce::File getDataFolder() const;

private:
    juce::File home;
    juce::String previousHome;
    std::optional<juce::String> previousRuntime;
};

/** Removes a file or a folder with everything in it, byte by byte: JUCE's
    own deletion leaves out names that are not UTF-8. */
void removeEverything (const juce::File& fileOrFolder);

/** Records the alerts shown while it is installed. */
class AlertRecorder : public Alerts::Handler
{
public:
    AlertRecorder();
    ~AlertRecorder() override;

    struct Alert { juce::String title, message; };

    void showAlert (const juce::String& title, const juce::String& message) override;
    std::vector<Alert> getAlerts() const;

private:
    Alerts::Handler* previous = nullptr;
    mutable std::mutex lock;
    std::vector<Alert> alerts;
};

/** An X server of the test's own (Xvfb) for the life of the object, with or
    without a window manager (openbox) on it. getDisplay() is empty when
    either could not be started. */
class ScopedXServer
{
public:
    enum class WindowManager { none, openbox };

    explicit ScopedXServer (WindowManager windowManager = WindowManager::none);
    ~ScopedXServer();

    const juce::String& getDisplay() const noexcept     { return display; }

private:
    void startWindowManager();
    void stop (int& processId);

    int pid = -1, windowManagerPid = -1;
    juce::String display;
};

/** Runs a program to its end with some environment variables changed (a
    missing value removes the variable) and returns how it ended and its
    output (standard output and error together). The exit code is -1 when it
    did not exit by itself: it could not start, was killed by a signal
    (`signal` says which) or ran longer than timeoutMs (then it is killed). */
struct ProgramRun
{
    int exitCode = -1;
    int signal = 0;
    bool timedOut = false;
    juce::String output;

    /** "exit code 0", "killed by signal 11 (Segmentation fault)", ... */
    juce::String describe() const;
};
ProgramRun runProgram (const juce::StringArray& arguments,
                       const std::vector<std::pair<const char*, std::optional<juce::String>>>& environment,
                       int timeoutMs);

/** Runs the tests `filter` names in a child of this test program under an
    X server of its own, twice: on a bare one, then with a window manager, as
    focus and repaint faults often show only with one or the other. The child
    has SORVANTA_ON_SCREEN set (such tests skip themselves anywhere else) and,
    with the window manager, SORVANTA_WINDOW_MANAGER. Expects every test the
    filter names to run and pass, at least one, none skipped. */
void runOnAScreenOfItsOwn (const juce::String& filter, int timeoutMs = 60000);

/** Whether this process was started by runOnAScreenOfItsOwn and has a
    screen; an on-screen test skips itself otherwise. */
bool isOnAScreenOfItsOwn();

/** Runs one test of this program, disabled or not, in a fresh copy of the
    program, for what happens once per process (a font scan, the first
    decode of a picture). Expects it to run and pass. */
void runInAFreshProcess (const juce::String& test, int timeoutMs = 60000);

juce::MemoryBlock bytesFromHex (const juce::String& hex);
juce::String hexFromBytes (const void* data, size_t size);

/** Runs the message loop until a message posted now has come through, so
    everything posted before it has too; false when that takes longer than
    timeoutMs. */
bool deliverPendingMessages (int timeoutMs = 5000);

/** Runs the message loop until every timer due within `ms` from now has run,
    however late a busy machine runs them: JUCE runs its timers in the order
    they fall due, so this waits for one of its own, started now for longer
    than that (a new timer may fire up to 100 ms early). For checks that
    something does not happen. False when that takes longer than timeoutMs. */
bool runTimersDueWithin (int ms, int timeoutMs = 30000);

/** Runs the message loop until the condition holds or time runs out. */
template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}
