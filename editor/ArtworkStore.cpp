#include "editor/ArtworkStore.h"

#include <BinaryData.h>

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

JUCE_IMPLEMENT_SINGLETON (ArtworkStore)

namespace
{
    std::atomic<int> decodes { 0 };

    std::mutex decodeOrderLock;
    std::vector<const void*> decodesInOrder;

    juce::Image decode (const void* data, int size)
    {
        ++decodes;
        {
            const std::lock_guard<std::mutex> sl (decodeOrderLock);
            decodesInOrder.push_back (data);
        }
        juce::MemoryInputStream stream (data, (size_t) size, false);
        return juce::PNGImageFormat().decodeImage (stream);
    }
}

ArtworkStore::ArtworkStore() = default;

ArtworkStore::~ArtworkStore()
{
    // The worker finishes the picture in hand and drops the queue before the map goes.
    if (workers != nullptr)
        workers->removeAllJobs (true, 10000);

    workers.reset();
    clearSingletonInstance();
}

juce::Image ArtworkStore::get (const void* data, int size)
{
    return getInstance()->find (data, size, true);
}

juce::Image ArtworkStore::find (const void* data, int size, bool waitIfBegun)
{
    std::shared_future<juce::Image> begun;
    std::promise<juce::Image> mine;

    {
        const std::lock_guard<std::mutex> sl (lock);
        auto [entry, isNew] = pictures.try_emplace (data);

        if (isNew)
            entry->second = mine.get_future().share();
        else
            begun = entry->second;
    }

    if (begun.valid())
        return waitIfBegun ? begun.get() : juce::Image();

    auto image = decode (data, size);
    mine.set_value (image);
    return image;
}

void ArtworkStore::prefetchAll (std::initializer_list<const char*> first)
{
    getInstance()->startWorkers (first);
}

void ArtworkStore::startWorkers (std::initializer_list<const char*> first)
{
    std::vector<std::pair<const char*, int>> queue;

    {
        const std::lock_guard<std::mutex> sl (lock);

        if (prefetching)
            return;

        prefetching = true;

        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            const auto* name = BinaryData::namedResourceList[i];

            if (! juce::String (BinaryData::getNamedResourceOriginalFilename (name)).endsWithIgnoreCase (".png"))
                continue;

            int size = 0;
            const auto* data = BinaryData::getNamedResource (name, size);

            if (data != nullptr && pictures.count (data) == 0)
                queue.emplace_back (data, size);
        }

        // One worker: more threads decoding at once fault in their pages
        // against each other, burning more CPU for no earlier frame.
        workers = std::make_unique<juce::ThreadPool> (1);
    }

    // The first frame's pictures, then the largest: a page first drawn later
    // should not wait for a long one that started last.
    auto rank = [&first] (const char* data)
    {
        return (size_t) std::distance (first.begin(), std::find (first.begin(), first.end(), data));
    };
    std::sort (queue.begin(), queue.end(), [&rank] (const auto& a, const auto& b)
    {
        return std::make_pair (rank (a.first), -a.second) < std::make_pair (rank (b.first), -b.second);
    });

    for (const auto& [data, size] : queue)
    {
        // A caller that got there first decodes it itself.
        workers->addJob (std::function<void()> ([this, data = data, size = size] { find (data, size, false); }));
    }
}

int ArtworkStore::decodesSoFar() noexcept
{
    return decodes.load();
}

std::vector<const void*> ArtworkStore::decodeOrder()
{
    const std::lock_guard<std::mutex> sl (decodeOrderLock);
    return decodesInOrder;
}
