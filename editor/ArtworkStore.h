#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <future>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

/** The embedded pictures, each decoded once and kept while JUCE is up in the
    process (JUCE's ImageCache forgets unused pictures after a few seconds, so
    an editor closed and opened again would decode them all again).

    prefetchAll() starts decoding every embedded picture on a background
    thread, the first frame's first and then the largest, as early as the
    program knows it will show a window; get() then waits only for the picture it asks for, or decodes it
    on the caller's thread when no worker has begun it yet. Any thread may
    call both. */
class ArtworkStore : private juce::DeletedAtShutdown
{
public:
    /** The picture decoded from these embedded bytes (a PNG); the same pixel
        data on every call. */
    static juce::Image get (const void* data, int size);

    /** Queues every embedded picture not yet decoded for the store's worker:
        those of `first` in that order, then the others; returns at once.
        Calling it again does nothing. */
    static void prefetchAll (std::initializer_list<const char*> first = {});

    /** One picture, taken from the store when first drawn: building a page
        then never waits for a picture that is not on screen yet. Used by one
        thread, the one that draws. */
    class Picture
    {
    public:
        Picture() = default;
        Picture (const void* data, int size) noexcept : data (data), size (size) {}

        const juce::Image& get()
        {
            if (image.isNull() && data != nullptr)
                image = ArtworkStore::get (data, size);
            return image;
        }

    private:
        const void* data = nullptr;
        int size = 0;
        juce::Image image;
    };

    /** How many pictures this process has decoded so far. */
    static int decodesSoFar() noexcept;

    /** The pictures (their embedded bytes) this process has decoded so far,
        in the order their decodes began. */
    static std::vector<const void*> decodeOrder();

    ~ArtworkStore() override;

    JUCE_DECLARE_SINGLETON (ArtworkStore, false)

private:
    ArtworkStore();

    juce::Image find (const void* data, int size, bool waitIfBegun);
    void startWorkers (std::initializer_list<const char*> first);

    std::mutex lock;
    std::map<const void*, std::shared_future<juce::Image>> pictures;
    std::unique_ptr<juce::ThreadPool> workers;
    bool prefetching = false;

    JUCE_DECLARE_NON_COPYABLE (ArtworkStore)
};
