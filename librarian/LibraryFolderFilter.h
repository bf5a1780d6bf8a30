#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the library's folder tree lists: folders only, every one of them,
    except the subfolders of a folder that is one of the folders above it on
    its own path (reached through a symbolic link such as "ln -s . a", a link
    to the library itself or to "/"). Such a folder is shown but shows nothing
    inside it: the tree opens every folder, and opening it would show the
    same folders again without end.

    Files are never suitable (no file wildcard): the tree lists files and
    folders entry by entry and shows only the folders.

    Called on the tree's scan thread; it keeps no state. */
class LibraryFolderFilter : public juce::WildcardFileFilter
{
public:
    LibraryFolderFilter() : juce::WildcardFileFilter ({}, "*", {}) {}

    bool isDirectorySuitable (const juce::File& folder) const override;
};
