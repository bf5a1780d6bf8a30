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

        if (running != nullptr)
            running->cancel();
    }

    changed.notify_all();
}

bool PresetSharingService::Cancellation::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}

PresetSharingService::Outcome PresetSharingService::upload (const juce::File& file, Cancellation& cancellation) const
{
    using Kind = Outcome::Kind;

    juce::WebInputStream stream (getUploadUrl().withFileToUpload ("userfile", file, "text/plain"), true);
    stream.withConnectionTimeout (timeoutSeconds * 1000).withNumRedirectsToFollow (0);

    {
        const std::lock_guard<std::mutex> guard (cancellation.lock);
        if (cancellation.cancelled)
            return { Kind::cancelled };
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

        if (! cancellation.changed.wait_for (held, std::chrono::seconds (timeoutSeconds), ended))
        {
            timedOut = true;
            cancellation.running->cancel();
        }
    });

    const auto connected = stream.connect (nullptr);

    bool cancelled = false;
    {
        // From here on only this thread touches the stream.
        const std::lock_guard<std::mutex> guard (cancellation.lock);
        cancellation.running = nullptr;
        cancelled = cancellation.cancelled;
    }
    cancellation.changed.notify_all();
    watch.join();

    if (cancelled)
        return { Kind::cancelled };
    if (timedOut)
        return { Kind::timedOut };

    const auto status = connected ? stream.getStatusCode() : 0;

    if (status >= 200 && status < 300)
        return { Kind::uploaded, status };
    if (status != 0)
        return { Kind::refused, status };

    return { Kind::unreachable };
}
