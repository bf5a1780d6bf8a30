/*
 * Runs a share in two phases on a worker thread: each preset is read, written to a private folder
 * and uploaded, then each uploaded link is fetched and compared with the bytes that were sent. The
 * worker reaches the component only through tell(), which changes the shared Report under
 * reportLock and triggers an async update. On the message thread, handleAsyncUpdate() copies the
 * Report and moves the progress bar. Once finished is set, it hands the Report to finish(), which
 * opens the mail when nothing failed and otherwise shows an alert naming each failure. The
 * destructor resets the worker before anything else, so the thread has stopped before the
 * component's members go.
 */
#include "librarian/PresetSharer.h"

#include "librarian/MailLink.h"
#include "librarian/PresetShareMail.h"
#include "librarian/SharedPresetName.h"
#include "model/Alerts.h"
#include "model/PresetFile.h"

#include <algorithm>

// Holds its own copies of the files, the service and the folder, so the run reads nothing of the
// sharer except the report, and only through tell().
class PresetSharer::Worker : public juce::Thread
{
public:
    // sharedOn is taken once here and passed for every name, so all presets of one share are named
    // after the same time.
    Worker (PresetSharer& o, juce::Array<juce::File> files, PresetSharingService s, juce::File folder)
        : juce::Thread ("Preset sharing"),
          owner (o),
          presets (std::move (files)),
          service (std::move (s)),
          copyFolder (std::move (folder)),
          sharedOn (juce::Time::getCurrentTime())
    {
    }

    ~Worker() override
    {
        // The cancellation is needed as well as the exit signal, because run() only checks
        // threadShouldExit between steps. Waiting with -1 has no time limit, so this blocks until
        // run() has returned, and run() removes the copy folder on its way out.
        cancel();
        waitForThreadToExit (-1);
    }

    void cancel()
    {
        signalThreadShouldExit();
        // Signalling alone would be noticed only between presets; cancelling the Cancellation also
        // aborts the stream of an upload or check under way.
        cancellation.cancel();
    }

private:
    // What the link check needs of an uploaded preset: its index in the share for failures, its
    // link, and the bytes sent, for comparison with what the link serves.
    struct Uploaded
    {
        int index;
        juce::String link;
        juce::MemoryBlock bytes;
    };

    void run() override
    {
        copyFolder.createDirectory();
        // One name per preset, indexed like presets.
        const auto names = SharedPresetName::forShare (presets, sharedOn);
        std::vector<Uploaded> uploaded;
        // Becomes false only when the service could not be reached or timed out, and then no link
        // is checked.
        bool answered = true;

        for (int i = 0; i < presets.size(); ++i)
        {
            if (threadShouldExit())
                break;

            // The index under way is reported; showProgress adds one, so the first upload shows
            // "Sharing preset 1 of 3".
            tell ([i] (Report& r) { r.current = i; });

            const auto& preset = presets.getReference (i);
            const auto copy = copyFolder.getChildFile (names[i]);
            juce::MemoryBlock bytes;

            if (const auto problem = makeCopy (preset, copy, bytes); problem != Problem::none)
            {
                // A failed copy may still be partly on disk, so it is deleted before the next
                // preset.
                copy.deleteFile();
                fail (i, problem);
                continue;
            }

            const auto outcome = service.upload (copy, cancellation);
            // The copy goes right after its upload whatever the outcome; only its file name is
            // still needed, for the download link.
            copy.deleteFile();

            using Kind = PresetSharingService::Outcome::Kind;

            // Cancellation comes only from stopping the worker, so no failure is recorded for it.
            if (outcome.kind == Kind::cancelled)
                break;

            if (outcome.kind == Kind::uploaded)
            {
                const auto link = service.getDownloadLink (copy.getFileName());
                tell ([&link] (Report& r) { r.links.add (link); });
                uploaded.push_back ({ i, link, std::move (bytes) });
                continue;
            }

            // The service did answer, so the next preset is still tried.
            if (outcome.kind == Kind::refused)
            {
                fail (i, Problem::refused, outcome.status);
                continue;
            }

            // Without an answer the rest would each wait out the time-out too.
            fail (i, outcome.kind == Kind::timedOut ? Problem::timedOut : Problem::unreachable);
            // E.g. with five presets and the second timing out (i = 1), indices 2 to 4 are marked
            // notTried.
            for (int rest = i + 1; rest < presets.size(); ++rest)
                fail (rest, Problem::notTried);
            answered = false;
            break;
        }

        // A success status alone proves little: a service may answer before it
        // has read the upload, or a captive portal answers everything with its
        // own page. Only a link that serves the preset goes into the mail.
        if (answered)
            checkLinks (uploaded);

        // Reached however the loop ended, cancellation included, so no copy outlives the share.
        copyFolder.deleteRecursively();
        // Set last, after every link and failure, so the message thread acts on a complete report.
        tell ([] (Report& r) { r.finished = true; });
    }

    void checkLinks (const std::vector<Uploaded>& uploaded)
    {
        for (size_t u = 0; u < uploaded.size(); ++u)
        {
            if (threadShouldExit())
                return;

            // From here the bar shows the second half; current now counts within uploaded, not
            // within presets.
            tell ([u, &uploaded] (Report& r) { r.checking = true; r.current = (int) u; r.numChecks = (int) uploaded.size(); });

            const auto& item = uploaded[u];
            const auto check = service.check (item.link, item.bytes, cancellation);

            using Kind = PresetSharingService::Check::Kind;
            switch (check.kind)
            {
                // A link that serves its preset adds nothing; finish() treats a share as good
                // exactly when no failure was recorded.
                case Kind::serves:       break;
                case Kind::cancelled:    return;
                case Kind::servesOther:  fail (item.index, Problem::servesOther); break;
                case Kind::notServed:    fail (item.index, Problem::notServed, check.status); break;
                // As with an upload, a check without answer marks every later link notChecked and
                // ends the checks.
                case Kind::unreachable:
                case Kind::timedOut:
                    fail (item.index, check.kind == Kind::timedOut ? Problem::checkTimedOut : Problem::checkUnreachable);
                    for (auto rest = u + 1; rest < uploaded.size(); ++rest)
                        fail (uploaded[rest].index, Problem::notChecked);
                    return;
            }
        }
    }

    /** Copies through the preset file reader: a pipe under a preset's name
        would hang the copy and a link to a device would fill the disk. */
    static Problem makeCopy (const juce::File& preset, const juce::File& copy, juce::MemoryBlock& bytes)
    {
        // The copy is written from these bytes, so the uploaded file is exactly what the check
        // later compares against.
        const auto read = PresetFile::read (preset);
        switch (read.problem)
        {
            case PresetFile::Problem::none:
                break;
            case PresetFile::Problem::missing:
            case PresetFile::Problem::unreadable:
                return Problem::notCopied;
            case PresetFile::Problem::notARegularFile:
            case PresetFile::Problem::wrongSize:
            case PresetFile::Problem::notAPreset:
                return Problem::notAPreset;
        }

        // The size is compared as well, so a copy shorter than the bytes read counts as notCopied.
        const bool copied = copy.replaceWithData (read.bytes.getData(), read.bytes.getSize())
                         && copy.getSize() == (juce::int64) read.bytes.getSize();
        if (! copied)
            return Problem::notCopied;

        bytes = read.bytes;
        return Problem::none;
    }

    void fail (int index, Problem problem, int status = 0)
    {
        // The preset's file is kept with the failure so the alert can name it; status stays 0
        // unless the service answered.
        tell ([&] (Report& r) { r.failures.push_back ({ index, presets[index], problem, status }); });
    }

    template <typename Change>
    void tell (Change change)
    {
        {
            // The lock is held only while the report changes. triggerAsyncUpdate coalesces, so
            // many reports between two updates give one handleAsyncUpdate, which sees the latest
            // state.
            const std::lock_guard<std::mutex> guard (owner.reportLock);
            change (owner.report);
        }
        owner.triggerAsyncUpdate();
    }

    PresetSharer& owner;
    const juce::Array<juce::File> presets;
    const PresetSharingService service;
    const juce::File copyFolder;
    const juce::Time sharedOn;
    // Not const: cancel() changes it from the destructor's thread.
    PresetSharingService::Cancellation cancellation;
};

PresetSharer::PresetSharer (const juce::PropertySet* s) : settings (s)
{
    // Shown while sharing only: a shown bar runs a timer, even inside a
    // hidden component.
    addChildComponent (progressBar);
    // Hidden until a share starts; share() shows it and finish() hides it again.
    setVisible (false);
}

PresetSharer::~PresetSharer()
{
    // The worker stops and removes its copies before it is gone; its last
    // reports are dropped with the pending update.
    worker.reset();
    cancelPendingUpdate();
}

bool PresetSharer::share (const juce::Array<juce::File>& presetFiles)
{
    if (presetFiles.isEmpty() || isSharing())
        return false;

    // The settings are read again at every share. The time-out is kept so describe() can state it
    // in the alert.
    const PresetSharingService service (settings);
    timeoutSeconds = service.getTimeoutSeconds();
    numPresets = presetFiles.size();

    {
        const std::lock_guard<std::mutex> guard (reportLock);
        // Cleared before the worker starts, so nothing from a previous share is shown or reported.
        report = {};
    }

    // A folder of our own: the copies' names are not unique enough to share
    // the temporary folder with other programs or another editor.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("Sorvanta share " + juce::Uuid().toString());

    worker = std::make_unique<Worker> (*this, presetFiles, service, folder);
    // Starts the bar at 0 with "Sharing preset 1 of N".
    showProgress (0, 0);
    progressBar.setVisible (true);
    setVisible (true);
    worker->startThread();

    if (onSharingChanged != nullptr)
        onSharingChanged (true);

    return true;
}

void PresetSharer::resized()
{
    progressBar.setBounds (getLocalBounds());
}

void PresetSharer::showProgress (int current, int numChecks)
{
    // The uploads fill the first half of the bar, the checks of their links the second.
    if (numChecks > 0)
    {
        // 0.5 * current is evaluated first, so the division is in floating point; e.g. link index
        // 1 of 4 gives 0.5 + 0.125 = 0.625.
        progress = 0.5 + 0.5 * current / numChecks;
        statusText = "Checking link " + juce::String (current + 1) + " of " + juce::String (numChecks);
    }
    else
    {
        // E.g. preset index 2 of 4 gives 0.25; the upload phase never reaches past half.
        progress = numPresets > 0 ? 0.5 * current / numPresets : 0.0;
        statusText = "Sharing preset " + juce::String (current + 1) + " of " + juce::String (numPresets);
    }
    progressBar.setTextToDisplay (statusText);
}

void PresetSharer::handleAsyncUpdate()
{
    // After finish() has reset the worker, any further pending update is ignored.
    if (worker == nullptr)
        return;

    Report latest;
    {
        const std::lock_guard<std::mutex> guard (reportLock);
        // Copied so that the lock is not held during the UI work below.
        latest = report;
    }

    if (latest.finished)
        finish (latest);
    else
        showProgress (latest.current, latest.checking ? latest.numChecks : 0);
}

void PresetSharer::finish (const Report& result)
{
    // The thread set finished as its last step, so the join in the worker's destructor waits only
    // for run() to return.
    worker.reset();
    progressBar.setVisible (false);
    setVisible (false);
    progress = 0.0;
    statusText.clear();

    if (result.failures.empty())
    {
        MailLink::open (PresetShareMail::link (PresetShareMail::body (result.links)));
    }
    else
    {
        auto failures = result.failures;
        // Failures come in the order they were found, with link failures after the upload
        // failures; sorting by index lists them in share order.
        std::stable_sort (failures.begin(), failures.end(), [] (const Failure& a, const Failure& b) { return a.index < b.index; });

        juce::String message ("Failed to upload the preset(s). Please check your internet connection.\n\nNot uploaded:");
        for (const auto& failure : failures)
            message << "\n" << failure.preset.getFileNameWithoutExtension() << ": " << describe (failure);

        Alerts::show ("Error", message);
    }

    // Last: the page may do anything here, even delete this sharer.
    if (onSharingChanged != nullptr)
        onSharingChanged (false);
}

juce::String PresetSharer::describe (const Failure& failure) const
{
    // E.g. a time-out of 1 gives "within 1 second" and one of 20 gives "within 20 seconds".
    const auto noAnswer = "the service did not answer within " + juce::String (timeoutSeconds)
                        + (timeoutSeconds == 1 ? " second" : " seconds");
    const auto status = juce::String (failure.status);

    switch (failure.problem)
    {
        case Problem::none:             break;
        case Problem::notCopied:        return "the preset file could not be read";
        case Problem::notAPreset:       return "it is not a preset file";
        // Uploads follow no redirects, so a 3xx answer means the service pointed the upload
        // elsewhere.
        case Problem::refused:          return failure.status >= 300 && failure.status < 400
                                                   ? "the service sent it elsewhere (status " + status + ")"
                                                   : "the service answered with error " + status;
        case Problem::unreachable:      return "the service could not be reached";
        case Problem::timedOut:         return noAnswer;
        case Problem::notTried:         return "not tried after the failure above";
        case Problem::notServed:        return "the service took it, but its link answers with error " + status;
        case Problem::servesOther:      return "the service took it, but its link serves something else";
        case Problem::checkUnreachable: return "its link could not be checked: the service could not be reached";
        case Problem::checkTimedOut:    return "its link could not be checked: " + noAnswer;
        case Problem::notChecked:       return "its link was not checked after the failure above";
    }

    return {};
}
