#pragma once

#include <juce_core/juce_core.h>

#include <sys/resource.h>

/** Wall and CPU clocks for the in-process measuring programs. */
namespace ProcessClock
{
    inline double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    /** User and system time of every thread of this process so far. */
    inline double cpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec / 1e6
             + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec / 1e6;
    }
}
