#include "librarian/PresetFolderScanner.h"
#include "librarian/PresetBytesReader.h"
#include "librarian/NaturalSort.h"
#include "model/SysexReader.h"

#include <algorithm>
#include <chrono>

#if ! JUCE_WINDOWS
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    bool endsWithSyx (const char* name, size_t length)
    {
        // A stem of at least one character: ".syx" alone is no preset's name.
        if (length < 5 || name[length - 4] != '.')
            return false;

        const auto lower = [] (char c) { return (char) (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); };
        return lower (name[length - 3]) == 's' && lower (name[length - 2]) == 'y' && lower (name[length - 1]) == 'x';
    }

    juce::int64 wallClockNs()
    {
        using namespace std::chrono;
        return (juce::int64) duration_cast<nanoseconds> (system_clock::now().time_since_epoch()).count();
    }

   #if ! JUCE_WINDOWS
    juce::int64 toNs (const struct timespec& t)   { return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec; }

    template <typename StatType>
    auto modifiedOf (const StatType& st)
    {
       #if JUCE_MAC || JUCE_IOS
        return toNs (st.st_mtimespec);
       #else
        return toNs (st.st_mtim);
       #endif
    }

    template <typename StatType>
    auto changedOf (const StatType& st)
    {
       #if JUCE_MAC || JUCE_IOS
        return toNs (st.st_ctimespec);
       #else
        return toNs (st.st_ctim);
       #endif
    }
   #endif
}

PresetFolderScanner::PresetFolderScanner (juce::RelativeTime settleTime)
    : settleNs ((juce::int64) (settleTime.inSeconds() * 1.0e9))
{
}

PresetFolderScanner& PresetFolderScanner::getShared()
{
    static PresetFolderScanner shared;
    return shared;
}

PresetFolderScanner::Statistics PresetFolderScanner::getStatistics() const
{
    return { filesRead.load(), cacheHits.load() };
}

void PresetFolderScanner::clearCache()
{
    const std::lock_guard<std::mutex> guard (cacheLock);
    cache.clear();
}

#if ! JUCE_WINDOWS
void PresetFolderScanner::listFolder (const std::string& path, bool recursive, std::vector<FoundFolder>& out,
                                      std::vector<std::pair<juce::uint64, juce::uint64>>& visited)
{
    DIR* dir = ::opendir (path.c_str());
    if (dir == nullptr)
        return;

    const int dirFd = ::dirfd (dir);

    // A folder reached twice (through a symbolic link) is listed once.
    struct stat self {};
    if (::fstat (dirFd, &self) == 0)
    {
        const std::pair<juce::uint64, juce::uint64> id ((juce::uint64) self.st_dev, (juce::uint64) self.st_ino);
        if (std::find (visited.begin(), visited.end(), id) != visited.end())
        {
            ::closedir (dir);
            return;
        }
        visited.push_back (id);
    }

    FoundFolder folder { path, {} };
    std::vector<std::string> subfolders;

    while (const auto* entry = ::readdir (dir))
    {
        const char* name = entry->d_name;
        if (name[0] == '.')
            continue;   // ".", "..", hidden files and writers' temporaries

        const auto length = std::strlen (name);
        const bool syx = endsWithSyx (name, length);

        if (! syx && (! recursive || entry->d_type == DT_REG))
            continue;

        if (! syx && entry->d_type == DT_DIR)
        {
            subfolders.push_back (path + "/" + name);
            continue;
        }

        struct stat st {};
        if (::fstatat (dirFd, name, &st, 0) != 0)
            continue;   // vanished, or a dangling link

        if (S_ISDIR (st.st_mode))
        {
            if (recursive)
                subfolders.push_back (path + "/" + name);
            continue;
        }

        if (! syx || ! S_ISREG (st.st_mode))
            continue;

        folder.files.push_back ({ std::string (name, length),
                                  { (juce::int64) st.st_size, modifiedOf (st), changedOf (st),
                                    (juce::uint64) st.st_ino, (juce::uint64) st.st_dev } });
    }

    ::closedir (dir);
    out.push_back (std::move (folder));

    for (const auto& sub : subfolders)
        listFolder (sub, true, out, visited);
}
#else
void PresetFolderScanner::listFolder (const std::string& path, bool recursive, std::vector<FoundFolder>& out,
                                      std::vector<std::pair<juce::uint64, juce::uint64>>& visited)
{
    juce::ignoreUnused (visited);   // no links to follow into a cycle: the iterator does not follow them
    const juce::File dir (juce::String::fromUTF8 (path.c_str()));

    FoundFolder folder { path, {} };
    std::vector<std::string> subfolders;

    for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFilesAndDirectories
                                                                            | juce::File::ignoreHiddenFiles))
    {
        const auto file = entry.getFile();
        const auto name = file.getFileName().toStdString();
        if (name.empty() || name[0] == '.')
            continue;

        if (entry.isDirectory())
        {
            if (recursive)
                subfolders.push_back (file.getFullPathName().toStdString());
            continue;
        }

        if (! endsWithSyx (name.c_str(), name.size()))
            continue;

        const auto ms = entry.getModificationTime().toMilliseconds();
        folder.files.push_back ({ name, { entry.getFileSize(), ms * 1000000, entry.getCreationTime().toMilliseconds() * 1000000, 0, 0 } });
    }

    out.push_back (std::move (folder));
    for (const auto& sub : subfolders)
        listFolder (sub, true, out, visited);
}
#endif

PresetFolderScanner::CachedFile PresetFolderScanner::read (const std::string& folderPath, const Found& found,
                                                           juce::int64 scanStartNs) const
{
    CachedFile cached;
    cached.stamp = found.stamp;
    cached.settled = juce::jmax (found.stamp.modifiedNs, found.stamp.changedNs) + settleNs < scanStartNs;

    auto& info = cached.info;
    info.file = juce::File (juce::String::fromUTF8 ((folderPath + "/" + found.name).c_str()));
    info.size = found.stamp.size;
    info.modified = juce::Time (found.stamp.modifiedNs / 1000000);

    if (found.stamp.size == SysexReader::presetBlockSize)
    {
        const auto outcome = PresetBytesReader::read (info.file);
        if (outcome.isOk())
        {
            SysexReader record;
            record.fillPresetFromMemory (outcome.bytes);
            info.name = record.getPresetName();
            info.category = record.getPresetCategory();
            info.isPresetFile = true;
        }
    }

    return cached;
}

PresetFolderScanner::Listing PresetFolderScanner::scan (const juce::File& folder, const Options& options)
{
    Listing listing;
    if (! folder.isDirectory())
        return listing;

    listing.folderFound = true;

    // Taken before the first look at any file: a file whose stamps are older
    // than this by settleTime cannot be rewritten later without its stamps
    // changing.
    const auto scanStartNs = wallClockNs();

    const auto rootPath = folder.getFullPathName().toStdString();
    std::vector<FoundFolder> found;
    std::vector<std::pair<juce::uint64, juce::uint64>> visited;
    listFolder (rootPath, options.includeSubfolders, found, visited);

    size_t total = 0;
    for (const auto& f : found)
        total += f.files.size();

    // 1. What the cache can answer.
    std::vector<CachedFile> results (total);
    std::vector<char> fresh (total, 0);
    juce::int64 hits = 0;
    {
        const std::lock_guard<std::mutex> guard (cacheLock);
        size_t index = 0;
        for (const auto& f : found)
        {
            const auto folderIt = cache.find (f.path);
            for (const auto& file : f.files)
            {
                if (folderIt != cache.end())
                {
                    const auto it = folderIt->second.find (file.name);
                    if (it != folderIt->second.end() && it->second.settled && it->second.stamp == file.stamp)
                    {
                        results[index++] = it->second;
                        ++hits;
                        continue;
                    }
                }
                fresh[index++] = 1;
            }
        }
    }

    // 2. The rest is read without holding the lock.
    {
        size_t index = 0;
        for (const auto& f : found)
            for (const auto& file : f.files)
            {
                if (fresh[index])
                    results[index] = read (f.path, file, scanStartNs);
                ++index;
            }
    }

    cacheHits += hits;
    filesRead += (juce::int64) total - hits;

    // 3. The cache now holds exactly the files just seen in each listed folder.
    {
        const std::lock_guard<std::mutex> guard (cacheLock);
        size_t index = 0;
        for (const auto& f : found)
        {
            FolderCache updated;
            updated.reserve (f.files.size());
            auto& old = cache[f.path];

            for (const auto& file : f.files)
            {
                if (fresh[index])
                {
                    updated.emplace (file.name, results[index]);
                }
                else if (auto it = old.find (file.name); it != old.end())
                {
                    updated.emplace (file.name, std::move (it->second));
                }
                ++index;
            }
            old = std::move (updated);
        }

        // Folders below the root that are gone keep nothing behind.
        if (options.includeSubfolders)
        {
            const auto prefix = rootPath + "/";
            for (auto it = cache.begin(); it != cache.end();)
            {
                const bool below = it->first.compare (0, prefix.size(), prefix) == 0;
                const bool seen = std::any_of (found.begin(), found.end(), [&] (const FoundFolder& f) { return f.path == it->first; });
                it = (below && ! seen) ? cache.erase (it) : std::next (it);
            }
        }
    }

    listing.files.reserve (total);
    for (auto& r : results)
        if (options.accept == Accept::anySyxFile || r.info.isPresetFile)
            listing.files.push_back (std::move (r.info));

    if (options.orderByFileName)
    {
        // By the name without its ".syx", so "Bass" comes before "Bass 2".
        if (options.includeSubfolders)
            NaturalSort::sort (listing.files, [] (const PresetFileInfo& p) { return p.file.getFullPathName().dropLastCharacters (4); }, true);
        else
            NaturalSort::sort (listing.files, [] (const PresetFileInfo& p) { return p.file.getFileName().dropLastCharacters (4); }, true);
    }

    return listing;
}

std::vector<int> PresetFolderScanner::filterByName (const std::vector<PresetFileInfo>& files, const juce::String& searchText)
{
    std::vector<int> positions;
    positions.reserve (files.size());

    for (size_t i = 0; i < files.size(); ++i)
        if (searchText.isEmpty() || files[i].name.containsIgnoreCase (searchText))
            positions.push_back ((int) i);

    return positions;
}
