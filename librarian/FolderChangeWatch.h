#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** Tells which entries of watched folders changed since it was last asked,
    so a re-scan can skip the files that did not. Linux: inotify. Elsewhere,
    and for folders it cannot watch (network and user-space file systems,
    whose changes made by other machines it would not hear of), watchFolder
    says no and the caller looks at every file instead.

    Not thread-safe: the owner calls it under its own lock. */
class FolderChangeWatch
{
public:
    FolderChangeWatch();
    ~FolderChangeWatch();

    /** An id for the folder, or -1 when changes in it cannot be heard. One
        folder reached by two paths gives the same id. */
    int watchFolder (const std::string& path);

    void unwatch (int id);

    struct Change
    {
        enum class Kind
        {
            entry,        // the entry `name` of folder `id` changed (created, written, removed, renamed, touched)
            folderItself, // the folder was removed or moved: its watch is gone
            anything      // changes were lost: every folder may have changed
        };

        Kind kind = Kind::entry;
        int id = -1;
        std::string name;
    };

    /** Everything heard since the last call; never waits. */
    std::vector<Change> takeChanges();

private:
    int handle = -1;

    JUCE_DECLARE_NON_COPYABLE (FolderChangeWatch)
};
