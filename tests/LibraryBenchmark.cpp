// How long the librarian takes to list a large folder of presets, to answer a
// keystroke in the search field, and to turn a received bank dump into the
// 128 slot files.

#include <benchmark/benchmark.h>

#include "librarian/BankDump.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/PresetFolderScanner.h"
#include "model/AtomicFileWriter.h"
#include "model/SysexReader.h"
#include "tests/GeneratedPresets.h"

#include <unistd.h>

namespace
{
    constexpr int libraryFolderSize = 10000;

    /** A folder of generated presets, made once per run and removed at exit. */
    struct LargeLibrary
    {
        LargeLibrary()
        {
            writeGeneratedPresets (folder, libraryFolderSize);

            // A real library is older than the scanner's settling time (2 s);
            // files younger than that are read again at every scan.
            juce::Thread::sleep (2100);
        }

        ~LargeLibrary()   { folder.deleteRecursively(); }

        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("sorvanta-bench-library-" + juce::String ((int) ::getpid()), {}, false);
    };

    LargeLibrary& library()
    {
        static LargeLibrary l;
        return l;
    }

    PresetFolderScanner::Options listingOptions (bool ordered)
    {
        PresetFolderScanner::Options o;
        o.orderByFileName = ordered;
        return o;
    }

    juce::MemoryBlock bankDump()
    {
        juce::MemoryBlock dump ((size_t) BankDump::messageSize, true);
        auto* d = static_cast<juce::uint8*> (dump.getData());
        d[0] = 0xF0; d[1] = 0x04; d[2] = 0x08; d[3] = 0x01; d[4] = 0x01;
        for (int slot = 0; slot < 128; ++slot)
            for (int i = 0; i < 348; ++i)
                d[32 + 364 * slot + i] = (juce::uint8) (i % 3 == 0 ? 0x40 + (slot % 16) : (i + slot) % 64);
        d[BankDump::messageSize - 1] = 0xF7;
        return dump;
    }
}

/** The first listing of a folder: every file read and parsed. */
static void ListLargeFolderFirstTime (benchmark::State& state)
{
    const auto& folder = library().folder;
    size_t listed = 0;
    for (auto _ : state)
    {
        PresetFolderScanner scanner;
        listed = scanner.scan (folder, listingOptions (state.range (0) != 0)).files.size();
    }
    state.counters["presets"] = (double) listed;
}
BENCHMARK (ListLargeFolderFirstTime)->Arg (0)->Arg (1)->ArgName ("ordered")->Unit (benchmark::kMillisecond)->UseRealTime();

/** Listing again, as after a reload: only what changed is read. */
static void ListLargeFolderAgain (benchmark::State& state)
{
    const auto& folder = library().folder;
    PresetFolderScanner scanner;
    scanner.scan (folder, listingOptions (state.range (0) != 0));

    for (auto _ : state)
        benchmark::DoNotOptimize (scanner.scan (folder, listingOptions (state.range (0) != 0)));
}
BENCHMARK (ListLargeFolderAgain)->Arg (0)->Arg (1)->ArgName ("ordered")->Unit (benchmark::kMillisecond)->UseRealTime();

/** One keystroke in the search field: the folder listed again and filtered
    by name without regard to case. */
static void SearchKeystroke (benchmark::State& state)
{
    const auto& folder = library().folder;
    PresetFolderScanner scanner;
    scanner.scan (folder, listingOptions (state.range (0) != 0));

    const char* typed[] = { "p", "pa", "pad", "pad ", "pad 1", "pad 12", "b", "ba", "bass 9" };
    size_t k = 0, shown = 0;
    for (auto _ : state)
    {
        const auto listing = scanner.scan (folder, listingOptions (state.range (0) != 0));
        shown = PresetFolderScanner::filterByName (listing.files, typed[k++ % std::size (typed)]).size();
        benchmark::DoNotOptimize (shown);
    }
}
BENCHMARK (SearchKeystroke)->Arg (0)->Arg (1)->ArgName ("ordered")->Unit (benchmark::kMillisecond)->UseRealTime();

/** The same keystroke where the system reports no changes (other systems,
    network folders): every file's stamps are compared. */
static void SearchKeystrokeComparingStamps (benchmark::State& state)
{
    const auto& folder = library().folder;
    PresetFolderScanner scanner (juce::RelativeTime::seconds (2.0), false);
    scanner.scan (folder, listingOptions (true));

    const char* typed[] = { "p", "pa", "pad", "pad ", "pad 1", "pad 12", "b", "ba", "bass 9" };
    size_t k = 0;
    for (auto _ : state)
    {
        const auto listing = scanner.scan (folder, listingOptions (true));
        benchmark::DoNotOptimize (PresetFolderScanner::filterByName (listing.files, typed[k++ % std::size (typed)]));
    }
}
BENCHMARK (SearchKeystrokeComparingStamps)->Unit (benchmark::kMillisecond)->UseRealTime();

/** A received bank dump written to the 128 slot files, each replaced
    atomically and durably. */
static void BankDumpToSlotFiles (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("sorvanta-bench-bank", {}, false);
    const auto dump = bankDump();
    BankDump::writeToSlotFiles (dump, folder);

    for (auto _ : state)
        if (! BankDump::writeToSlotFiles (dump, folder).wasOk())
            state.SkipWithError ("writing failed");

    folder.deleteRecursively();
}
BENCHMARK (BankDumpToSlotFiles)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);

/** For comparison: the 128 slot files through the writer's general
    several-files operation (new temporaries renamed over the targets). */
static void BankDumpThroughTemporaries (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("sorvanta-bench-bank-temporaries", {}, false);
    folder.createDirectory();
    const auto dump = bankDump();

    std::vector<juce::MemoryBlock> contents;
    std::vector<AtomicFileWriter::Item> items;
    for (int slot = 0; slot < 128; ++slot)
        contents.push_back (BankDump::slotFileContent (dump.getData(), slot));
    for (int slot = 0; slot < 128; ++slot)
        items.push_back ({ HardwareBankSlots::slotFile (folder, slot), contents[(size_t) slot].getData(), contents[(size_t) slot].getSize() });

    for (auto _ : state)
        if (! AtomicFileWriter::replaceAll (items).wasOk())
            state.SkipWithError ("writing failed");

    folder.deleteRecursively();
}
BENCHMARK (BankDumpThroughTemporaries)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (2.0);

/** The bank table's reload after a dump: 128 slot files listed. */
static void BankTableReload (benchmark::State& state)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("sorvanta-bench-bank-rows", {}, false);
    BankDump::writeToSlotFiles (bankDump(), folder);
    juce::Thread::sleep (2100);

    PresetFolderScanner scanner;
    HardwareBankSlots slots (folder, scanner);
    for (auto _ : state)
        slots.reload();

    folder.deleteRecursively();
}
BENCHMARK (BankTableReload)->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
// The preset table over the same folder: what its rows add to the scanner.

#include "librarian/PresetTableRows.h"
#include <BinaryData.h>

namespace
{
    /** The category file the program starts with, in the temporary folder. */
    const juce::File& categoryFile()
    {
        static const juce::File file = []
        {
            auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("sorvanta-bench-categories", ".xml", false);
            f.replaceWithData (BinaryData::PresetCategories_xml, (size_t) BinaryData::PresetCategories_xmlSize);
            return f;
        }();
        return file;
    }

    const char* typedTexts[] = { "p", "pa", "pad", "pad ", "pad 1", "pad 12", "b", "ba", "bass 9" };
}

/** The table's first listing of the folder: every file read, the category
    file read, and the rows made. */
static void PresetTableFirstListing (benchmark::State& state)
{
    const auto& folder = library().folder;
    PresetTableRows rows;
    for (auto _ : state)
    {
        PresetFolderScanner scanner;
        rows.show (PresetTableRows::list (scanner, folder, false, categoryFile()), {});
    }
    state.counters["rows"] = (double) rows.getNumRows();
    categoryFile().deleteFile();
}
BENCHMARK (PresetTableFirstListing)->Unit (benchmark::kMillisecond)->UseRealTime();

/** One keystroke in the search field as the table takes it: the listing on
    the listing thread, then the rows on the message thread. */
static void PresetTableKeystroke (benchmark::State& state)
{
    const auto& folder = library().folder;
    PresetFolderScanner scanner;
    PresetTableRows rows;
    rows.show (PresetTableRows::list (scanner, folder, false, categoryFile()), {});

    size_t k = 0;
    for (auto _ : state)
        rows.show (PresetTableRows::list (scanner, folder, false, categoryFile()), typedTexts[k++ % std::size (typedTexts)]);
}
BENCHMARK (PresetTableKeystroke)->Unit (benchmark::kMillisecond)->UseRealTime();

/** The message thread's share of a keystroke: a ready listing made into rows. */
static void PresetTableRowsFromListing (benchmark::State& state)
{
    PresetFolderScanner scanner;
    const auto listing = PresetTableRows::list (scanner, library().folder, false, categoryFile());
    PresetTableRows rows;

    size_t k = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto copy = listing;
        state.ResumeTiming();
        rows.show (std::move (copy), typedTexts[k++ % std::size (typedTexts)]);
    }
}
BENCHMARK (PresetTableRowsFromListing)->Unit (benchmark::kMillisecond)->UseRealTime();

/** A click on a sort arrow with 10,000 rows shown: by category (1) or name (2). */
static void PresetTableSort (benchmark::State& state)
{
    PresetFolderScanner scanner;
    PresetTableRows rows;
    rows.show (PresetTableRows::list (scanner, library().folder, false, categoryFile()), {});

    bool forwards = true;
    for (auto _ : state)
    {
        rows.sort ((int) state.range (0), forwards);
        forwards = ! forwards;
    }
}
BENCHMARK (PresetTableSort)->Arg (1)->Arg (2)->ArgName ("column")->Unit (benchmark::kMillisecond)->UseRealTime();

#include "librarian/PresetsDisplay.h"

/** A keystroke from the search field to the rows on screen: the table asks
    its listing thread, and the message thread shows the rows and refreshes
    the visible cells. */
static void PresetTableKeystrokeOnScreen (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI gui;
    PresetsDisplay table (nullptr);
    table.setBounds (0, 0, 320, 444);
    table.setVisible (true);

    const auto waitForRows = [&]
    {
        while (table.isListing())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    };
    table.loadData (library().folder);
    waitForRows();

    size_t k = 0;
    for (auto _ : state)
    {
        table.searchText = typedTexts[k++ % std::size (typedTexts)];
        table.reload();
        waitForRows();
    }
}
BENCHMARK (PresetTableKeystrokeOnScreen)->Unit (benchmark::kMillisecond)->UseRealTime();
