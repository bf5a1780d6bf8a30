#include "librarian/PresetSharer.h"

#include "librarian/MailLink.h"
#include "librarian/PresetShareMail.h"
#include "librarian/SharedPresetName.h"
#include "model/Alerts.h"
#include "model/PresetFile.h"

class PresetSharer::Worker : public juce::Thread
{
public:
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
        cancel();
        waitForThreadToExit (-1);
    }

    void cancel()
    {
        signalThreadShouldExit();
        cancellation.cancel();
    }

private:
    void run() override
    {
        copyFolder.createDirectory();

        for (int i = 0; i < presets.size(); ++i)
        {
            if (threadShouldExit())
                break;

            tell ([i] (Report& r) { r.current = i; });

            const auto& preset = presets.getReference (i);
            const auto copy = copyFolder.getChildFile (SharedPresetName::forFile (preset, sharedOn));

            if (const auto problem = makeCopy (preset, copy); problem != Problem::none)
            {
                copy.deleteFile();
                fail (i, problem);
                continue;
            }

            const auto outcome = service.upload (copy, cancellation);
            copy.deleteFile();

            using Kind = PresetSharingService::Outcome::Kind;

            if (outcome.kind == Kind::cancelled)
                break;

            if (outcome.kind == Kind::uploaded)
            {
                const auto link = service.getDownloadLink (copy.getFileName());
                tell ([&link] (Report& r) { r.links.add (link); });
                continue;
            }

            if (outcome.kind == Kind::refused)
            {
                fail (i, Problem::refused, outcome.status);
                continue;
            }

            // Without an answer the rest would each wait out the time-out too.
            fail (i, outcome.kind == Kind::timedOut ? Problem::timedOut : Problem::unreachable);
            for (int rest = i + 1; rest < presets.size(); ++rest)
                fail (rest, Problem::notTried);
            break;
        }

        copyFolder.deleteRecursively();
        tell ([] (Report& r) { r.finished = true; });
    }

    /** Copies through the preset file reader: a pipe under a preset's name
        would hang the copy and a link to a device would fill the disk. */
    static Problem makeCopy (const juce::File& preset, const juce::File& copy)
    {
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

        const bool copied = copy.replaceWithData (read.bytes.getData(), read.bytes.getSize())
                         && copy.getSize() == (juce::int64) read.bytes.getSize();
        return copied ? Problem::none : Problem::notCopied;
    }

    void fail (int index, Problem problem, int status = 0)
    {
        tell ([&] (Report& r) { r.failures.push_back ({ presets[index], problem, status }); });
    }

    template <typename Change>
    void tell (Change change)
    {
        {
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
    PresetSharingService::Cancellation cancellation;
};

PresetSharer::PresetSharer (const juce::PropertySet* s) : settings (s)
{
    addAndMakeVisible (progressBar);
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

    const PresetSharingService service (settings);
    timeoutSeconds = service.getTimeoutSeconds();
    numPresets = presetFiles.size();

    {
        const std::lock_guard<std::mutex> guard (reportLock);
        report = {};
    }

    // A folder of our own: the copies' names are not unique enough to share
    // the temporary folder with other programs or another editor.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("Sorvanta share " + juce::Uuid().toString());

    worker = std::make_unique<Worker> (*this, presetFiles, service, folder);
    showProgress (0);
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

void PresetSharer::showProgress (int current)
{
    progress = numPresets > 0 ? (double) current / numPresets : 0.0;
    statusText = "Sharing preset " + juce::String (current + 1) + " of " + juce::String (numPresets);
    progressBar.setTextToDisplay (statusText);
}

void PresetSharer::handleAsyncUpdate()
{
    if (worker == nullptr)
        return;

    Report latest;
    {
        const std::lock_guard<std::mutex> guard (reportLock);
        latest = report;
    }

    if (latest.finished)
        finish (latest);
    else
        showProgress (latest.current);
}

void PresetSharer::finish (const Report& result)
{
    worker.reset();
    setVisible (false);
    progress = 0.0;
    statusText.clear();

    if (result.failures.empty())
    {
        MailLink::open (PresetShareMail::link (PresetShareMail::body (result.links)));
    }
    else
    {
        juce::String message ("Failed to upload the preset(s). Please check your internet connection.\n\nNot uploaded:");
        for (const auto& failure : result.failures)
            message << "\n" << failure.preset.getFileNameWithoutExtension() << ": " << describe (failure);

        Alerts::show ("Error", message);
    }

    // Last: the page may do anything here, even delete this sharer.
    if (onSharingChanged != nullptr)
        onSharingChanged (false);
}

juce::String PresetSharer::describe (const Failure& failure) const
{
    switch (failure.problem)
    {
        case Problem::none:        break;
        case Problem::notCopied:   return "the preset file could not be read";
        case Problem::notAPreset:  return "it is not a preset file";
        case Problem::refused:     return "the service answered with error " + juce::String (failure.status);
        case Problem::unreachable: return "the service could not be reached";
        case Problem::timedOut:    return "the service did not answer within " + juce::String (timeoutSeconds)
                                          + (timeoutSeconds == 1 ? " second" : " seconds");
        case Problem::notTried:    return "not tried after the failure above";
    }

    return {};
}
