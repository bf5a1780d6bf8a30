/*
 * Tests the preset table on its own, over a library in a test home: background listing of a
 * folder, filtering by search text, what gets repainted, name editing in place, the category
 * drop-down, the context menu, deletion, drops and drag descriptions. The PresetTable fixture
 * writes a categories file and creates the library before it builds the table. Its helpers list a
 * folder and wait until the listing ends, report the shown rows as names joined by '|', reach a
 * row's cells, set the selection and send clicks. Most tests write presets, call list, act through
 * the table's public members, then check the rows, the folder on disk and the alerts and dialogs
 * recorded by the fixture. Tests that call loadData or searchChanged check the rows both at the
 * call and after isListing turns false.
 */
#include <gtest/gtest.h>

#include "librarian/PresetsDisplay.h"
#include "model/DataLocations.h"
#include "tests/LibraryInTestHome.h"
#include "tests/LibraryTestSupport.h"
#include "tests/RepaintSpy.h"
#include "tests/TestSupport.h"

namespace
{
    using Cell = PresetsDisplay::ValueCustomComponent;
    using CategoryCell = PresetsDisplay::CategoryColumnCustomComponent;

    /** A preset table on its own (no page), listing folders of a test home. */
    struct PresetTable : LibraryInTestHome
    {
        // Held by pointer so a test can put a fresh table in its place, as the subfolder cases do.
        std::unique_ptr<PresetsDisplay> table;

        PresetTable()
        {
            // Written before the table is built so that the table sees these names. The null entry
            // is an unnamed third category, which later tests expect to appear as empty text while
            // "Pads" keeps position 3.
            writeCategories (DataLocations::getCategoriesFile(), { "Keys", "Bass", nullptr, "Pads" });
            library.createDirectory();
            table = std::make_unique<PresetsDisplay> (nullptr);
            // A fixed size, so that row positions and the set of rows on screen are the same on
            // every run.
            table->setBounds (0, 0, 320, 444);
            table->setVisible (true);
        }

        juce::File file (const juce::String& name) const   { return library.getChildFile (name); }

        void list (const juce::File& folder)
        {
            // loadData returns at once. The wait polls until the listing ends, and a timeout fails
            // the test. Because the ASSERT sits in a helper, it only returns from list and does
            // not stop the caller.
            table->loadData (folder);
            ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));
        }

        // Lists the folder shown again. This picks up changes on disk and any change to searchText
        // or searchSubfolders.
        void reload()   { list (table->getCurrentFolder()); }

        // Maps each display row to its file id and then to its preset name, so the result follows
        // the current sort and filter. An empty table gives "".
        std::string names() const
        {
            juce::StringArray result;
            const auto& rows = table->getRows();
            for (int row = 0; row < rows.getNumRows(); ++row)
                result.add (rows.getPresetName (rows.getFileId (row)));
            return result.joinIntoString ("|").toStdString();
        }

        // Column 2 holds the name cell and column 1 the category cell. A row with no cell
        // component, or a cell of another type, gives nullptr, so callers assert before use.
        Cell* nameCell (int row)                 { return dynamic_cast<Cell*> (table->table.getCellComponent (2, row)); }
        CategoryCell* categoryCell (int row)     { return dynamic_cast<CategoryCell*> (table->table.getCellComponent (1, row)); }

        void select (std::initializer_list<int> rows)
        {
            juce::SparseSet<int> set;
            // Each row becomes the one-element range [r, r+1). setSelectedRows replaces the whole
            // selection, so an empty list clears it.
            for (auto r : rows)
                set.addRange ({ r, r + 1 });
            table->table.setSelectedRows (set);
        }

        /** A click on a row's cell, with these keys held and at this x. */
        void click (int row, int column, juce::ModifierKeys mods, int x = 20)
        {
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            const auto now = juce::Time::getCurrentTime();
            const juce::Point<float> at ((float) x, 5.0f);
            // The event is placed at y 5, inside the row, with the table as both source and event
            // component.
            const juce::MouseEvent e (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                      table.get(), table.get(), now, at, now, 1, false);
            // Calls cellClicked directly, which skips the list box's own selection handling. The
            // menu test near the end of this file goes through the row component instead.
            table->cellClicked (row, column, e);
        }

        // The right button alone, with no keyboard modifier held.
        static juce::ModifierKeys rightButton()   { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }
    };
}

TEST_F (PresetTable, AFolderIsListedOnItsOwnThreadAndOnlyTheNewestListingIsShown)
{
    // 600 files, so that the Big listing is still running when the next request comes in.
    for (int i = 0; i < 600; ++i)
        writePreset (library.getChildFile ("Big/" + juce::String (i) + ".syx"), "Big " + juce::String (i));
    writePreset (file ("Small/a.syx"), "Small");

    // Asking returns at once: the rows stay as they were until the listing is in.
    table->loadData (file ("Big"));
    EXPECT_TRUE (table->isListing());
    // The table starts empty, and it stays empty until a listing finishes.
    EXPECT_EQ (table->getNumRows(), 0);

    // Asked for while Big is still being listed; only this newest request may end up shown.
    table->loadData (file ("Small"));
    ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));
    // Runs the message loop a little longer, so that any late result of the Big listing gets its
    // chance to arrive. It must not replace Small.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (names(), "Small");
    EXPECT_EQ (table->getCurrentFolder(), file ("Small"));

    // The folder whose earlier listing was dropped can still be listed in full afterwards.
    list (file ("Big"));
    EXPECT_EQ (table->getNumRows(), 600);
}

TEST_F (PresetTable, CellsShowTheNameAndTheCategoryDropDownOffersTheNamedCategoriesAtTheirPositions)
{
    // The third argument is the category index. Index 3 is "Pads" in the list written by the
    // fixture (Keys 0, Bass 1, unnamed 2, Pads 3).
    writePreset (file ("1.syx"), "Warm Pad", 3);
    // A preset with an empty name is expected to show as "(no name)".
    writePreset (file ("2.syx"), "", 1);
    writePreset (file ("3.syx"), "Odd", 2);     // its category has no name
    writePreset (file ("4.syx"), "Far", 31);    // past the last category
    list (library);

    struct Case { int row; const char* name; const char* category; };
    const Case cases[] = {
        { 0, "Warm Pad",  "Pads" },
        { 1, "(no name)", "Bass" },
        { 2, "Odd",       "" },
        { 3, "Far",       "" },
    };
    for (const auto& c : cases)
    {
        ASSERT_NE (nameCell (c.row), nullptr);
        ASSERT_NE (categoryCell (c.row), nullptr);
        EXPECT_EQ (nameCell (c.row)->nameLabel.getText(), c.name);
        EXPECT_EQ (categoryCell (c.row)->categoryBox.getText(), c.category) << c.name;
    }

    // The box offers only the three named categories. Item ids are the category index plus one, so
    // "Pads" (index 3) is item 2 with id 4, and the unnamed index 2 leaves a gap in the ids.
    auto& box = categoryCell (0)->categoryBox;
    ASSERT_EQ (box.getNumItems(), 3);
    EXPECT_EQ (box.getItemText (2), "Pads");
    EXPECT_EQ (box.getItemId (2), 4) << "an unnamed category keeps its position";
}

TEST_F (PresetTable, ASearchMarksForRepaintOnlyTheRowsItChanged)
{
    // "a" and "b" each find nine presets; only the ninth row differs.
    for (int i = 1; i <= 8; ++i)
        writePreset (file ("Ab " + juce::String (i) + ".syx"), "Ab " + juce::String (i));
    writePreset (file ("Ca.syx"), "Ca");
    writePreset (file ("Cb.syx"), "Cb");

    // Records the areas of the table marked for repaint, so the test can tell which rows a listing
    // touched.
    RepaintSpy window (*table);
    table->searchText = "a";
    list (library);
    ASSERT_EQ (names(), "Ab 1|Ab 2|Ab 3|Ab 4|Ab 5|Ab 6|Ab 7|Ab 8|Ca");
    // Paints and clears the marks left by the first listing, so that only the marks of the second
    // listing remain.
    window.paintMarkedAreas();

    table->searchText = "b";
    reload();
    ASSERT_EQ (names(), "Ab 1|Ab 2|Ab 3|Ab 4|Ab 5|Ab 6|Ab 7|Ab 8|Cb");

    const auto rowArea = [&] (int row)
    {
        // The row's area in table coordinates, one pixel shorter at top and bottom. A mark along
        // the border a row shares with its neighbour therefore does not count against it.
        return table->getLocalArea (&table->table, table->table.getRowPosition (row, true)).reduced (0, 1);
    };
    for (int row = 0; row < 8; ++row)
        EXPECT_FALSE (window.getMarkedAreas().intersects (rowArea (row))) << "row " << row << " shows what it showed";
    // Only row 8 changes, from "Ca" to "Cb".
    EXPECT_TRUE (window.getMarkedAreas().intersects (rowArea (8)));

    // Listed again with nothing changed: nothing to repaint.
    window.forgetMarkedAreas();
    // Same folder, same search and nothing changed on disk, so the listing must mark no area at
    // all.
    reload();
    EXPECT_TRUE (window.getMarkedAreas().isEmpty()) << window.getMarkedAreas().getBounds().toString();
}

TEST_F (PresetTable, AKeystrokeFiltersTheRowsShownAtOnceAndTheListingBehindItShowsWhatChangedOnDisk)
{
    writePreset (file ("1.syx"), "Warm Pad");
    writePreset (file ("2.syx"), "Deep Bass");
    writePreset (file ("3.syx"), "Glass Pad");
    writePreset (file ("Other/a.syx"), "Other Pad");
    writePreset (file ("Other/b.syx"), "Other Lead");
    list (library);

    // The rows follow the keystroke before any listing is in.
    table->searchText = "pad";
    // Filters the rows already shown at once, then starts a listing for the new text.
    table->searchChanged();
    // "Deep Bass" has no "pad" in it; the two matching rows keep their order.
    EXPECT_EQ (names(), "Warm Pad|Glass Pad");
    EXPECT_TRUE (table->isListing());

    // Files changed between keystrokes: the next one filters what was shown,
    // and the listing behind it shows what a fresh listing shows.
    writePreset (file ("2.syx"), "Pad Bass");
    writePreset (file ("4.syx"), "Soft Pad");
    table->searchText = "pa";
    table->searchChanged();
    EXPECT_EQ (names(), "Warm Pad|Glass Pad");
    ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));
    // The finished listing adds the renamed and new presets in folder order: 1, 2, 3, 4.
    EXPECT_EQ (names(), "Warm Pad|Pad Bass|Glass Pad|Soft Pad");

    // Another folder asked for and not listed yet: the rows of this one are
    // not filtered in its place.
    table->loadData (file ("Other"));
    table->searchText = "lead";
    table->searchChanged();
    // The library's rows are left as they were rather than filtered by "lead".
    EXPECT_EQ (names(), "Warm Pad|Pad Bass|Glass Pad|Soft Pad");
    ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));
    // The Other listing applies the search, leaving "Other Lead" only.
    EXPECT_EQ (names(), "Other Lead");
}

TEST_F (PresetTable, AListingThatFindsTheFolderAsShownLeavesTheRowsAsTheUserArrangedThem)
{
    writePreset (file ("1.syx"), "Pad 1");
    writePreset (file ("2.syx"), "Bass");
    writePreset (file ("3.syx"), "Pad 2");
    list (library);

    // Sorted before the keystroke's listing is in: nothing changed on disk,
    // so the listing leaves the sort alone.
    table->searchText = "pad";
    table->searchChanged();
    // Sorts by the name column, descending: "Pad 2" before "Pad 1".
    table->sortOrderChanged (2, false);
    ASSERT_EQ (names(), "Pad 2|Pad 1");
    ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));
    // The listing finds the same files as before, so the user's descending order survives it.
    EXPECT_EQ (names(), "Pad 2|Pad 1");
}

TEST_F (PresetTable, AKeystrokeKeepsTheSelectedPresetsSelectedWhereverTheirRowsGo)
{
    writePreset (file ("1.syx"), "Warm Pad");
    writePreset (file ("2.syx"), "Deep Bass");
    writePreset (file ("3.syx"), "Glass Pad");
    writePreset (file ("4.syx"), "Soft Pad");
    list (library);
    // Rows 2 and 3 hold "Glass Pad" and "Soft Pad".
    select ({ 2, 3 });

    // Reads the selection back as preset names taken from the selected files, in row order.
    const auto selectedNames = [&]
    {
        juce::StringArray selected;
        for (const auto& f : table->getSelectedPresetFiles())
            selected.add (presetNameIn (f));
        return selected.joinIntoString ("|").toStdString();
    };

    // The rows move at the keystroke and again when its listing is in.
    struct Case { const char* typed; const char* rows; const char* selected; };
    // Trace: "pad" keeps both selected presets. "glass" hides Soft Pad, which drops it from the
    // selection. Clearing the search shows Soft Pad again, but unselected, so only Glass Pad stays
    // selected.
    const Case cases[] = {
        { "pad",   "Warm Pad|Glass Pad|Soft Pad", "Glass Pad|Soft Pad" },
        { "glass", "Glass Pad",                   "Glass Pad" },
        { "",      "Warm Pad|Deep Bass|Glass Pad|Soft Pad", "Glass Pad" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        table->searchText = c.typed;
        table->searchChanged();
        EXPECT_EQ (names(), c.rows);
        EXPECT_EQ (selectedNames(), c.selected) << "at the keystroke";
        ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));
        EXPECT_EQ (names(), c.rows);
        EXPECT_EQ (selectedNames(), c.selected) << "once the listing is in";
    }
}

TEST_F (PresetTable, WhatTheRowsHoldIsFilteredOnlyWhileItIsWhatTheTableWouldListNow)
{
    // A keystroke filters the rows shown only when they are a listing of the
    // folder as it is asked for now; otherwise the rows wait for the listing.
    writePreset (file ("1.syx"), "Warm Pad");
    writePreset (file ("2.syx"), "Lead");
    writePreset (file ("Sub/a.syx"), "Sub Pad");
    writePreset (file ("Gone/a.syx"), "Gone Pad");
    writePreset (file ("Gone/b.syx"), "Gone Lead");

    struct Case
    {
        const char* what;
        const char* folder;
        bool subfoldersBefore;
        std::function<void (PresetTable&)> change;   // made after the listing, before the keystroke
        const char* atKeystroke;                     // the rows at the keystroke "pad"
        const char* listed;                          // and once its listing is in
    };
    // An empty folder name makes file() return the library itself.
    const Case cases[] = {
        { "nothing changed", "", false, [] (PresetTable&) {},
          "Warm Pad", "Warm Pad" },
        { "subfolders asked for, not listed yet", "", false,
          [] (PresetTable& t) { t.table->searchSubfolders = true; t.table->reload(); },
          "Warm Pad|Lead", "Warm Pad|Gone Pad|Sub Pad" },
        { "subfolders no longer asked for, not listed yet", "", true,
          [] (PresetTable& t) { t.table->searchSubfolders = false; t.table->reload(); },
          "Warm Pad|Lead|Gone Pad|Gone Lead|Sub Pad", "Warm Pad" },
        { "the folder shown went away", "Gone", false,
          [] (PresetTable& t) { t.file ("Gone").deleteRecursively(); t.reload(); },
          "Gone Pad|Gone Lead", "Gone Pad|Gone Lead" },
    };

    // Each case traces whether a keystroke filters the current rows or leaves them alone. When
    // subfolders are asked for but not yet listed, the rows stay unfiltered ("Warm Pad|Lead")
    // until the listing brings "Gone Pad" and "Sub Pad". When subfolders are dropped, all five
    // rows stay until only "Warm Pad" is listed. When the shown folder is deleted, its rows stay
    // unfiltered even after the listing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh table for each case, so nothing carries over from the case before. It is sized
        // but not made visible.
        table = std::make_unique<PresetsDisplay> (nullptr);
        table->setBounds (0, 0, 320, 444);
        // Set before the first listing, so that the initial rows include the subfolders or leave
        // them out.
        table->searchSubfolders = c.subfoldersBefore;
        list (file (c.folder));

        // The change happens after the listing, so the rows no longer match what the table would
        // list now.
        c.change (*this);
        table->searchText = "pad";
        table->searchChanged();
        EXPECT_EQ (names(), c.atKeystroke) << "at the keystroke";
        ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));
        EXPECT_EQ (names(), c.listed) << "once the listing is in";
    }
}

TEST_F (PresetTable, CategoryNamesChangedOnDiskAreShownByTheListingBehindAKeystroke)
{
    writePreset (file ("1.syx"), "Warm Pad", 3);
    writePreset (file ("2.syx"), "Deep Bass", 1);
    list (library);
    ASSERT_NE (categoryCell (0), nullptr);
    ASSERT_EQ (categoryCell (0)->categoryBox.getText(), "Pads");

    // The category editor renamed two categories; the presets are as they were.
    writeCategories (DataLocations::getCategoriesFile(), { "Keys", "Low End", nullptr, "Strings & Pads" });
    table->searchText = "pad";
    table->searchChanged();
    ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));
    ASSERT_EQ (names(), "Warm Pad");
    ASSERT_NE (categoryCell (0), nullptr);
    // The listing that follows the keystroke reads the categories file again, so category 3 now
    // shows its new name.
    EXPECT_EQ (categoryCell (0)->categoryBox.getText(), "Strings & Pads");
    // The unnamed category stays an empty entry between "Low End" and "Strings & Pads".
    EXPECT_EQ (table->getRows().getCategoryNames().joinIntoString ("|"), "Keys|Low End||Strings & Pads");
}

TEST_F (PresetTable, EndingAnEditEndsItInEveryRowThatHasACellAlsoJustOffScreen)
{
    // The list keeps cells for a row above the first one shown and two below
    // the last; an editor left open in one of those (the row scrolled away
    // while the name was typed) must end too, or Return would rename the
    // preset that row shows after the next change.
    for (int i = 0; i < 80; ++i)
        writePreset (file (juce::String (i).paddedLeft ('0', 2) + ".syx"), "Preset " + juce::String (i));
    list (library);

    // The offsets cover the top, positions just past a row's start, a middle range and the far end
    // of the 80 rows.
    for (const int scrolledTo : { 0, 7, 200, 213, 1160 })
    {
        table->table.getViewport()->setViewPosition (0, scrolledTo);

        int cells = 0;
        for (int row = 0; row < table->getNumRows(); ++row)
        {
            auto* cell = nameCell (row);
            if (cell == nullptr)
                continue;
            ++cells;
            SCOPED_TRACE ("scrolled to " + std::to_string (scrolledTo) + ", row " + std::to_string (row));
            // Opens an editor in every row that currently has a cell, including rows just off
            // screen, and checks that exitEditing closes each one.
            table->enterEditing (cell);
            ASSERT_TRUE (cell->isEditing());
            table->exitEditing();
            EXPECT_FALSE (cell->isEditing()) << "the editor stayed open";
        }
        // At least 23 rows must have cells at every offset, so the loop above really tested
        // something.
        EXPECT_GT (cells, 22) << "scrolled to " << scrolledTo << ": the rows on screen have cells";
    }
}

TEST_F (PresetTable, ChoosingACategoryWritesWord17IntoThePresetFile)
{
    writePreset (file ("Pad.syx"), "Pad", 3, 5);
    // A copy of the file's words before the change, to compare against afterwards.
    const SysexReader before (file ("Pad.syx"));
    list (library);

    auto* cell = categoryCell (0);
    ASSERT_NE (cell, nullptr);
    // Id 2 is category index 1 ("Bass"), because ids are index plus one. The synchronous
    // notification writes the file before the next line.
    cell->categoryBox.setSelectedId (2, juce::sendNotificationSync);   // "Bass": category 1

    const SysexReader after (file ("Pad.syx"));
    EXPECT_EQ (after.getPresetCategory(), 1);
    // Words 18 up to the checksum word must be unchanged by the category change.
    for (int w = 18; w < SysexReader::checksumWord; ++w)
        ASSERT_EQ (after.getWord (w), before.getWord (w)) << "word " << w;
    // The write must not leave a second file or a temporary file behind.
    EXPECT_EQ (folderListing (library), "Pad.syx");
    EXPECT_TRUE (alerts.getAlerts().empty());

    // A preset file that went meanwhile: the user is told, nothing is made.
    file ("Pad.syx").deleteFile();
    // Choosing a category after the file is gone must raise exactly one alert and must not create
    // the file again.
    cell->categoryBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (alerts.getAlerts().size(), 1u);
    EXPECT_EQ (folderListing (library), "");
}

TEST_F (PresetTable, RenamingInPlaceRenamesThePresetAndItsFileOrRefusesWithAReason)
{
    struct Case
    {
        const char* typed;
        const char* expectedFolder;   // after the rename
        const char* expectedName;     // in the renamed file; nullptr: refused
    };
    // Trace: "Pad 1.2" renames both the file and the preset. "Bass" collides with Bass.syx, so
    // Pad's file becomes "Bass copy 1.syx" holding the name "Bass". Names with path separators, a
    // parent reference, only blanks or a colon are refused with an alert, and the files stay as
    // they are.
    const Case cases[] = {
        { "Pad 1.2",  "Bass.syx|Pad 1.2.syx",        "Pad 1.2" },
        { "Bass",     "Bass copy 1.syx|Bass.syx",    "Bass" },
        { "../Up",    "Bass.syx|Pad.syx",            nullptr },
        { "a/b",      "Bass.syx|Pad.syx",            nullptr },
        { "   ",      "Bass.syx|Pad.syx",            nullptr },
        { "x:y",      "Bass.syx|Pad.syx",            nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Empties the library before each case, so the folder listings compare from a known state.
        for (const auto& f : juce::RangedDirectoryIterator (library, false, "*"))
            f.getFile().deleteFile();
        writePreset (file ("Pad.syx"), "Pad");
        writePreset (file ("Bass.syx"), "Bass");
        const auto alertsBefore = alerts.getAlerts().size();
        list (library);
        // Rows are sorted by name, so row 1 is "Pad".
        ASSERT_EQ (names(), "Bass|Pad");

        auto* cell = nameCell (1);
        ASSERT_NE (cell, nullptr);
        table->enterEditing (cell);
        EXPECT_TRUE (cell->nameEditor.isVisible());
        EXPECT_FALSE (cell->nameLabel.isVisible());

        cell->nameEditor.setText (c.typed);
        // Return ends the edit and starts the rename; a listing follows, and the test waits for
        // it.
        cell->textEditorReturnKeyPressed (cell->nameEditor);
        ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));

        EXPECT_EQ (folderListing (library), c.expectedFolder);
        if (c.expectedName != nullptr)
        {
            EXPECT_EQ (alerts.getAlerts().size(), alertsBefore);
            // Picks the file to read: the numbered copy when the name was taken, otherwise the
            // typed name plus ".syx".
            const auto renamed = library.getChildFile (juce::String (c.expectedFolder).contains ("copy") ? "Bass copy 1.syx"
                                                                                                        : juce::String (c.typed) + ".syx");
            EXPECT_EQ (presetNameIn (renamed), c.expectedName);
        }
        else
        {
            ASSERT_EQ (alerts.getAlerts().size(), alertsBefore + 1);
            EXPECT_TRUE (alerts.getAlerts().back().message.isNotEmpty());
            EXPECT_EQ (presetNameIn (file ("Pad.syx")), "Pad");
        }
    }
}

TEST_F (PresetTable, EscapeOrAnotherRowOrFocusElsewhereEndsTheEditKeepingTheName)
{
    writePreset (file ("a.syx"), "Alpha");
    writePreset (file ("b.syx"), "Beta");
    list (library);

    // Way 0 is Escape, way 1 is selecting another row, and way 2 is loss of focus. Each must close
    // the editor without renaming.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE (way);
        auto* cell = nameCell (0);
        ASSERT_NE (cell, nullptr);
        table->enterEditing (cell);
        cell->nameEditor.setText ("Changed");

        if (way == 0)
            cell->textEditorEscapeKeyPressed (cell->nameEditor);
        else if (way == 1)
            select ({ 1 });
        else
            cell->textEditorFocusLost (cell->nameEditor);

        EXPECT_FALSE (cell->nameEditor.isVisible());
        EXPECT_TRUE (cell->nameLabel.isVisible());
        // Clicks go to the row again, so the next click selects it.
        bool self = true, children = true;
        // The cell must stop taking clicks itself once the edit ends, so a click reaches the row
        // and selects it.
        cell->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_EQ (presetNameIn (file ("a.syx")), "Alpha");
        EXPECT_EQ (folderListing (library), "a.syx|b.syx");
    }
}

TEST_F (PresetTable, TheMenuCopiesAndPastesAndPastingTwiceNumbersTheCopies)
{
    writePreset (file ("X.syx"), "X");
    writePreset (file ("Y.syx"), "Y");
    list (library);
    select ({ 0 });

    // The scripted dialog answers the next menu with item 2.
    dialogs.menuChoices = { 2 };   // Copy
    click (0, 2, rightButton());
    ASSERT_EQ (dialogs.asked.size(), 1u);
    // The name column's menu, as numbered items joined by '|'.
    EXPECT_EQ (dialogs.asked[0].text, "1 Rename|2 Copy|3 Paste|4 Reveal in finder|5 Delete");
    // Copy only records the selected file paths; no file is created.
    EXPECT_EQ (table->copiedPaths, juce::StringArray (file ("X.syx").getFullPathName()));

    // Pasting twice numbers the copies 1 and 2 next to the original, and X.syx is left as it is.
    for (const auto* expected : { "X copy 1.syx|X.syx|Y.syx", "X copy 1.syx|X copy 2.syx|X.syx|Y.syx" })
    {
        dialogs.menuChoices = { 3 };   // Paste, from the category column's menu
        click (1, 1, rightButton());
        ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));
        EXPECT_EQ (folderListing (library), expected);
    }
    // The category column's menu differs only in its first item.
    EXPECT_EQ (dialogs.asked.back().text, "1 Change category|2 Copy|3 Paste|4 Reveal in finder|5 Delete");
    EXPECT_EQ (table->getNumRows(), 4);
}

TEST_F (PresetTable, DeletingAsksFirstThenMovesTheSelectedPresetsToTheTrash)
{
    writePreset (file ("a.syx"), "Alpha");
    writePreset (file ("b.syx"), "Beta");
    writePreset (file ("c.syx"), "Gamma");
    list (library);

    struct Case { bool ok; std::initializer_list<int> selected; const char* left; };
    // Trace: declined, nothing moves. Nothing selected, the question says so and nothing moves.
    // Confirmed with rows 0 and 2, a.syx and c.syx go to the trash and b.syx stays.
    const Case cases[] = {
        { false, { 0, 2 }, "a.syx|b.syx|c.syx" },
        { true,  {},       "a.syx|b.syx|c.syx" },
        { true,  { 0, 2 }, "b.syx" },
    };
    for (const auto& c : cases)
    {
        select (c.selected);
        dialogs.confirmations = { c.ok };
        // The delete key acts on the selected rows after asking through the scripted dialog.
        table->deleteKeyPressed (0);
        ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));

        EXPECT_EQ (dialogs.asked.back().title, PresetsDisplay::deleteTitle);
        EXPECT_EQ (dialogs.asked.back().text, c.selected.size() == 0 ? "No preset is selected, so none will be moved."
                                                                      : "\"Alpha\"\n\"Gamma\"\n\nAre you sure ?");
        EXPECT_EQ (folderListing (library), c.left);
        // The selection is empty after every case, including the declined one.
        EXPECT_EQ (table->table.getNumSelectedRows(), 0);
    }
    EXPECT_EQ (names(), "Beta");
    // The files are moved into the test home's trash folder, not deleted.
    EXPECT_EQ (folderListing (home.getHome().getChildFile (".local/share/Trash/files")), "a.syx|c.syx");
}

TEST_F (PresetTable, TheDeleteQuestionNamesTheFirstFewPresetsAndCountsTheRest)
{
    const auto names = [] (int count)
    {
        juce::StringArray result;
        for (int i = 1; i <= count; ++i)
            result.add ("P" + juce::String (i));
        return result;
    };
    // Up to six names are listed in full. From seven on, the first five are listed, then a line
    // counts the rest: 7 gives "and 2 more (7 presets)".
    EXPECT_EQ (PresetsDisplay::deleteQuestion (names (1)), "\"P1\"\n\nAre you sure ?");
    EXPECT_EQ (PresetsDisplay::deleteQuestion (names (6)),
               "\"P1\"\n\"P2\"\n\"P3\"\n\"P4\"\n\"P5\"\n\"P6\"\n\nAre you sure ?");
    EXPECT_EQ (PresetsDisplay::deleteQuestion (names (7)),
               "\"P1\"\n\"P2\"\n\"P3\"\n\"P4\"\n\"P5\"\nand 2 more (7 presets)\n\nAre you sure ?");
}

TEST_F (PresetTable, AMenuClickActsOnWhatIsSelectedAfterItAndThatHoldsTheRowClicked)
{
    // Ctrl is the command key here, as on Linux: a Ctrl-click is also the
    // list's own gesture for adding a row to the selection or taking it out.
    writePreset (file ("a.syx"), "bass");
    writePreset (file ("b.syx"), "Brass");
    writePreset (file ("c.syx"), "Cello");
    list (library);
    ASSERT_EQ (names(), "bass|Brass|Cello");

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    struct Case { const char* gesture; juce::ModifierKeys mods; std::initializer_list<int> selected; int clicked;
                  const char* asked; const char* left; };
    // Trace: a Ctrl-click on a row in the selection deletes both selected presets. A Ctrl-click
    // outside it deletes only the clicked row. A right click inside the selection acts on all of
    // it, and a right click outside acts on the clicked row alone.
    const Case cases[] = {
        { "Ctrl-click in the selection",      ctrl,  { 0, 1 }, 0, "\"bass\"\n\"Brass\"", "c.syx" },
        { "Ctrl-click outside the selection", ctrl,  { 0, 1 }, 2, "\"Cello\"",             "a.syx|b.syx" },
        { "right click in the selection",     right, { 0, 1 }, 1, "\"bass\"\n\"Brass\"", "c.syx" },
        { "right click outside the selection", right, { 0 },   1, "\"Brass\"",             "a.syx|c.syx" },
    };
    for (const auto& c : cases)
    {
        // Keeps copies of the three presets, so that each case can put them back after its delete.
        LibraryTempFolder kept;
        for (const auto& f : library.findChildFiles (juce::File::findFiles, false, "*.syx"))
            f.copyFileTo (kept / f.getFileName());

        select (c.selected);
        // Item 5 of the menu is Delete, and the confirmation answers yes.
        dialogs.menuChoices = { 5 };        // Delete
        dialogs.confirmations = { true };

        // The click reaches the row as the user's does: the list box selects,
        // then hands it to the table (a mouse-up carries the button let go).
        auto* row = table->table.getComponentForRowNumber (c.clicked);
        ASSERT_NE (row, nullptr) << c.gesture;
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> at (200.0f, 5.0f);
        row->mouseDown (juce::MouseEvent (source, at, c.mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, row, row, now, at, now, 1, false));
        // The mouse-up carries the same modifiers as the mouse-down, which is the event the menu
        // is expected to follow.
        row->mouseUp (juce::MouseEvent (source, at, c.mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, row, row, now, at, now, 1, false));
        ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));

        ASSERT_FALSE (dialogs.asked.empty()) << c.gesture << ": no menu";
        EXPECT_EQ (dialogs.asked.back().kind, "confirm") << c.gesture;
        EXPECT_EQ (dialogs.asked.back().text, juce::String (c.asked) + "\n\nAre you sure ?") << c.gesture;
        EXPECT_EQ (folderListing (library), c.left) << c.gesture;

        // Back to the three presets for the next case.
        for (const auto& f : kept.folder.findChildFiles (juce::File::findFiles, false, "*.syx"))
            f.copyFileTo (file (f.getFileName()));
        // Lists the restored files again and clears the recorded dialogs for the next case.
        reload();
        dialogs.asked.clear();
    }
}

TEST_F (PresetTable, FilesFromTheFileManagerAreCopiedUnlessTheyAreAlreadyInTheFolder)
{
    writePreset (file ("Pads/inside.syx"), "Inside");
    LibraryTempFolder desktop;
    writePreset (desktop / "x.syx", "Dropped");
    list (library);

    // One file from outside the library and one already under the library's Pads folder.
    const juce::StringArray dropped { (desktop / "x.syx").getFullPathName(), file ("Pads/inside.syx").getFullPathName() };
    for (int i = 0; i < 2; ++i)
    {
        // Dropped twice. Each drop copies the outside file under a free name, while the file from
        // Pads is never copied into the folder shown.
        table->filesDropped (dropped, 10, 10);
        ASSERT_TRUE (waitFor ([&] { return ! table->isListing(); }));
    }
    EXPECT_EQ (folderListing (library), "Pads|x copy 1.syx|x.syx");
    // Only the two copies show up among the rows, both named "Dropped".
    EXPECT_EQ (names(), "Dropped|Dropped");
}

TEST_F (PresetTable, SharingAndDragsTakeThePresetsShownInTheSelectedRowsOfASortedFilteredTable)
{
    writePreset (file ("1.syx"), "Pad 10");
    writePreset (file ("2.syx"), "Lead");
    writePreset (file ("3.syx"), "Pad 2");
    writePreset (file ("4.syx"), "Pad 1");
    table->searchText = "pad";
    list (library);
    // Sorts by name, ascending. "Pad 10" comes after "Pad 2", so the order is numeric and "Lead"
    // is filtered out.
    table->sortOrderChanged (2, true);
    ASSERT_EQ (names(), "Pad 1|Pad 2|Pad 10");

    select ({ 0, 2 });
    const auto shared = table->getSelectedPresetFiles();
    ASSERT_EQ (shared.size(), 2);
    // Selected rows 0 and 2 map back to the files behind them: 4.syx ("Pad 1") and 1.syx ("Pad
    // 10").
    EXPECT_EQ (shared[0], file ("4.syx"));
    EXPECT_EQ (shared[1], file ("1.syx"));

    const auto description = table->getDragSourceDescription (table->table.getSelectedRows()).toString();
    // Each path is prefixed with "PresetsDisplay:", quoted, and the entries are joined by one
    // space, in row order.
    EXPECT_EQ (description, ("PresetsDisplay:" + file ("4.syx").getFullPathName()).quoted() + " "
                            + ("PresetsDisplay:" + file ("1.syx").getFullPathName()).quoted());

    // Sorting the other way keeps the same presets selected, now in the other order.
    table->sortOrderChanged (2, false);
    // Reversing the sort keeps the same presets selected, and the files now come back in the new
    // row order.
    EXPECT_EQ (table->getSelectedPresetFiles(), juce::Array<juce::File> ({ file ("1.syx"), file ("4.syx") }));
}
