#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <condition_variable>
#include <functional>
#include <mutex>

/** The web service presets are shared through: it takes a file posted as the
    form field "userfile" at <address>/Sorvanta/upload/upload.php and serves
    every file it took under <address>/Sorvanta/upload/<name>.

    Its address and the time-out of an upload are settings, so they can change
    without a new build: "PresetSharingAddress" (absent: the built-in address)
    and "PresetSharingTimeout" in seconds (absent or not a positive number:
    the built-in time-out): the longest an upload may take from connecting to
    the service's answer. */
class PresetSharingService
{
public:
    static constexpr const char* defaultAddress = "https://www.zelk.example";
    static constexpr int defaultTimeoutSeconds = 20;

    /** Takes the address and time-out from the settings (nullptr: the built-in ones). */
    explicit PresetSharingService (const juce::PropertySet* settings);
    PresetSharingService (const juce::String& address, int timeoutSeconds);

    const juce::String& getAddress() const noexcept     { return address; }
    int getTimeoutSeconds() const noexcept              { return timeoutSeconds; }

    juce::URL getUploadUrl() const;
    juce::String getDownloadLink (const juce::String& uploadedName) const;

    /** Lets another thread stop an upload that is running or about to run. */
    class Cancellation
    {
    public:
        /** Any thread. An upload that is waiting for the service gives up
            within about a second. */
        void cancel();
        bool isCancelled() const;

    private:
        friend class PresetSharingService;
        mutable std::mutex lock;
        std::condition_variable changed;
        bool cancelled = false;
        juce::WebInputStream* running = nullptr;
    };

    struct Outcome
    {
        enum class Kind
        {
            uploaded,      // the service answered with a success status
            refused,       // it answered with another status (an error page)
            unreachable,   // no answer: no connection, or the connection broke
            timedOut,      // no answer within the time-out
            cancelled
        };

        Kind kind;
        int status = 0;   // the service's HTTP status; 0 when it did not answer
    };

    /** Posts the file under its own name and waits for the service's answer.
        Only a 2xx answer counts; redirects are not followed (a redirected
        POST would arrive without its file). Blocks: never call it on the
        message thread. */
    Outcome upload (const juce::File& file, Cancellation& cancellation) const;

    struct Check
    {
        enum class Kind
        {
            serves,        // the link answers with a success status and exactly these bytes
            servesOther,   // it answers with a success status and other bytes (a login page, another file)
            notServed,     // it answers with another status (nothing stored under that name)
            unreachable,
            timedOut,
            cancelled
        };

        Kind kind;
        int status = 0;
    };

    /** Fetches a download link as the mail's recipient would (redirects
        followed) and compares what it serves with `sent`. At most one byte
        more than was sent is read, so a page without end does not hold the
        check; the time-out applies as to an upload. Blocks like upload. */
    Check check (const juce::String& downloadLink, const juce::MemoryBlock& sent, Cancellation& cancellation) const;

private:
    enum class Ended { normally, timedOut, cancelled };

    /** Runs work (which connects and reads the stream) with the stream
        open to cancellation, and gives up on it at the time-out. */
    Ended runWithinTimeOut (juce::WebInputStream& stream, Cancellation& cancellation,
                            const std::function<void()>& work) const;

    juce::String address;
    int timeoutSeconds;
};
