/*
 * Tests PresetFolderScanner, starting with which entries it lists, the record it gives each, its
 * ordering, how it handles subfolders and links, and its case-blind name filter. It then tests
 * that its cache never serves a record a fresh scanner would describe differently, both when it
 * learns of changes from the system's reports and when it compares stamps. A scan given up through
 * Options::stop must end at once and leave the cache as sound as a finished scan. The cache and
 * stop tests share one check: staleness compares a look through the scanner under test with
 * freshLook, a new scanner that has never seen the folder, and must come back empty. The last
 * tests cover NaturalSort's orderings.
 */
#include <gtest/gtest.h>

#include "model/AtomicRename.h"
#include "librarian/NaturalSort.h"
#include "librarian/PresetFolderScanner.h"
#include "tests/LibraryTestSupport.h"
#include "tests/ScopedFolderReadWatch.h"
#include "tests/GeneratedLibrary.h"

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace
{
    using Options = PresetFolderScanner::Options;
    using Accept = PresetFolderScanner::Accept;

    /** File names joined by "|", in listing order. */
    std::string fileNames (const std::vector<PresetFileInfo>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.file.getFileName());
        return names.joinIntoString ("|").toStdString();
    }

    // Splits a "|"-joined list and sorts it case-sensitively (sort(false)), so a listing whose
    // order is not under test can be compared with a fixed string sorted the same way.
    std::string sorted (const std::string& joined)
    {
        auto names = juce::StringArray::fromTokens (joined, "|", {});
        names.sort (false);
        return names.joinIntoString ("|").toStdString();
    }

    // Options for one folder with the given filter and ordering; includeSubfolders stays at its
    // default, which scans only the top folder.
    Options flat (Accept accept = Accept::presetFiles, bool ordered = false)
    {
        Options o;
        o.accept = accept;
        o.orderByFileName = ordered;
        return o;
    }

    /** What a scanner that has never seen the folder says: the truth. */
    std::map<juce::String, PresetFileInfo> freshLook (const juce::File& folder)
    {
        // A new scanner with a 2 s settle time and no watching, keyed by full path so listing
        // order does not matter. anySyxFile keeps a file cut to the wrong size in the listing, so
        // its record can be compared too.
        PresetFolderScanner fresh (juce::RelativeTime::seconds (2.0), false);
        std::map<juce::String, PresetFileInfo> byPath;
        for (auto& f : fresh.scan (folder, flat (Accept::anySyxFile)).files)
            byPath[f.file.getFullPathName()] = f;
        return byPath;
    }

    // The same look taken through the scanner under test, so its cache is both used and updated.
    std::map<juce::String, PresetFileInfo> lookThrough (PresetFolderScanner& scanner, const juce::File& folder)
    {
        std::map<juce::String, PresetFileInfo> byPath;
        for (auto& f : scanner.scan (folder, flat (Accept::anySyxFile)).files)
            byPath[f.file.getFullPathName()] = f;
        return byPath;
    }

    /** What a cached look says differently from a fresh one; empty when nothing. */
    std::string staleness (const std::map<juce::String, PresetFileInfo>& cached, const std::map<juce::String, PresetFileInfo>& fresh)
    {
        std::ostringstream out;
        auto describe = [] (const std::map<juce::String, PresetFileInfo>& m, const juce::String& key)
        {
            std::ostringstream d;
            if (const auto it = m.find (key); it != m.end())
                PrintTo (it->second, &d);
            else
                d << "(not listed)";
            return d.str();
        };

        // The keys of both maps together, so a file listed on one side only is reported with "(not
        // listed)" for the other.
        std::set<juce::String> keys;
        for (const auto& [k, v] : cached) keys.insert (k);
        for (const auto& [k, v] : fresh)  keys.insert (k);
        // Records are compared in their printed form, so every field PrintTo shows counts. For
        // example, a cache still holding a renamed A.syx gives "cached <record> but fresh (not
        // listed); ".
        for (const auto& k : keys)
            if (describe (cached, k) != describe (fresh, k))
                out << "cached " << describe (cached, k) << " but fresh " << describe (fresh, k) << "; ";
        return out.str();
    }

    /** Rewrites a file in place (same file, same size) and puts its
        modification time back to the nanosecond, as a file system with
        coarse time stamps would show a rewrite within the same tick: only
        the status-change time tells. */
    void rewriteInPlaceKeepingTime (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        const auto path = file.getFullPathName().toRawUTF8();
        // Both stamps are read before the write so they can be put back afterwards.
        struct stat before {};
        ::stat (path, &before);
        {
            // Opened on the same file, not a replacement, and overwritten from position 0. With
            // bytes of the same size the length stays, and the block closes the stream before the
            // stamps are reset.
            juce::FileOutputStream out (file);
            out.setPosition (0);
            out.write (bytes.getData(), bytes.getSize());
        }
        // utimensat restores access and modification times to the nanosecond, but the
        // status-change time takes the moment of the call, which leaves ctime as the only trace of
        // the rewrite.
        const struct timespec times[2] = { before.st_atim, before.st_mtim };
        ::utimensat (AT_FDCWD, path, times, 0);
    }
}

//==============================================================================
TEST (PresetFolderScan, ListsRegularSyxFilesOfThePresetSizeOnly)
{
    // One folder holding every kind of entry: proper presets with either case of extension and
    // with dots in the name, hidden names, another extension, wrong sizes, a directory, a file in
    // a subfolder, a pipe, a good link and a dangling one.
    LibraryTempFolder t;
    writePreset (t / "a.syx", "Alpha");
    writePreset (t / "c.SYX", "Charlie");
    writePreset (t / "Pad 1.2.syx", "Pad");
    // Names starting with a dot, such as a writer's temporary file, must appear in neither
    // listing.
    writePreset (t / ".syx", "Hidden");
    writePreset (t / ".Pad_temp1a2b.syx", "Temporary");
    writePreset (t / "d.txt", "Text");
    (t / "b.syx").replaceWithData (presetBytes ("Short").getData(), 380);
    (t / "long.syx").replaceWithData (juce::MemoryBlock (382, true).getData(), 382);
    (t / "empty.syx").create();
    (t / "folder.syx").createDirectory();
    // Inside a subfolder, so none of these flat scans may list it.
    writePreset (t / "sub/inside.syx", "Inside");
    ::mkfifo ((t / "pipe.syx").getFullPathName().toRawUTF8(), 0600);
    (t / "a.syx").createSymbolicLink (t / "link.syx", true);
    (t / "gone.syx").createSymbolicLink (t / "dangling.syx", true);

    PresetFolderScanner scanner;

    struct Case { Accept accept; std::string expected; };
    // presetFiles keeps only the 381-byte presets: a, c, link and Pad 1.2. anySyxFile adds the
    // wrong-sized b, long and empty. Neither lists the hidden names, d.txt, the directory, the
    // pipe or the dangling link.
    const Case cases[] = {
        { Accept::presetFiles, "a.syx|c.SYX|link.syx|Pad 1.2.syx" },
        { Accept::anySyxFile,  "a.syx|b.syx|c.SYX|empty.syx|link.syx|long.syx|Pad 1.2.syx" },
    };

    for (const auto& c : cases)
    {
        const auto listing = scanner.scan (t.folder, flat (c.accept));
        EXPECT_TRUE (listing.folderFound);
        EXPECT_EQ (sorted (fileNames (listing.files)), sorted (c.expected)) << (int) c.accept;
    }

    // In the ordered anySyxFile listing, only the three wrong-sized files are marked as not preset
    // files and have no name, and every record's size matches the file on disk.
    const auto listing = scanner.scan (t.folder, flat (Accept::anySyxFile, true));
    for (const auto& f : listing.files)
    {
        const bool proper = f.file.getFileName() != "b.syx" && f.file.getFileName() != "long.syx"
                         && f.file.getFileName() != "empty.syx";
        EXPECT_EQ (f.isPresetFile, proper) << f.file.getFileName();
        EXPECT_EQ (f.size, f.file.getSize());
        EXPECT_EQ (f.name.isNotEmpty(), proper) << f.file.getFileName();
    }
}

TEST (PresetFolderScan, RecordsCarryNameCategorySizeAndTime)
{
    LibraryTempFolder t;
    // Written with a mixed-case name and category 9, which must come back exactly as given.
    writePreset (t / "x.syx", "Deep BASS 2", 9);

    PresetFolderScanner scanner;
    const auto files = scanner.scan (t.folder).files;
    ASSERT_EQ (files.size(), 1u);
    EXPECT_EQ (files[0].file, t / "x.syx");
    EXPECT_EQ (files[0].name, "Deep BASS 2");
    EXPECT_EQ (files[0].category, 9);
    EXPECT_EQ (files[0].size, 381);
    // Compared in whole seconds, so the record and File::getLastModificationTime need not share
    // their precision below a second.
    EXPECT_EQ (files[0].modified.toMilliseconds() / 1000, (t / "x.syx").getLastModificationTime().toMilliseconds() / 1000);
    EXPECT_TRUE (files[0].isPresetFile);
    EXPECT_TRUE (files[0].exists);
}

TEST (PresetFolderScan, AMissingFolderIsToldApartFromAnEmptyOne)
{
    LibraryTempFolder t;
    PresetFolderScanner scanner;

    // folderFound is true for an empty folder, and false both for a path that does not exist and
    // for one that names a file.
    EXPECT_TRUE (scanner.scan (t.folder).folderFound);
    EXPECT_FALSE (scanner.scan (t / "nowhere").folderFound);
    writePreset (t / "file.syx", "Not a folder");
    EXPECT_FALSE (scanner.scan (t / "file.syx").folderFound);
}

TEST (PresetFolderScan, OrderByFileNameGivesSlotOrderAndNaturalOrder)
{
    LibraryTempFolder t;

    // Made in a shuffled order, so the directory's own order is not slot order.
    juce::Random random (42);
    // A Fisher-Yates shuffle with a fixed seed, so the creation order is the same on every run yet
    // not slot order.
    std::vector<int> slots (128);
    std::iota (slots.begin(), slots.end(), 0);
    for (size_t i = slots.size() - 1; i > 0; --i)
        std::swap (slots[i], slots[(size_t) random.nextInt ((int) i + 1)]);
    for (auto s : slots)
        writePreset (t / (juce::String (s).paddedLeft ('0', 3) + ".syx"), "Slot " + juce::String (s));

    PresetFolderScanner scanner;
    const auto files = scanner.scan (t.folder, flat (Accept::presetFiles, true)).files;
    ASSERT_EQ (files.size(), 128u);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ (files[(size_t) i].name, "Slot " + juce::String (i));

    LibraryTempFolder n;
    for (auto name : { "Pad 10", "pad 2", "Pad 1", "Bass", "bass 3" })
        writePreset (n / (juce::String (name) + ".syx"), name);

    // Natural order, case ignored: Pad 1, pad 2, Pad 10, and the shorter Bass before bass 3.
    EXPECT_EQ (fileNames (scanner.scan (n.folder, flat (Accept::presetFiles, true)).files),
               "Bass.syx|bass 3.syx|Pad 1.syx|pad 2.syx|Pad 10.syx");
}

TEST (PresetFolderScan, SubfoldersAreListedOnRequestAndALinkCycleEndsOnce)
{
    LibraryTempFolder t;
    writePreset (t / "top.syx", "Top");
    writePreset (t / "Leads/lead.syx", "Lead");
    writePreset (t / "Leads/Deep/deep.syx", "Deep");
    // The link sits two levels down and points back at the top folder, forming a cycle that a deep
    // scan must leave after listing each preset once.
    t.folder.createSymbolicLink (t / "Leads/Deep/back to top", true);

    PresetFolderScanner scanner;
    // Without includeSubfolders, only the top folder's own file is listed.
    EXPECT_EQ (fileNames (scanner.scan (t.folder).files), "top.syx");

    Options deep;
    deep.includeSubfolders = true;
    deep.orderByFileName = true;
    const auto files = scanner.scan (t.folder, deep).files;
    EXPECT_EQ (sorted (fileNames (files)), "deep.syx|lead.syx|top.syx");
    EXPECT_EQ (files.size(), 3u);
}

TEST (PresetFolderScan, SubfoldersReachedAgainOrHoldingTheLibraryAreNotEntered)
{
    // The library lies inside "outer", which holds a preset of its own: a
    // link that leads up to it must not bring that preset (or the disk) in.
    struct Case { const char* what; std::vector<std::pair<const char*, const char*>> links; };   // link -> target; "@" is the library, "^" outer
    // "." makes a link relative to User, "@" and "^" stand for the library and outer folder, and
    // "/" is the root.
    const Case cases[] = {
        { "two links to their own folder", { { "User/a", "." }, { "User/b", "." } } },
        { "a link to the library",          { { "User/lib", "@" } } },
        { "a link to a folder holding it",  { { "User/up", "^" } } },
        { "a link to /",                    { { "User/root", "/" } } },   // last: were it followed, the whole disk would be listed
    };

    for (const auto& c : cases)
    {
        LibraryTempFolder t;
        const auto outer = t / "outer";
        const auto library = outer.getChildFile ("Presets Library");
        writePreset (outer.getChildFile ("outside.syx"), "Outside");
        writePreset (library.getChildFile ("top.syx"), "Top");
        writePreset (library.getChildFile ("User/user.syx"), "User");

        for (const auto& [link, target] : c.links)
        {
            // "@" and "^" are swapped for full paths, while "." and "/" are used as written.
            const auto to = juce::String (target) == "@" ? library.getFullPathName()
                          : juce::String (target) == "^" ? outer.getFullPathName() : juce::String (target);
            // ::symlink stores the target text as given, so "." stays relative to the link's own
            // folder.
            ASSERT_EQ (::symlink (to.toRawUTF8(), library.getChildFile (link).getFullPathName().toRawUTF8()), 0) << c.what;
        }

        PresetFolderScanner scanner;
        Options deep;
        deep.includeSubfolders = true;
        // Timed, so a scan that wandered into outer or the disk shows up as slow even if its
        // results were filtered afterwards.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto files = scanner.scan (library, deep).files;
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - started;

        // Only the library's two presets; outside.syx here would mean the scan left the library
        // through a link.
        ASSERT_EQ (sorted (fileNames (files)), "top.syx|user.syx") << c.what;
        EXPECT_LT (tookMs, 2000.0) << c.what;
    }
}

TEST (PresetFolderScan, SearchMatchesNamesWithoutRegardToCase)
{
    // Six records with only a name set; filterByName returns the indices of those whose name
    // contains the search.
    std::vector<PresetFileInfo> files (6);
    files[0].name = "Deep BASS 2";
    files[1].name = "Lead";
    files[2].name = "bassline";
    files[3].name = "";
    files[4].name = juce::String::fromUTF8 ("\xc3\x89t\xc3\xa9 Bass");    // accented: compared as JUCE compares
    files[5].name = "[Lead] @ 90";

    struct Case { const char* search; std::vector<int> expected; };
    // An empty search matches all six, including the empty name. "e" matches 0, 1, 2 and 5 but not
    // the accented name 4, and "bassline and more" matches nothing, since the whole search must
    // appear in the name.
    const Case cases[] = {
        { "bass", { 0, 2, 4 } },
        { "BASS 2", { 0 } },
        { "", { 0, 1, 2, 3, 4, 5 } },
        { "pad", {} },
        { "t\xc3\xa9 b", { 4 } },
        { "bassline and more", {} },
        { "LINE", { 2 } },
        { "] @", { 5 } },
        { "{lead}", {} },                     // brackets are not letters of another case
        { "e", { 0, 1, 2, 5 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetFolderScanner::filterByName (files, juce::String::fromUTF8 (c.search)), c.expected) << c.search;

    // Beyond ASCII, case is compared as JUCE compares it.
    for (const char* search : { "T\xc3\xa9 bASS", "\xc3\xa9T\xc3\x89", "\xc3\x89T\xc3\xa9", "\xc3\xa9t\xc3\xa9 BASS" })
    {
        const auto text = juce::String::fromUTF8 (search);
        std::vector<int> asJuceDoes;
        for (int i = 0; i < (int) files.size(); ++i)
            if (files[(size_t) i].name.containsIgnoreCase (text))
                asJuceDoes.push_back (i);
        EXPECT_EQ (PresetFolderScanner::filterByName (files, text), asJuceDoes) << search;
    }
}

//==============================================================================
// The cache must never serve a record for a file that has changed since it
// was read. Each change below is made once while the file is new (inside the
// window in which the file system's time stamps may not move) and once after
// the files have settled, when only the stamps tell a change apart.

namespace
{
    // A named change applied to a folder made by makeTwoPresets, so it may touch A.syx and B.syx.
    struct FileChange
    {
        const char* what;
        std::function<void (const juce::File& folder)> apply;
    };

    // Built once as a function-local static and shared by both cache tests, which index into it.
    const std::vector<FileChange>& fileChanges()
    {
        static const std::vector<FileChange> changes = {
            { "rewritten in place at once, same size",
              [] (const juce::File& f) { juce::FileOutputStream out (f.getChildFile ("A.syx"));
                                         // Overwritten without truncation and with the same size,
                                         // so the file and its length stay and only content and
                                         // stamps move.
                                         out.setPosition (0);
                                         const auto b = presetBytes ("Alpha again", 2, 9);
                                         out.write (b.getData(), b.getSize()); } },
            { "rewritten in place, same size, time put back",
              [] (const juce::File& f) { rewriteInPlaceKeepingTime (f.getChildFile ("A.syx"), presetBytes ("Alpha two", 3, 7)); } },
            { "replaced atomically",
              [] (const juce::File& f) { const auto b = presetBytes ("Alpha new", 4, 8);
                                         // A.syx is replaced as a whole by a new file under the
                                         // same name.
                                         AtomicFileWriter::replaceWithData (f.getChildFile ("A.syx"), b.getData(), b.getSize()); } },
            { "renamed",
              [] (const juce::File& f) { f.getChildFile ("A.syx").moveFileTo (f.getChildFile ("C.syx")); } },
            { "removed",
              [] (const juce::File& f) { f.getChildFile ("A.syx").deleteFile(); } },
            { "two files exchanged",
              [] (const juce::File& f) { AtomicRename::exchange (f.getChildFile ("A.syx"), f.getChildFile ("B.syx")); } },
            { "another file renamed over it",
              [] (const juce::File& f) { ::rename (f.getChildFile ("B.syx").getFullPathName().toRawUTF8(),
                                                   f.getChildFile ("A.syx").getFullPathName().toRawUTF8()); } },
            { "cut short by one byte",
              [] (const juce::File& f) { const auto b = presetBytes ("Alpha", 1, 1);
                                         // Only 380 bytes are written, so A.syx is no longer a
                                         // preset file, and its record must say so while it is
                                         // still listed as a .syx file.
                                         f.getChildFile ("A.syx").replaceWithData (b.getData(), 380); } },
        };
        return changes;
    }

    void makeTwoPresets (const juce::File& folder)
    {
        // Distinct names and values for A and B, so any mix-up between the two shows in the
        // records.
        writePreset (folder.getChildFile ("A.syx"), "Alpha", 1, 1);
        writePreset (folder.getChildFile ("B.syx"), "Bravo", 2, 2);
    }
}

// Both roads are checked: the one where the system reports changes (Linux),
// and the one that compares stamps (other systems, network folders).
struct ScannerKind { const char* name; bool watch; };
const ScannerKind scannerKinds[] = { { "reported changes", true }, { "compared stamps", false } };

TEST (PresetFolderScanCache, NeverServesAStaleRecordForANewFile)
{
    for (const auto& kind : scannerKinds)
        for (const auto& change : fileChanges())
        {
            LibraryTempFolder t;
            makeTwoPresets (t.folder);

            // The same 2 s settle time as freshLook, with the kind deciding whether changes come
            // from system reports or from stamps.
            PresetFolderScanner scanner (juce::RelativeTime::seconds (2.0), kind.watch);
            // Fills the cache before the change, so the look after it is the one that could be
            // stale.
            lookThrough (scanner, t.folder);
            change.apply (t.folder);

            EXPECT_EQ (staleness (lookThrough (scanner, t.folder), freshLook (t.folder)), "") << kind.name << ": " << change.what;
        }
}

TEST (PresetFolderScanCache, NeverServesAStaleRecordForASettledFileAndRereadsOnlyWhatChanged)
{
    const auto& changes = fileChanges();
    // Two folders per change, one for each scanner kind, all made before a single sleep, so the
    // test waits 2.1 s once and not once per case.
    std::vector<std::unique_ptr<LibraryTempFolder>> folders;
    for (size_t i = 0; i < 2 * changes.size(); ++i)
    {
        folders.push_back (std::make_unique<LibraryTempFolder>());
        makeTwoPresets (folders.back()->folder);
    }

    // Past the window in which a rewrite may leave every stamp unchanged.
    juce::Thread::sleep (2100);

    for (size_t k = 0; k < 2; ++k)
        for (size_t i = 0; i < changes.size(); ++i)
        {
            const auto& kind = scannerKinds[k];
            // k picks both the kind and the block of folders: the first changes.size() folders are
            // for watching, the rest for stamps.
            const auto& folder = folders[k * changes.size() + i]->folder;
            PresetFolderScanner scanner (juce::RelativeTime::seconds (2.0), kind.watch);
            lookThrough (scanner, folder);
            lookThrough (scanner, folder);
            // The first look reads A and B; the second, with both older than the settle time,
            // serves them from the cache, so the count stays at 2.
            EXPECT_EQ (scanner.getStatistics().filesRead, 2) << kind.name << ": settled files are read once";

            changes[i].apply (folder);
            EXPECT_EQ (staleness (lookThrough (scanner, folder), freshLook (folder)), "") << kind.name << ": " << changes[i].what;
            // The two first reads plus at most A and B again, so a change may cause no more than
            // the two files to be read a second time.
            EXPECT_LE (scanner.getStatistics().filesRead, 4) << kind.name << ": only what changed is read again";
        }
}

TEST (PresetFolderScanCache, AnUnchangedWatchedFolderIsNotLookedAtAgain)
{
    LibraryTempFolder t;
    // Twenty presets on top and one in Sub, 21 in a deep listing.
    for (int i = 0; i < 20; ++i)
        writePreset (t / ("p" + juce::String (i) + ".syx"), "P" + juce::String (i));
    writePreset (t / "Sub/s.syx", "Sub");

    PresetFolderScanner scanner;
    Options deep;
    deep.includeSubfolders = true;
    // The first deep scan reads everything, and its statistics are the baseline.
    scanner.scan (t.folder, deep);
    const auto after = scanner.getStatistics();

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (scanner.scan (t.folder, deep).files.size(), 21u);
#if JUCE_LINUX
    // On Linux the default scanner watches, so five more scans of an unchanged folder examine and
    // read nothing new.
    EXPECT_EQ (scanner.getStatistics().filesExamined, after.filesExamined);
    EXPECT_EQ (scanner.getStatistics().filesRead, after.filesRead);
#endif

    // One file rewritten and one added, in different folders: 22 listed, and on Linux exactly
    // those two are read.
    writePreset (t / "p3.syx", "Changed");
    writePreset (t / "Sub/new.syx", "New");
    const auto listing = scanner.scan (t.folder, deep);
    EXPECT_EQ (listing.files.size(), 22u);
#if JUCE_LINUX
    EXPECT_EQ (scanner.getStatistics().filesRead, after.filesRead + 2) << "only the two changed files are read";
#endif
    EXPECT_EQ (staleness (lookThrough (scanner, t.folder), freshLook (t.folder)), "");
}

TEST (PresetFolderScanCache, FilesYoungerThanTheSettleTimeAreReadAtEveryScan)
{
    // Within one tick of a coarse clock a rewrite can leave every stamp as
    // it was, so a young file is never served from the cache where only
    // stamps tell changes apart.
    LibraryTempFolder t;
    makeTwoPresets (t.folder);

    // Not watching, with a 2 s settle time: both files are younger than that, so the second look
    // reads them again, 2 + 2 = 4.
    PresetFolderScanner scanner (juce::RelativeTime::seconds (2.0), false);
    lookThrough (scanner, t.folder);
    lookThrough (scanner, t.folder);
    EXPECT_EQ (scanner.getStatistics().filesRead, 4) << "a file younger than the settle time was served from the cache";
}

#if JUCE_LINUX
TEST (PresetFolderScanCache, AFileBehindALinkOrASecondNameIsLookedAtAgainInAWatchedFolder)
{
    // The system reports a change only for the name it was made through:
    // a file reached through a link, or also named in another folder, can
    // change without a word about this folder.
    LibraryTempFolder t;
    // Library reaches Elsewhere's files through a symbolic link and a hard link, and every change
    // below is made through Elsewhere's names.
    const auto library = t / "Library", elsewhere = t / "Elsewhere";
    library.createDirectory();
    writePreset (elsewhere.getChildFile ("target.syx"), "Linked", 1, 1);
    writePreset (elsewhere.getChildFile ("hard.syx"), "Hard", 2, 2);
    writePreset (library.getChildFile ("own.syx"), "Own", 3, 3);
    ASSERT_TRUE (elsewhere.getChildFile ("target.syx").createSymbolicLink (library.getChildFile ("linked.syx"), true));
    // ::link makes second.syx another name for the same file as hard.syx, so writing hard.syx
    // changes what second.syx holds.
    ASSERT_EQ (::link (elsewhere.getChildFile ("hard.syx").getFullPathName().toRawUTF8(),
                       library.getChildFile ("second.syx").getFullPathName().toRawUTF8()), 0);

    struct Change { const char* what; const char* file; };
    const Change changes[] = {
        { "changed behind a symbolic link", "target.syx" },
        { "changed through its other name", "hard.syx" },
    };

    for (const auto& c : changes)
    {
        PresetFolderScanner scanner;   // watching
        // Two looks, so the cache holds settled records for all three files before the change.
        lookThrough (scanner, library);
        lookThrough (scanner, library);

        const auto file = elsewhere.getChildFile (c.file);
        juce::FileOutputStream out (file);
        out.setPosition (0);
        const auto bytes = presetBytes ("Changed " + juce::String (c.file), 9, 9);
        out.write (bytes.getData(), bytes.getSize());
        // Flushed while out is still open, so the new bytes are on disk before the next look.
        out.flush();

        EXPECT_EQ (staleness (lookThrough (scanner, library), freshLook (library)), "") << c.what;
    }
}

TEST (PresetFolderScanCache, ChangeReportsLostWhileAFolderIsReadAreMadeUpByReadingItWhole)
{
    // When the system's queue of change reports overflows, every watched
    // folder must be listed whole again, also the one a scan is reading at
    // that moment: its listing may already be older than the lost reports.
    //
    // Scan A lists Root, then Root/Sub; each holds thousands of new files,
    // which takes A a while to read. Meanwhile this thread overflows the
    // queue (with changes in a third watched folder), then, once A has
    // listed Sub, adds a file to Sub (its report is lost) and scans the third
    // folder, which hears of the overflow while A is still reading Sub.
    constexpr int numRoot = 6000, numSub = 6000, roundsToTry = 6;
    int landed = 0;

    for (int round = 0; round < roundsToTry && landed < 2; ++round)
    {
        LibraryTempFolder t;
        const auto root = t / "Root", sub = t / "Root/Sub", other = t / "Other";
        sub.createDirectory();
        other.createDirectory();
        const auto bytes = presetBytes ("P");
        const auto makeFiles = [&bytes] (const juce::File& folder, const char* prefix, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto path = folder.getChildFile (prefix + juce::String (i) + ".syx").getFullPathName();
                // Each file is written with POSIX calls, and every write must put the whole preset
                // on disk.
                const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ASSERT_EQ (::write (fd, bytes.getData(), bytes.getSize()), (ssize_t) bytes.getSize());
                ::close (fd);
            }
        };
        makeFiles (root, "r", numRoot);
        makeFiles (sub, "s", numSub);
        // Only "noise a" exists; the renames below move it back and forth between the two names,
        // each move raising reports in Other.
        const auto noise = other.getChildFile ("noise a"), noise2 = other.getChildFile ("noise b");
        noise.create();

        PresetFolderScanner scanner;
        scanner.scan (other);   // watched from now on
        Options deep;
        deep.includeSubfolders = true;

        // Scan A runs deep over Root and Sub on its own thread, while this thread times its steps
        // from the shared statistics.
        std::thread scanA ([&] { scanner.scan (root, deep); });

        // Root listed: A has taken the reports heard before it started.
        while (scanner.getStatistics().filesExamined < numRoot)
            std::this_thread::yield();

        // More reports than the queue holds (moves report twice).
        for (int i = 0; i < 9000; ++i)
            ::rename ((i % 2 == 0 ? noise : noise2).getFullPathName().toRawUTF8(),
                      (i % 2 == 0 ? noise2 : noise).getFullPathName().toRawUTF8());

        // Waits until A has examined every file in Root and Sub, so Sub has been listed before
        // new.syx is made.
        while (scanner.getStatistics().filesExamined < numRoot + numSub)
            std::this_thread::yield();

        writePreset (sub.getChildFile ("new.syx"), "New");
        // Scanning Other is what hears of the overflow, while A is meant to be still reading Sub.
        scanner.scan (other);
        // True only if A had not yet read all 12000 files when the overflow was heard; only such a
        // round tests the case.
        const bool duringRead = scanner.getStatistics().filesRead < numRoot + numSub;
        scanA.join();

        if (! duringRead)
            continue;   // A had read Sub already: this round proves nothing

        ++landed;
        // new.syx must be listed although its only report was lost, which the scanner can do only
        // by listing Sub whole again.
        const auto names = fileNames (scanner.scan (sub).files);
        EXPECT_NE (names.find ("new.syx"), std::string::npos) << "a file made while its folder was read stays unlisted";
        EXPECT_EQ (staleness (lookThrough (scanner, sub), freshLook (sub)), "");
    }

    // At least one of the rounds must have landed, or the test proved nothing.
    EXPECT_GT (landed, 0) << "the overflow never came while a scan was reading (is the machine very busy?)";
}
#endif

TEST (PresetFolderScanCache, ParallelScansAndWritesLeaveNoStaleRecord)
{
    LibraryTempFolder t;
    for (int i = 0; i < 40; ++i)
        writePreset (t / ("p" + juce::String (i) + ".syx"), "P" + juce::String (i), i % 5, i);

    // The process-wide shared scanner, so concurrent use of the instance other code gets is what
    // is tested.
    auto& scanner = PresetFolderScanner::getShared();
    std::atomic<bool> stop { false };
    std::atomic<int> scans { 0 };

    std::vector<std::thread> readers;
    // Two readers scan in a loop, one ordered and one not, and filter each listing, while this
    // thread changes files under them.
    for (int r = 0; r < 2; ++r)
        readers.emplace_back ([&, r]
        {
            Options options;
            options.orderByFileName = (r == 0);
            while (! stop)
            {
                const auto listing = scanner.scan (t.folder, options);
                PresetFolderScanner::filterByName (listing.files, "1");
                ++scans;
            }
        });

    juce::Random random (7);
    for (int round = 0; round < 400; ++round)
    {
        const auto n = random.nextInt (40);
        const auto bytes = presetBytes ("R" + juce::String (round), round % 7, round);
        const auto file = t / ("p" + juce::String (n) + ".syx");
        const auto moved = t / ("moved " + juce::String (n) + ".syx");

        // Five changes in turn: an in-place rewrite keeping time, an atomic replace, a move away,
        // a move back, and a delete followed by a new write.
        switch (round % 5)
        {
            // Only rewritten when present, since an earlier move may have taken it away.
            case 0:  if (file.existsAsFile()) rewriteInPlaceKeepingTime (file, bytes); break;
            case 1:  AtomicFileWriter::replaceWithData (file, bytes.getData(), bytes.getSize()); break;
            case 2:  file.moveFileTo (moved); break;
            case 3:  moved.moveFileTo (file); break;
            default: file.deleteFile(); writePreset (file, "Again " + juce::String (round), 1, round); break;
        }
    }

    // Waits for 20 scans in all before stopping, so the readers have had time to overlap the
    // writes.
    while (scans < 20)
        std::this_thread::yield();
    stop = true;
    for (auto& r : readers)
        r.join();

    // After all threads end, the shared scanner's cache must agree with a fresh look.
    EXPECT_EQ (staleness (lookThrough (scanner, t.folder), freshLook (t.folder)), "");
}

//==============================================================================
// Scans given up from another thread (Options::stop): a listing whose answer
// is no longer wanted ends at once, however large the folder, and leaves the
// cache as sound as a finished one.

TEST (PresetFolderScanStop, AScanGivenUpReadsNothingMoreAndTheNextReadsOnlyWhatWasLeft)
{
    // Where it is raised: before the scan, at the library folder's first
    // entry, or at the subfolder's first entry (the library's files read).
    struct Case { const char* what; bool raisedBefore; const char* raisedIn; juce::int64 readBeforeTheStop; };
    // readBeforeTheStop is 0 when the stop is up before the scan or comes at the library's first
    // entry, and 30 when it comes at Sub's first entry, after the 30 top files were read.
    const Case cases[] = {
        { "raised before the scan",                   true,  nullptr, 0 },
        { "raised while the library folder is listed", false, "",      0 },
        { "raised while the subfolder is listed",      false, "Sub",   30 },
    };

    for (const auto& kind : scannerKinds)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (kind.name) + ", " + c.what);
            LibraryTempFolder t;
            for (int i = 0; i < 30; ++i)
                writePreset (t / ("p" + juce::String (i) + ".syx"), "P" + juce::String (i));
            for (int i = 0; i < 20; ++i)
                writePreset (t / ("Sub/s" + juce::String (i) + ".syx"), "S" + juce::String (i));

            // Settled at once: only the stop decides what is read again.
            PresetFolderScanner scanner (juce::RelativeTime(), kind.watch);
            // Already raised in the first case, so the scan must give up before reading anything.
            std::atomic<bool> stop { c.raisedBefore };
            Options deep;
            deep.includeSubfolders = true;
            deep.orderByFileName = true;

            std::atomic<int> entriesAfterTheStop { 0 };
            {
                // An empty File in the first case, so the callback never matches and only the
                // initial stop acts.
                const auto where = c.raisedIn != nullptr ? t.folder.getChildFile (c.raisedIn) : juce::File();
                // The callback gets the folder being listed. Its first call for the chosen folder
                // raises the stop, and any later call there, with the stop already up, counts as
                // listing that went on.
                ScopedFolderReadWatch watch ([&] (const juce::File& folder)
                {
                    if (folder != where)
                        return;
                    if (stop)
                        ++entriesAfterTheStop;
                    stop = true;
                });
                // The stop is set on a copy, so the whole scan below runs without it.
                auto given = deep;
                given.stop = &stop;
                const auto listing = scanner.scan (t.folder, given);
                EXPECT_TRUE (listing.stopped);
            }
            // filesRead is cumulative over the scanner's life, so this is exactly what the
            // given-up scan read.
            EXPECT_EQ (scanner.getStatistics().filesRead, c.readBeforeTheStop);
            EXPECT_EQ (entriesAfterTheStop.load(), 0) << "the folder's listing went on after the stop";

            const auto whole = scanner.scan (t.folder, deep);
            EXPECT_FALSE (whole.stopped);
            EXPECT_EQ (whole.files.size(), 50u);
            // Cumulative 50 = 30 + 20. In the Sub case only Sub's 20 files are read now, while the
            // top 30 come from the cache because the settle time is zero.
            EXPECT_EQ (scanner.getStatistics().filesRead, 50) << "what the given-up scan had read was read again";
            EXPECT_EQ (staleness (lookThrough (scanner, t.folder), freshLook (t.folder)), "");
        }
}

TEST (PresetFolderScanStop, AScanGivenUpWhileReadingKeepsWhatItReadForTheNextScanWhileItsFilesStand)
{
    constexpr int count = 2000;
    struct Case { const char* what; bool rewriteAll; };
    const Case cases[] = {
        { "nothing changes after the stop", false },
        { "every file is rewritten in place after the stop", true },
    };

    // One folder for every case: a case's scanner has never seen it, and
    // what a case rewrote is simply older than its scans.
    GeneratedLibrary t (count);
    // GeneratedLibrary holds count presets, and the test cannot go on if they were not made.
    ASSERT_TRUE (t.made);

    for (const auto& c : cases)
        for (const auto& kind : scannerKinds)
        {
            SCOPED_TRACE (std::string (kind.name) + ", " + c.what);
            PresetFolderScanner scanner (juce::RelativeTime(), kind.watch);
            // scanEnded lets the stopper leave if the scan finishes before 100 reads, so join
            // cannot wait forever.
            std::atomic<bool> stop { false }, scanEnded { false };

            // Raised once reading has begun: thousands of files are left.
            std::thread stopper ([&]
            {
                while (scanner.getStatistics().filesRead < 100 && ! scanEnded)
                    std::this_thread::yield();
                stop = true;
            });

            Options given;
            given.stop = &stop;
            const auto listing = scanner.scan (t.folder, given);
            scanEnded = true;
            stopper.join();

            const auto readFirst = scanner.getStatistics().filesRead;
            ASSERT_TRUE (listing.stopped) << "the scan ended before the stop (is the machine very busy?)";
            // A scan that was given up returns no files, not a partial listing.
            EXPECT_TRUE (listing.files.empty());
            EXPECT_GE (readFirst, 100);
            // At least 100 and fewer than all were read, so the stop fell in the middle of
            // reading.
            EXPECT_LT (readFirst, count);

            if (c.rewriteAll)
                for (const auto& entry : juce::RangedDirectoryIterator (t.folder, false, "*.syx"))
                {
                    const auto bytes = presetBytes ("Changed " + entry.getFile().getFileNameWithoutExtension(), 7, 3);
                    juce::FileOutputStream out (entry.getFile());
                    // Truncated and rewritten in place, with every step required to succeed.
                    ASSERT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && out.write (bytes.getData(), bytes.getSize()));
                }

            const auto whole = scanner.scan (t.folder);
            EXPECT_FALSE (whole.stopped);
            EXPECT_EQ (whole.files.size(), (size_t) count);
            // If nothing changed, only the rest is read, e.g. 1700 after a stop at 300; if every
            // file was rewritten, all 2000 are read again.
            EXPECT_EQ (scanner.getStatistics().filesRead - readFirst, c.rewriteAll ? count : count - readFirst)
                << "read by the given-up scan: " << readFirst;
            EXPECT_EQ (staleness (lookThrough (scanner, t.folder), freshLook (t.folder)), "");
        }
}

TEST (PresetFolderScanStop, ScansGivenUpAtAnyMomentLeaveNoStaleRecord)
{
    LibraryTempFolder t;
    for (int i = 0; i < 40; ++i)
        writePreset (t / ("p" + juce::String (i) + ".syx"), "P" + juce::String (i), i % 5, i);

    for (const auto& kind : scannerKinds)
    {
        SCOPED_TRACE (kind.name);
        PresetFolderScanner scanner (juce::RelativeTime::seconds (2.0), kind.watch);
        std::atomic<bool> done { false };
        std::atomic<int> scans { 0 }, givenUp { 0 };
        // One stop flag per reader, so the stopper can end either reader's current scan on its
        // own.
        std::atomic<bool> stops[2] = { { false }, { false } };

        std::vector<std::thread> readers;
        for (int r = 0; r < 2; ++r)
            readers.emplace_back ([&, r]
            {
                Options options;
                options.orderByFileName = (r == 0);
                options.stop = &stops[r];
                while (! done)
                {
                    // Lowered before each scan, so a stop raised during the previous scan does not
                    // end this one at once.
                    stops[r] = false;
                    if (scanner.scan (t.folder, options).stopped)
                        ++givenUp;
                    ++scans;
                }
            });

        // Raises a random reader's stop every 0 to 300 microseconds until the test ends.
        std::thread stopper ([&]
        {
            juce::Random random (11);
            while (! done)
            {
                stops[random.nextInt (2)] = true;
                std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (300)));
            }
        });

        juce::Random random (7);
        for (int round = 0; round < 400; ++round)
        {
            const auto n = random.nextInt (40);
            const auto bytes = presetBytes ("R" + juce::String (round), round % 7, round);
            const auto file = t / ("p" + juce::String (n) + ".syx");
            const auto moved = t / ("moved " + juce::String (n) + ".syx");

            // The same changes as the parallel test without the rewrite that keeps its time, four
            // in turn.
            switch (round % 4)
            {
                case 0:  AtomicFileWriter::replaceWithData (file, bytes.getData(), bytes.getSize()); break;
                case 1:  file.moveFileTo (moved); break;
                case 2:  moved.moveFileTo (file); break;
                default: file.deleteFile(); writePreset (file, "Again " + juce::String (round), 1, round); break;
            }
        }

        // At least 20 scans and 5 given up, so stops really landed before the final check.
        while (scans < 20 || givenUp < 5)
            std::this_thread::yield();
        done = true;
        stopper.join();
        for (auto& r : readers)
            r.join();

        // Whatever was given up, the cache must still match a fresh look.
        EXPECT_EQ (staleness (lookThrough (scanner, t.folder), freshLook (t.folder)), "");
    }
}

//==============================================================================
TEST (NaturalSort, OrdersNamesNaturallyAndStably)
{
    struct Case { std::vector<const char*> names; bool forwards; std::vector<const char*> expected; };
    // Forwards orders numbers by value (Pad 1, Pad 2, Pad 10), while backwards reverses that.
    // "x09" comes before "x9" although it came last, so equal numbers written differently are not
    // equal names.
    const Case cases[] = {
        { { "Pad 10", "Pad 2", "Pad 1" },             true,  { "Pad 1", "Pad 2", "Pad 10" } },
        { { "Pad 10", "Pad 2", "Pad 1" },             false, { "Pad 10", "Pad 2", "Pad 1" } },
        { { "bass", "Lead", "Bass", "acid" },         true,  { "acid", "bass", "Bass", "Lead" } },
        // Equal names keep the order they came in, in both directions.
        { { "Bass", "Lead", "bass" },                 false, { "Lead", "Bass", "bass" } },
        { { "x9", "x10", "x09" },                     true,  { "x09", "x9", "x10" } },
    };

    for (const auto& c : cases)
    {
        std::vector<PresetFileInfo> presets;
        for (auto n : c.names)
        {
            presets.emplace_back();
            presets.back().name = n;
        }

        // Sorts the records in place by name in the given direction.
        NaturalSort::sortByName (presets, c.forwards);

        std::vector<juce::String> got, expected (c.expected.begin(), c.expected.end());
        for (const auto& p : presets)
            got.push_back (p.name);
        EXPECT_EQ (got, expected) << c.names.front() << (c.forwards ? " forwards" : " backwards");
    }
}

TEST (NaturalSort, ASortIsGivenUpWhenItsStopIsRaised)
{
    std::vector<juce::String> keys;
    // Because 7919 shares no factor with 20000, (i * 7919) % 20000 gives every number once, making
    // 20000 distinct names out of order.
    for (int i = 0; i < 20000; ++i)
        keys.push_back ("Pad " + juce::String ((i * 7919) % 20000));

    std::atomic<bool> stop { false };
    // With the stop down the full order comes back; with it raised before the call, an empty one
    // does.
    EXPECT_EQ (NaturalSort::order (keys, true, &stop).size(), keys.size());
    stop = true;
    EXPECT_TRUE (NaturalSort::order (keys, true, &stop).empty());
}

TEST (NaturalSort, CategoriesSortByTheirNamesAndANumberPastTheLastNamesTheFirst)
{
    const juce::StringArray names { "Pads", "Bass", "Leads" };
    // Categories index names: 1 is Bass, while 3 and 128 are past the last and name the first,
    // Pads. With no names the text is empty.
    EXPECT_EQ (NaturalSort::categoryText (1, names), "Bass");
    EXPECT_EQ (NaturalSort::categoryText (3, names), "Pads");
    EXPECT_EQ (NaturalSort::categoryText (128, names), "Pads");
    EXPECT_EQ (NaturalSort::categoryText (1, {}), "");

    std::vector<PresetFileInfo> presets (4);
    const int categories[] = { 2, 1, 7, 0 };   // Leads, Bass, Pads (past the last), Pads
    for (size_t i = 0; i < presets.size(); ++i)
    {
        presets[i].category = categories[i];
        presets[i].name = juce::String ((int) i);
    }

    // Sorted by category text: Bass (record 1), Leads (record 0), then Pads for records 2 and 3 in
    // their order.
    NaturalSort::sortByCategory (presets, names, true);
    EXPECT_EQ (presets[0].name, "1");
    EXPECT_EQ (presets[1].name, "0");
    EXPECT_EQ (presets[2].name, "2");   // equal categories keep their order
    EXPECT_EQ (presets[3].name, "3");

    NaturalSort::sortByCategory (presets, {}, false);   // no category file: all equal, order kept
    EXPECT_EQ (presets[0].name, "1");
    EXPECT_EQ (presets[3].name, "3");
}
