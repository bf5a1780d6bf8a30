#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** Replaces a user's file so that, whatever happens meanwhile (a crash, a
    kill, a full disk), the file holds either its whole old content or the
    whole new one.

    The bytes go to a hidden temporary file in the target's folder, named
    ".<target name>.<8 hex digits>.sorvanta-tmp", which is synced to disk and
    then renamed over the target in one step; the target is never deleted
    first. The folder is synced after the rename, so the new name survives a
    power cut too, and a replaced file keeps its read and write permissions.
    On failure the temporary is removed and the target is untouched.

    A temporary can only be left behind by a process that died while writing.
    Every write sweeps the folder it writes in and removes such leftovers,
    but only temporaries of this naming and only once they are more than a
    minute old: a younger one may belong to a write still in progress in
    another instance of the program.

    Safe to call from any thread; nothing is shared between calls. */
class AtomicFileWriter
{
public:
    /** True when the target now holds exactly these bytes. */
    static bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

    /** The text as UTF-8, without a byte-order mark. */
    static bool replaceWithText (const juce::File& target, const juce::String& text);

    /** The same as replaceWithData, with the reason when it fails. */
    static juce::Result replace (const juce::File& target, const void* data, size_t numBytes);

    struct Item
    {
        juce::File target;
        const void* data = nullptr;
        size_t numBytes = 0;
    };

    /** Several files at once, such as a bank's slot files: every temporary is
        written and synced before the first rename, so a write that fails (a
        full disk) changes none of the targets. The renames then follow in the
        given order; a crash among them leaves each target whole, the earlier
        ones new and the later ones old. */
    static juce::Result replaceAll (const std::vector<Item>& items);

    /** Writes a new file and never replaces anything: the bytes go to a
        temporary as with replace, which then takes the name `target` only if
        nothing of that name exists. When the name is taken nothing changes,
        the result fails and *nameTaken is set. */
    static juce::Result createNew (const juce::File& target, const void* data, size_t numBytes, bool* nameTaken = nullptr);

    /** The same with a copy of another file, read as a stream. */
    static juce::Result createCopy (const juce::File& target, const juce::File& source, bool* nameTaken = nullptr);

    /** The same promise as replaceAll, kept without creating or removing a
        file once it has run before, for writes that come back to the same
        files in one folder (a bank's 128 slot files): each target has a
        hidden companion beside it, ".<target name>.previous", which holds the
        target's previous content. The new bytes are written over the
        companions, synced together, and then each companion exchanges its
        name with its target in one step, so the target holds the new bytes
        and the companion the old ones. On a busy disk creating and freeing 128
        files costs hundreds of milliseconds; this costs a few. Where the file
        system cannot exchange two names (NFS, vfat, some FUSE file systems),
        each companion is renamed over its target instead, which keeps the
        same promise but not the previous content; on systems other than
        Linux and macOS it is replaceAll. */
    static juce::Result replaceAllKeepingPrevious (const std::vector<Item>& items);

    /** The companion of a target used by replaceAllKeepingPrevious. */
    static juce::File previousCopyOf (const juce::File& target);

    /** Whether a file name is one of this writer's temporaries. */
    static bool isTemporaryFileName (const juce::String& fileName);

    /** How old a temporary must be before a sweep removes it. */
    static constexpr juce::int64 staleTemporaryAgeMs = 60 * 1000;

    /** Removes this writer's stale temporaries in a folder (every write does
        this for its own folder). */
    static void removeStaleTemporaries (const juce::File& folder);
};
