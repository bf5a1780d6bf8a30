/*
 * Accepts a folder when the wildcard filter does and its parent repeats no folder above it.
 */
#include "librarian/LibraryFolderFilter.h"
#include "librarian/FolderIdentity.h"

bool LibraryFolderFilter::isDirectorySuitable (const juce::File& folder) const
{
    return juce::WildcardFileFilter::isDirectorySuitable (folder)
        && ! FolderIdentity::repeatsAFolderAboveIt (folder.getParentDirectory());
}
