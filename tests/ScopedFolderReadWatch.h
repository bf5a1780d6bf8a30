#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** For as long as it lives, every readdir in this test program (each call
    reads one entry) calls `seen` with the folder being read, on the reading
    thread, just before the entry is read: a test sees which folders are
    listed, by which thread and when, and may hold the reading thread there.
    JUCE's listings and the program's own all read their folders this way.
    Its end waits for calls of `seen` under way. Only one may live at a time.

    The program defines readdir itself (ScopedFolderReadWatch.cpp), in front
    of the C library's, as ScopedFolderSyncWatch does with fsync. */
class ScopedFolderReadWatch
{
public:
    explicit ScopedFolderReadWatch (std::function<void (const juce::File& folder)> seen);
    ~ScopedFolderReadWatch();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedFolderReadWatch)
};
