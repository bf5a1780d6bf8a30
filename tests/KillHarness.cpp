/*
 * Runs a registered action in a forked worker and kills it on demand. The constructor spawns this
 * binary again with the server flag, its pipe ends placed on two fixed descriptors. In that
 * process runChildActionIfAsked finds the action and hands it to serve. For each request serve
 * reads the arguments, forks a worker, reports its pid, and reports how it ended. The worker
 * writes a ready byte through signalReady. runAndKill sends the request, reads the reports, sleeps
 * the delay, sends SIGKILL and waits for the end report.
 */
#include "tests/KillHarness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// posix_spawn is given this so the server inherits the test's environment.
extern char** environ;

namespace
{
    constexpr const char* serverFlag = "--kill-harness-server";
    constexpr const char* onceFlag = "--kill-harness-run-once";

    // The server's ends of its two pipes, at fixed numbers so they survive exec.
    constexpr int requestDescriptor = 198;
    // Only the server's copies sit on these numbers; a worker inherits the report descriptor
    // through fork and writes its ready byte to the same pipe as the server.
    constexpr int reportDescriptor = 199;

    // What the server and its workers report, one byte each; P and E carry an int.
    constexpr char workerStarted = 'P', workerReady = 'R', workerEnded = 'E';

    // Stays -1 in the test process and in the server, so signalReady does nothing there. It is set
    // only in a forked worker and closed after its first use, so the ready byte goes out at most
    // once.
    int workerReadyDescriptor = -1;

    // A function-local static, so Action objects at namespace scope in any file can register
    // during static initialisation whatever the order of files.
    std::map<juce::String, KillHarness::Function>& registry()
    {
        static std::map<juce::String, KillHarness::Function> actions;
        return actions;
    }

    void closeIfOpen (int& fd)
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    /** Moves all the bytes through `transfer`, going on after an interruption;
        false at end of file or on an error. */
    template <typename Transfer>
    bool transferAll (char* p, size_t size, Transfer transfer)
    {
        // A short transfer advances the pointer and goes on. A return of zero means end of file
        // and ends the loop with false, as does any error other than EINTR.
        while (size > 0)
        {
            const auto n = transfer (p, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            size -= (size_t) n;
        }
        return true;
    }

    bool writeAll (int fd, const void* data, size_t size)
    {
        return transferAll (static_cast<char*> (const_cast<void*> (data)), size,
                            [fd] (char* p, size_t n) { return ::write (fd, p, n); });
    }

    /** False also when nothing came within the time-out. */
    bool readAll (int fd, void* data, size_t size, int timeoutMs = -1)
    {
        return transferAll (static_cast<char*> (data), size, [fd, timeoutMs] (char* p, size_t n) -> ssize_t
        {
            pollfd waiting { fd, POLLIN, 0 };
            // The time-out applies to each wait for more bytes, not to the whole read. poll's 0 on
            // time-out reaches transferAll as an end of file, and its -1 with EINTR is retried.
            const int polled = ::poll (&waiting, 1, timeoutMs);
            return polled <= 0 ? polled : ::read (fd, p, n);
        });
    }

    bool sendReport (char type, juce::int32 value)
    {
        // One write of five bytes: a pipe never interleaves it with a worker's.
        char message[5] = { type };
        std::memcpy (message + 1, &value, sizeof (value));
        // The value goes in native byte order, which is fine because it is read back on the same
        // machine. For example a worker killed by SIGKILL is reported as 'E' followed by -9.
        return writeAll (reportDescriptor, message, sizeof (message));
    }

    /** The server: for each request, fork a worker running the action and
        report its pid and, once it has ended, how. The worker is reaped only
        when the next request comes, so its pid cannot be reused while the
        test may still kill it. */
    /** A process of the harness must not outlive the one that started it. */
    void dieWithParent()
    {
        const auto parent = ::getppid();
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl, the death signal would never come; a changed parent pid
        // shows this, and the process leaves at once.
        if (::getppid() != parent)
            ::_exit (1);
    }

    int serve (const KillHarness::Function& action)
    {
        dieWithParent();
        pid_t worker = -1;

        for (;;)
        {
            juce::int32 count = 0;
            const bool gotRequest = readAll (requestDescriptor, &count, sizeof (count));

            // The previous worker, left unreaped since its end, is reaped here, after the next
            // request or the end of file has come.
            if (worker > 0)
                while (::waitpid (worker, nullptr, 0) < 0 && errno == EINTR) {}
            worker = -1;

            // The test closing its request end gives end of file, and the server then ends cleanly
            // with 0.
            if (! gotRequest)
                return 0;

            juce::StringArray arguments;
            for (int i = 0; i < count; ++i)
            {
                juce::int32 length = 0;
                if (! readAll (requestDescriptor, &length, sizeof (length)))
                    return 1;
                juce::MemoryBlock text ((size_t) length);
                if (length > 0 && ! readAll (requestDescriptor, text.getData(), text.getSize()))
                    return 1;
                arguments.add (juce::String::fromUTF8 (static_cast<const char*> (text.getData()), length));
            }

            worker = ::fork();
            if (worker < 0)
                return 1;

            if (worker == 0)
            {
                // The worker drops the request pipe and, on its own copy of the report descriptor,
                // becomes the one that can signal ready.
                dieWithParent();
                ::close (requestDescriptor);
                workerReadyDescriptor = reportDescriptor;
                const int code = action (arguments);
                // _exit skips stdio's flush, so buffered output from the action is flushed first.
                std::fflush (nullptr);
                ::_exit (code);
            }

            sendReport (workerStarted, (juce::int32) worker);

            siginfo_t info {};
            // WNOWAIT learns how the worker ended but leaves it a zombie, so its pid stays taken
            // until the waitpid at the next request.
            while (::waitid (P_PID, (id_t) worker, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
            const bool exited = info.si_code == CLD_EXITED;
            // A normal exit sends its code, for example 0 or 3. An end by a signal sends the
            // signal negated.
            sendReport (workerEnded, exited ? info.si_status : -info.si_status);
        }
    }
}

KillHarness::Action::Action (const char* name, Function function)
{
    // A second action under the same name replaces the first.
    registry()[name] = std::move (function);
}

void KillHarness::signalReady()
{
    if (workerReadyDescriptor < 0)
        return;

    writeAll (workerReadyDescriptor, &workerReady, 1);
    closeIfOpen (workerReadyDescriptor);
}

std::optional<int> KillHarness::runChildActionIfAsked (int argc, char** argv)
{
    // argv[1] is the mode flag and argv[2] the action name. In the run-once mode argv[3] onwards
    // become the action's arguments, so "binary --kill-harness-run-once name a b" runs the action
    // with { "a", "b" }.
    const bool once = argc >= 3 && std::strcmp (argv[1], onceFlag) == 0;
    if (argc < 3 || (! once && std::strcmp (argv[1], serverFlag) != 0))
        return std::nullopt;

    const auto found = registry().find (juce::String::fromUTF8 (argv[2]));
    if (found == registry().end())
    {
        std::fprintf (stderr, "kill harness: no action named \"%s\"\n", argv[2]);
        // Unknown names end the process with 125 and a message on stderr.
        return 125;
    }

    if (! once)
        return serve (found->second);

    juce::StringArray arguments;
    for (int i = 3; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    return found->second (arguments);
}

juce::StringArray KillHarness::commandLineRunningOnce (const juce::String& action, const juce::StringArray& arguments)
{
    juce::StringArray words { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                              onceFlag, action };
    words.addArray (arguments);
    return words;
}

juce::File KillHarness::folderInMemory()
{
    const juce::File shm ("/dev/shm");
    return shm.isDirectory() && shm.hasWriteAccess() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
}

int KillHarness::trials (int wanted)
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    // Integer division: trials (300) gives 60 under a sanitizer, and anything below 5 gives 0.
    return wanted / 5;
   #else
    return wanted;
   #endif
}

std::chrono::microseconds KillHarness::randomDelay (juce::Random& random, std::chrono::microseconds maximum)
{
    // nextDouble lies in [0, 1), so the delay lies in [0, maximum).
    return std::chrono::microseconds ((juce::int64) (random.nextDouble() * (double) maximum.count()));
}

juce::String KillHarness::Outcome::describe() const
{
    // A kill without a start can only be the time-out case, since runAndKill kills at once a
    // worker that never signalled ready.
    if (! started)
        return killed ? juce::String ("the worker was not ready within a minute")
                      : "the worker ended before it was ready (exit code " + juce::String (exitCode) + ")";
    if (! killed)
        return "the worker ended by itself (exit code " + juce::String (exitCode) + ") before it was killed";
    return "killed";
}

KillHarness::KillHarness (const juce::String& action)
{
    int requestPipe[2] = { -1, -1 }, reportPipe[2] = { -1, -1 };
    // Close-on-exec keeps the test's own ends out of the server; only the dup2 copies cross the
    // exec. If either pipe fails, server stays -1 and every runAndKill returns a default Outcome.
    if (::pipe2 (requestPipe, O_CLOEXEC) != 0 || ::pipe2 (reportPipe, O_CLOEXEC) != 0)
        return;

    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    juce::StringArray words { executable, serverFlag, action };
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (const_cast<char*> (w.toRawUTF8()));
    argv.push_back (nullptr);

    // dup2 onto the fixed numbers clears close-on-exec for the server's copies only.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, requestPipe[0], requestDescriptor);
    posix_spawn_file_actions_adddup2 (&actions, reportPipe[1], reportDescriptor);

    if (posix_spawn (&server, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        server = -1;
    posix_spawn_file_actions_destroy (&actions);

    // The test closes the server's ends so that it holds only its own. Reading the report pipe
    // then meets end of file once the server and its workers are gone, instead of blocking.
    closeIfOpen (requestPipe[0]);
    closeIfOpen (reportPipe[1]);
    requests = requestPipe[1];
    reports = reportPipe[0];
}

KillHarness::~KillHarness()
{
    // The server reads end of file, returns 0 and can then be reaped.
    closeIfOpen (requests);   // the server ends at end of file
    closeIfOpen (reports);
    if (server > 0)
        while (::waitpid (server, nullptr, 0) < 0 && errno == EINTR) {}
}

KillHarness::Outcome KillHarness::runAndKill (const juce::StringArray& arguments, std::chrono::microseconds delay)
{
    Outcome outcome;
    if (server <= 0)
        return outcome;

    juce::MemoryOutputStream request;
    const auto writeInt = [&request] (size_t n)
    {
        const auto value = (juce::int32) n;
        request.write (&value, sizeof (value));
    };
    // The request is an int32 count, then for each argument an int32 byte length and its UTF-8
    // bytes. { "ab" } makes 4 + 4 + 2 = 10 bytes, sent in one writeAll.
    writeInt ((size_t) arguments.size());
    for (const auto& a : arguments)
    {
        writeInt (a.getNumBytesAsUTF8());
        request.write (a.toRawUTF8(), a.getNumBytesAsUTF8());
    }
    if (! writeAll (requests, request.getData(), request.getDataSize()))
        return outcome;

    pid_t worker = -1;
    bool ended = false;

    const auto readReport = [&] (int timeoutMs)
    {
        char type = 0;
        if (! readAll (reports, &type, 1, timeoutMs))
            return false;

        // The ready report is a single byte with no value after it.
        if (type == workerReady)
        {
            outcome.started = true;
            return true;
        }

        juce::int32 value = 0;
        if (! readAll (reports, &value, sizeof (value)))
            return false;

        if (type == workerStarted)
        {
            worker = (pid_t) value;
        }
        else if (type == workerEnded)
        {
            ended = true;
            // Only an end by SIGKILL counts as killed. Another signal leaves killed false with
            // exitCode -1.
            outcome.killed = value == -SIGKILL;
            outcome.exitCode = value >= 0 ? value : -1;
        }
        return true;
    };

    // The pid and the ready signal come in either order; the end may come first.
    while (worker < 0 || (! outcome.started && ! ended))
        if (! readReport (60 * 1000))
            break;

    if (worker > 0 && ! ended)
    {
        // The delay is slept only after a ready signal; a worker that never became ready is killed
        // at once.
        if (outcome.started && delay.count() > 0)
            std::this_thread::sleep_for (delay);

        // Harmless if it has just ended: it stays unreaped until the next request.
        ::kill (worker, SIGKILL);

        // The end report is awaited without a time-out; it follows the kill because the server
        // waits for the worker's end.
        while (! ended)
            if (! readReport (-1))
                break;
    }

    return outcome;
}
