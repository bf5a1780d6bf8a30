/*
 * Tests that PresetSelectorLists turns preset listings into the category and preset items of a
 * selector, with ids for each, whether the listing comes from a scanned folder, from
 * PresetFileInfo entries built in memory, or from the rows of a hardware bank folder. describe()
 * flattens a list of items into one comparable string, and preset() builds listing entries without
 * writing files. The cases check which files get items, how ids are given, how categories filter
 * presets by exact name, and that bank ids follow slot numbers.
 */
#include <gtest/gtest.h>

#include "librarian/HardwareBankSlots.h"
#include "librarian/PresetSelectorLists.h"
#include "tests/LibraryTestSupport.h"

namespace
{
    using Item = PresetSelectorLists::Item;

    // Each item becomes "id text" and the items are joined by "|", so any change of order, id or
    // text shows as one differing string; an empty list gives "".
    std::string describe (const std::vector<Item>& items)
    {
        juce::StringArray texts;
        for (const auto& i : items)
            texts.add (juce::String (i.id) + " " + i.text);
        return texts.joinIntoString ("|").toStdString();
    }

    // The path under "/library" is never created, so tests built on these entries need no
    // temporary folder.
    PresetFileInfo preset (const char* name, int category)
    {
        PresetFileInfo p;
        p.file = juce::File ("/library").getChildFile (juce::String (name) + ".syx");
        p.name = name;
        p.category = category;
        p.isPresetFile = true;
        return p;
    }
}

TEST (PresetSelectorLists, OnlyPresetFilesOfTheFolderAreListedEachWithItsOwnId)
{
    LibraryTempFolder t;
    // Of the four files, b.txt has the wrong extension and c.syx holds junk under a preset's
    // extension; d.syx is a real preset whose empty name the expectation shows as "(no name)".
    writePreset (t / "a.syx", "A");
    (t / "b.txt").replaceWithText ("not a preset");
    writeJunk (t / "c.syx", 380);
    writePreset (t / "d.syx", "");

    PresetFolderScanner scanner;
    PresetFolderScanner::Options options;
    // Ordering by file name puts a.syx before d.syx, which fixes their ids at 1 and 2.
    options.orderByFileName = true;
    PresetSelectorLists lists;
    lists.set (PresetSelectorLists::fromListing (scanner.scan (t.folder, options).files), {});

    EXPECT_EQ (describe (lists.getPresetItems ("ALL")), "1 A|2 (no name)");
    ASSERT_NE (lists.findById (1), nullptr);
    EXPECT_EQ (lists.findById (1)->preset.file, t / "a.syx");
    // Only two presets got items, so id 3 finds nothing and gives nullptr.
    EXPECT_EQ (lists.findById (3), nullptr);
}

TEST (PresetSelectorLists, CategoriesAreListedAsFoundAndFilterThePresets)
{
    PresetSelectorLists lists;
    // A preset's category number indexes the name list: 2 is "Lead", 1 is "Bass", and "Keys" at 0
    // has no preset. Category items follow the order in which presets first show them, so Lead
    // (from "Lead 1") precedes Bass.
    lists.set (PresetSelectorLists::fromListing ({ preset ("Lead 1", 2), preset ("Sub", 1), preset ("Odd", 9),
                                                   preset ("Lead 2", 2), preset ("Nameless", 3) }),
               { "Keys", "Bass", "Lead", "" });

    // Category 9 has no entry and category 3 an empty name: both are found
    // (taking ids 4 and 6) but get no item.
    EXPECT_EQ (describe (lists.getCategoryItems()), "1 ALL|2 Lead|3 Bass");

    // Filtering by "" collects presets whose category has no entry (9) or an empty name (3); "ALL"
    // lists every preset with its own id.
    struct Case { const char* category; const char* presets; };
    const Case cases[] = {
        { "ALL",    "1 Lead 1|2 Sub|3 Odd|4 Lead 2|5 Nameless" },
        { "Lead",   "1 Lead 1|4 Lead 2" },
        { "Bass",   "2 Sub" },
        { "Keys",   "" },       // a category no listed preset has lists none
        { "",       "3 Odd|5 Nameless" },
        { "lead",   "" },       // names compare exactly
    };
    for (const auto& c : cases)
        EXPECT_EQ (describe (lists.getPresetItems (c.category)), c.presets) << c.category;

    // The first "Lead" preset in listing order is "Lead 1" with id 1; "ALL" names no real
    // category, so it finds none.
    ASSERT_NE (lists.findFirstOfCategory ("Lead"), nullptr);
    EXPECT_EQ (lists.findFirstOfCategory ("Lead")->id, 1);
    EXPECT_EQ (lists.findFirstOfCategory ("ALL"), nullptr);
}

TEST (PresetSelectorLists, InTheBankFolderAnIdIsAlwaysItsSlotPlusOne)
{
    LibraryTempFolder t;
    // Slots 0, 1, 3 and 4 hold presets, slot 2 has no file and slot 5 holds junk.
    for (int slot : { 0, 1, 3, 4 })
        writePreset (HardwareBankSlots::slotFile (t.folder, slot), "Slot " + juce::String (slot));
    writeJunk (HardwareBankSlots::slotFile (t.folder, 5), 200);

    // The bank is reloaded after the files are written, so its rows reflect them.
    HardwareBankSlots bank (t.folder);
    bank.reload();
    PresetSelectorLists lists;
    lists.set (PresetSelectorLists::fromBankRows (bank.getRows()), {});

    // Slot 2 has no file and slot 5 no preset: the ids after them stay.
    EXPECT_EQ (describe (lists.getPresetItems ("ALL")), "1 Slot 0|2 Slot 1|4 Slot 3|5 Slot 4");
}
