/*
 * Runs a PHP process as a local HTTP service for the sharing tests. The constructor builds a
 * private folder tree, copies upload.php into it, and starts php on a free loopback port, handing
 * every Options field to the scripts as environment variables. A TCP connect proves the service is
 * ready. Start-up is retried across up to five ports, because a probed port is free again before
 * php binds it. The queries read uploads.log, which upload.php writes into the upload folder.
 * release() creates a marker file that tells held requests to go on. stop() ends php, and the
 * destructor also deletes the tree.
 */
#include "tests/sharing/LocalSharingService.h"

namespace
{
    juce::File serviceScript (const char* name)
    {
        // Scripts are looked up in the folder named by SORVANTA_SHARING_TEST_DIR, so they are
        // found whatever the working directory is.
        return juce::File (SORVANTA_SHARING_TEST_DIR).getChildFile (name);
    }

    // normal and answersBeforeReading pass an empty mode. The latter is chosen in startOn by
    // running early.php in place of the router.
    const char* modeName (LocalSharingService::Behaviour behaviour)
    {
        switch (behaviour)
        {
            case LocalSharingService::Behaviour::endlessAnswer:  return "endless";
            case LocalSharingService::Behaviour::storesNothing:  return "storesNothing";
            case LocalSharingService::Behaviour::redirects:      return "redirect";
            case LocalSharingService::Behaviour::normal:
            case LocalSharingService::Behaviour::answersBeforeReading:
                break;
        }
        return "";
    }

    int findFreePort()
    {
        // Binding port 0 lets the kernel pick a free port. The probe closes when it leaves scope,
        // so the port is free again for php but also for anyone else, hence the constructor's
        // retries. Returns 0 when no listener could be made.
        juce::StreamingSocket probe;
        if (! probe.createListener (0, "127.0.0.1"))
            return 0;
        return probe.getBoundPort();
    }

    bool accepts (int port)
    {
        juce::StreamingSocket socket;
        // A connect that succeeds within 100 ms shows that php is listening on the port.
        return socket.connect ("127.0.0.1", port, 100);
    }
}

bool LocalSharingService::isPhpAvailable()
{
    juce::ChildProcess php;
    if (! php.start (juce::StringArray { "php", "--version" }))
        return false;
    php.readAllProcessOutput();
    // Reads the version text until php closes its output, then allows up to 10 s for it to exit.
    // Only a zero exit code counts as available.
    return php.waitForProcessToFinish (10000) && php.getExitCode() == 0;
}

LocalSharingService::LocalSharingService() : LocalSharingService (Options()) {}

LocalSharingService::LocalSharingService (const Options& options)
{
    // Under the test's home, not the temporary folder: tests watch that one.
    root = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
               .getChildFile ("sorvanta-sharing-service-" + juce::Uuid().toString());
    // The layout mirrors the served paths: with root as document root, upload.php answers at
    // /Sorvanta/upload/upload.php and the files it stores sit beside it.
    getUploadFolder().createDirectory();
    // This folder becomes php's TMPDIR in startOn.
    root.getChildFile ("tmp").createDirectory();
    serviceScript ("upload.php").copyFileTo (getUploadFolder().getChildFile ("upload.php"));

    // Another program may take the free port before php does: try again.
    for (int attempt = 0; attempt < 5 && ! isRunning(); ++attempt)
        if (const auto candidate = findFreePort(); candidate != 0 && startOn (candidate, options))
            port = candidate;
}

// php is stopped before the tree is deleted, so it is no longer writing into it.
LocalSharingService::~LocalSharingService()
{
    stop();
    root.deleteRecursively();
}

bool LocalSharingService::startOn (int candidate, const Options& options)
{
    // Every option reaches the scripts through env. Name lists are joined with commas and flags
    // become 1 or 0.
    juce::StringArray command {
        "env",
        "SHARING_DELAY_MS=" + juce::String (options.delayMs),
        "SHARING_DOWNLOAD_DELAY_MS=" + juce::String (options.downloadDelayMs),
        "SHARING_FAIL=" + options.failingNames.joinIntoString (","),
        "SHARING_MODE=" + juce::String (modeName (options.behaviour)),
        "SHARING_REDIRECT_STATUS=" + juce::String (options.redirectStatus),
        "SHARING_FORGET=" + options.forgottenNames.joinIntoString (","),
        "SHARING_HOLD_UPLOADS=" + juce::String (options.holdsUploads ? "1" : "0"),
        "SHARING_HOLD_DOWNLOADS=" + juce::String (options.holdsDownloads ? "1" : "0"),
        "SHARING_RELEASE_FILE=" + root.getChildFile ("released").getFullPathName(),
        // PHP keeps uploads in the temporary folder while the script runs.
        "TMPDIR=" + root.getChildFile ("tmp").getFullPathName(),
        "php"
    };

    // early.php runs as a plain script given the port and the upload folder; every other behaviour
    // uses php's built-in server with root as document root and router.php as router.
    if (options.behaviour == Behaviour::answersBeforeReading)
        command.addArray ({ serviceScript ("early.php").getFullPathName(), juce::String (candidate),
                            getUploadFolder().getFullPathName() });
    else
        command.addArray ({ "-S", "127.0.0.1:" + juce::String (candidate), "-t", root.getFullPathName(),
                            serviceScript ("router.php").getFullPathName() });

    // A stream flag of 0 asks ChildProcess for none of php's output.
    if (! server.start (command, 0))
        return false;

    // Polls for up to 10 s in 20 ms steps. If php exits, for example because the port was taken
    // meanwhile, false comes back at once and the constructor tries another port.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        if (! server.isRunning())
            return false;
        if (accepts (candidate))
            return true;
        juce::Thread::sleep (20);
    }

    // On a time-out the process is ended, so a retry does not leave it running beside the new one.
    server.kill();
    server.waitForProcessToFinish (5000);
    return false;
}

bool LocalSharingService::isRunning() const
{
    // port stays 0 until a start succeeds, and stop() does not reset it, so after stop() the
    // process state alone decides.
    return port != 0 && server.isRunning();
}

void LocalSharingService::stop()
{
    if (server.isRunning())
    {
        server.kill();
        server.waitForProcessToFinish (5000);
    }
}

juce::String LocalSharingService::getAddress() const
{
    // Gives port 0 when no start succeeded.
    return "http://127.0.0.1:" + juce::String (port);
}

juce::File LocalSharingService::getUploadFolder() const
{
    return root.getChildFile ("Sorvanta").getChildFile ("upload");
}

juce::StringArray LocalSharingService::getLog() const
{
    juce::StringArray lines;
    lines.addLines (getUploadFolder().getChildFile ("uploads.log").loadFileAsString());
    // Drops the empty line after the final newline. A log that does not exist yet loads as empty
    // text and gives no lines.
    lines.removeEmptyStrings();
    return lines;
}

juce::StringArray LocalSharingService::getStoredNames() const
{
    juce::StringArray names;
    // upload.php logs each file it keeps as a "stored <name>" line; all other log lines are
    // skipped.
    for (const auto& line : getLog())
        if (line.startsWith ("stored "))
            names.add (line.fromFirstOccurrenceOf ("stored ", false, false));
    return names;
}

void LocalSharingService::release()
{
    // This is the file whose path the scripts received as SHARING_RELEASE_FILE.
    root.getChildFile ("released").create();
}

bool LocalSharingService::hasHeld() const
{
    // Held requests log a line starting "held ", for uploads and for GETs alike.
    for (const auto& line : getLog())
        if (line.startsWith ("held "))
            return true;
    return false;
}
