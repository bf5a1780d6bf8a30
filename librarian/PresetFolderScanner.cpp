/*
 * Lists the preset files of a folder, and optionally of every folder below it, and keeps state for
 * each folder between scans so unchanged files are not read again. scan visits folders breadth
 * first, skips any folder already reached by device and inode, and calls refreshFolder for each
 * one. refreshFolder decides under cacheLock whether to list the whole folder or only the names
 * the change watch reported. It stats and reads files in parallel without the lock, then commits
 * the result under the lock unless a later look has already committed. takeReportedChanges runs
 * before any folder is refreshed, so each scan's choices include the reports heard so far. The
 * result can be naturally ordered, with the last order remembered for each root, and filtered by
 * name.
 */
#include "librarian/PresetFolderScanner.h"
#include "librarian/FolderIdentity.h"
#include "librarian/NaturalSort.h"
#include "model/InputChecks.h"
#include "model/ParallelWork.h"
#include "model/PresetFile.h"
#include "model/SysexReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#if ! JUCE_WINDOWS
 #include <dirent.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    bool endsWithSyx (const std::string& name)
    {
        // A stem of at least one character: ".syx" alone is no preset's name.
        const auto length = name.size();
        // The name needs five or more bytes and a dot fourth from the end, so "a.syx" passes while
        // ".syx" and "syx" fail.
        if (length < 5 || name[length - 4] != '.')
            return false;

        // The extension is compared without regard to ASCII case, so "Pad.SYX" counts.
        const auto lower = [] (char c) { return (char) (c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); };
        return lower (name[length - 3]) == 's' && lower (name[length - 2]) == 'y' && lower (name[length - 1]) == 'x';
    }

    // Every name that starts with a dot is left out, which also drops "." and "..".
    bool isListable (const std::string& name)   { return ! name.empty() && name[0] != '.'; }

    // A null pointer means the caller cannot stop the scan. Relaxed loads only poll the flag and
    // order nothing else.
    bool isRaised (const std::atomic<bool>* stop) noexcept   { return stop != nullptr && stop->load (std::memory_order_relaxed); }

    juce::int64 wallClockNs()
    {
        using namespace std::chrono;
        // The wall clock is used because this value is compared with file modification and change
        // times, which are wall-clock values.
        return (juce::int64) duration_cast<nanoseconds> (system_clock::now().time_since_epoch()).count();
    }

    /** Runs work (i) for i in 0..count-1, on a few threads when there is
        enough of it to pay for them. */
    template <typename Work>
    void forEachInParallel (size_t count, Work&& work)
    {
        // Below 512 items, the work runs with 1 as ParallelWork's count. From 512 items up, the
        // count is 4.
        ParallelWork::forEach (count, count >= 512 ? 4 : 1, std::forward<Work> (work));
    }

    //==============================================================================
    // What the file system says of folder entries.

    enum class EntryType { file, folder, link, unknown };

    struct Entry
    {
        std::string name;
        EntryType type = EntryType::unknown;
    };

    // The result of one stat of a path. viaOtherName marks a path reached through a symbolic link,
    // or a regular file with more than one hard link. refreshFolder looks at such files again on
    // every partial look.
    struct Look
    {
        bool exists = false, isFolder = false, isRegular = false, viaOtherName = false;
        juce::int64 size = 0, modifiedNs = 0, changedNs = 0;
        juce::uint64 identity = 0, device = 0;
    };

   #if ! JUCE_WINDOWS
    // Seconds and nanoseconds combine into one count: 2 s and 5 ns give 2000000005.
    juce::int64 toNs (const struct timespec& t)   { return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec; }

    Look lookAt (const std::string& path)
    {
        Look look;
        struct stat st {};
        // lstat tells a link apart from its target. When it fails, exists stays false.
        if (::lstat (path.c_str(), &st) != 0)
            return look;

        if (S_ISLNK (st.st_mode))
        {
            look.viaOtherName = true;
            // stat follows the link. A link to nothing leaves exists false, with viaOtherName
            // already set.
            if (::stat (path.c_str(), &st) != 0)
                return look;   // dangling
        }

        look.exists = true;
        look.isFolder = S_ISDIR (st.st_mode);
        look.isRegular = S_ISREG (st.st_mode);
        look.viaOtherName = look.viaOtherName || (look.isRegular && st.st_nlink > 1);
        look.size = (juce::int64) st.st_size;
       #if JUCE_MAC || JUCE_IOS
        look.modifiedNs = toNs (st.st_mtimespec);
        look.changedNs = toNs (st.st_ctimespec);
       #else
        look.modifiedNs = toNs (st.st_mtim);
        look.changedNs = toNs (st.st_ctim);
       #endif
        // The inode and device go into the stamp, so a file replaced by another of the same size
        // and times still fails to match.
        look.identity = (juce::uint64) st.st_ino;
        look.device = (juce::uint64) st.st_dev;
        return look;
    }

    /** False when the folder cannot be listed or the listing was given up. */
    bool readEntries (const std::string& path, std::vector<Entry>& entries, const std::atomic<bool>* stop)
    {
        DIR* dir = ::opendir (path.c_str());
        if (dir == nullptr)
            return false;

        while (const auto* e = ::readdir (dir))
        {
            // The flag is tested on every entry, so a very large folder can be given up partway.
            // The caller tells a stop from an unreadable folder by testing the flag again.
            if (isRaised (stop))
            {
                ::closedir (dir);
                return false;
            }

            std::string name (e->d_name);
            if (! isListable (name))
                continue;   // ".", "..", hidden files and writers' temporaries

            // A name that is not UTF-8 cannot be named by a juce::String, so
            // nothing could open, move or rename it: it is left out, as JUCE's
            // own listings leave it out.
            if (! InputChecks::isValidText (name.data(), name.size()))
                continue;

            // d_type avoids a stat for each entry. DT_UNKNOWN, which some file systems return,
            // keeps the entry so lookAt can decide what it is.
            const auto type = e->d_type == DT_REG ? EntryType::file
                            : e->d_type == DT_DIR ? EntryType::folder
                            : e->d_type == DT_LNK ? EntryType::link
                                                  : EntryType::unknown;

            // Regular files without ".syx" are dropped here. Links and unknown entries are kept,
            // because their targets are not known yet.
            if (type == EntryType::file && ! endsWithSyx (name))
                continue;

            entries.push_back ({ std::move (name), type });
        }

        ::closedir (dir);
        return true;
    }
   #else
    // Times arrive in milliseconds and are scaled to nanoseconds, and the creation time fills
    // changedNs. Identity and device stay 0.
    Look lookAt (const std::string& path)
    {
        Look look;
        const juce::File f (juce::String::fromUTF8 (path.c_str()));
        if (! f.exists())
            return look;

        look.exists = true;
        look.isFolder = f.isDirectory();
        look.isRegular = ! look.isFolder;
        look.size = f.getSize();
        look.modifiedNs = f.getLastModificationTime().toMilliseconds() * 1000000;
        look.changedNs = f.getCreationTime().toMilliseconds() * 1000000;
        return look;
    }

    bool readEntries (const std::string& path, std::vector<Entry>& entries, const std::atomic<bool>* stop)
    {
        const juce::File dir (juce::String::fromUTF8 (path.c_str()));
        if (! dir.isDirectory())
            return false;

        for (const auto& e : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFilesAndDirectories))
        {
            if (isRaised (stop))
                return false;

            auto name = e.getFile().getFileName().toStdString();
            // Folders are kept whatever their name; any other entry is kept only when it ends in
            // ".syx".
            if (! isListable (name) || (! e.isDirectory() && ! endsWithSyx (name)))
                continue;
            entries.push_back ({ std::move (name), e.isDirectory() ? EntryType::folder : EntryType::file });
        }
        return true;
    }
   #endif

    // Paths are joined with "/" on every platform.
    std::string childPath (const std::string& folder, const std::string& name)   { return folder + "/" + name; }
}

//==============================================================================
struct PresetFolderScanner::Examined
{
    // One entry being examined, filled without the lock during refreshFolder. reuse means record
    // was copied from the cache instead of being read.
    std::string name;
    EntryType type = EntryType::unknown;
    Look look;
    bool reuse = false;          // the cached record stands
    CachedFile record;
};

// The settle time is kept in nanoseconds: 2 seconds gives 2000000000.
PresetFolderScanner::PresetFolderScanner (juce::RelativeTime settleTime, bool useChangeWatch)
    : settleNs ((juce::int64) (settleTime.inSeconds() * 1.0e9)), watchChanges (useChangeWatch)
{
}

PresetFolderScanner& PresetFolderScanner::getShared()
{
    // A function-local static, built on first use in a thread-safe way.
    static PresetFolderScanner shared;
    return shared;
}

PresetFolderScanner::Statistics PresetFolderScanner::getStatistics() const
{
    return { filesRead.load(), filesExamined.load() };
}

void PresetFolderScanner::clearCache()
{
    // Every watch is dropped along with the folder states it served. orderLock is taken while
    // cacheLock is held.
    const std::lock_guard<std::mutex> guard (cacheLock);
    for (const auto& [id, paths] : watchedPaths)
        changeWatch.unwatch (id);
    watchedPaths.clear();
    folders.clear();

    const std::lock_guard<std::mutex> orderGuard (orderLock);
    lastOrders.clear();
}

// Every shown caller holds cacheLock. One watch can serve several paths, so the watch ends only
// when its last path is removed.
void PresetFolderScanner::forgetFolder (const std::string& path)
{
    const auto it = folders.find (path);
    if (it == folders.end())
        return;

    if (const auto w = watchedPaths.find (it->second.watch); w != watchedPaths.end())
    {
        auto& paths = w->second;
        paths.erase (std::remove (paths.begin(), paths.end(), path), paths.end());
        if (paths.empty())
        {
            changeWatch.unwatch (w->first);
            watchedPaths.erase (w);
        }
    }

    folders.erase (it);
}

// Runs under cacheLock. Each folder's heard counter rises with every report. relistAt and
// changedNames store the counter value at the time of a report, and refreshFolder compares that
// value with its starting value so that reports arriving during a look survive it.
void PresetFolderScanner::takeReportedChanges()
{
    for (const auto& change : changeWatch.takeChanges())
    {
        // A report that names no folder marks every folder for a whole listing.
        if (change.kind == FolderChangeWatch::Change::Kind::anything)
        {
            for (auto& [path, state] : folders)
            {
                state.relist = true;
                state.relistAt = ++state.heard;
            }
            continue;
        }

        const auto w = watchedPaths.find (change.id);
        if (w == watchedPaths.end())
            continue;

        for (const auto& path : w->second)
        {
            const auto it = folders.find (path);
            if (it == folders.end())
                continue;

            auto& state = it->second;
            ++state.heard;

            // The watched folder itself changed. Setting watch to -1 makes the next look start a
            // new watch and list the folder whole.
            if (change.kind == FolderChangeWatch::Change::Kind::folderItself)
            {
                state.watch = -1;
                state.relist = true;
                state.relistAt = state.heard;
            }
            else if (InputChecks::isValidText (change.name.data(), change.name.size()))
            {
                // Only the name is kept, with the counter value at which it was heard.
                state.changedNames[change.name] = state.heard;   // a name that is not UTF-8 is never listed
            }
        }

        if (change.kind == FolderChangeWatch::Change::Kind::folderItself)
        {
            changeWatch.unwatch (change.id);   // a moved folder would still be heard
            watchedPaths.erase (w);
        }
    }
}

PresetFolderScanner::CachedFile PresetFolderScanner::read (const std::string& folderPath, const std::string& name,
                                                           const Stamp& stamp, bool viaOtherName, juce::int64 scanStartNs) const
{
    CachedFile cached;
    cached.stamp = stamp;
    // Settled means the later of the modification and change times lies more than settleNs before
    // the scan began. With a settle time of 2 s and a scan starting at t=100 s, stamps at 97.5 s
    // settle (99.5 < 100), and stamps at 98.5 s do not. Only settled records are ever reused.
    cached.settled = juce::jmax (stamp.modifiedNs, stamp.changedNs) + settleNs < scanStartNs;
    cached.viaOtherName = viaOtherName;

    auto& info = cached.info;
    info.file = juce::File (juce::String::fromUTF8 (childPath (folderPath, name).c_str()));
    info.size = stamp.size;
    // Nanoseconds become the milliseconds juce::Time takes.
    info.modified = juce::Time (stamp.modifiedNs / 1000000);

    // Only a file of exactly the preset size is opened. Any other ".syx" file stays listed, with
    // an empty name and isPresetFile false.
    if (stamp.size == SysexReader::presetBlockSize)
    {
        const auto outcome = PresetFile::read (info.file);
        // If PresetFile::read refuses the file, it likewise stays listed as not a preset.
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

PresetFolderScanner::FolderResult PresetFolderScanner::refreshFolder (const std::string& path, juce::uint64 device,
                                                                      juce::uint64 identity, juce::int64 scanStartNs,
                                                                      const std::atomic<bool>* stop)
{
    // 1. What needs a look: everything, or only the entries reported changed
    //    and those whose changes are not reported.
    bool whole = true;
    juce::uint64 heardBefore = 0;
    std::vector<Examined> examined;
    FolderResult result;
    {
        const std::lock_guard<std::mutex> guard (cacheLock);
        // The first sight of a path creates an empty state for it.
        auto* state = &folders[path];

        // A different device or inode at this path means another folder now has it, so the old
        // records and watch are dropped. The pointer is taken again because forgetFolder erased
        // the entry.
        if (state->device != device || state->identity != identity)
        {
            forgetFolder (path);   // another folder now has this path
            state = &folders[path];
            state->device = device;
            state->identity = identity;
        }

        // A folder without a watch gets one and is listed whole this time. If watchFolder fails,
        // watch stays negative and every later look also lists the folder whole.
        if (watchChanges && state->watch < 0)
        {
            state->watch = changeWatch.watchFolder (path);
            if (state->watch >= 0)
                watchedPaths[state->watch].push_back (path);
            state->relist = true;
            state->relistAt = state->heard;
        }

        heardBefore = state->heard;
        // The folder is listed whole when it is unwatched, marked for relisting, or when reported
        // names outnumber half its cached files plus 16. With 100 files, 67 reported names force a
        // whole listing and 66 do not.
        whole = state->watch < 0 || state->relist || state->changedNames.size() > state->files.size() / 2 + 16;

        if (! whole)
        {
            // Nothing else can have changed unseen: serve the rest from the cache.
            for (const auto& [name, when] : state->changedNames)
                examined.push_back ({ name, EntryType::unknown, {}, false, {} });

            // Files reached through another name are looked at on every partial look, whether or
            // not a report named them.
            for (const auto& [name, cached] : state->files)
                if (cached.viaOtherName && state->changedNames.count (name) == 0)
                    examined.push_back ({ name, EntryType::unknown, {}, false, {} });

            // With nothing to look at, the cached listing is returned without touching the disk.
            if (examined.empty())
            {
                result.files.reserve (state->order.size());
                for (const auto& name : state->order)
                    result.files.push_back (state->files.at (name).info);
                result.subfolders = state->subfolders;
                return result;
            }
        }
    }

    // 2. Listing and stamps, without the lock.
    if (whole)
    {
        std::vector<Entry> entries;
        if (! readEntries (path, entries, stop))
        {
            // A stopped listing and an unreadable folder both return no files; only a stop sets
            // stopped.
            result.stopped = isRaised (stop);
            return result;
        }

        examined.reserve (entries.size());
        for (auto& e : entries)
            examined.push_back ({ std::move (e.name), e.type, {}, false, {} });
    }

    forEachInParallel (examined.size(), [&] (size_t i)
    {
        auto& e = examined[i];
        // Entries already listed as folders need no stat. Links, unknown entries and files are all
        // looked at.
        if (e.type != EntryType::folder && ! isRaised (stop))
        {
            e.look = lookAt (childPath (path, e.name));
            filesExamined.fetch_add (1, std::memory_order_relaxed);
        }
    });

    if (isRaised (stop))
    {
        result.stopped = true;
        return result;
    }

    // 3. Which cached records stand: for names reported changed, none. A
    //    record read by a look that was given up stands on the same terms.
    {
        const std::lock_guard<std::mutex> guard (cacheLock);
        auto& state = folders[path];
        for (auto& e : examined)
        {
            // Only listable regular ".syx" files can be reused or read. The other entries are
            // sorted out in the commit step.
            if (! e.look.exists || ! e.look.isRegular || ! endsWithSyx (e.name) || ! isListable (e.name))
                continue;

            const Stamp stamp { e.look.size, e.look.modifiedNs, e.look.changedNs, e.look.identity, e.look.device };
            // A record stands only if it is settled, matches the stamp exactly (size, both times,
            // inode, device) and no change to its name was reported since. The folder's records
            // are tried first, then readAhead, which holds records left by a look that was given
            // up.
            const auto stands = [&] (const std::unordered_map<std::string, CachedFile>& records)
            {
                const auto it = records.find (e.name);
                if (it == records.end() || ! it->second.settled || ! (it->second.stamp == stamp)
                     || state.changedNames.count (e.name) != 0)
                    return false;

                e.reuse = true;
                e.record = it->second;
                return true;
            };

            if (! stands (state.files))
                stands (state.readAhead);
        }
    }

    // 4. Reading what changed, without the lock.
    std::vector<char> wasRead (examined.size(), 0);
    forEachInParallel (examined.size(), [&] (size_t i)
    {
        auto& e = examined[i];
        if (e.reuse || ! e.look.exists || ! e.look.isRegular || ! endsWithSyx (e.name) || ! isListable (e.name)
             || isRaised (stop))
            return;

        const Stamp stamp { e.look.size, e.look.modifiedNs, e.look.changedNs, e.look.identity, e.look.device };
        // read is const and uses only settleNs, so it runs in parallel without the lock.
        e.record = read (path, e.name, stamp, e.look.viaOtherName, scanStartNs);
        wasRead[i] = 1;
        filesRead.fetch_add (1, std::memory_order_relaxed);
    });

    // 5. The folder's state takes what was seen, unless a look that began
    //    later has already been taken: this one may have read older files.
    const std::lock_guard<std::mutex> guard (cacheLock);
    auto& state = folders[path];

    if (isRaised (stop))
    {
        // Given up: what was read waits for the next look, which finds out
        // whether it still stands; the folder's state stays as it was.
        if (state.lookedAt <= heardBefore)
            for (size_t i = 0; i < examined.size(); ++i)
                if (wasRead[i] != 0)
                    state.readAhead[examined[i].name] = std::move (examined[i].record);

        result.stopped = true;
        return result;
    }

    const auto listState = [&]
    {
        result.files.reserve (state.order.size());
        for (const auto& name : state.order)
            result.files.push_back (state.files.at (name).info);
        result.subfolders = state.subfolders;
        return result;
    };

    // lookedAt holds the counter at which the last committed look began. A larger value means a
    // later look has already committed newer state, so it is listed instead.
    if (state.lookedAt > heardBefore)
        return listState();

    state.lookedAt = heardBefore;

    const auto isFile = [] (const Examined& e) { return e.look.exists && e.look.isRegular && endsWithSyx (e.name) && isListable (e.name); };
    const auto isFolder = [] (const Examined& e) { return e.type == EntryType::folder || (e.look.exists && e.look.isFolder); };

    // A whole listing replaces the state in readdir order. relist is cleared only when no relist
    // was requested after this look began.
    if (whole)
    {
        state.files.clear();
        state.order.clear();
        state.subfolders.clear();
        for (auto& e : examined)
        {
            if (isFolder (e))
                state.subfolders.push_back (e.name);
            else if (isFile (e))
            {
                state.order.push_back (e.name);
                state.files[e.name] = std::move (e.record);
            }
        }
        if (state.relistAt <= heardBefore)
            state.relist = false;
    }
    else
    {
        // A partial look adds, updates or removes each examined name. New files go at the end of
        // order, so order is not sorted here.
        for (auto& e : examined)
        {
            const bool wasFile = state.files.count (e.name) != 0;
            const auto sub = std::find (state.subfolders.begin(), state.subfolders.end(), e.name);

            if (isFile (e))
            {
                if (! wasFile)
                    state.order.push_back (e.name);
                state.files[e.name] = std::move (e.record);
            }
            else if (wasFile)
            {
                state.files.erase (e.name);
                state.order.erase (std::remove (state.order.begin(), state.order.end(), e.name), state.order.end());
            }

            // A name may turn from a file into a folder or back, so the subfolder list is adjusted
            // apart from the files.
            if (isFolder (e) && sub == state.subfolders.end())
                state.subfolders.push_back (e.name);
            else if (! isFolder (e) && sub != state.subfolders.end())
                state.subfolders.erase (sub);
        }
    }

    // The folder's state now holds every record worth keeping.
    state.readAhead.clear();

    // Reports heard while this look was under way stay for the next scan.
    for (auto it = state.changedNames.begin(); it != state.changedNames.end();)
        it = it->second <= heardBefore ? state.changedNames.erase (it) : std::next (it);

    return listState();
}

PresetFolderScanner::Listing PresetFolderScanner::scan (const juce::File& folder, const Options& options)
{
    Listing listing;
    const auto rootPath = folder.getFullPathName().toStdString();

    // Taken before the first look at any file: a file whose stamps are older
    // than this by settleTime cannot be rewritten later without its stamps
    // changing.
    const auto scanStartNs = wallClockNs();

    {
        const std::lock_guard<std::mutex> guard (cacheLock);
        takeReportedChanges();
    }

    // pending grows as subfolders are found, so the index loop walks breadth first. seen collects
    // every path listed, and visited every (device, inode) pair.
    std::vector<std::string> pending { rootPath };
    std::vector<std::string> seen;
    std::vector<std::pair<juce::uint64, juce::uint64>> visited;

    // A link to a folder that holds the one scanned ("/", the library's own
    // parent) is not followed: it would list the whole disk.
    std::vector<FolderIdentity> above;
    if (options.includeSubfolders)
        above = FolderIdentity::above (folder);

    for (size_t i = 0; i < pending.size(); ++i)
    {
        if (isRaised (options.stop))
        {
            listing.stopped = true;
            return listing;
        }

        const auto path = pending[i];
        const auto look = lookAt (path);

        // A path that is gone, or is no longer a folder, drops its cached state. For the root,
        // this leaves folderFound false.
        if (! look.exists || ! look.isFolder)
        {
            const std::lock_guard<std::mutex> guard (cacheLock);
            forgetFolder (path);
            continue;
        }

        // A folder reached twice (through a symbolic link) is listed once.
        const std::pair<juce::uint64, juce::uint64> id (look.device, look.identity);
        if (std::find (visited.begin(), visited.end(), id) != visited.end())
            continue;
        // Only subfolders are tested against the folders above; the root itself is always listed.
        if (i > 0 && std::find (above.begin(), above.end(), FolderIdentity { look.device, look.identity }) != above.end())
            continue;
        visited.push_back (id);
        seen.push_back (path);

        if (i == 0)
            listing.folderFound = true;

        auto found = refreshFolder (path, look.device, look.identity, scanStartNs, options.stop);
        if (found.stopped)
        {
            // Folders not reached yet are not gone: nothing is forgotten.
            listing.stopped = true;
            return listing;
        }

        for (auto& f : found.files)
            listing.files.push_back (std::move (f));

        if (options.includeSubfolders)
            for (const auto& sub : found.subfolders)
                pending.push_back (childPath (path, sub));
    }

    // Folders below the root that are gone keep nothing behind.
    if (options.includeSubfolders)
    {
        const std::lock_guard<std::mutex> guard (cacheLock);
        // Cached states below the root that this scan did not reach are forgotten. The trailing
        // "/" keeps a root "/Lib" from matching "/Lib2".
        const auto prefix = rootPath + "/";
        std::vector<std::string> gone;
        for (const auto& [path, state] : folders)
            if (path.compare (0, prefix.size(), prefix) == 0 && std::find (seen.begin(), seen.end(), path) == seen.end())
                gone.push_back (path);
        for (const auto& path : gone)
            forgetFolder (path);
    }

    // The cache keeps every ".syx" entry; presetFiles removes the others from this call's result
    // only.
    if (options.accept == Accept::presetFiles)
        listing.files.erase (std::remove_if (listing.files.begin(), listing.files.end(),
                                             [] (const PresetFileInfo& f) { return ! f.isPresetFile; }),
                             listing.files.end());

    if (options.orderByFileName)
    {
        std::vector<juce::String> paths;
        paths.reserve (listing.files.size());
        for (const auto& f : listing.files)
            paths.push_back (f.file.getFullPathName());

        const auto key = std::make_pair (rootPath, options.includeSubfolders);
        std::vector<size_t> positions;
        {
            const std::lock_guard<std::mutex> guard (orderLock);
            // The remembered order is reused only for the same root, the same subfolder setting
            // and an identical sequence of paths.
            if (const auto it = lastOrders.find (key); it != lastOrders.end() && it->second.paths == paths)
                positions = it->second.positions;
        }

        if (positions.size() != paths.size())
        {
            // By the name without its ".syx", so "Bass" comes before "Bass 2".
            std::vector<juce::String> keys;
            keys.reserve (paths.size());
            for (size_t i = 0; i < paths.size(); ++i)
                keys.push_back (options.includeSubfolders ? paths[i].dropLastCharacters (4)
                                                          : listing.files[i].file.getFileName().dropLastCharacters (4));
            positions = NaturalSort::order (keys, true, options.stop);
            if (isRaised (options.stop))
            {
                listing.stopped = true;
                return listing;
            }

            const std::lock_guard<std::mutex> guard (orderLock);
            lastOrders[key] = { std::move (paths), positions };
        }

        // positions gives the sorted sequence as indices into the listing in its scanned order.
        NaturalSort::arrange (listing.files, positions);
    }

    return listing;
}

namespace
{
    char asciiUpper (char c) noexcept    { return c >= 'a' && c <= 'z' ? (char) (c - 'a' + 'A') : c; }

    /** containsIgnoreCase, byte by byte where text and search are ASCII (as
        names almost always are): a keystroke filters every name of the
        listing, and JUCE's comparison is several times slower. */
    class NameSearch
    {
    public:
        explicit NameSearch (const juce::String& text) : searchText (text)
        {
            // Builds an upper-cased byte copy of the search text. Any byte of 0x80 or above clears
            // asciiSearch, and JUCE's comparison is used instead.
            for (auto* p = text.toRawUTF8(); *p != 0; ++p)
            {
                if ((unsigned char) *p >= 0x80)
                    asciiSearch = false;
                upper.push_back (asciiUpper (*p));
            }
        }

        bool isFoundIn (const juce::String& name) const
        {
            if (! asciiSearch)
                return name.containsIgnoreCase (searchText);

            const auto* text = name.toRawUTF8();
            const auto length = std::strlen (text);
            // A name with any non-ASCII byte also goes through JUCE, because byte-wise case
            // folding covers ASCII only.
            for (size_t i = 0; i < length; ++i)
                if ((unsigned char) text[i] >= 0x80)
                    return name.containsIgnoreCase (searchText);

            if (upper.size() > length)
                return false;

            // Tries every starting offset. "pad" in "Bright Pad" matches at offset 7 once both
            // sides are upper-cased.
            for (size_t start = 0; start + upper.size() <= length; ++start)
            {
                size_t k = 0;
                while (k < upper.size() && asciiUpper (text[start + k]) == upper[k])
                    ++k;
                if (k == upper.size())
                    return true;
            }
            return false;
        }

    private:
        juce::String searchText;
        std::string upper;
        bool asciiSearch = true;
    };
}

std::vector<int> PresetFolderScanner::filterByName (const std::vector<PresetFileInfo>& files, const juce::String& searchText)
{
    std::vector<int> positions;
    positions.reserve (files.size());

    const NameSearch search (searchText);
    for (size_t i = 0; i < files.size(); ++i)
        if (searchText.isEmpty() || search.isFoundIn (files[i].name))
            positions.push_back ((int) i);

    return positions;
}
