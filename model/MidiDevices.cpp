/*
 * Keeps one process-wide registry of port providers behind a mutex, filled on first use with the
 * system's devices and then the simulator. Listing asks each provider for its names and records
 * how many each gave; opening walks those counts to turn a combined position into one provider and
 * its own position, so a position means whatever the last listing showed. ScopedProviders swaps
 * the providers under the same lock, clears the counts and puts the previous providers back when
 * it ends.
 */
#include "model/MidiDevices.h"
#include "model/SystemMidiProvider.h"
#include "simulator/SimulatorPortProvider.h"

#include <mutex>

namespace
{
    struct Registry
    {
        std::mutex lock;
        MidiDevices::Providers providers;
        bool initialised = false;
        // How many ports each provider listed last time, to map positions.
        std::vector<int> inputCounts, outputCounts;
    };

    Registry& registry()
    {
        // A function-local static, built once on the first call even when several threads call at
        // once.
        static Registry r;
        return r;
    }

    // Each shown caller holds the registry lock, so the providers are made only once.
    void initialiseIfNeeded (Registry& r)
    {
        if (! r.initialised)
        {
            r.providers = { std::make_shared<SystemMidiProvider>(), SimulatorPortProvider::getShared() };
            r.initialised = true;
        }
    }

    template <typename NamesOf>
    juce::StringArray listAll (std::vector<int> Registry::* counts, NamesOf namesOf)
    {
        auto providers = MidiDevices::Providers();
        {
            std::lock_guard<std::mutex> guard (registry().lock);
            initialiseIfNeeded (registry());
            providers = registry().providers;
        }

        juce::StringArray all;
        std::vector<int> listed;
        // The names are fetched outside the lock, from a copy of the shared pointers, so a slow
        // device query holds up no other call and a provider swapped out meanwhile stays alive
        // until the loop ends.
        for (auto& p : providers)
        {
            const auto names = namesOf (*p);
            all.addArray (names);
            listed.push_back (names.size());
        }

        std::lock_guard<std::mutex> guard (registry().lock);
        registry().*counts = listed;
        return all;
    }

    // Walks the recorded counts: with counts {3, 1}, index 3 is past the first provider's three
    // ports, drops to 0 and opens the simulator's port 0. A negative index, index 5 (drops to 2,
    // past the simulator's one port) or no listing yet gives nullptr and -1.
    std::pair<std::shared_ptr<MidiPortProvider>, int> locate (std::vector<int> Registry::* counts, int index)
    {
        std::lock_guard<std::mutex> guard (registry().lock);
        auto& r = registry();
        initialiseIfNeeded (r);
        const auto& listed = r.*counts;

        for (size_t i = 0; i < r.providers.size() && i < listed.size(); ++i)
        {
            if (index < 0)
                break;
            if (index < listed[i])
                return { r.providers[i], index };
            index -= listed[i];
        }
        return { nullptr, -1 };
    }
}

juce::StringArray MidiDevices::getInputNames()
{
    return listAll (&Registry::inputCounts, [] (MidiPortProvider& p) { return p.getInputNames(); });
}

juce::StringArray MidiDevices::getOutputNames()
{
    return listAll (&Registry::outputCounts, [] (MidiPortProvider& p) { return p.getOutputNames(); });
}

std::unique_ptr<MidiInputPort> MidiDevices::openInput (int index, juce::MidiInputCallback& callback)
{
    auto [provider, local] = locate (&Registry::inputCounts, index);
    return provider != nullptr ? provider->openInput (local, callback) : nullptr;
}

std::unique_ptr<MidiOutputPort> MidiDevices::openOutput (int index)
{
    auto [provider, local] = locate (&Registry::outputCounts, index);
    return provider != nullptr ? provider->openOutput (local) : nullptr;
}

MidiDevices::ScopedProviders::ScopedProviders (Providers replacement)
{
    std::lock_guard<std::mutex> guard (registry().lock);
    initialiseIfNeeded (registry());
    // The defaults are made first so the list restored at the end is the real one; clearing the
    // counts means positions from an earlier listing open nothing until the new providers are
    // listed.
    previous = std::exchange (registry().providers, std::move (replacement));
    registry().inputCounts.clear();
    registry().outputCounts.clear();
}

MidiDevices::ScopedProviders::~ScopedProviders()
{
    std::lock_guard<std::mutex> guard (registry().lock);
    registry().providers = std::move (previous);
    registry().inputCounts.clear();
    registry().outputCounts.clear();
}
