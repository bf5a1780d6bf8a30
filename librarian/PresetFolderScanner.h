#pragma once

#include "librarian/FolderChangeWatch.h"
#include "librarian/PresetFileInfo.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

/** Lists "a folder of presets": the library's folders, the bank's folder of
    slot files and the top bar's selector folder all go through scan().

    Each file is described by a PresetFileInfo. Only regular files whose name
    ends in ".syx" (in any case) are listed; names starting with a dot (hidden
    files, and the temporaries of the atomic writer) never are, nor names that
    are not UTF-8 (JUCE's listings leave them out too: no juce::String names
    them).

    Parsed records are cached, so a re-scan reads again only what changed:
    - In a folder whose changes the system reports (FolderChangeWatch: local
      file systems on Linux), only the entries reported as changed are looked
      at again, and always read again; nothing else is touched, which keeps a
      re-scan of thousands of presets within a frame.
    - Elsewhere every file's stamps (size, modification and status-change
      times, file identity) are compared with the cached ones. A file whose
      stamps are younger than settleTime (2 s, the coarsest time stamps of
      the file systems we meet) is read again at every scan until it has
      settled, because a rewrite within one tick of the file system's clock
      can leave every stamp as it was.
    Files reached through a symbolic link, or with more than one name, are
    always compared by their stamps: a change made through another name is
    not reported for this folder.

    A scan can be given up from another thread (Options::stop): it looks at
    the flag between directory entries, between files and between folders,
    and ends within a few milliseconds of its raising, however large the
    folder, with a listing marked stopped that no one may show. What it read
    until then stays in the cache for the next scan; nothing it had not
    finished is taken for the folder's state.

    Thread safety: scan() may run on any number of threads at once (the
    message thread and background scanners). The cache is guarded inside; no
    lock is held while files are listed or read. */
class PresetFolderScanner
{
public:
    enum class Accept
    {
        presetFiles,   // proper preset files only: ".syx", regular, 381 bytes framed F0 04 08 ... F7 (PresetFile::read)
        anySyxFile     // every ".syx" regular file, whatever its size (the bank lists them all)
    };

    struct Options
    {
        bool includeSubfolders = false;   // descend into subfolders (symbolic links followed, never in a cycle)
        bool orderByFileName = false;     // natural order of the names without ".syx" (paths when descending); else the directory's order
        Accept accept = Accept::presetFiles;
        const std::atomic<bool>* stop = nullptr;   // raised (any thread): give up as soon as possible
    };

    struct Listing
    {
        bool folderFound = false;               // false: the folder does not exist (or is no folder)
        bool stopped = false;                   // given up: files holds only part of the folder
        std::vector<PresetFileInfo> files;
    };

    /** useChangeWatch false: always compare stamps (as on systems without a
        watch; tests use it to check that road on Linux too). */
    explicit PresetFolderScanner (juce::RelativeTime settleTime = juce::RelativeTime::seconds (2.0),
                                  bool useChangeWatch = true);

    Listing scan (const juce::File& folder, const Options& options);
    Listing scan (const juce::File& folder)   { return scan (folder, Options()); }

    /** Positions in `files` of the presets whose name contains searchText
        without regard to case; every position when the text is empty. */
    static std::vector<int> filterByName (const std::vector<PresetFileInfo>& files, const juce::String& searchText);

    /** The scanner that the librarian's views share, so a folder read by one
        is already cached for the others. */
    static PresetFolderScanner& getShared();

    /** Counted as the scans go, file by file. */
    struct Statistics
    {
        juce::int64 filesRead = 0;       // files opened and parsed
        juce::int64 filesExamined = 0;   // files whose stamps were taken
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

    struct CachedFile
    {
        Stamp stamp;
        bool settled = false;      // the stamps were older than settleTime when the file was read
        bool viaOtherName = false; // a link, or a file with several names: changes may not be reported
        PresetFileInfo info;
    };

    struct FolderState
    {
        juce::uint64 device = 0, identity = 0;       // the folder the state describes
        std::vector<std::string> order;               // listed files, in listing order
        std::unordered_map<std::string, CachedFile> files;
        std::vector<std::string> subfolders;          // names
        int watch = -1;                               // FolderChangeWatch id; -1: not watched
        juce::uint64 heard = 0;                       // changes heard so far
        bool relist = true;                           // list it whole: new, newly watched, or changes were lost
        juce::uint64 relistAt = 0;                    // the count of changes when that was asked
        juce::uint64 lookedAt = 0;                    // the count of changes when the look it holds began
        std::map<std::string, juce::uint64> changedNames;   // name -> count of changes at its last report
        std::unordered_map<std::string, CachedFile> readAhead;   // read by looks given up before they ended
    };

    struct Examined;
    struct FolderResult { std::vector<PresetFileInfo> files; std::vector<std::string> subfolders; bool stopped = false; };

    FolderResult refreshFolder (const std::string& path, juce::uint64 device, juce::uint64 identity, juce::int64 scanStartNs,
                                const std::atomic<bool>* stop);
    CachedFile read (const std::string& folderPath, const std::string& name, const Stamp& stamp, bool viaOtherName,
                     juce::int64 scanStartNs) const;
    void takeReportedChanges();
    void forgetFolder (const std::string& path);

    const juce::int64 settleNs;
    const bool watchChanges;

    mutable std::mutex cacheLock;
    std::unordered_map<std::string, FolderState> folders;           // folder path -> what is known of it
    std::unordered_map<int, std::vector<std::string>> watchedPaths; // watch id -> folder paths
    FolderChangeWatch changeWatch;

    /** The last order by file name of each listed root, reused while the
        same files come back in the same listing order: sorting thousands of
        names naturally takes longer than a frame. */
    struct LastOrder
    {
        std::vector<juce::String> paths;   // before sorting
        std::vector<size_t> positions;
    };
    std::mutex orderLock;
    std::map<std::pair<std::string, bool>, LastOrder> lastOrders;

    std::atomic<juce::int64> filesRead { 0 }, filesExamined { 0 };

    JUCE_DECLARE_NON_COPYABLE (PresetFolderScanner)
};
