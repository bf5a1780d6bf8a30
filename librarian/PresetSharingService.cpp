/*
 * Talks to the sharing service through JUCE web streams: upload() posts a file and classifies the
 * answer by its HTTP status, and check() fetches a download link and compares what it serves with
 * the bytes sent. Both run their blocking connect and read inside runWithinTimeOut(). It publishes
 * the stream in the Cancellation, so that cancel() on another thread can abort it, and starts a
 * watch thread that aborts it once the time-out has passed. The Cancellation's mutex guards its
 * flag and the stream pointer, and its condition variable wakes the watch as soon as the work ends
 * or a cancel comes.
 */
#include "librarian/PresetSharingService.h"

#include <thread>

// On Linux JUCE reaches the network, HTTPS included, only through libcurl.
#if JUCE_LINUX && ! JUCE_USE_CURL
 #error "Uploads to the sharing service need JUCE_USE_CURL=1"
#endif

namespace
{
    juce::String withoutTrailingSlashes (juce::String text)
    {
        while (text.endsWithChar ('/'))
            text = text.dropLastCharacters (1);
        return text;
    }
}

// Missing settings give an empty address and 0 seconds, which the other constructor turns into the
// built-in values.
PresetSharingService::PresetSharingService (const juce::PropertySet* settings)
    : PresetSharingService (settings != nullptr ? settings->getValue ("PresetSharingAddress") : juce::String(),
                            settings != nullptr ? settings->getIntValue ("PresetSharingTimeout") : 0)
{
}

PresetSharingService::PresetSharingService (const juce::String& a, int seconds)
    : address (withoutTrailingSlashes (a.trim())),
      timeoutSeconds (seconds > 0 ? seconds : defaultTimeoutSeconds)
{
    if (address.isEmpty())
        address = defaultAddress;
}

juce::URL PresetSharingService::getUploadUrl() const
{
    return juce::URL (address + "/Sorvanta/upload/upload.php");
}

juce::String PresetSharingService::getDownloadLink (const juce::String& uploadedName) const
{
    return address + "/Sorvanta/upload/" + uploadedName;
}

void PresetSharingService::Cancellation::cancel()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        cancelled = true;

        // Aborts a running stream at once, under the lock, so the stream cannot be released in the
        // meantime.
        if (running != nullptr)
            running->cancel();
    }

    // Wakes the watch so that it stops waiting for the time-out.
    changed.notify_all();
}

bool PresetSharingService::Cancellation::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}

PresetSharingService::Ended PresetSharingService::runWithinTimeOut (juce::WebInputStream& stream, Cancellation& cancellation,
                                                                    const std::function<void()>& work) const
{
    {
        const std::lock_guard<std::mutex> guard (cancellation.lock);
        // A cancel that came before the work began returns without connecting.
        if (cancellation.cancelled)
            return Ended::cancelled;
        cancellation.running = &stream;
    }

    // The stream's own time-out only covers connecting and a stalled
    // transfer; a service that takes a small file and then keeps quiet would
    // hold it far longer. This watch gives up on it at the time-out.
    bool timedOut = false;
    std::thread watch ([&]
    {
        std::unique_lock<std::mutex> held (cancellation.lock);
        const auto ended = [&] { return cancellation.running == nullptr || cancellation.cancelled; };

        // Returns false only when the time-out passed with the work still running and no cancel.
        // In that case running is still set, because it is cleared only under this lock.
        if (! cancellation.changed.wait_for (held, std::chrono::seconds (timeoutSeconds), ended))
        {
            timedOut = true;
            cancellation.running->cancel();
        }
    });

    // Runs on the calling thread while the watch waits.
    work();

    bool cancelled = false;
    {
        // From here on only this thread touches the stream.
        const std::lock_guard<std::mutex> guard (cancellation.lock);
        cancellation.running = nullptr;
        // The flag is read together with clearing running, so a cancel arriving after this point
        // no longer affects the result.
        cancelled = cancellation.cancelled;
    }
    cancellation.changed.notify_all();
    // Joined before returning, because the watch refers to timedOut, the stream and the
    // Cancellation by reference.
    watch.join();

    if (cancelled)
        return Ended::cancelled;
    // When both happened, a cancel takes precedence over a time-out.
    return timedOut ? Ended::timedOut : Ended::normally;
}

PresetSharingService::Outcome PresetSharingService::upload (const juce::File& file, Cancellation& cancellation) const
{
    using Kind = Outcome::Kind;

    // true makes it a POST, with the file as form field "userfile" of type text/plain.
    juce::WebInputStream stream (getUploadUrl().withFileToUpload ("userfile", file, "text/plain"), true);
    // The connection time-out is in milliseconds.
    stream.withConnectionTimeout (timeoutSeconds * 1000).withNumRedirectsToFollow (0);

    bool connected = false;
    switch (runWithinTimeOut (stream, cancellation, [&] { connected = stream.connect (nullptr); }))
    {
        case Ended::cancelled:  return { Kind::cancelled };
        case Ended::timedOut:   return { Kind::timedOut };
        case Ended::normally:   break;
    }

    // A failed connect counts as status 0, which ends as unreachable below.
    const auto status = connected ? stream.getStatusCode() : 0;

    if (status >= 200 && status < 300)
        return { Kind::uploaded, status };
    if (status != 0)
        return { Kind::refused, status };

    return { Kind::unreachable };
}

PresetSharingService::Check PresetSharingService::check (const juce::String& downloadLink, const juce::MemoryBlock& sent,
                                                         Cancellation& cancellation) const
{
    using Kind = Check::Kind;

    // Followed like a browser would: a service may hand its files out from elsewhere.
    juce::WebInputStream stream (juce::URL (downloadLink), false);
    // Up to five redirects are followed before the final answer counts.
    stream.withConnectionTimeout (timeoutSeconds * 1000).withNumRedirectsToFollow (5);

    bool connected = false;
    juce::MemoryBlock served;
    const auto ended = runWithinTimeOut (stream, cancellation, [&]
    {
        connected = stream.connect (nullptr);
        const auto status = connected ? stream.getStatusCode() : 0;
        // A non-2xx answer reads no body; only its status is classified below.
        if (status < 200 || status >= 300)
            return;

        // One byte past what was sent is enough to tell a longer answer apart.
        const auto wanted = sent.getSize() + 1;
        served.setSize (wanted);
        size_t got = 0;
        while (got < wanted)
        {
            const auto n = stream.read (static_cast<char*> (served.getData()) + got, (int) (wanted - got));
            // A read of 0 or less means the end of the answer or an error, and what has arrived so
            // far is kept.
            if (n <= 0)
                break;
            got += (size_t) n;
        }
        // Shrunk to what arrived, so the comparison with sent covers both size and content.
        served.setSize (got);
    });

    switch (ended)
    {
        case Ended::cancelled:  return { Kind::cancelled };
        case Ended::timedOut:   return { Kind::timedOut };
        case Ended::normally:   break;
    }

    const auto status = connected ? stream.getStatusCode() : 0;

    if (status >= 200 && status < 300)
        return { served == sent ? Kind::serves : Kind::servesOther, status };
    if (status != 0)
        return { Kind::notServed, status };

    return { Kind::unreachable };
}
