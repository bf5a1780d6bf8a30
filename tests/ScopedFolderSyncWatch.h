#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** For as long as it lives, every fsync of a folder in this test program
    calls `seen` with that folder, on the syncing thread, just before the
    sync: a test sees which folder was synced and what it held at that
    moment. Only one may live at a time.

    The program defines fsync itself (ScopedFolderSyncWatch.cpp), in front
    of the C library's, as ScopedRefusedRename does with renameat2. */
class ScopedFolderSyncWatch
{
public:
    explicit ScopedFolderSyncWatch (std::function<void (const juce::File& folder)> seen);
    ~ScopedFolderSyncWatch();

private:
    JUCE_DECLARE_NON_COPYABLE (ScopedFolderSyncWatch)
};
