/*
 * Provides the tests' shared environment and tools: a throw-away home and runtime folder, an alert
 * recorder that replaces alert windows, a private Xvfb server with or without openbox, and a way
 * to run a child program with a changed environment, a time limit and its output captured.
 * runOnAScreenOfItsOwn and runInAFreshProcess use runProgram to rerun chosen tests of this same
 * binary in a child. The first does so under a ScopedXServer with DISPLAY and SORVANTA_ON_SCREEN
 * set, which the child reads through isOnAScreenOfItsOwn. deliverPendingMessages and
 * runTimersDueWithin drive the JUCE message loop through waitFor until a marker message or timer
 * of their own comes through.
 */
#include "tests/TestSupport.h"

#include <gtest/gtest.h>
#include "model/DataLocations.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <X11/Xlib.h>

ScopedTestHome::ScopedTestHome()
{
    // An unset HOME is kept as an empty string, so the destructor puts it back as set but empty.
    previousHome = juce::String::fromUTF8 (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
    // The process id keeps test processes running side by side in separate folders, and
    // getNonexistentChildFile picks another name if this one already exists.
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("sorvanta-home-" + juce::String ((int) ::getpid()), {}, false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    // previousRuntime stays empty when the variable was unset, which tells the destructor to unset
    // it rather than set it.
    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
        previousRuntime = juce::String::fromUTF8 (runtime);
    // Mode 0700 keeps the runtime folder private to its owner, as the XDG base directory rules
    // require of XDG_RUNTIME_DIR.
    const auto runtime = home.getChildFile ("runtime");
    ::mkdir (runtime.getFullPathName().toRawUTF8(), 0700);
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
}

ScopedTestHome::~ScopedTestHome()
{
    ::setenv ("HOME", previousHome.toRawUTF8(), 1);
    if (previousRuntime.has_value())
        ::setenv ("XDG_RUNTIME_DIR", previousRuntime->toRawUTF8(), 1);
    else
        ::unsetenv ("XDG_RUNTIME_DIR");
    // Runs after the variables are restored and takes the runtime folder with it, since that
    // folder lives inside home.
    removeEverything (home);
}

void removeEverything (const juce::File& fileOrFolder)
{
    // Errors are ignored, so a home that is already gone or only partly removable does not fail
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all (std::filesystem::path (fileOrFolder.getFullPathName().toStdString()), ignored);
}

juce::File ScopedTestHome::getDataFolder() const
{
    // The constructor clears XDG_CONFIG_HOME, so the configuration folder falls under home's own
    // .config.
    return home.getChildFile (".config/Zelk Music Inc./Sorvanta");
}

// The handler replaced is kept and put back by the destructor, so recorders can nest.
AlertRecorder::AlertRecorder()     { previous = Alerts::setHandler (this); }
AlertRecorder::~AlertRecorder()    { Alerts::setHandler (previous); }

void AlertRecorder::showAlert (const juce::String& title, const juce::String& message)
{
    // The mutex keeps recording and getAlerts from overlapping when they run on different threads.
    std::lock_guard<std::mutex> guard (lock);
    alerts.push_back ({ title, message });
}

std::vector<AlertRecorder::Alert> AlertRecorder::getAlerts() const
{
    std::lock_guard<std::mutex> guard (lock);
    // Returns a copy taken under the lock, so the caller can read it while more alerts arrive.
    return alerts;
}

juce::MemoryBlock bytesFromHex (const juce::String& hex)
{
    juce::MemoryBlock block;
    // For example "0a ff  10" gives the three bytes 0x0A, 0xFF, 0x10; the empty token from the
    // double space is skipped.
    for (const auto& token : juce::StringArray::fromTokens (hex, " ", {}))
    {
        if (token.isEmpty())
            continue;
        // The cast keeps only the low byte, so "1FF" becomes 0xFF.
        const auto b = (juce::uint8) token.getHexValue32();
        block.append (&b, 1);
    }
    return block;
}

juce::String hexFromBytes (const void* data, size_t size)
{
    // A group size of 1 puts a space between bytes, so {0x0A, 0xFF} gives "0A FF", which
    // bytesFromHex reads back.
    return juce::String::toHexString (data, (int) size, 1).toUpperCase();
}

//==============================================================================
ScopedXServer::ScopedXServer (WindowManager windowManager)
{
    // Never display 0 or another low number: JUCE, and so every test process
    // on the machine that runs without a display, connects to :0 by itself.
    // A number taken by someone else makes Xvfb end at once; then another is tried.
    for (int attempt = 0; attempt < 8 && display.isEmpty(); ++attempt)
    {
        // Numbers fall between 1000 and 30999.
        const auto number = juce::String (1000 + juce::Random::getSystemRandom().nextInt (30000));

        // Xvfb writes the display's number to the pipe once it serves it.
        int fds[2];
        if (::pipe (fds) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        // The write end becomes descriptor 3 in Xvfb, the one named after -displayfd.
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
        posix_spawn_file_actions_addclose (&actions, fds[0]);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        const auto name = ":" + number;
        // With -nolisten tcp the server is reached only through local connections.
        const char* args[] = { "Xvfb", name.toRawUTF8(), "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr };
        pid_t child = -1;
        const bool started = ::posix_spawnp (&child, "Xvfb", &actions, nullptr, const_cast<char* const*> (args), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        // A failed spawn, such as Xvfb not being installed, ends every attempt and leaves the
        // display empty.
        if (! started)
        {
            ::close (fds[0]);
            return;
        }

        juce::String answer;
        char c = 0;
        pollfd p { fds[0], POLLIN, 0 };
        // Each byte waits up to 10 s. Reading stops at the newline, at end of file (Xvfb exited,
        // for instance because the number was taken) or when the wait runs out.
        while (::poll (&p, 1, 10000) > 0 && ::read (fds[0], &c, 1) == 1 && c != '\n')
            answer += c;
        ::close (fds[0]);

        // Anything but the number asked for, including an empty answer, means this server is not
        // usable: it is stopped and reaped, and the loop tries another number.
        if (answer == number)
        {
            pid = child;
            display = name;
        }
        else
        {
            ::kill (child, SIGTERM);
            ::waitpid (child, nullptr, 0);
        }
    }

    if (display.isNotEmpty() && windowManager == WindowManager::openbox)
        startWindowManager();
}

void ScopedXServer::startWindowManager()
{
    // Only openbox sees the new DISPLAY. This process keeps the ":" that main set.
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v)
        if (std::strncmp (*v, "DISPLAY=", 8) != 0)
            variables.emplace_back (*v);
    variables.push_back ("DISPLAY=" + display.toStdString());
    std::vector<char*> environment;
    // The pointers point into the strings in variables, which must live until the spawn is done.
    for (auto& v : variables)
        environment.push_back (v.data());
    environment.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* args[] = { "openbox", "--sm-disable", nullptr };
    pid_t child = -1;
    const bool started = ::posix_spawnp (&child, "openbox", &actions, nullptr, const_cast<char* const*> (args),
                                         environment.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);

    // The window manager serves once it has named itself on the root window.
    bool serving = false;
    if (started)
    {
        windowManagerPid = child;
        if (auto* connection = XOpenDisplay (display.toRawUTF8()))
        {
            const auto check = XInternAtom (connection, "_NET_SUPPORTING_WM_CHECK", False);
            // 200 checks 25 ms apart give openbox about five seconds.
            for (int attempt = 0; attempt < 200 && ! serving; ++attempt)
            {
                Atom type = None;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                // The property counts as set when it exists with any type and at least one item.
                serving = XGetWindowProperty (connection, DefaultRootWindow (connection), check, 0, 1, False, AnyPropertyType,
                                              &type, &format, &items, &after, &data) == Success
                          && type != None && items > 0;
                if (data != nullptr)
                    XFree (data);
                if (! serving)
                    ::usleep (25000);
            }
            XCloseDisplay (connection);
        }
    }

    // When either process fails, both are stopped and display is cleared, so an empty getDisplay
    // reports the failure of either.
    if (! serving)
    {
        stop (windowManagerPid);
        stop (pid);
        display.clear();
    }
}

void ScopedXServer::stop (int& processId)
{
    // Resetting to -1 makes a second stop, such as the destructor after a failed start, do
    // nothing.
    if (processId > 0)
    {
        ::kill (processId, SIGTERM);
        ::waitpid (processId, nullptr, 0);
    }
    processId = -1;
}

ScopedXServer::~ScopedXServer()
{
    // The window manager goes first, while its server is still there.
    stop (windowManagerPid);
    stop (pid);
}

juce::String ProgramRun::describe() const
{
    // A timed-out run has signal 0 and exit code -1, so it must be told apart first. After that,
    // an exit code of -1 with no signal means the spawn never happened.
    if (timedOut)
        return "still running after the time allowed, killed";
    if (signal != 0)
        return "killed by signal " + juce::String (signal) + " (" + juce::String (::strsignal (signal)) + ")";
    if (exitCode < 0)
        return "could not be started";
    return "exit code " + juce::String (exitCode);
}

ProgramRun runProgram (const juce::StringArray& arguments,
                       const std::vector<std::pair<const char*, std::optional<juce::String>>>& environment,
                       int timeoutMs)
{
    // This process's environment with the changes made, for the child only.
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v)
    {
        const std::string variable (*v);
        const bool changed = std::any_of (environment.begin(), environment.end(), [&] (const auto& change)
        {
            const std::string prefix = std::string (change.first) + "=";
            // The prefix includes '=', so a change to DISPLAY does not drop a variable such as
            // DISPLAYX.
            return variable.compare (0, prefix.size(), prefix) == 0;
        });
        if (! changed)
            variables.push_back (variable);
    }
    // A change without a value only removes the variable.
    for (const auto& [name, value] : environment)
        if (value.has_value())
            variables.push_back (std::string (name) + "=" + value->toStdString());

    std::vector<char*> envp, argv;
    for (auto& v : variables)
        envp.push_back (v.data());
    envp.push_back (nullptr);
    std::vector<std::string> args;
    for (const auto& a : arguments)
        args.push_back (a.toStdString());
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    ProgramRun run;
    int fds[2];
    // O_CLOEXEC keeps the pipe out of other children, and dup2 gives this child plain copies on 1
    // and 2. Empty arguments return a run that reads "could not be started".
    if (args.empty() || ::pipe2 (fds, O_CLOEXEC) != 0)
        return run;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Standard output and error share the pipe, so their text comes interleaved as written.
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], 2);
    pid_t child = -1;
    const bool started = ::posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);

    if (! started)
    {
        ::close (fds[0]);
        return run;
    }

    // The output is read as it comes, so a child that writes much never
    // waits on a full pipe; the end of the output is the end of the child
    // (or of a grandchild that kept the pipe, which the time limit covers).
    juce::MemoryOutputStream output;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= end)
        {
            run.timedOut = true;
            break;
        }
        pollfd p { fds[0], POLLIN, 0 };
        // Each wait is capped at one second or the time left, whichever is less.
        const int ready = ::poll (&p, 1, (int) juce::jmin<juce::uint32> (end - now, 1000));
        if (ready < 0 && errno != EINTR)
            break;
        // An interrupted poll or one that timed out loops back to check the deadline again.
        if (ready <= 0)
            continue;
        char buffer[4096];
        const auto got = ::read (fds[0], buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means end of file: every writer has closed the pipe.
        if (got <= 0)
            break;
        output.write (buffer, (size_t) got);
    }
    ::close (fds[0]);

    // Only a child that overran is killed; otherwise waitpid waits for the child to exit.
    if (run.timedOut)
        ::kill (child, SIGKILL);

    int status = 0;
    // Retries when a signal interrupts the wait, so the child is always reaped.
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}

    run.output = output.toUTF8();
    if (run.timedOut)
        run.output << "\n(killed after " << timeoutMs << " ms)";
    else if (WIFEXITED (status))
        run.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        run.signal = WTERMSIG (status);
    return run;
}

void runOnAScreenOfItsOwn (const juce::String& filter, int timeoutMs)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    for (const auto windowManager : { ScopedXServer::WindowManager::none, ScopedXServer::WindowManager::openbox })
    {
        const bool withWindowManager = windowManager == ScopedXServer::WindowManager::openbox;
        const auto screen = juce::String (withWindowManager ? "with a window manager" : "without a window manager");

        ScopedXServer xServer (windowManager);
        if (xServer.getDisplay().isEmpty())
        {
            ADD_FAILURE() << "Xvfb " << (withWindowManager ? "with openbox " : "") << "could not be started";
            continue;
        }

        // In the bare run SORVANTA_WINDOW_MANAGER is removed, so a value inherited from this
        // process does not reach the child.
        const auto run = runProgram ({ self, "--gtest_filter=" + filter },
                                     { { "DISPLAY", xServer.getDisplay() },
                                       { "SORVANTA_ON_SCREEN", juce::String ("1") },
                                       { "SORVANTA_WINDOW_MANAGER", withWindowManager ? std::optional (juce::String ("openbox"))
                                                                                      : std::nullopt } },
                                     timeoutMs);

        // "[  PASSED  ] 3 tests." and no test failed or skipped.
        const auto passed = run.output.fromLastOccurrenceOf ("[  PASSED  ] ", false, false).getIntValue();
        // "[  PASSED  ] 3 tests." gives 3. A filter that matches nothing prints 0 tests and so
        // fails here.
        if (run.exitCode != 0 || passed < 1 || run.output.contains ("[  SKIPPED ]") || run.output.contains ("[  FAILED  ]"))
            ADD_FAILURE() << screen << " (" << run.describe() << "):\n" << run.output;
    }
}

void runInAFreshProcess (const juce::String& test, int timeoutMs)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    // --gtest_also_run_disabled_tests lets a DISABLED_ test, which ordinary runs skip, run here.
    const auto run = runProgram ({ self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test }, {}, timeoutMs);

    EXPECT_EQ (run.exitCode, 0) << run.output;
    // googletest writes "1 test" only when exactly one test passed, so a filter naming several
    // fails this check.
    EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;
    EXPECT_FALSE (run.output.contains ("[  SKIPPED ]")) << run.output;
}

bool deliverPendingMessages (int timeoutMs)
{
    // The shared flag outlives this frame, so a message delivered after waitFor has given up still
    // writes to valid memory.
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return waitFor ([&] { return delivered->load(); }, timeoutMs);
}

bool runTimersDueWithin (int ms, int timeoutMs)
{
    struct Witness : juce::Timer
    {
        // Stopping in the callback makes the witness fire only once.
        void timerCallback() override   { stopTimer(); fired = true; }
        bool fired = false;
    };

    Witness witness;
    // The extra 100 ms covers a new timer firing early, so every timer due within ms comes before
    // this one.
    witness.startTimer (ms + 100);
    return waitFor ([&] { return witness.fired; }, timeoutMs);
}

bool isOnAScreenOfItsOwn()
{
    // Both conditions are needed: a child whose X server could not be reached has the variable but
    // no primary display, so its tests skip.
    return std::getenv ("SORVANTA_ON_SCREEN") != nullptr
        && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
