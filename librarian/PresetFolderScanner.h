#pragma once

#include "librarian/PresetFileInfo.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/** Lists "a folder of presets": the library's folders, the bank's folder of
    slot files and the top bar's selector folder all go through scan().

    Each file is described by a PresetFileInfo. Only regular files whose name
    ends in ".syx" (in any case) are listed; names starting with a dot (hidden
    files, and the temporaries of the atomic writer) never are.

    Parsed records are cached by path and by what the file system says of the
    file (size, modification and status-change times, file identity), so a
    re-scan reads again only the files that changed. A file changed within
    the last settleTime (2 s: the coarsest time stamp of the file systems we
    meet) is read again at every scan until it has settled, because within one
    tick of the file system's clock a rewrite of the same size can leave every
    time stamp as it was.

    Thread safety: scan() may run on any number of threads at once (the
    message thread and background scanners); the cache is guarded inside and
    no lock is held while files are read. */
class PresetFolderScanner
{
public:
    enum class Accept
    {
        presetFiles,   // proper preset files only: ".syx", regular, exactly 381 bytes
        anySyxFile     // every ".syx" regular file, whatever its size (the bank lists them all)
    };

    struct Options
    {
        bool includeSubfolders = false;   // descend into subfolders (symbolic links followed, never in a cycle)
        bool orderByFileName = false;     // natural order of the names without ".syx" (paths when descending); else the directory's order
        Accept accept = Accept::presetFiles;
    };

    struct Listing
    {
        bool folderFound = false;               // false: the folder does not exist (or is no folder)
        std::vector<PresetFileInfo> files;
    };

    explicit PresetFolderScanner (juce::RelativeTime settleTime = juce::RelativeTime::seconds (2.0));

    Listing scan (const juce::File& folder, const Options& options);
    Listing scan (const juce::File& folder)   { return scan (folder, Options()); }

    /** Positions in `files` of the presets whose name contains searchText
        without regard to case; every position when the text is empty. */
    static std::vector<int> filterByName (const std::vector<PresetFileInfo>& files, const juce::String& searchText);

    /** The scanner that the librarian's views share, so a folder read by one
        is already cached for the others. */
    static PresetFolderScanner& getShared();

    struct Statistics
    {
        juce::int64 filesRead = 0;    // files opened and parsed
        juce::int64 cacheHits = 0;    // files served from the cache
    };
    Statistics getStatistics() const;

    void clearCache();

private:
    struct Stamp
    {
        juce::int64 size = 0, modifiedNs = 0, changedNs = 0;
        juce::uint64 identity = 0, device = 0;

        bool operator== (const Stamp& o) const noexcept
        {
            return size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs
                && identity == o.identity && device == o.device;
        }
    };

    struct Found      { std::string name; Stamp stamp; };
    struct FoundFolder { std::string path; std::vector<Found> files; };

    struct CachedFile
    {
        Stamp stamp;
        bool settled = false;   // the stamp was older than settleTime when the file was read
        PresetFileInfo info;
    };

    using FolderCache = std::unordered_map<std::string, CachedFile>;

    static void listFolder (const std::string& path, bool recursive, std::vector<FoundFolder>& out,
                            std::vector<std::pair<juce::uint64, juce::uint64>>& visited);
    CachedFile read (const std::string& folderPath, const Found& found, juce::int64 scanStartNs) const;

    const juce::int64 settleNs;

    mutable std::mutex cacheLock;
    std::unordered_map<std::string, FolderCache> cache;   // folder path -> file name -> record

    std::atomic<juce::int64> filesRead { 0 }, cacheHits { 0 };

    JUCE_DECLARE_NON_COPYABLE (PresetFolderScanner)
};
