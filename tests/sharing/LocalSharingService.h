#pragma once

#include <juce_core/juce_core.h>

/** A real HTTP service of our own in place of the maker's: PHP's built-in
    server on 127.0.0.1, on a free port, serving tests/sharing/upload.php at
    /Sorvanta/upload/upload.php and the files it stored beside it. Started by
    the constructor, stopped by stop() or the destructor.

    It can misbehave the ways real services and networks do (Behaviour). */
class LocalSharingService
{
public:
    enum class Behaviour
    {
        normal,
        answersBeforeReading,  // 200 as soon as an upload's head arrives, nothing stored, every download 404 (early.php)
        endlessAnswer,         // a captive portal: 200 and a page without end to every request (router.php)
        storesNothing,         // 200 to every upload (or those named in forgottenNames), nothing stored (upload.php)
        redirects              // redirectStatus to every upload, Location back to upload.php, which then stores it
    };

    struct Options
    {
        int delayMs = 0;                 // before each answer to an upload
        juce::StringArray failingNames;  // uploads whose name contains one get a 500 page
        int downloadDelayMs = 0;         // before serving a stored file
        Behaviour behaviour = Behaviour::normal;
        int redirectStatus = 307;
        juce::StringArray forgottenNames;  // with storesNothing: only uploads whose name contains one
        bool holdsUploads = false;       // each upload is logged "held <name>" and answered only after release()
        bool holdsDownloads = false;     // each stored file is logged "held GET <path>" and served only after release()
    };

    // Every behaviour serves /moved/<name> as a redirect to the stored <name>.

    /** True when the php program can be started. */
    static bool isPhpAvailable();

    LocalSharingService();
    explicit LocalSharingService (const Options& options);
    ~LocalSharingService();

    bool isRunning() const;
    void stop();

    /** The base address, e.g. http://127.0.0.1:41234 */
    juce::String getAddress() const;

    /** Where the service keeps the files it stored (and upload.php, uploads.log). */
    juce::File getUploadFolder() const;

    /** The log lines upload.php wrote, oldest first. */
    juce::StringArray getLog() const;

    /** The names of the files the service stored, in the order stored. */
    juce::StringArray getStoredNames() const;

    /** Lets the requests it holds (and every later one) go on; any thread.
        Held requests go on by themselves after a minute. */
    void release();

    /** Whether a request has been held (it may have been released since). */
    bool hasHeld() const;

private:
    bool startOn (int port, const Options& options);

    juce::File root;
    juce::ChildProcess server;
    int port = 0;
};
