#pragma once

#include <functional>
#include <vector>

/** The benchmarks' shared objects that hold JUCE things (a model, windows'
    components) are made on first use and let go here, by main, while JUCE
    is still initialised: a static's destructor would run after main, when
    JUCE has shut down and its own statics are gone. */
class BenchmarkFixtures
{
public:
    /** Called once per fixture when it is made; `release` destroys it. */
    static void add (std::function<void()> release)   { releases().push_back (std::move (release)); }

    /** Destroys the fixtures, the latest first. */
    static void releaseAll()
    {
        auto& r = releases();
        while (! r.empty())
        {
            auto release = std::move (r.back());
            r.pop_back();
            release();
        }
    }

private:
    static std::vector<std::function<void()>>& releases()
    {
        static std::vector<std::function<void()>> list;
        return list;
    }
};
