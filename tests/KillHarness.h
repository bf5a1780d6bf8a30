#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sys/types.h>

/** Kills a piece of work at a random moment, as a crash would, so that a test
    can check what the work leaves on disk.

    The work runs in a child process. The harness starts this test binary
    again in a special mode (a small single-threaded server that never starts
    JUCE); for each trial the server forks a worker that runs the action. The
    test waits until the action says it is ready, lets it run for a delay of
    its choosing, then kills the worker with SIGKILL and learns how it ended.
    Forking from the server costs a millisecond or so, where starting the
    binary afresh costs about a hundred, so hundreds of trials stay quick.

    To use it with an action of your own:

      1. Register the child's side at namespace scope in your test file:

             const KillHarness::Action writeBank ("write-bank", [] (const juce::StringArray& args)
             {
                 const juce::File folder (args[0]);     // arguments come as text
                 KillHarness::signalReady();            // the kill window opens here
                 for (;;) { ...write the 128 slot files... }
                 return 0;                              // exit code, if it ever ends
             });

         The worker inherits the environment (HOME is the test's throw-away
         home) but no test fixture and no JUCE initialiser: create what the
         action needs inside it and pass files and folders as arguments.

      2. In the test, run the trials and check the files after each one:

             KillHarness harness ("write-bank");
             for (int trial = 0; trial < 300; ++trial)
             {
                 const auto outcome = harness.runAndKill ({ folder.getFullPathName() },
                                                          KillHarness::randomDelay (random, std::chrono::milliseconds (20)));
                 ASSERT_TRUE (outcome.started && outcome.killed) << outcome.describe();
                 ...check every file...
             }

      An action that repeats its work until it is killed makes every delay
      land somewhere inside the work; let the longest delay span a few rounds.
*/
class KillHarness
{
public:
    using Function = std::function<int (const juce::StringArray& arguments)>;

    /** Registers an action under a name for the life of the program. */
    struct Action
    {
        Action (const char* name, Function function);
    };

    /** In the worker: tells the test that the work starts now. */
    static void signalReady();

    struct Outcome
    {
        bool started = false;   ///< the action called signalReady
        bool killed = false;    ///< SIGKILL ended it (otherwise it ended by itself)
        int exitCode = -1;      ///< when it ended by itself
        juce::String describe() const;
    };

    /** Starts the server for a registered action. */
    explicit KillHarness (const juce::String& action);
    ~KillHarness();

    /** One trial: a worker runs the action with these arguments and is killed
        `delay` after it signals ready (at once when it is not ready within a
        minute); returns once it is gone. */
    Outcome runAndKill (const juce::StringArray& arguments, std::chrono::microseconds delay);

    /** A folder in memory where there is one (/dev/shm), else the temporary
        folder: work there takes microseconds instead of a disk sync's
        milliseconds, so the kills land on every step of it. */
    static juce::File folderInMemory();

    /** How many trials to run of the `wanted`: a fifth under a sanitizer,
        where a worker starts and dies about ten times slower and what is
        checked is the code, not the timing. */
    static int trials (int wanted);

    /** A delay spread evenly over 0 to maximum. */
    static std::chrono::microseconds randomDelay (juce::Random& random, std::chrono::microseconds maximum);

    /** Called first by main(): when this process was started by a harness,
        serves it and gives the exit code; when started by the command line
        below, runs that action once; otherwise nothing. */
    static std::optional<int> runChildActionIfAsked (int argc, char** argv);

    /** The command line that runs a registered action once, to its end, in a
        fresh process of this test binary (no kill, no server): for running
        it under another program, such as strace. */
    static juce::StringArray commandLineRunningOnce (const juce::String& action, const juce::StringArray& arguments);

private:
    pid_t server = -1;
    int requests = -1, reports = -1;

    JUCE_DECLARE_NON_COPYABLE (KillHarness)
};
