/*
 * Identifies a folder by the device and inode that stat reports after following links. It compares
 * a folder with each folder on its path up to the root to spot links that lead back upward. On
 * Windows nothing is identified, so no folder is ever a repeat.
 */
#include "librarian/FolderIdentity.h"

#include <algorithm>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

std::optional<FolderIdentity> FolderIdentity::of (const juce::File& folder)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (folder);
    return std::nullopt;
   #else
    struct stat info {};
    // stat follows symbolic links, so a link yields its target's identity; anything that is not a
    // directory yields nothing.
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return std::nullopt;
    return FolderIdentity { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
   #endif
}

std::vector<FolderIdentity> FolderIdentity::above (const juce::File& file)
{
    std::vector<FolderIdentity> found;
    for (auto f = file;;)
    {
        const auto parent = f.getParentDirectory();
        // The root is its own parent, which ends the walk.
        if (parent == f)
            break;   // the root
        if (const auto id = of (parent))
            found.push_back (*id);
        f = parent;
    }
    return found;
}

bool FolderIdentity::repeatsAFolderAboveIt (const juce::File& folder)
{
    const auto self = of (folder);
    // A folder with no known identity is never called a repeat.
    if (! self)
        return false;

    const auto ancestors = above (folder);
    return std::find (ancestors.begin(), ancestors.end(), *self) != ancestors.end();
}
