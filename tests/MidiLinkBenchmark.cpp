// How long one parameter change takes from setParameter to the bytes handed
// to the port, and how long applying one 381-byte preset dump or storing one
// 183-byte global-settings dump takes.

#include <benchmark/benchmark.h>

#include "model/MidiDevices.h"
#include "model/PluginAudioProcessor.h"
#include "model/PreferenceTable.h"
#include "tests/BenchmarkFixtures.h"

#include <cstdlib>

namespace
{
    /** An output that only counts bytes, so the port's own cost is left out. */
    struct CountingProvider : MidiPortProvider
    {
        struct Output : MidiOutputPort
        {
            explicit Output (CountingProvider& p) : owner (p) {}
            void sendMessageNow (const juce::MidiMessage& m) override { owner.bytes += (size_t) m.getRawDataSize(); }
            CountingProvider& owner;
        };

        juce::StringArray getInputNames() override  { return {}; }
        juce::StringArray getOutputNames() override { return { "Counter" }; }
        std::unique_ptr<MidiInputPort> openInput (int, juce::MidiInputCallback&) override { return nullptr; }
        std::unique_ptr<MidiOutputPort> openOutput (int) override { return std::make_unique<Output> (*this); }

        std::atomic<size_t> bytes { 0 };
    };

    struct Fixture
    {
        Fixture()
        {
            home.createDirectory();
            ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            ::unsetenv ("XDG_CONFIG_HOME");
            model = std::make_unique<PluginAudioProcessor>();
            model->rescanMidiPorts();
            model->openMidiOut ("Counter", false);
        }
        ~Fixture()
        {
            model.reset();
            home.deleteRecursively();
        }

        juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sorvanta-bench", {}, false);
        std::shared_ptr<CountingProvider> counter = std::make_shared<CountingProvider>();
        MidiDevices::ScopedProviders scope { { counter } };
        std::unique_ptr<PluginAudioProcessor> model;
    };

    Fixture& fixture()
    {
        static std::unique_ptr<Fixture> f;
        if (f == nullptr)
        {
            f = std::make_unique<Fixture>();
            BenchmarkFixtures::add ([] { f.reset(); });
        }
        return *f;
    }
}

static void ParameterChangeToPort (benchmark::State& state)
{
    auto& f = fixture();
    const int index = (int) state.range (0);
    float value = 0.0f;
    for (auto _ : state)
    {
        f.model->setParameter (index, value);
        value = value > 0.99f ? 0.0f : value + 0.01f;
    }
    state.counters["bytes/change"] = benchmark::Counter ((double) f.counter->bytes.exchange (0) / (double) state.iterations());
}
BENCHMARK (ParameterChangeToPort)->Arg (16)->Arg (20)->Arg (34)->Arg (27)->ArgName ("parameter");

static void ApplyPresetDump (benchmark::State& state)
{
    auto& f = fixture();
    SysexReader preset;
    for (int i = 18; i < 83; ++i)
        preset.setWord (i, (juce::uint16) (i * 97 % 16384));
    preset.setPresetName ("Benchmark");
    preset.fillMemoryFromPreset();
    auto block = preset.getSysexBlock();
    static_cast<juce::uint8*> (block.getData())[4] = 0x00;   // an edit-buffer dump
    const juce::MidiMessage dump (block.getData(), (int) block.getSize());

    for (auto _ : state)
        f.model->handleIncomingMidiMessage (nullptr, dump);
}
BENCHMARK (ApplyPresetDump);

static void StoreGlobalSettingsDump (benchmark::State& state)
{
    // The MIDI thread's part only: the settings file is written later, on the
    // message thread, which this benchmark does not run.
    auto& f = fixture();
    juce::MemoryBlock block (183, true);
    const juce::uint8 header[] = { 0xF0, 0x04, 0x08, 0x07, 0x00 };
    block.copyFrom (header, 0, sizeof (header));
    for (size_t at = 32; at + 2 < 182; at += 3)
        block[at] = 0x40;
    block[182] = (char) 0xF7;
    const juce::MidiMessage dump (block.getData(), (int) block.getSize());

    for (auto _ : state)
        f.model->handleIncomingMidiMessage (nullptr, dump);
}
BENCHMARK (StoreGlobalSettingsDump);

static void ReadPreferenceTable (benchmark::State& state)
{
    // What every global-settings dump used to cost on top of the above.
    for (auto _ : state)
        benchmark::DoNotOptimize (PreferenceTable::createEmbeddedTree());
}
BENCHMARK (ReadPreferenceTable);
