#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>
#include <vector>

/** Runs work (i) for every i in 0..count-1 on up to `threads` threads (the
    calling one included), handing out the indices in small blocks. For short
    bursts of blocking system calls, such as the status of thousands of files
    or the syncs of a bank's slot files: the threads are made for the call and
    joined before it returns. */
struct ParallelWork
{
    template <typename Work>
    static void forEach (size_t count, size_t threads, Work&& work)
    {
        const auto cores = (size_t) juce::jmax (1u, std::thread::hardware_concurrency());
        threads = juce::jlimit ((size_t) 1, juce::jmax ((size_t) 1, count), juce::jmin (threads, cores));

        // Blocks small enough that every thread gets several.
        const auto block = juce::jlimit ((size_t) 1, (size_t) 64, count / (threads * 8));
        std::atomic<size_t> next { 0 };
        const auto worker = [&]
        {
            for (size_t start; (start = next.fetch_add (block)) < count;)
                for (size_t i = start; i < juce::jmin (count, start + block); ++i)
                    work (i);
        };

        std::vector<std::thread> helpers;
        for (size_t t = 1; t < threads; ++t)
            helpers.emplace_back (worker);
        worker();
        for (auto& h : helpers)
            h.join();
    }
};
