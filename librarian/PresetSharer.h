#pragma once

#include "librarian/PresetSharingService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** Shares presets: uploads each preset file under its dated name
    (SharedPresetName) to the sharing service, then opens an e-mail in the
    user's mail program with one download link per preset (PresetShareMail,
    MailLink). Each preset has a name of its own in the share
    (SharedPresetName::forShare). Before the mail is prepared every link is
    fetched and compared with the preset sent, since a success status does
    not prove the service holds the file. When any preset did not upload or
    its link does not serve it, no mail is prepared and an alert names the
    presets that did not arrive and why.

    The uploads run on a thread of their own; meanwhile this component shows
    a progress bar and the window goes on working. It is visible only while
    presets are being shared: add it with addChildComponent and give it its
    bounds. Each preset is uploaded from a copy in a private folder of the
    system's temporary folder, removed when the share ends however it ends.

    Deleting the sharer (the page closing) stops a share: the upload under
    way is abandoned within about a second, the copies are removed, and
    nothing is reported. */
class PresetSharer : public juce::Component,
                     private juce::AsyncUpdater
{
public:
    /** The settings give the service's address and the time-out
        (PresetSharingService); they are read at every share. */
    explicit PresetSharer (const juce::PropertySet* settings);
    ~PresetSharer() override;

    /** Shares the preset files in the order given (the files of the preset
        table's selected rows, in row order). Nothing happens, and false is
        returned, when the list is empty or a share is still running.
        Message thread. */
    bool share (const juce::Array<juce::File>& presetFiles);

    bool isSharing() const noexcept     { return worker != nullptr; }

    /** Called on the message thread with true when a share starts and with
        false once it has ended (the mail opened or the alert shown), e.g. to
        keep the share button disabled meanwhile. */
    std::function<void (bool sharing)> onSharingChanged;

    /** What the progress bar says, e.g. "Sharing preset 2 of 3", then
        "Checking link 1 of 3". */
    juce::String getStatusText() const  { return statusText; }

    void resized() override;

private:
    enum class Problem
    {
        none, notCopied, notAPreset, refused, unreachable, timedOut, notTried,
        notServed, servesOther, checkUnreachable, checkTimedOut, notChecked   // the link, after the upload
    };

    struct Failure
    {
        int index = 0;   // of the preset in the share
        juce::File preset;
        Problem problem;
        int status = 0;
    };

    struct Report
    {
        int current = 0;    // index of the preset being uploaded, or of the link being checked
        bool checking = false;
        int numChecks = 0;  // links to check, once checking
        bool finished = false;
        juce::StringArray links;
        std::vector<Failure> failures;
    };

    class Worker;

    void handleAsyncUpdate() override;
    void finish (const Report& report);
    void showProgress (int current, int numChecks);
    juce::String describe (const Failure& failure) const;

    const juce::PropertySet* settings;
    std::unique_ptr<Worker> worker;
    int timeoutSeconds = PresetSharingService::defaultTimeoutSeconds;
    int numPresets = 0;

    std::mutex reportLock;
    Report report;

    double progress = 0.0;
    juce::String statusText;
    juce::ProgressBar progressBar { progress };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSharer)
};
