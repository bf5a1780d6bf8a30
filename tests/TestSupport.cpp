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
    previousHome = juce::String::fromUTF8 (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
    home = juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getNonexistentChildFile ("sorvanta-home-" + juce::String ((int) ::getpid()), {}, false);
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
        previousRuntime = juce::String::fromUTF8 (runtime);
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
    removeEverything (home);
}

void removeEverything (const juce::File& fileOrFolder)
{
    std::error_code ignored;
    std::filesystem::remove_all (std::filesystem::path (fileOrFolder.getFullPathName().toStdString()), ignored);
}

juce::File ScopedTestHome::getDataFolder() const
{
    return home.getChildFile (".config/Zelk Music Inc./Sorvanta");
}

AlertRecorder::AlertRecorder()     { previous = Alerts::setHandler (this); }
AlertRecorder::~AlertRecorder()    { Alerts::setHandler (previous); }

void AlertRecorder::showAlert (const juce::String& title, const juce::String& message)
{
    std::lock_guard<std::mutex> guard (lock);
    alerts.push_back ({ title, message });
}

std::vector<AlertRecorder::Alert> AlertRecorder::getAlerts() const
{
    std::lock_guard<std::mutex> guard (lock);
    return alerts;
}

juce::MemoryBlock bytesFromHex (const juce::String& hex)
{
    juce::MemoryBlock block;
    for (const auto& token : juce::StringArray::fromTokens (hex, " ", {}))
    {
        if (token.isEmpty())
            continue;
        const auto b = (juce::uint8) token.getHexValue32();
        block.append (&b, 1);
    }
    return block;
}

juce::String hexFromBytes (const void* data, size_t size)
{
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
        const auto number = juce::String (1000 + juce::Random::getSystemRandom().nextInt (30000));

        // Xvfb writes the display's number to the pipe once it serves it.
        int fds[2];
        if (::pipe (fds) != 0)
            return;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
        posix_spawn_file_actions_addclose (&actions, fds[0]);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        const auto name = ":" + number;
        const char* args[] = { "Xvfb", name.toRawUTF8(), "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr };
        pid_t child = -1;
        const bool started = ::posix_spawnp (&child, "Xvfb", &actions, nullptr, const_cast<char* const*> (args), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        if (! started)
        {
            ::close (fds[0]);
            return;
        }

        juce::String answer;
        char c = 0;
        pollfd p { fds[0], POLLIN, 0 };
        while (::poll (&p, 1, 10000) > 0 && ::read (fds[0], &c, 1) == 1 && c != '\n')
            answer += c;
        ::close (fds[0]);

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
    std::vector<std::string> variables;
    for (char** v = environ; *v != nullptr; ++v)
        if (std::strncmp (*v, "DISPLAY=", 8) != 0)
            variables.emplace_back (*v);
    variables.push_back ("DISPLAY=" + display.toStdString());
    std::vector<char*> environment;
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
            for (int attempt = 0; attempt < 200 && ! serving; ++attempt)
            {
                Atom type = None;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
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

    if (! serving)
    {
        stop (windowManagerPid);
        stop (pid);
        display.clear();
    }
}

void ScopedXServer::stop (int& processId)
{
    if (processId > 0)
    {
        ::kill (processId, SIGTERM);
        ::waitpid (processId, nullptr, 0);
    }
    processId = -1;
}

ScopedXServer::~ScopedXServer()
{
    stop (windowManagerPid);
    stop (pid);
}

ProgramRun runProgram (const juce::StringArray& arguments,
                       const std::vector<std::pair<const char*, std::optional<juce::String>>>& environment,
                       int timeoutMs)
{
    // The child takes this process's environment as it is when it starts.
    std::vector<std::pair<const char*, std::optional<juce::String>>> previous;
    for (const auto& [name, value] : environment)
    {
        const char* old = std::getenv (name);
        previous.emplace_back (name, old != nullptr ? std::optional (juce::String::fromUTF8 (old)) : std::nullopt);
        if (value.has_value())
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    ProgramRun run;
    juce::ChildProcess child;
    const bool started = child.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);

    for (const auto& [name, value] : previous)
    {
        if (value.has_value())
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    if (! started)
        return run;

    // The programs run here write little, far less than a pipe holds.
    if (! child.waitForProcessToFinish (timeoutMs))
    {
        child.kill();
        run.output = "(killed after " + juce::String (timeoutMs) + " ms)";
        return run;
    }

    run.output = child.readAllProcessOutput();
    run.exitCode = (int) child.getExitCode();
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

        const auto run = runProgram ({ self, "--gtest_filter=" + filter },
                                     { { "DISPLAY", xServer.getDisplay() },
                                       { "SORVANTA_ON_SCREEN", juce::String ("1") },
                                       { "SORVANTA_WINDOW_MANAGER", withWindowManager ? std::optional (juce::String ("openbox"))
                                                                                      : std::nullopt } },
                                     timeoutMs);

        // "[  PASSED  ] 3 tests." and no test failed or skipped.
        const auto passed = run.output.fromLastOccurrenceOf ("[  PASSED  ] ", false, false).getIntValue();
        if (run.exitCode != 0 || passed < 1 || run.output.contains ("[  SKIPPED ]") || run.output.contains ("[  FAILED  ]"))
            ADD_FAILURE() << screen << " (exit code " << run.exitCode << "):\n" << run.output;
    }
}

void runInAFreshProcess (const juce::String& test, int timeoutMs)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto run = runProgram ({ self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test }, {}, timeoutMs);

    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;
    EXPECT_FALSE (run.output.contains ("[  SKIPPED ]")) << run.output;
}

bool deliverPendingMessages (int timeoutMs)
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return waitFor ([&] { return delivered->load(); }, timeoutMs);
}

bool runTimersDueWithin (int ms, int timeoutMs)
{
    struct Witness : juce::Timer
    {
        void timerCallback() override   { stopTimer(); fired = true; }
        bool fired = false;
    };

    Witness witness;
    witness.startTimer (ms + 100);
    return waitFor ([&] { return witness.fired; }, timeoutMs);
}

bool isOnAScreenOfItsOwn()
{
    return std::getenv ("SORVANTA_ON_SCREEN") != nullptr
        && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
