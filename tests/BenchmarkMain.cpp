// The benchmarks' main. JUCE's initialiser lives in main rather than in a
// static: JUCE's shutdown (DeletedAtShutdown::deleteAll) must run before
// exit() destroys statics, JUCE's own among them, or it reads freed memory.
// The fixtures that hold JUCE objects go before it.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "tests/BenchmarkFixtures.h"

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    BenchmarkFixtures::releaseAll();
    return 0;
}
