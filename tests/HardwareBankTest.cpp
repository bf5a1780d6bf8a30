/*
 * Tests the hardware bank table of a librarian page with GoogleTest: how its cells show slot
 * numbers and preset names, how loaded and modified rows are styled, renaming a slot's preset in a
 * cell, playing a slot, and dropping presets or slots onto rows. The BankTable fixture writes 128
 * slot files, builds the page and borrows its bank. Its helpers scroll a row on screen before
 * reaching a cell, drive the name editor through an alt-click, and hand a drag description
 * straight to itemDropped. Each test then checks slot files, modified marks, MIDI recorded by the
 * fake ports, and alerts.
 */
#include "tests/LibrarianFixture.h"

#include "librarian/DragDescription.h"
#include "librarian/PresetsDisplay.h"

using namespace librarian_test;

namespace
{
    /** A librarian page on fake ports that record what is sent, its bank
        folder holding 128 named slot files ("Slot 0" ... "Slot 127"). */
    struct BankTable : LibrarianOnFakePorts
    {
        // Borrowed from page->hardwareBank after build(), so it is null until SetUp has run.
        HardwareBank* bank = nullptr;
        // Holds presets that come from outside the bank folder, used as drop sources.
        LibraryTempFolder library;

        void SetUp() override
        {
            // Runs before any slot file is written, because slotFile reads model->bankFolder.
            LibrarianOnFakePorts::SetUp();
            // The files are written before build(), so the bank's first load already sees all 128
            // rows.
            for (int slot = 0; slot < 128; ++slot)
                writePreset (slotFile (slot), "Slot " + juce::String (slot), 0, slot);

            build();
            bank = page->hardwareBank.get();
        }

        // Asks HardwareBankSlots for the path, so tests and bank agree on how slot files are
        // named.
        juce::File slotFile (int slot) const     { return HardwareBankSlots::slotFile (model->bankFolder, slot); }
        juce::String nameIn (int slot) const     { return presetNameIn (slotFile (slot)); }

        HardwareBank::ValueCustomComponent* cell (int row, int column)
        {
            // Scrolls first so that getCell has a component for the row; shown() reports "(no
            // cell)" if it still returns null.
            bank->table.scrollToEnsureRowIsOnscreen (row);
            return bank->getCell (row, column);
        }

        juce::String shown (int row, int column)
        {
            auto* c = cell (row, column);
            return c != nullptr ? c->nameLabel.getText() : juce::String ("(no cell)");
        }

        /** What the user's typing and Return in a cell's editor end in. */
        void rename (int row, int column, const juce::String& typed)
        {
            // These ASSERTs return from this helper only, not from the calling test, so a failed
            // open is followed by the caller's own checks failing.
            auto* c = cell (row, column);
            ASSERT_NE (c, nullptr);
            bank->cellClicked (row, column, mouseEvent (*c, juce::ModifierKeys::altModifier));
            ASSERT_TRUE (c->isEditing());
            c->nameEditor.setText (typed);
            c->textEditorReturnKeyPressed (c->nameEditor);
        }

        void drop (const juce::String& description, int row)
        {
            // The table is passed as the source component and the position is left empty; the row
            // is given to itemDropped directly.
            juce::DragAndDropTarget::SourceDetails details (description, &bank->table, {});
            bank->itemDropped (details, row);
        }
    };
}

//==============================================================================
TEST_F (BankTable, CellsShowTheSlotNumberAndThePresetName)
{
    // An empty name in slot 9 must show as "(no name)". reloadFolder is needed before the table
    // reflects a file changed on disk.
    writePreset (slotFile (9), "");
    bank->reloadFolder();

    // The number column pads to three digits: row 9 gives "009", 99 gives "099", 127 stays "127".
    const struct { int row; const char* id; const char* name; } cases[] = {
        { 0, "000", "Slot 0" }, { 9, "009", "(no name)" }, { 10, "010", "Slot 10" },
        { 99, "099", "Slot 99" }, { 100, "100", "Slot 100" }, { 127, "127", "Slot 127" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (shown (c.row, 1), c.id) << "row " << c.row;
        EXPECT_EQ (shown (c.row, 2), c.name) << "row " << c.row;
    }
    EXPECT_EQ (bank->getNumRows(), 128);
}

TEST_F (BankTable, TheLoadedRowIsGoldAndModifiedRowsAreItalic)
{
    // Plain rows are 13.0 high, a loaded row is 13.5 and gold, and a modified row is 15.0 and
    // italic whether it is loaded or not.
    const struct { int row; bool loaded, modified; float height; bool italic; juce::Colour colour; } cases[] = {
        { 1, false, false, 13.0f, false, juce::Colour (200, 150, 50) },
        { 2, true,  false, 13.5f, false, juce::Colours::gold },
        { 3, false, true,  15.0f, true,  juce::Colour (200, 150, 50) },
        { 4, true,  true,  15.0f, true,  juce::Colours::gold },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("row " + juce::String (c.row).toStdString());
        // The rows share one bank->slots, so marks from the previous case are cleared first.
        bank->slots.clearAllModified();
        if (c.modified)
            bank->slots.setModified (c.row);
        // An empty juce::File means no slot is loaded.
        page->setLoadedFile (c.loaded ? slotFile (c.row) : juce::File());
        bank->reloadFolder();

        auto* label = &cell (c.row, 2)->nameLabel;
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), c.height);
        EXPECT_EQ (label->getFont().isItalic(), c.italic);
        // Only modified rows use markedSlotFace, so the typeface test is tied to the modified
        // flag.
        EXPECT_EQ (label->getFont().getTypefaceName() == HardwareBank::markedSlotFace, c.modified);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), c.colour);
    }
}

TEST_F (BankTable, AMarkedSlotsNameIsDrawnInATrueItalicInTheUnmarkedNamesPlace)
{
    // The text of a name as the label draws it: how far its strokes lean
    // (the change of the ink's mean x per row downwards, in pixels: about
    // -0.2 for an italic, 0 upright) and where its ink lies.
    struct Ink { double lean = 0, top = 0, bottom = 0; };
    // Fits a weighted least-squares line of each pixel row's ink centre against y. lean = (Σw·Σwym
    // − Σwy·Σwm) / (Σw·Σwy² − (Σwy)²). If the centre moves from x 10 at y 0 to x 8 at y 10, lean
    // is −0.2.
    const auto inkOf = [] (juce::Label& label)
    {
        const auto image = label.createComponentSnapshot (label.getLocalBounds(), false);
        double sw = 0, sy = 0, sm = 0, syy = 0, sym = 0;
        // A top of −1 means no inked row has been met yet; the asserts below use it to detect an
        // empty label.
        Ink ink { 0, -1, -1 };
        for (int y = 0; y < image.getHeight(); ++y)
        {
            double weight = 0, moment = 0;
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto alpha = image.getPixelAt (x, y).getAlpha() / 255.0;
                weight += alpha;
                moment += alpha * x;
            }
            // Rows whose total alpha is under half a pixel count as blank and take no part in the
            // fit or in top and bottom.
            if (weight < 0.5)
                continue;
            if (ink.top < 0)
                ink.top = y;
            ink.bottom = y;
            const auto meanX = moment / weight;
            sw += weight; sy += weight * y; sm += weight * meanX; syy += weight * y * y; sym += weight * y * meanX;
        }
        // With no ink, lean stays 0 rather than dividing by zero.
        if (sw > 0)
            ink.lean = (sw * sym - sy * sm) / (sw * syy - sy * sy);
        return ink;
    };

    // Letters of upright strokes only, so any lean is the face's.
    for (const int slot : { 3, 4 })
        writePreset (slotFile (slot), "lllll lllll lllll");
    // Slots 3 and 4 hold the same text, so only the mark on 4 can make them differ.
    bank->slots.setModified (4);
    bank->reloadFolder();

    const auto upright = inkOf (cell (3, 2)->nameLabel);
    const auto marked = inkOf (cell (4, 2)->nameLabel);
    ASSERT_GE (upright.top, 0) << "no unmarked name drawn";
    ASSERT_GE (marked.top, 0) << "no marked name drawn";

    // The bounds leave a margin around 0 and −0.2, so anti-aliasing noise does not flip either
    // result.
    EXPECT_GT (upright.lean, -0.05) << "the unmarked name leans";
    EXPECT_LT (marked.lean, -0.12) << "the marked name is drawn upright";

    // It keeps to the unmarked names' middle line (a face without Arial's
    // metrics drew it 4 pixels lower).
    EXPECT_NEAR ((marked.top + marked.bottom) / 2, (upright.top + upright.bottom) / 2, 1.5)
        << "marked ink " << marked.top << " to " << marked.bottom << ", unmarked " << upright.top << " to " << upright.bottom;
}

TEST_F (BankTable, RowBackgroundsMarkTheSelectionAndTheDropTarget)
{
    // Row 2 is selected and row 4 is marked as the drop target, so both rows should get a tinted
    // background.
    bank->table.selectRow (2);
    bank->dragRow = 4;
    const auto image = bank->table.createComponentSnapshot (bank->table.getLocalBounds());
    const auto rowHeight = bank->table.getRowHeight();

    // Samples the vertical middle of a row; any alpha counts as tint.
    auto tinted = [&] (int row, int x) { return image.getPixelAt (x, row * rowHeight + rowHeight / 2).getAlpha() > 0; };
    // Left of the slot number's text, right of the names.
    EXPECT_TRUE (tinted (2, 50));
    EXPECT_TRUE (tinted (4, 50));
    EXPECT_FALSE (tinted (3, 50));
    // At x 225 even the selected row is untinted, which limits the tint to the first 220 pixels.
    EXPECT_FALSE (tinted (2, 225)) << "only the first 220 pixels";
}

//==============================================================================
TEST_F (BankTable, RenamingInACellRenamesTheSlotsPreset)
{
    for (const int column : { 1, 2 })
    {
        SCOPED_TRACE ("column " + std::to_string (column));
        bank->slots.clearAllModified();
        // Cleared so the assertion below proves that the rename itself asks for the selectors to
        // be rebuilt.
        page->selectorsNeedRebuild = false;

        auto* c = cell (5, column);
        bank->cellClicked (5, column, mouseEvent (*c, juce::ModifierKeys::altModifier));
        // In the second pass, column 2 already shows "Warm Pad 1" from the first pass's rename
        // through column 1.
        EXPECT_EQ (c->nameEditor.getText(), column == 1 ? "005" : "Warm Pad 1") << "the editor starts with the cell's text";

        // Either column renames the preset; the number column never changes the slot number.
        rename (5, column, "Warm Pad " + juce::String (column));
        EXPECT_EQ (nameIn (5), "Warm Pad " + juce::String (column));
        EXPECT_TRUE (bank->slots.isModified (5));
        // An edit leaves the bank out of sync with the instrument until it is sent.
        EXPECT_FALSE (bank->slots.isInSync());
        EXPECT_TRUE (page->selectorsNeedRebuild.load());
        EXPECT_EQ (shown (5, 1), "005") << "the number stays";
        EXPECT_EQ (shown (5, 2), "Warm Pad " + juce::String (column));
        EXPECT_FALSE (cell (5, column)->isEditing());
    }
    EXPECT_TRUE (alerts.getAlerts().empty());
    // Auto-send is off in this fixture, so a rename sends nothing.
    EXPECT_TRUE (midi.provider->getSentMessages().empty()) << "auto-send is off";
}

TEST_F (BankTable, ASlotTakesAnyNameThePresetHoldsAsTyped)
{
    // The slot file keeps its number, so names no file could carry are fine;
    // only what a preset cannot hold changes.
    struct Case { const char* typed; const char* stored; };
    // Every case is typed into slot 6 and read back from its file and its cell. The emoji lies
    // beyond what a preset name holds and becomes "?".
    const Case cases[] = {
        { "Lead: Bright",       "Lead: Bright" },
        { "?",                  "?" },
        { "<Pad>",              "<Pad>" },
        { "Aux",                "Aux" },
        { "Con",                "Con" },
        { ".Lead",              ".Lead" },
        { "Lead.",              "Lead." },
        { "  Pad  ",            "  Pad  " },
        { "   ",                "   " },
        { "",                   "" },                       // shown as "(no name)"
        { "a/b\\c",             "a/b\\c" },
        { "..",                 ".." },
        { "Caf\xc3\xa9 \xe2\x99\xaf",  "Caf\xc3\xa9 \xe2\x99\xaf" },      // within what a word holds
        { "Keys \xf0\x9f\x8e\xb9",     "Keys ?" },                  // beyond it: "?"
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto typed = juce::String::fromUTF8 (c.typed);
        const auto stored = juce::String::fromUTF8 (c.stored);
        // Cleared so that each case must set slot 6's mark again.
        bank->slots.clearAllModified();

        rename (6, 2, typed);

        EXPECT_EQ (nameIn (6), stored);
        EXPECT_EQ (shown (6, 2), stored.isEmpty() ? "(no name)" : stored);
        EXPECT_TRUE (bank->slots.isModified (6));
        // The file stays 381 bytes for every name, empty or long.
        EXPECT_EQ (slotFile (6).getSize(), 381);
    }
    // GoogleTest evaluates the streamed message only on failure, when the list is non-empty, so
    // indexing [0] there is valid.
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts()[0].message;

    // More than a preset holds (the top bar's field has no limit): cut to 16.
    ASSERT_TRUE (bank->setPresetName (6, "Seventeen Letters").wasOk());
    EXPECT_EQ (nameIn (6), "Seventeen Letter");
}

TEST_F (BankTable, AnEditEndsWithoutARenameOnEscapeFocusLossOrTheSameText)
{
    // Snapshot of slot 8's bytes, compared after the edits that should change nothing.
    const auto before = contentOf (slotFile (8));

    auto* c = cell (8, 1);
    bank->cellClicked (8, 1, mouseEvent (*c, juce::ModifierKeys::altModifier));
    c->nameEditor.setText ("Never kept");
    // Escape closes the editor and drops the typed text.
    c->textEditorEscapeKeyPressed (c->nameEditor);
    EXPECT_FALSE (c->isEditing());

    c = cell (8, 2);
    bank->cellClicked (8, 2, mouseEvent (*c, juce::ModifierKeys::altModifier));
    // Return with unchanged text keeps the editor open; only focus loss closes it, and nothing is
    // written.
    c->textEditorReturnKeyPressed (c->nameEditor);   // "Slot 8" unchanged
    EXPECT_TRUE (c->isEditing()) << "open until it loses the focus";
    c->textEditorFocusLost (c->nameEditor);
    EXPECT_FALSE (c->isEditing());

    EXPECT_EQ (contentOf (slotFile (8)), before);
    EXPECT_FALSE (bank->slots.isModified (8));

    // No more than 16 characters can be typed.
    bank->cellClicked (8, 2, mouseEvent (*c, juce::ModifierKeys::altModifier));
    c->nameEditor.setText ({});
    // Of 27 typed characters, only the first 16 are kept.
    c->nameEditor.insertTextAtCaret ("A name that is far too long");
    EXPECT_EQ (c->nameEditor.getText(), "A name that is f");
}

//==============================================================================
TEST_F (BankTable, ADoubleClickPlaysTheSlotOnTheInstrumentsChannel)
{
    // An empty setting plays on channel 1; both "15" and "20" play on channel 16.
    const struct { const char* channelSetting; int channel; } cases[] = { { "", 1 }, { "15", 16 }, { "20", 16 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channelSetting);
        model->properties->setValue ("MIDI_CH_IN", c.channelSetting);
        midi.provider->clearSent();

        // A double-click on row 5 sends program change 5, loads slot 5's file, makes row 5 active
        // and points the preset selector at the bank folder.
        bank->cellDoubleClicked (5, 1, mouseEvent (bank->table));
        EXPECT_EQ (sent(), std::vector<juce::String> { hexOf (juce::MidiMessage::programChange (c.channel, 5)) });
        EXPECT_EQ (page->getLoadedFile(), slotFile (5));
        EXPECT_EQ (bank->getActiveRow(), 5);
        EXPECT_EQ (model->properties->getValue ("PresetSelectorFolder"), model->bankFolder.getFullPathName());

        // 250 ms later the instrument is asked for the slot's sound.
        ASSERT_TRUE (waitFor ([this] { return sent().size() == 2; }, 1000));
        EXPECT_EQ (sent()[1], "F0 04 08 06 04 05 00 00 00 00 00 00 00 00 00 00 F7");
    }
}

TEST_F (BankTable, AStrayFilePastTheSlotsIsARowThatPlaysProgramZero)
{
    // The stray file has no slot number and appears past the 128 slots, at row 128.
    writePreset (model->bankFolder.getChildFile ("zz stray.syx"), "Stray");
    bank->reloadFolder();
    ASSERT_EQ (bank->getNumRows(), 129);
    EXPECT_EQ (shown (128, 2), "Stray");

    // A row past the slots has no program number of its own, so program 0 is sent.
    bank->sendProgramChange (128);
    EXPECT_EQ (sent().front(), hexOf (juce::MidiMessage::programChange (model->getInstrumentChannel(), 0)));
    EXPECT_EQ (page->getLoadedFile(), model->bankFolder.getChildFile ("zz stray.syx"));
    ASSERT_TRUE (waitFor ([this] { return sent().size() == 2; }, 1000));
    EXPECT_EQ (sent()[1], "F0 04 08 06 04 00 00 00 00 00 00 00 00 00 00 00 F7") << "a request the instrument can read";

    // setModified ignores any row past slot 127, so such a row never carries a mark.
    bank->slots.setModified (128);
    EXPECT_FALSE (bank->slots.isModified (128)) << "no mark past the slots";
}

//==============================================================================
TEST_F (BankTable, DropsCopyPresetsIntoSlotsAndSwapSlots)
{
    std::vector<juce::File> presets;
    for (int i = 0; i < 3; ++i)
    {
        presets.push_back (library / ("Dropped " + juce::String (i) + ".syx"));
        // Three library presets, dropped together in the first case.
        writePreset (presets.back(), "Dropped " + juce::String (i), 0, 100 + i);
    }
    const juce::Array<juce::File> all { presets[0], presets[1], presets[2] };

    struct Case
    {
        const char* what;
        juce::String description;
        int row;
        std::vector<std::pair<int, juce::String>> names;   // slot -> name afterwards
        std::vector<int> marked;
    };
    // Three presets dropped on row 126 fill 126 and 127 only, leaving 125 alone. Two dragged slots
    // onto row 7 rotate: 7 gets 4, 4 gets 3, and 3 gets 7. A slot dropped on itself is still
    // marked. A category, or a drop below the last row (−1), changes nothing.
    const Case cases[] = {
        { "three presets onto row 126", DragDescription::forPresetFiles (all), 126,
          { { 125, "Slot 125" }, { 126, "Dropped 0" }, { 127, "Dropped 1" } }, { 126, 127 } },
        { "slot 3 onto row 7", "HardwareBank3", 7, { { 3, "Slot 7" }, { 7, "Slot 3" } }, { 3, 7 } },
        { "slot 3 onto itself", "HardwareBank3", 3, { { 3, "Slot 3" } }, { 3 } },
        { "slots 3 and 4 onto row 7 rotate", "HardwareBank3 HardwareBank4", 7,
          { { 7, "Slot 4" }, { 4, "Slot 3" }, { 3, "Slot 7" } }, { 3, 4, 7 } },
        { "a category", "CategoriesEditor:3", 7, { { 7, "Slot 7" } }, {} },
        { "below the last row", "HardwareBank3", -1, { { 3, "Slot 3" } }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every slot is rewritten because the previous case moved names around.
        for (int slot = 0; slot < 128; ++slot)
            writePreset (slotFile (slot), "Slot " + juce::String (slot), 0, slot);
        bank->slots.clearAllModified();
        bank->reloadFolder();

        drop (c.description, c.row);

        for (const auto& [slot, name] : c.names)
        {
            EXPECT_EQ (nameIn (slot), name) << "slot " << slot;
            EXPECT_EQ (shown (slot, 2), name) << "slot " << slot << " as the table shows it";
        }
        // The expected marks are listed in ascending slot order.
        EXPECT_EQ (bank->slots.getModifiedSlots(), c.marked);
    }
    EXPECT_TRUE (alerts.getAlerts().empty());
}

TEST_F (BankTable, PresetFilesDroppedFromTheDesktopFillSlotsFromTheRowTheyLandOn)
{
    const auto good = library / "Good.syx";
    writePreset (good, "From desktop");
    const auto bad = library / "Not a preset.syx";
    bad.replaceWithText ("hello");

    const auto rowHeight = bank->table.getRowHeight();
    // A y of 10 row heights plus 3 lands in row 10. The second file would go to row 11, but it is
    // no preset, so slot 11 keeps its name and one copy-failed alert names the file.
    bank->filesDropped ({ good.getFullPathName(), bad.getFullPathName() }, 30, 10 * rowHeight + 3);

    EXPECT_EQ (nameIn (10), "From desktop");
    EXPECT_EQ (nameIn (11), "Slot 11") << "a file that is no preset changes no slot";
    EXPECT_EQ (bank->slots.getModifiedSlots(), std::vector<int> { 10 });
    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    EXPECT_EQ (alerts.getAlerts()[0].title, HardwareBank::copyFailedTitle);
    EXPECT_TRUE (alerts.getAlerts()[0].message.contains ("Not a preset.syx")) << alerts.getAlerts()[0].message;
}

TEST_F (BankTable, WithAutoSendADropIsStoredOnTheInstrumentAtOnce)
{
    // With auto-send on, the rotation of slots 3, 4 and 7 is stored right away, one message per
    // slot in slot order, and the marks are cleared.
    page->autoSendToggle->setToggleState (true, juce::dontSendNotification);
    drop ("HardwareBank3 HardwareBank4", 7);

    const auto stores = sent();
    ASSERT_EQ (stores.size(), 3u);
    EXPECT_TRUE (stores[0].startsWith ("F0 04 08 05 01 03"));
    EXPECT_TRUE (stores[1].startsWith ("F0 04 08 05 01 04"));
    EXPECT_TRUE (stores[2].startsWith ("F0 04 08 05 01 07"));
    EXPECT_TRUE (bank->slots.getModifiedSlots().empty());
    EXPECT_TRUE (bank->slots.isInSync());
}

TEST_F (BankTable, AnEditWhoseMarksCannotBeStoredIsRefusedWithAnAlertNamingTheMarksFileAndItsReason)
{
    // A folder where the marks file belongs: no mark can be stored, so no
    // edit may change a slot, even with auto-send on.
    const auto marksFile = model->bankFolder.getChildFile (HardwareBankSlots::marksFileName);
    // A directory is put where the marks file goes, so storing any mark fails.
    marksFile.deleteFile();
    ASSERT_TRUE (marksFile.createDirectory().wasOk());
    page->autoSendToggle->setToggleState (true, juce::dontSendNotification);
    const auto dropped = library / "Dropped.syx";
    writePreset (dropped, "Dropped");

    // Snapshot of every slot file, compared after each refused gesture.
    std::vector<juce::MemoryBlock> before;
    for (int slot = 0; slot < 128; ++slot)
        before.push_back (contentOf (slotFile (slot)));

    struct Case { const char* what; std::function<void()> gesture; const char* title; };
    const Case cases[] = {
        { "slots dragged onto a row",        [&] { drop (DragDescription::forBankSlots ({ 3, 4 }), 7); },       HardwareBank::copyFailedTitle },
        { "a preset dragged from the table", [&] { drop (DragDescription::forPresetFiles ({ dropped }), 9); }, HardwareBank::copyFailedTitle },
        { "a preset file from the desktop",  [&] { bank->filesDropped ({ dropped.getFullPathName() }, 30, 10 * bank->table.getRowHeight() + 3); },
                                                                                                                 HardwareBank::copyFailedTitle },
        { "a rename in a cell",              [&] { rename (12, 2, "Renamed"); },                                  HardwareBank::renameFailedTitle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Alerts accumulate across cases, so each case expects exactly one more than before its
        // gesture.
        const auto told = alerts.getAlerts().size();
        c.gesture();

        ASSERT_EQ (alerts.getAlerts().size(), told + 1);
        const auto alert = alerts.getAlerts().back();
        EXPECT_EQ (alert.title, c.title);
        // The message names the marks file's quoted path and says that it is a folder.
        EXPECT_TRUE (alert.message.contains (marksFile.getFullPathName().quoted())) << alert.message;
        EXPECT_TRUE (alert.message.contains ("is a folder")) << alert.message;
        for (int slot = 0; slot < 128; ++slot)
            ASSERT_TRUE (contentOf (slotFile (slot)) == before[(size_t) slot]) << "slot " << slot << " now holds " << nameIn (slot);
        EXPECT_TRUE (bank->slots.getModifiedSlots().empty());
        EXPECT_EQ (shown (12, 2), "Slot 12");
    }
    // Auto-send is on, yet every gesture was refused, so nothing may be sent; front() is read only
    // when the check fails.
    EXPECT_TRUE (sent().empty()) << "a refused edit was sent: " << sent().front();
}

TEST_F (BankTable, DraggedRowsAreDescribedByTheirSlotNumbers)
{
    juce::SparseSet<int> rows;
    // addRange takes a half-open range, so {r, r + 1} adds the single row r.
    for (int r : { 3, 4, 10 })
        rows.addRange ({ r, r + 1 });
    EXPECT_EQ (bank->getDragSourceDescription (rows).toString(), "HardwareBank3 HardwareBank4 HardwareBank10");
}

TEST_F (BankTable, AnEmptyBankFolderHasNoRowsAndTakesNoDrop)
{
    // With every slot file deleted, the reload finds no rows.
    for (int slot = 0; slot < 128; ++slot)
        slotFile (slot).deleteFile();
    bank->reloadFolder();
    EXPECT_EQ (bank->getNumRows(), 0);

    const auto preset = library / "P.syx";
    writePreset (preset, "P");
    // A drop on row 0 of an empty table must not create a file in the bank folder.
    drop (DragDescription::forPresetFiles ({ preset }), 0);
    EXPECT_EQ (model->bankFolder.getNumberOfChildFiles (juce::File::findFiles, "*.syx"), 0);
}
