/*
 * Tests PresetTableRows, which turns a PresetFolderScanner listing of a library folder plus a
 * category file into table rows that can be filtered by a search, sorted by column and mapped
 * between row numbers and fileIds. The PresetRows fixture gives each test a fresh temporary folder
 * with a four-entry category file and an empty Library folder. Its show() lists the folder and
 * shows the result in one step, and names() and fileNames() read the rows back in row order
 * through getFileId. A sort acts on the rows currently shown, and a new show returns them to
 * listing order, which the cases rely on. The cases cover which files count as presets, case-blind
 * search, stable natural sorting, sort orders found by the listing itself, category lookup,
 * out-of-range lookups, missing folders, and changes seen between listings.
 */
#include <gtest/gtest.h>

#include "librarian/PresetTableRows.h"
#include "tests/LibraryTestSupport.h"

#include <algorithm>
#include <functional>
#include <vector>
#include <numeric>

namespace
{
    /** A folder of presets and a category file, listed as the preset table
        lists them. */
    struct PresetRows : ::testing::Test
    {
        LibraryTempFolder t;
        // The category file sits beside Library rather than in it, so even a listing with
        // subfolders never reaches it.
        juce::File categories = t / "PresetCategories.xml";
        juce::File library = t / "Library";
        PresetFolderScanner scanner;
        // The rows outlive each show() call within a test, which lets a test see what a failed
        // show leaves behind.
        PresetTableRows rows;

        // The names take category numbers 0 to 3 in this order, so later presets written with
        // category 1 are Bass and 3 are Pads.
        PresetRows()
        {
            writeCategories (categories, { "Keys", "Bass", "Lead", "Pads" });
            library.createDirectory();
        }

        // Returns what show returns, false for a missing folder. The defaults show every preset of
        // the top level only.
        bool show (const juce::String& search = {}, bool subfolders = false)
        {
            return rows.show (PresetTableRows::list (scanner, library, subfolders, categories), search);
        }

        /** The names of the rows, in row order, joined by "|". */
        std::string names() const
        {
            // Going through getFileId makes the result follow the search and the current sort
            // rather than the listing order.
            juce::StringArray result;
            for (int row = 0; row < rows.getNumRows(); ++row)
                result.add (rows.getPresetName (rows.getFileId (row)));
            return result.joinIntoString ("|").toStdString();
        }

        // File names tell apart presets whose names are equal or empty.
        std::string fileNames() const
        {
            juce::StringArray result;
            for (int row = 0; row < rows.getNumRows(); ++row)
                result.add (rows.getFile (rows.getFileId (row)).getFileName());
            return result.joinIntoString ("|").toStdString();
        }
    };
}

TEST_F (PresetRows, OnlyPresetFilesOfExactlyThePresetSizeAreListedWhateverTheCaseOfTheirExtension)
{
    writePreset (library.getChildFile ("a.syx"), "A");
    // The upper-case extension still counts, while ".syx" below is a hidden file that is left out.
    writePreset (library.getChildFile ("c.SYX"), "C");
    writePreset (library.getChildFile (".syx"), "hidden");
    // The two junk files keep the extension but not a preset's size, e.txt holds a preset under
    // another extension, and f.syx is a folder.
    writeJunk (library.getChildFile ("b.syx"), 380);
    writeJunk (library.getChildFile ("d.syx"), 382);
    writePreset (library.getChildFile ("e.txt"), "not a preset file");
    (library.getChildFile ("f.syx")).createDirectory();

    ASSERT_TRUE (show());
    EXPECT_EQ (fileNames(), "a.syx|c.SYX");
}

TEST_F (PresetRows, TheSearchMatchesNamesWithoutRegardToCaseAndKeepsEveryPresetsFileId)
{
    writePreset (library.getChildFile ("1.syx"), "Deep BASS 2");
    writePreset (library.getChildFile ("2.syx"), "Lead");
    writePreset (library.getChildFile ("3.syx"), "bass line");
    // This preset lies in a subfolder and is listed only in the cases that ask for subfolders.
    writePreset (library.getChildFile ("Sub/4.syx"), "Sub Bass");

    struct Case { const char* search; bool subfolders; const char* expected; };
    const Case cases[] = {
        { "",      false, "Deep BASS 2|Lead|bass line" },
        { "bass",  false, "Deep BASS 2|bass line" },
        { "BASS",  true,  "Deep BASS 2|bass line|Sub Bass" },
        { "lead",  false, "Lead" },
        { "none",  false, "" },
        { "",      true,  "Deep BASS 2|Lead|bass line|Sub Bass" },
    };

    for (const auto& c : cases)
    {
        // Each case lists the folder again with its own search, so no case depends on the one
        // before it.
        ASSERT_TRUE (show (c.search, c.subfolders));
        EXPECT_EQ (names(), c.expected) << "search \"" << c.search << "\"" << (c.subfolders ? " with subfolders" : "");

        // A row's fileId names the same preset whatever the search leaves.
        for (int row = 0; row < rows.getNumRows(); ++row)
        {
            const auto fileId = rows.getFileId (row);
            // FileIds count from 0 in listing order and a search does not renumber them: "bass"
            // leaves rows with fileIds 0 and 2, read from 1.syx and 3.syx.
            EXPECT_EQ (rows.getFile (fileId).getFileNameWithoutExtension().getIntValue(), fileId + 1);
        }
    }
}

TEST_F (PresetRows, SortingIsNaturalByNameOrCategoryBothWaysAndAReloadReturnsToTheListingOrder)
{
    // File names give the listing order; names and categories give the sorts.
    writePreset (library.getChildFile ("1.syx"), "Pad 10", 3);
    writePreset (library.getChildFile ("2.syx"), "bass",   1);
    writePreset (library.getChildFile ("3.syx"), "Pad 2",  3);
    writePreset (library.getChildFile ("4.syx"), "Bass",   1);
    writePreset (library.getChildFile ("5.syx"), "",       0);
    writePreset (library.getChildFile ("6.syx"), "Lead 1", 2);
    ASSERT_TRUE (show());
    const auto listingOrder = names();
    ASSERT_EQ (listingOrder, "Pad 10|bass|Pad 2|Bass||Lead 1");

    // Column 1 sorts by category, 2 by name, and 0 by nothing. "bass" and "Bass" compare equal, so
    // they keep their listing order whether the sort goes forwards or backwards. Pad 10 and Pad 2
    // share Pads, so a category sort leaves them in listing order even though a name sort puts Pad
    // 2 first.
    struct Case { int column; bool forwards; const char* expected; };
    const Case cases[] = {
        { 2, true,  "|bass|Bass|Lead 1|Pad 2|Pad 10" },     // an empty name sorts as "(empty)"
        { 2, false, "Pad 10|Pad 2|Lead 1|bass|Bass|" },
        { 1, true,  "bass|Bass||Lead 1|Pad 10|Pad 2" },     // Bass, Keys, Lead, Pads; equal ones keep their order
        { 1, false, "Pad 10|Pad 2|Lead 1||bass|Bass" },
        { 0, true,  nullptr },                              // no column: nothing moves
    };

    for (const auto& c : cases)
    {
        // The case for column 0 compares against the order the previous case's sort left, since
        // every sort starts from the rows as they stand.
        const auto before = names();
        rows.sort (c.column, c.forwards);
        EXPECT_EQ (names(), c.expected != nullptr ? c.expected : before) << "column " << c.column << (c.forwards ? " forwards" : " backwards");
    }

    // A fresh show drops all the sorts and brings back the order of the listing.
    ASSERT_TRUE (show());
    EXPECT_EQ (names(), listingOrder);
}

// A sort of a few rows keeps equal ones in place by chance (short ranges are
// sorted by insertion); a library folder holds dozens that share a category
// or a name, and a sort after a sort must keep the first one's order there.
TEST_F (PresetRows, RowsThatSortEquallyKeepTheirOrderInALargeFolder)
{
    // File n (listing order n) has name names[n % 5] and category n % 3 (Keys, Bass, Lead).
    const char* const names[] = { "Bass", "Pad", "bass", "LEAD", "Lead" };
    // Because 5 and 3 share no factor, 60 presets give each of the 15 pairs of name and category
    // exactly four files.
    constexpr int numPresets = 60;
    for (int n = 0; n < numPresets; ++n)
        writePreset (library.getChildFile (juce::String (n) + ".syx"), names[n % 5], n % 3);
    ASSERT_TRUE (show());

    // The files of these groups, one group after the other, each in listing order.
    using Group = std::function<bool (int)>;
    // Builds the expected order: the groups one after another, each group's files ascending by n,
    // which is the listing order.
    const auto inGroups = [&] (std::initializer_list<Group> groups)
    {
        juce::StringArray files;
        for (const auto& inGroup : groups)
            for (int n = 0; n < numPresets; ++n)
                if (inGroup (n))
                    files.add (juce::String (n) + ".syx");
        return files.joinIntoString ("|").toStdString();
    };
    const auto category = [] (int c) { return Group ([c] (int n) { return n % 3 == c; }); };
    const auto name = [] (std::initializer_list<int> ofNames)
    {
        return Group ([v = std::vector<int> (ofNames)] (int n) { return std::find (v.begin(), v.end(), n % 5) != v.end(); });
    };
    const auto both = [] (Group a, Group b) { return Group ([a, b] (int n) { return a (n) && b (n); }); };
    // Names are grouped ignoring case, so "Bass" and "bass" form one group and "LEAD" and "Lead"
    // another.
    const Group bass = name ({ 0, 2 }), lead = name ({ 3, 4 }), pad = name ({ 1 });
    const Group keysC = category (0), bassC = category (1), leadC = category (2);

    struct Step { int column; bool forwards; };
    struct Case { const char* what; std::vector<Step> steps; std::string expected; };
    // In the two-step cases, the second sort's ties keep the first sort's order: sorting by name
    // and then by category leaves bass before lead before pad within each category.
    const Case cases[] = {
        { "by category",           { { 1, true } },  inGroups ({ bassC, keysC, leadC }) },
        { "by category backwards", { { 1, false } }, inGroups ({ leadC, keysC, bassC }) },
        { "by name",               { { 2, true } },  inGroups ({ bass, lead, pad }) },
        { "by name backwards",     { { 2, false } }, inGroups ({ pad, lead, bass }) },
        { "by name, then by category", { { 2, true }, { 1, true } },
          inGroups ({ both (bassC, bass), both (bassC, lead), both (bassC, pad),
                      both (keysC, bass), both (keysC, lead), both (keysC, pad),
                      both (leadC, bass), both (leadC, lead), both (leadC, pad) }) },
        { "by category backwards, then by name", { { 1, false }, { 2, true } },
          inGroups ({ both (bass, leadC), both (bass, keysC), both (bass, bassC),
                      both (lead, leadC), both (lead, keysC), both (lead, bassC),
                      both (pad, leadC), both (pad, keysC), both (pad, bassC) }) },
    };

    for (const auto& c : cases)
    {
        // Each case starts from the listing order, so its steps alone decide the expected result.
        ASSERT_TRUE (show());
        for (const auto& step : c.steps)
            rows.sort (step.column, step.forwards);
        EXPECT_EQ (fileNames(), c.expected) << c.what;
    }
}

TEST_F (PresetRows, TheListingFindsTheOrderOfTheColumnAskedForAndTheRowsTakeIt)
{
    // The order of a sort column is found on the listing's thread, so the
    // message thread only puts the rows in it (50,000 names compared there
    // held the window for a tenth of a second).
    writePreset (library.getChildFile ("1.syx"), "Pad 10", 3);
    writePreset (library.getChildFile ("2.syx"), "bass",   1);
    writePreset (library.getChildFile ("3.syx"), "Pad 2",  3);
    writePreset (library.getChildFile ("4.syx"), "",       0);
    writePreset (library.getChildFile ("5.syx"), "Lead 1", 2);

    struct Case { int column; bool forwards; const char* expected; };
    const Case cases[] = {
        { 2, true,  "|bass|Lead 1|Pad 2|Pad 10" },
        { 2, false, "Pad 10|Pad 2|Lead 1|bass|" },
        { 1, true,  "bass||Lead 1|Pad 10|Pad 2" },
        { 1, false, "Pad 10|Pad 2|Lead 1||bass" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("column " + std::to_string (c.column) + (c.forwards ? " forwards" : " backwards"));
        // Passing a column makes the listing find that column's order itself, and placesColumn
        // records which column it was found for.
        auto listing = PresetTableRows::list (scanner, library, false, categories, c.column);
        EXPECT_EQ (listing.placesColumn, c.column);
        ASSERT_TRUE (rows.show (listing, {}));
        rows.sort (c.column, c.forwards);
        EXPECT_EQ (names(), c.expected);

        // The rows take the listing's order as it is, without finding it again.
        std::reverse (listing.places.begin(), listing.places.end());
        ASSERT_TRUE (rows.show (listing, {}));
        rows.sort (c.column, true);
        juce::StringArray byGivenPlaces;
        std::vector<int> fileIds ((size_t) rows.getNumPresets());
        std::iota (fileIds.begin(), fileIds.end(), 0);
        // Stable sorting of the fileIds by their given places rebuilds the order the rows should
        // take, with ties kept in fileId order.
        std::stable_sort (fileIds.begin(), fileIds.end(), [&] (int a, int b) { return listing.places[(size_t) a] < listing.places[(size_t) b]; });
        for (auto fileId : fileIds)
            byGivenPlaces.add (rows.getPresetName (fileId));
        EXPECT_EQ (names(), byGivenPlaces.joinIntoString ("|").toStdString());
    }

    // Asked for no column, the listing finds no order.
    EXPECT_EQ (PresetTableRows::list (scanner, library, false, categories).placesColumn, 0);
}

TEST_F (PresetRows, ACategoryShowsTheNameAtItsNumberAndTheFirstNameWhenThereIsNone)
{
    writePreset (library.getChildFile ("a.syx"), "A", 3);
    writePreset (library.getChildFile ("b.syx"), "B", 0);
    writePreset (library.getChildFile ("c.syx"), "C", 4);
    // Category 3 is Pads and 0 is Keys. Category 4 is past the last entry and 31 far past it, so
    // both show the first name, "Keys", while getCategoryId still reports 31.
    writePreset (library.getChildFile ("d.syx"), "D", 31);
    ASSERT_TRUE (show());

    EXPECT_EQ (rows.getCategoryText (0), "Pads");
    EXPECT_EQ (rows.getCategoryText (1), "Keys");
    EXPECT_EQ (rows.getCategoryText (2), "Keys") << "past the last entry";
    EXPECT_EQ (rows.getCategoryText (3), "Keys");
    EXPECT_EQ (rows.getCategoryId (3), 31);

    // Without a category file no row has a category text.
    categories.deleteFile();
    ASSERT_TRUE (show());
    // With the category file deleted, the next show gives every row an empty category text.
    for (int fileId = 0; fileId < 4; ++fileId)
        EXPECT_EQ (rows.getCategoryText (fileId), "");
}

TEST_F (PresetRows, RowActionsReachThePresetsShownInTheRowsAfterSortingAndFiltering)
{
    writePreset (library.getChildFile ("1.syx"), "Pad 10");
    writePreset (library.getChildFile ("2.syx"), "Keys");
    writePreset (library.getChildFile ("3.syx"), "Pad 2");
    writePreset (library.getChildFile ("4.syx"), "Pad 1");
    // The search drops "Keys", and a backwards name sort puts Pad 10 first, ahead of Pad 2 and Pad
    // 1.
    ASSERT_TRUE (show ("pad"));
    rows.sort (2, false);
    ASSERT_EQ (names(), "Pad 10|Pad 2|Pad 1");

    juce::SparseSet<int> selected;
    // The range is half-open, selecting rows 1 and 2, which show Pad 2 from 3.syx and Pad 1 from
    // 4.syx.
    selected.addRange ({ 1, 3 });
    const auto files = rows.getFilesOfRows (selected);
    ASSERT_EQ (files.size(), 2);
    EXPECT_EQ (files[0], library.getChildFile ("3.syx"));
    EXPECT_EQ (files[1], library.getChildFile ("4.syx"));

    // Rows and fileIds that do not exist name nothing.
    EXPECT_EQ (rows.getFileId (3), -1);
    EXPECT_EQ (rows.getPreset (-1), nullptr);
    EXPECT_EQ (rows.getPresetName (17), "");
    EXPECT_EQ (rows.getCategoryId (17), 0);
    // Rows 5 and 6 lie past the end and are skipped, so the selection still yields two files.
    selected.addRange ({ 5, 7 });
    EXPECT_EQ (rows.getFilesOfRows (selected).size(), 2);
}

TEST_F (PresetRows, AMissingFolderLeavesTheRowsAsTheyWere)
{
    writePreset (library.getChildFile ("a.syx"), "A");
    ASSERT_TRUE (show());

    library = t / "gone";
    // The failed show leaves the previous rows, but getFolder already reports the folder it was
    // asked to list.
    EXPECT_FALSE (show());
    EXPECT_EQ (names(), "A");
    EXPECT_EQ (rows.getFolder(), t / "gone");
}

TEST_F (PresetRows, AListingAfterAChangeNeverShowsWhatTheCacheHeldBefore)
{
    writePreset (library.getChildFile ("a.syx"), "Alpha", 1);
    writePreset (library.getChildFile ("b.syx"), "Beta", 2);
    ASSERT_TRUE (show());
    ASSERT_EQ (names(), "Alpha|Beta");

    // Changed within the file system's clock tick, renamed, removed, added:
    // each is seen by the very next listing.
    writePreset (library.getChildFile ("a.syx"), "Alpha 2", 3, 7);
    ASSERT_TRUE (show());
    EXPECT_EQ (names(), "Alpha 2|Beta");
    EXPECT_EQ (rows.getCategoryId (0), 3);

    // After the rename, the listing follows the new file name, and the preset keeps its place
    // after a.syx.
    ASSERT_TRUE ((library.getChildFile ("b.syx")).moveFileTo (library.getChildFile ("c.syx")));
    ASSERT_TRUE (show());
    EXPECT_EQ (fileNames(), "a.syx|c.syx");

    ASSERT_TRUE ((library.getChildFile ("a.syx")).deleteFile());
    // "Zero" from 0.syx lists before "Beta" from c.syx, and the deleted "Alpha 2" is gone.
    writePreset (library.getChildFile ("0.syx"), "Zero");
    ASSERT_TRUE (show());
    EXPECT_EQ (names(), "Zero|Beta");
}
