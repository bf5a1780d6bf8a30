#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** Which folder a path names, whatever symbolic links lead to it: its device
    and inode number. A library may hold links to folders above it ("ln -s .
    a", a link to the library itself, a link to "/"); listing what such a
    link leads into would list the same folders again, without end. The
    folder tree and the scan of subfolders use this to stop there. On systems
    without inode numbers nothing is known and nothing is stopped. */
struct FolderIdentity
{
    juce::uint64 device = 0, inode = 0;

    bool operator== (const FolderIdentity& o) const noexcept   { return device == o.device && inode == o.inode; }

    /** The folder at that path (links followed); nothing when it is none. */
    static std::optional<FolderIdentity> of (const juce::File& folder);

    /** The folders above `file` on its own path, its parent first, up to the
        root of the file system. */
    static std::vector<FolderIdentity> above (const juce::File& file);

    /** Whether the folder is one of the folders above it on its path, so that
        opening it would show its own path again. */
    static bool repeatsAFolderAboveIt (const juce::File& folder);
};
