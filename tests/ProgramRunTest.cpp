// The harness that runs programs and on-screen tests in child processes must
// tell a crash from a pass and keep everything the child wrote.

#include <gtest/gtest.h>
#include "tests/TestSupport.h"

#include <csignal>

// Each shell script ends the child in a different way, and describe() must name how. exitCode is
// -1 whenever a signal or the time-out ended the child, and signal stays 0 on a time-out.
TEST (ProgramRun, SaysHowTheChildEndedAndKeepsAllItWrote)
{
    struct Case
    {
        const char* what;
        const char* script;
        int timeoutMs;
        int exitCode, signal;
        bool timedOut;
        const char* said;
        int bytesWritten;
    };
    // Writing 300000 bytes is more than a pipe's buffer, so the harness must drain output while it
    // waits. printf abc before the abort checks that 3 bytes written before a crash are kept. exec
    // lets the killed process be sleep itself, after the 300 ms time-out.
    const Case cases[] = {
        { "a pass",                        "exit 0",                          60000,  0, 0,       false, "exit code 0",      0 },
        { "a failure",                     "exit 3",                          60000,  3, 0,       false, "exit code 3",      0 },
        { "a crash",                       "kill -SEGV $$",                   60000, -1, SIGSEGV, false, "signal 11",        0 },
        { "killed",                        "kill -KILL $$",                   60000, -1, SIGKILL, false, "signal 9",         0 },
        { "more than a pipe holds",        "head -c 300000 /dev/zero | tr '\\0' x", 60000, 0, 0, false, "exit code 0", 300000 },
        { "written, then a crash",         "printf abc; kill -ABRT $$",       60000, -1, SIGABRT, false, "signal 6",         3 },
        { "running past its time",         "exec sleep 60",                   300,   -1, 0,       true,  "killed",           0 },
    };

    for (const auto& c : cases)
    {
        const auto run = runProgram ({ "/bin/sh", "-c", c.script }, {}, c.timeoutMs);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.what << ": " << run.describe();
        EXPECT_EQ (run.signal, c.signal) << c.what << ": " << run.describe();
        EXPECT_EQ (run.timedOut, c.timedOut) << c.what << ": " << run.describe();
        EXPECT_TRUE (run.describe().contains (c.said)) << c.what << ": " << run.describe();
        // After a time-out the amount of output is not checked.
        if (! c.timedOut)
            EXPECT_EQ (run.output.length(), c.bytesWritten) << c.what;
    }
}

// In runProgram's second argument, std::nullopt removes a variable from the child's environment
// and a value adds or replaces one. This process's own environment must not change.
TEST (ProgramRun, TheChildHasTheEnvironmentAsAskedAndThisProcessKeepsItsOwn)
{
    ::setenv ("SORVANTA_KEPT", "here", 1);
    ::setenv ("SORVANTA_REMOVED", "here", 1);
    ::unsetenv ("SORVANTA_ADDED");

    // ${NAME-none} prints none when the variable is unset, so the line shows which of the three
    // the child had.
    const auto run = runProgram ({ "/bin/sh", "-c", "echo \"${SORVANTA_KEPT-none} ${SORVANTA_REMOVED-none} ${SORVANTA_ADDED-none}\"" },
                                 { { "SORVANTA_REMOVED", std::nullopt }, { "SORVANTA_ADDED", juce::String ("new") } }, 60000);

    EXPECT_EQ (run.output, "here none new\n");
    EXPECT_STREQ (std::getenv ("SORVANTA_REMOVED"), "here");
    EXPECT_EQ (std::getenv ("SORVANTA_ADDED"), nullptr);
    ::unsetenv ("SORVANTA_KEPT");
    ::unsetenv ("SORVANTA_REMOVED");
}
