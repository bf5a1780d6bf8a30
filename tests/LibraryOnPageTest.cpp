// The preset library with the editor and its librarian page around it, on the
// simulated instrument: the top bar's selectors, save, save as and rename,
// and what the preset table and the folder tree do through the page.

#include "tests/LibrarianFixture.h"
#include "tests/ScopedOwnerPermissions.h"
#include "tests/ScopedRefusedRename.h"
#include "tests/ScriptedLibraryDialogs.h"

#include "librarian/DragDescription.h"
#include "librarian/NaturalSort.h"
#include "librarian/PresetsDisplay.h"
#include "librarian/Presetsbrowser.h"

#include <cerrno>
#include <cstring>
#include <optional>

using namespace librarian_test;

namespace
{
    // Prefix of the hex text that marks a received message as an edit-buffer send in these tests.
    // countReceived matches messages by their leading text, so this must be spelled exactly as
    // received() writes its messages.
    const juce::String editBufferSend = "F0 04 08 04 05";

    // Builds on the LibrarianWithInstrument fixture and uses its model, editor, page, bank and
    // simulated instrument. The helpers below reach the page's controls and wait out its
    // background work, so that each test can act like a user and then check the files, the model
    // and what the instrument received.
    struct LibraryOnPage : LibrarianWithInstrument
    {
        // Scripted answers for the library's questions: a test fills filesToSave, confirmations or
        // menuChoices before a gesture, and reads asked afterwards to see what was asked.
        ScriptedLibraryDialogs libraryDialogs;

        // The library root is the one the model holds, and every test file path below is built
        // under it.
        juce::File library() const                      { return model->libraryFolder; }
        // The path may hold slashes, as in "Test/a.syx", and then names a file in a subfolder of
        // the library.
        juce::File inLibrary (const juce::String& path) const   { return library().getChildFile (path); }

        // The top bar's controls are looked up by name in the editor on each call. A renamed
        // component breaks every test that uses these helpers.
        juce::ComboBox& categorySelector() const   { return *findChild<juce::ComboBox> (*editor, "categorySelector_k"); }
        juce::ComboBox& presetSelector() const     { return *findChild<juce::ComboBox> (*editor, "presetSelector_k"); }
        juce::Label& presetLabel() const           { return *findChild<juce::Label> (*editor, "presetSelectorLabel_l"); }
        // The preset table is the page's presetsDisplay. Rows, selection and renames in it are
        // driven directly through its methods.
        PresetsDisplay& table() const              { return *page->presetsDisplay; }

        /** The two unnamed buttons of the top bar: save, then save as. */
        juce::Button& saveButton (int which = 0) const
        {
            // Walks the editor's direct children in order and counts only ImageButtons with an
            // empty name. `which` counts down at each match: for which = 1 the first match sees 1
            // == 0 (false) and becomes 0, and the second match returns. Save must therefore come
            // before save as among the children.
            for (auto* child : editor->getChildren())
                if (auto* button = dynamic_cast<juce::ImageButton*> (child); button != nullptr && button->getName().isEmpty())
                    if (which-- == 0)
                        return *button;
            // Throwing fails the test at the call instead of handing back a reference to nothing.
            throw std::runtime_error ("no such button");
        }
        // Save as is the second unnamed image button in child order.
        juce::Button& saveAsButton() const   { return saveButton (1); }

        /** A slot selected for playing, with the instrument's answer to the
            request that follows already in. */
        void playSlot (int slot)
        {
            // The program change goes out through the bank, as a selection in its table would. The
            // waits below let every step it starts finish before the test goes on.
            bank->sendProgramChange (slot);
            // An ASSERT inside this void helper returns only from the helper, and the calling test
            // goes on. A failed wait therefore shows as a failure here, followed by the failures
            // it causes later.
            ASSERT_TRUE (waitFor ([this] { return ! page->isTimerRunning (PanelLibrarian::activeSlotTimer); }));
            ASSERT_TRUE (instrument.waitUntilIdle());
            // The answer is written into the slot file behind the scenes: the
            // test's own edits of the slot must come after it.
            ASSERT_TRUE (page->getSlotWrites().waitUntilIdle (5000));
            // Handles messages posted during the exchange before the model is pointed at the slot
            // file.
            deliverPendingMessages();
            // Loads the slot file into the model, so the loaded preset matches what the slot file
            // now holds.
            ASSERT_TRUE (model->loadPreset (slotFile (slot), false));
            // Clears the log so that counts taken afterwards see only what the test's own gesture
            // sent.
            instrument.clearReceivedMessages();
        }

        /** The selectors show this folder, as after a double click in a table. */
        void showInSelectors (const juce::File& folder)
        {
            // The selectors read their folder from this property. A double click in the preset
            // table writes the same property (see the double-click test), so setting it here puts
            // the page in the same state.
            model->properties->setValue ("PresetSelectorFolder", folder.getFullPathName());
            // The rebuild itself runs later, on the page's side; raising the flag only asks for
            // it.
            page->selectorsNeedRebuild = true;
            waitForSelectors();
        }

        void waitForSelectors()
        {
            // All three must be clear: the rebuild request, the editor's folder listing and the
            // pending selection update. Any one of them alone can still be in progress when
            // another has finished. The flags are atomics, read with load().
            ASSERT_TRUE (waitFor ([this] { return ! page->selectorsNeedRebuild.load() && ! editor->isListingSelectorFolder()
                                                  && ! page->selectionNeedsUpdate.load(); }));
        }

        void waitForTable()
        {
            // The table lists its folder in the background; rows checked before this returns may
            // be stale.
            ASSERT_TRUE (waitFor ([this] { return ! table().isListing(); }));
        }

        // Writes each item as "id text" and joins them with "|", e.g. "1 Alpha|2 (no name)". One
        // string comparison then checks the ids, the texts and their order together.
        static std::string items (const juce::ComboBox& box)
        {
            juce::StringArray texts;
            for (int i = 0; i < box.getNumItems(); ++i)
                texts.add (juce::String (box.getItemId (i)) + " " + box.getItemText (i));
            return texts.joinIntoString ("|").toStdString();
        }

        /** How many of the received messages begin with `start`. */
        int countReceived (const juce::String& start) const
        {
            // Counts by prefix of each message's hex text. Two edit-buffer sends give 2, whatever
            // bytes follow the prefix.
            int n = 0;
            for (const auto& m : received())
                n += m.startsWith (start) ? 1 : 0;
            return n;
        }

        // Reads the name from a copy of the model's current preset, so this shows unsaved renames
        // too.
        juce::String currentName() const   { return model->getCurrentPresetCopy().getPresetName(); }

        /** Turns a sound parameter in the model, as a knob would. */
        void changeTheSound (float value)
        {
            // The filter cutoff parameter stands for any sound change. Tests give it a distinct
            // value and later check that this value survives a save or rename.
            const auto index = model->parameters.getParameterIDFromName ("FilterCutoffFreq");
            model->applyParameter (index, value, false);
        }

        // Reads back the same parameter that changeTheSound sets.
        float theSound() const
        {
            // The model's getParameter is deprecated; the warning is silenced only for this one
            // read.
            JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
            return model->getParameter (model->parameters.getParameterIDFromName ("FilterCutoffFreq"));
            JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        }

        /** A click of the mouse on the editor at a point, with these keys. */
        void clickEditorAt (juce::Point<int> at, juce::ModifierKeys mods)
        {
            // Builds a single mouse-down event on the main mouse source, with a click count of 1
            // and the editor as both event and origin component. Calling mouseDown directly needs
            // no real desktop input and sends no mouse-up.
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            const auto now = juce::Time::getCurrentTime();
            const auto p = at.toFloat();
            editor->mouseDown (juce::MouseEvent (source, p, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                                 editor.get(), editor.get(), now, p, now, 1, false));
        }
    };
}

//==============================================================================
TEST_F (LibraryOnPage, TheSelectorListsOnlyPresetFilesAndNamesAPresetWithoutNameSo)
{
    // One good preset, a text file, a .syx of 380 bytes (a written preset file has 381, see the
    // checksum test) and a preset with an empty name. Only a and d may show.
    writePreset (inLibrary ("Test/a.syx"), "Alpha", 0);
    inLibrary ("Test/b.txt").replaceWithText ("not a preset");
    writeJunk (inLibrary ("Test/c.syx"), 380);
    writePreset (inLibrary ("Test/d.syx"), "", 1);

    showInSelectors (inLibrary ("Test"));
    // The text file and the junk file get no items; the nameless preset is shown as "(no name)".
    EXPECT_EQ (items (presetSelector()), "1 Alpha|2 (no name)");
    // Categories are listed in the order they first occur in the folder: a.syx has category 0
    // (Keys) and d.syx category 1 (Organs).
    EXPECT_EQ (items (categorySelector()), "1 ALL|2 Keys|3 Organs");
    EXPECT_EQ (categorySelector().getText(), "ALL") << "nothing is loaded: every preset shows";
    EXPECT_EQ (model->selectorFolder, inLibrary ("Test"));
}

TEST_F (LibraryOnPage, ChoosingALibraryPresetSendsItAndLoadsIt)
{
    // The last argument gives each preset different content, so the edit buffer shows which of
    // them was sent.
    writePreset (inLibrary ("Test/1.syx"), "First", 0, 1);
    writePreset (inLibrary ("Test/2.syx"), "Second", 0, 2);
    showInSelectors (inLibrary ("Test"));
    // A bank row is made active first, so that the test can see choosing a library preset clear it
    // (-1 below).
    page->setRowActive (3, bank);

    // Synchronous notification runs the selector's handler before the expectations are checked.
    presetSelector().setSelectedId (2, juce::sendNotificationSync);

    EXPECT_EQ (currentName(), "Second");
    EXPECT_EQ (page->getLoadedFile(), inLibrary ("Test/2.syx"));
    EXPECT_EQ (bank->getActiveRow(), -1);
    EXPECT_EQ (countReceived (editBufferSend), 2) << "once from the file, once from the loaded sound";
    // Word 1 of a preset holds its first name character (see nameOf), so 'S' shows that "Second"
    // reached the edit buffer.
    EXPECT_EQ (instrument.getEditBuffer()[1], (std::uint16_t) 'S');
}

TEST_F (LibraryOnPage, ChoosingFromTheBankFolderSelectsTheSlotWithAProgramChange)
{
    // Slot 2 is left without a file, to check that item ids follow slot numbers rather than
    // positions.
    for (int slot = 0; slot < 8; ++slot)
        if (slot != 2)
            writePreset (slotFile (slot), "Slot " + juce::String (slot), 0, slot);
    bank->reloadFolder();
    showInSelectors (bank->bankFolder);
    // The items are slots 0, 1, 3, 4, … with ids 1, 2, 4, 5: the id is the slot + 1. Item index 3
    // is therefore slot 4, with id 5.
    ASSERT_EQ (presetSelector().getItemId (3), 5) << "ids follow the slots, also after a missing one";

    // Id 5 means slot 4. Exactly one message, a program change for 4, is expected; no preset data
    // is sent.
    presetSelector().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (received(), std::vector<juce::String> { "C0 04" });
    EXPECT_EQ (bank->getActiveRow(), 4);
    EXPECT_EQ (page->getLoadedFile(), slotFile (4));
}

TEST_F (LibraryOnPage, ALLListsEveryPresetAndSendsNothingWhileACategoryPlaysItsFirstPreset)
{
    // Category 1 is Organs and 0 is Keys. The folder holds two organs around one keys preset.
    writePreset (inLibrary ("Test/1.syx"), "Organ 1", 1, 1);
    writePreset (inLibrary ("Test/2.syx"), "Keys 1", 0, 2);
    writePreset (inLibrary ("Test/3.syx"), "Organ 2", 1, 3);
    // Keys 1 is loaded before the selectors are shown, so the category list starts on its category
    // instead of ALL.
    ASSERT_TRUE (model->loadPreset (inLibrary ("Test/2.syx"), false));
    showInSelectors (inLibrary ("Test"));
    EXPECT_EQ (categorySelector().getText(), "Keys") << "the list follows the loaded preset";
    EXPECT_EQ (items (presetSelector()), "2 Keys 1");
    instrument.clearReceivedMessages();

    // Id 1 is ALL. It widens the list but must neither send anything nor change the current
    // preset.
    categorySelector().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (items (presetSelector()), "1 Organ 1|2 Keys 1|3 Organ 2");
    EXPECT_TRUE (received().empty());
    EXPECT_EQ (currentName(), "Keys 1");

    // Organs is listed first because 1.syx, the first file, is an organ.
    EXPECT_EQ (items (categorySelector()), "1 ALL|2 Organs|3 Keys");
    // Choosing a category plays its first preset. The ids 1 and 3 stay attached to their files
    // even though the list is filtered.
    categorySelector().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (items (presetSelector()), "1 Organ 1|3 Organ 2");
    EXPECT_EQ (currentName(), "Organ 1");
    EXPECT_EQ (page->getLoadedFile(), inLibrary ("Test/1.syx"));
    EXPECT_EQ (countReceived (editBufferSend), 1);
}

TEST_F (LibraryOnPage, SavingWithABankSlotActiveStoresThatSlotAndLeavesAutoSendAsItWas)
{
    // All 128 slots get a file, so that any slot the page looks at exists.
    for (int slot = 0; slot < 128; ++slot)
        writePreset (slotFile (slot), "Slot " + juce::String (slot), 0, slot);
    bank->reloadFolder();

    // Both auto-send states are tried; the toggle is set without notification so that setting it
    // has no effect of its own.
    for (const bool autoSend : { false, true })
    {
        SCOPED_TRACE (autoSend ? "auto-send on" : "auto-send off");
        page->autoSendToggle->setToggleState (autoSend, juce::dontSendNotification);
        // Playing slot 6 makes it the loaded file and the bank's active row, which a save then
        // targets.
        playSlot (6);
        ASSERT_EQ (page->getLoadedFile(), slotFile (6));
        // A different value in each pass makes sure the second save really changes the slot again.
        changeTheSound (autoSend ? 0.25f : 0.75f);

        editor->buttonClicked (&saveButton());
        // The message's sixth byte is the slot number (see asTheInstrumentReads), so this prefix
        // matches stores to slot 6 only.
        EXPECT_EQ (countReceived ("F0 04 08 05 01 06"), 2) << "once directly, once through the forced auto-send";
        // Saving may force a send, but it must leave the toggle as the user set it.
        EXPECT_EQ (page->autoSendToggle->getToggleState(), autoSend);
        // A successful save leaves the slot unmarked.
        EXPECT_FALSE (bank->slots.isModified (6));

        // The slot file must hold the model's current preset, and the instrument's slot 6 must
        // hold the same words.
        const SysexReader saved (slotFile (6));
        EXPECT_EQ (saved.getSysexBlock(), model->getCurrentPresetCopy().getSysexBlock());
        const auto stored = instrument.getSlot (6);
        for (int w = 0; w < SysexReader::numPresetWords; ++w)
            ASSERT_EQ (stored[(size_t) w], saved.getWord (w)) << "word " << w;
    }
}

TEST_F (LibraryOnPage, ASaveThatCannotWriteNamesTheFileAndTheSystemsReason)
{
    // `moved` is a sibling folder to which Test is moved while a plain file takes its place.
    const auto folder = inLibrary ("Test"), preset = inLibrary ("Test/pad.syx"), moved = inLibrary ("Test moved");
    writePreset (preset, "Pad", 3, 4);
    ASSERT_TRUE (model->loadPreset (preset, false));
    // A failed save must leave this content unchanged.
    const auto before = contentOf (preset);

    // The reason as the system gives it, or as the writer words a write cut short.
    std::unique_ptr<ScopedFullDisk> fullDisk;
    // Each case breaks writing in one way (spoil), undoes it (mend), and gives the text the alert
    // must contain (reason).
    struct Case
    {
        const char* what;
        std::function<void()> spoil, mend;
        juce::String reason;
    };
    // strerror gives the system's own wording for the error on the platform the test runs on, so
    // the alert is compared with what the writer would receive.
    std::vector<Case> cases {
        { "a full disk",              [&] { fullDisk = std::make_unique<ScopedFullDisk>(); },
                                      [&] { fullDisk.reset(); }, "(is the disk full?)" },
        { "the folder is now a file", [&] { folder.moveFileTo (moved); folder.replaceWithText ("x"); },
                                      [&] { folder.deleteFile(); moved.moveFileTo (folder); }, std::strerror (ENOTDIR) },
    };
    // Root writes whatever the permissions say, unless this thread is held
    // to them as their owner is.
    std::optional<ScopedOwnerPermissions> asOwner;
    // A temporary is created only to ask whether holding to the owner's permissions works here; it
    // is destroyed at the end of the statement.
    const bool ownerCanBeHeld = ScopedOwnerPermissions().isHeld();
    // The permission case is added only when it can be tested; otherwise the test is skipped at
    // the end, after the other cases have run.
    if (ownerCanBeHeld)
        cases.push_back ({ "a folder without write permission", [&] { folder.setReadOnly (true, false); asOwner.emplace(); },
                                                                [&] { asOwner.reset(); folder.setReadOnly (false, false); },
                                                                std::strerror (EACCES) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        changeTheSound (0.3f);
        // Alerts are counted before the gesture, so that exactly one new alert can be required.
        const auto told = alerts.getAlerts().size();
        c.spoil();
        editor->buttonClicked (&saveButton());
        // The damage is undone before any ASSERT can leave the test, so the home is restored even
        // when a check fails.
        c.mend();

        ASSERT_EQ (alerts.getAlerts().size(), told + 1);
        const auto alert = alerts.getAlerts().back();
        EXPECT_EQ (alert.title, "Couldn't write to sysex to file");
        // The alert must name the file by its full path in quotes.
        EXPECT_TRUE (alert.message.contains (preset.getFullPathName().quoted())) << alert.message;
        EXPECT_TRUE (alert.message.contains (c.reason)) << alert.message;
        // A failed save must not leave the file truncated or half written.
        EXPECT_EQ (contentOf (preset), before);
    }

    // GTEST_SKIP comes last so that the cases that could run are still checked and reported.
    if (! ownerCanBeHeld)
        GTEST_SKIP() << "a folder without write permission: this thread cannot be held to the permission bits";
}

TEST_F (LibraryOnPage, ASaveToASlotThatCannotBeWrittenSendsNothingAndLeavesTheSlotsMarkAsItWas)
{
    for (int slot = 0; slot < 128; ++slot)
        writePreset (slotFile (slot), "Slot " + juce::String (slot), 0, slot);
    bank->reloadFolder();

    // Both the clear and the marked starting state must survive a failed write unchanged.
    for (const bool markedBefore : { false, true })
    {
        SCOPED_TRACE (markedBefore ? "marked before" : "not marked before");
        playSlot (6);
        // In the second pass the slot carries a mark before the save is tried.
        if (markedBefore)
            bank->slots.setModified (6);
        changeTheSound (markedBefore ? 0.25f : 0.75f);
        // The slot file's content as it was before the save, checked after the failure.
        const auto before = contentOf (slotFile (6));
        const auto alertsBefore = alerts.getAlerts().size();

        // Set by the failure hook while the write fails, because only at that moment can it show
        // in which order the steps ran.
        bool markStoredFirst = false;
        {
            // For this block, renames onto the slot file fail; the scope's end makes them work
            // again before the checks below.
            ScopedFailingRename diskFull (slotFile (6));
            // A fresh HardwareBankSlots reads the marks from disk rather than from memory. So this
            // records whether the mark was already stored when the file write failed.
            diskFull.beforeEachFailure ([&] { markStoredFirst = HardwareBankSlots (bank->bankFolder).isModified (6); });
            editor->buttonClicked (&saveButton());
            // At least one failure is needed, or the save never reached the write and the case
            // proves nothing.
            ASSERT_GT (diskFull.getFailures(), 0);
        }
        EXPECT_TRUE (markStoredFirst) << "the slot file was written before its mark was stored";

        EXPECT_EQ (alerts.getAlerts().size(), alertsBefore + 1) << "the failed write is told";
        EXPECT_EQ (contentOf (slotFile (6)), before);
        EXPECT_EQ (countReceived ("F0 04 08 05 01 06"), 0);
        // The mark returns to its earlier state in memory and on disk alike.
        EXPECT_EQ (bank->slots.isModified (6), markedBefore);
        EXPECT_EQ (HardwareBankSlots (bank->bankFolder).isModified (6), markedBefore) << "as the next start finds it";
        // Marks are cleared so that the next pass starts unmarked.
        bank->slots.clearAllModified();
    }
}

TEST_F (LibraryOnPage, ASaveOrRenameOfASlotWhoseMarkCannotBeStoredIsRefusedWithTheReason)
{
    for (int slot = 0; slot < 128; ++slot)
        writePreset (slotFile (slot), "Slot " + juce::String (slot), 0, slot);
    bank->reloadFolder();
    showInSelectors (bank->bankFolder);
    playSlot (6);

    // A folder where the marks file belongs: the slot's mark cannot be stored.
    const auto marksFile = bank->bankFolder.getChildFile (HardwareBankSlots::marksFileName);
    marksFile.deleteFile();
    ASSERT_TRUE (marksFile.createDirectory().wasOk());
    // The slot file and the name are recorded, so each refused gesture can be checked to leave
    // both as they were.
    const auto before = contentOf (slotFile (6));
    const auto name = currentName();

    // Each case is a gesture plus the title its refusal must carry.
    struct Case { const char* what; std::function<void()> gesture; const char* title; };
    const Case cases[] = {
        { "a save",                   [&] { changeTheSound (0.3f); editor->buttonClicked (&saveButton()); }, "Couldn't save the preset" },
        { "a rename in the top bar",  [&] { presetLabel().setText ("Renamed", juce::sendNotificationSync); }, HardwareBank::renameFailedTitle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto told = alerts.getAlerts().size();
        c.gesture();

        ASSERT_EQ (alerts.getAlerts().size(), told + 1);
        const auto alert = alerts.getAlerts().back();
        EXPECT_EQ (alert.title, c.title);
        EXPECT_TRUE (alert.message.contains (marksFile.getFullPathName().quoted())) << alert.message;
        EXPECT_TRUE (alert.message.contains ("is a folder")) << alert.message;
        // The streamed name shows which preset slot 6 holds when the file changed anyway.
        EXPECT_TRUE (contentOf (slotFile (6)) == before) << "slot 6 now holds " << presetNameIn (slotFile (6));
        // Prefix "F0 04 08 05" matches any slot store. A refused gesture must store nothing on the
        // instrument.
        EXPECT_EQ (countReceived ("F0 04 08 05"), 0) << "a refused change was stored on the instrument";
        EXPECT_FALSE (bank->slots.isModified (6));
        EXPECT_EQ (currentName(), name);
    }
}

TEST_F (LibraryOnPage, SaveAsWritesTheFileItsNameGivesAndLoadsIt)
{
    // The working directory is recorded here and compared after all saves.
    const auto workingDirectoryBefore = juce::File::getCurrentWorkingDirectory();
    inLibrary ("Test").createDirectory();
    struct Case { const char* chosen; const char* file; const char* presetName; };
    // A name without an extension gets ".syx"; an upper-case ".SYX" is kept and left out of the
    // preset name; "Pad 1.2" gets ".syx" after its dot. The long name keeps its file name but is
    // cut to 16 characters in the preset: "A Very Long Pres".
    const Case cases[] = {
        { "My Lead",                   "My Lead.syx",                   "My Lead" },
        { "Bass.SYX",                  "Bass.SYX",                      "Bass" },
        { "Pad 1.2",                   "Pad 1.2.syx",                   "Pad 1.2" },
        { "A Very Long Preset Name",   "A Very Long Preset Name.syx",   "A Very Long Pres" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        changeTheSound (0.3f);
        instrument.clearReceivedMessages();
        // The scripted answer of the file chooser: the path as the user typed it, without an added
        // extension.
        libraryDialogs.filesToSave = { inLibrary ("Test").getChildFile (c.chosen) };
        editor->buttonClicked (&saveAsButton());

        const auto file = inLibrary ("Test").getChildFile (c.file);
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (presetNameIn (file), c.presetName);
        EXPECT_EQ (page->getLoadedFile(), file);
        EXPECT_EQ (currentName(), c.presetName);
        // Save as keeps the unsaved parameter value: the saved and loaded preset carries the
        // current sound.
        EXPECT_NEAR (theSound(), 0.3f, 0.001f) << "the sound saved is the current one";
        // Each save as sends the preset once.
        EXPECT_EQ (countReceived (editBufferSend), 1);
    }

    // The process's working directory, which a plug-in shares with its host, stays where it was.
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingDirectoryBefore);

    // The last question is recorded as "path|pattern". It was asked for the fourth save, in Test,
    // where the third one saved.
    EXPECT_EQ (libraryDialogs.asked.back().text, inLibrary ("Test/new_preset").getFullPathName() + "|*.syx")
        << "the next save as starts where the last one saved";
}

TEST_F (LibraryOnPage, SaveAsNeverReplacesAFileTheUserWasNotAskedAboutAndRefusesUnsafeNames)
{
    // An existing file that a save as of "My Lead" would end up replacing.
    writePreset (inLibrary ("Test/My Lead.syx"), "Old lead");
    const auto old = contentOf (inLibrary ("Test/My Lead.syx"));

    // "My Lead" was free as typed; My Lead.syx is not: asked, and kept on Cancel.
    libraryDialogs.filesToSave = { inLibrary ("Test/My Lead") };
    // One scripted confirmation with false, standing for Cancel.
    libraryDialogs.confirmations = { false };
    editor->buttonClicked (&saveAsButton());
    // The user was asked about the .syx name, and the old file kept its content.
    EXPECT_EQ (libraryDialogs.asked.back().kind, "confirm");
    EXPECT_EQ (contentOf (inLibrary ("Test/My Lead.syx")), old);

    // "CON" is a name Windows reserves for a device; it is refused with an alert instead of being
    // written.
    libraryDialogs.filesToSave = { inLibrary ("Test/CON") };
    editor->buttonClicked (&saveAsButton());
    EXPECT_FALSE (inLibrary ("Test/CON.syx").exists());
    ASSERT_FALSE (alerts.getAlerts().empty());
    EXPECT_EQ (alerts.getAlerts().back().title, "Could not save the preset");
}

TEST_F (LibraryOnPage, TheLabelOpensTheRenameFromTheMenuOrWithAltButNotFromItsEdge)
{
    // getBounds is relative to the label's parent, so the points below land on the label only
    // while it sits directly in the editor.
    const auto label = presetLabel().getBounds();
    struct Case { const char* what; juce::Point<int> at; juce::ModifierKeys mods; int menuChoice; bool opens; };
    // A right click with menu choice 1 (Rename) opens the editor; a ctrl click whose menu is
    // dismissed (0) does not; alt opens it directly, but not on the label's top-left corner.
    const Case cases[] = {
        { "right button, Rename",  label.getCentre(),  juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), 1, true },
        { "ctrl, menu dismissed",  label.getCentre(),  juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), 0, false },
        { "alt",                   label.getCentre(),  juce::ModifierKeys (juce::ModifierKeys::altModifier), 0, true },
        { "alt on the edge",       label.getTopLeft(), juce::ModifierKeys (juce::ModifierKeys::altModifier), 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Closes any editor left open by the previous case and discards its text, so each case
        // starts closed.
        presetLabel().hideEditor (true);
        // The popup menu, if one is shown, returns this choice.
        libraryDialogs.menuChoices = { c.menuChoice };
        clickEditorAt (c.at, c.mods);
        EXPECT_EQ (presetLabel().isBeingEdited(), c.opens);
        if (c.opens)
            EXPECT_EQ (presetLabel().getText(), currentName());
    }
}

TEST_F (LibraryOnPage, RenamingTheLoadedLibraryPresetRewritesItsFileInPlaceAndKeepsTheUnsavedSound)
{
    // A preset with category 3, loaded as the current one, whose sound is then changed without
    // saving.
    writePreset (inLibrary ("Test/pad.syx"), "Pad", 3, 4);
    ASSERT_TRUE (model->loadPreset (inLibrary ("Test/pad.syx"), false));
    // The file's content before the rename, for comparing its sound words afterwards.
    const auto savedSound = SysexReader (inLibrary ("Test/pad.syx"));
    changeTheSound (0.6f);
    instrument.clearReceivedMessages();

    // Synchronous notification runs the label's rename before the checks, as if the user had
    // finished editing.
    presetLabel().setText ("Warm Pad", juce::sendNotificationSync);

    // The file keeps its name "pad.syx"; only the preset name inside it changes.
    EXPECT_EQ (folderListing (inLibrary ("Test")), "pad.syx");
    const SysexReader renamed (inLibrary ("Test/pad.syx"));
    EXPECT_EQ (renamed.getPresetName(), "Warm Pad");
    EXPECT_EQ (renamed.getPresetCategory(), 3);
    // Words 1 to 16 hold the name and word 17 the category, so from word 18 up to the checksum
    // only the saved sound remains, and it must be unchanged.
    for (int w = 18; w < SysexReader::checksumWord; ++w)
        ASSERT_EQ (renamed.getWord (w), savedSound.getWord (w)) << "the file keeps its saved sound, word " << w;

    EXPECT_EQ (currentName(), "Warm Pad");
    EXPECT_NEAR (theSound(), 0.6f, 0.001f) << "the unsaved change stays";
    // One edit-buffer send puts the new name on the instrument.
    EXPECT_EQ (countReceived (editBufferSend), 1);
    EXPECT_EQ (presetSelector().getText(), "Warm Pad");
}

namespace
{
    /** The preset words as an instrument reads them from a message (or from
        a preset file's bytes, which it takes as an edit-buffer send): by a
        simulated instrument of its own, never by the model's decoder. Its
        memory starts as no preset of the test's, so a message it did not
        take shows. */
    SimulatedSorvanta::PresetWords asTheInstrumentReads (const juce::MemoryBlock& bytes)
    {
        // A separate simulated instrument decodes the bytes, so the check does not depend on the
        // model's own decoder.
        SimulatedSorvanta reader;
        SimulatedSorvanta::PresetWords untouched;
        // Every word starts as 0x0AAA, so a word the message did not write stands out.
        untouched.fill (0x0AAA);
        reader.setEditBuffer (untouched);
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        // The message needs more than five bytes, and fourth byte 0x05 means its sixth byte is a
        // slot number. E.g. "F0 04 08 05 01 09" gives slot 9; anything else is read as an
        // edit-buffer send (-1).
        const int slot = bytes.getSize() > 5 && b[3] == 0x05 ? b[5] : -1;
        // Only a slot number in range is prefilled on the reader.
        if (slot >= 0 && slot < SimulatedSorvanta::numSlots)
            reader.setSlot (slot, untouched);

        reader.receive (juce::MidiMessage (bytes.getData(), (int) bytes.getSize()));
        EXPECT_TRUE (reader.waitUntilIdle());
        // A slot store is read back from that slot, anything else from the edit buffer.
        return slot >= 0 ? reader.getSlot (slot) : reader.getEditBuffer();
    }

    /** The name words of a preset as text, each word a character; "" for none. */
    juce::String nameOf (const SimulatedSorvanta::PresetWords& words)
    {
        juce::String name;
        // Words 1 to 16 are taken as characters, with a zero shown as "_". "Warm" followed by
        // twelve zeros becomes "Warm____________", and the trim gives "Warm"; a zero before other
        // characters stays visible as "_".
        for (int i = 1; i <= 16; ++i)
            name << (words[(size_t) i] == 0 ? juce::String ("_") : juce::String::charToString ((juce::juce_wchar) words[(size_t) i]));
        return name.trimCharactersAtEnd ("_");
    }

    juce::uint16 sumOf (const SimulatedSorvanta::PresetWords& words)
    {
        // The sum wraps modulo 65536, and a good checksum makes all words together add up to 0.
        juce::uint16 sum = 0;
        for (auto w : words)
            sum = (juce::uint16) (sum + w);
        return sum;
    }
}

TEST_F (LibraryOnPage, EveryPresetARenameFromTheTopBarSendsOrWritesCarriesTheNewNameAndAGoodChecksum)
{
    struct Case
    {
        const char* what;
        bool slot;                   // a bank slot, else a library preset
        bool recategorisedInTable;   // the table gave the loaded preset category 4 first
        const char* name;
    };
    // A library preset and a bank slot, each renamed to a name and to the empty name, plus a
    // library preset recategorised in the table first: the rename must not undo the new category.
    const Case cases[] = {
        { "library preset, a new name",                   false, false, "Warm" },
        { "library preset, the empty name",               false, false, "" },
        { "library preset recategorised first, a name",   false, true,  "Warm" },
        { "bank slot, a new name",                        true,  false, "Warm" },
        { "bank slot, the empty name",                    true,  false, "" },
    };

    // Slots 0 to 127 are written, then slot 9 is replaced by a category 2 preset whose name
    // differs from its number.
    for (int slot = 0; slot < 128; ++slot)
        writePreset (slotFile (slot), "Slot " + juce::String (slot), 0, slot);
    writePreset (slotFile (9), "Bright Saw", 2, 9);
    bank->reloadFolder();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The renamed preset lives in this file: the slot file or the library file.
        const auto file = c.slot ? slotFile (9) : inLibrary ("Test/pad.syx");
        if (c.slot)
        {
            // The slot as the instrument holds it: playing it fetches it.
            instrument.setSlot (9, asTheInstrumentReads (presetBytes ("Bright Saw", 2, 9)));
            writePreset (file, "Bright Saw", 2, 9);
            bank->reloadFolder();
            showInSelectors (bank->bankFolder);
            playSlot (9);
        }
        else
        {
            writePreset (file, "Pad", 3, 4);
            showInSelectors (inLibrary ("Test"));
            ASSERT_TRUE (model->loadPreset (file, false));
            if (c.recategorisedInTable)
            {
                // The table must list the folder before its row 0 can be recategorised to 4.
                table().loadData (inLibrary ("Test"));
                waitForTable();
                table().setCategoryId (0, 4);
            }
        }
        // The category each preset and the file must carry after the rename: 2 for the slot, 4
        // after the table's change, otherwise the 3 that pad.syx was written with.
        const int category = c.slot ? 2 : (c.recategorisedInTable ? 4 : 3);
        // An unsaved sound change that the rename must keep.
        changeTheSound (0.6f);
        instrument.clearReceivedMessages();

        // The rename field opens holding the current name; the user types another.
        const juce::String name (c.name);
        // The first setText sends nothing and only gives the label the text it opens with; the
        // second is the user's edit and runs the rename.
        presetLabel().setText (currentName(), juce::dontSendNotification);
        presetLabel().setText (name, juce::sendNotificationSync);
        // The instrument must finish reading before its received messages and memory are
        // inspected.
        ASSERT_TRUE (instrument.waitUntilIdle());

        // Every preset that went to the instrument, and the file.
        int editBufferSends = 0;
        for (const auto& m : instrument.getReceivedMessages())
        {
            const auto bytes = juce::MemoryBlock (m.getRawData(), (size_t) m.getRawDataSize());
            const auto hex = hexOf (m);
            // Only edit-buffer sends and slot stores ("F0 04 08 05 01") carry a preset; other
            // messages are skipped.
            if (! hex.startsWith (editBufferSend) && ! hex.startsWith ("F0 04 08 05 01"))
                continue;
            editBufferSends += hex.startsWith (editBufferSend) ? 1 : 0;
            // Each preset message is decoded by a fresh instrument and must carry the new name,
            // the expected category and a zero checksum.
            const auto words = asTheInstrumentReads (bytes);
            EXPECT_EQ (nameOf (words), name) << hex.substring (0, 20);
            EXPECT_EQ (words[17], category) << hex.substring (0, 20);
            EXPECT_EQ (sumOf (words), 0) << "checksum, " << hex.substring (0, 20);
        }
        // Exactly one edit-buffer send per rename.
        EXPECT_EQ (editBufferSends, 1);
        EXPECT_EQ (nameOf (instrument.getEditBuffer()), name) << "what the instrument plays";
        if (c.slot)
            EXPECT_EQ (nameOf (instrument.getSlot (9)), name) << "what the slot holds";

        // The file's bytes are read as an edit-buffer send would be, so the file is checked by the
        // same decoder as the messages.
        const auto stored = asTheInstrumentReads (contentOf (file));
        // A written preset file is 381 bytes long.
        EXPECT_EQ (contentOf (file).getSize(), 381u);
        EXPECT_EQ (nameOf (stored), name) << "the file";
        EXPECT_EQ (stored[17], category) << "the file";
        EXPECT_EQ (sumOf (stored), 0) << "the file's checksum";

        EXPECT_EQ (currentName(), name);
        EXPECT_NEAR (theSound(), 0.6f, 0.001f) << "the unsaved change stays";
    }
    // gtest streams the message only when the check fails, so [0] is read only when there is an
    // alert.
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts()[0].message;
}

TEST_F (LibraryOnPage, RenamingTheActiveBankSlotRenamesItsFileAndStoresTheSlot)
{
    for (int slot = 0; slot < 128; ++slot)
        writePreset (slotFile (slot), "Slot " + juce::String (slot), 0, slot);
    bank->reloadFolder();
    showInSelectors (bank->bankFolder);
    // Playing slot 9 makes it the loaded file, and the rename below targets it.
    playSlot (9);

    presetLabel().setText ("Big Brass", juce::sendNotificationSync);

    EXPECT_EQ (presetNameIn (slotFile (9)), "Big Brass");
    // One store to slot 9: its sixth byte is 09.
    EXPECT_EQ (countReceived ("F0 04 08 05 01 09"), 1);
    EXPECT_EQ (instrument.getSlot (9)[1], (std::uint16_t) 'B');
    // Unlike a save, the rename leaves the auto-send toggle off.
    EXPECT_FALSE (page->autoSendToggle->getToggleState());
    EXPECT_EQ (currentName(), "Big Brass");
}

TEST_F (LibraryOnPage, TheTopBarRenamesALoadedSlotToAnyNameThePresetHolds)
{
    for (int slot = 0; slot < 128; ++slot)
        writePreset (slotFile (slot), "Slot " + juce::String (slot), 0, slot);
    bank->reloadFolder();
    showInSelectors (bank->bankFolder);
    playSlot (9);

    // The slot file keeps its number: names no file could carry are fine,
    // and only what a preset cannot hold (past 16 characters) changes.
    struct Case { juce::String typed, stored; };
    // The slot file keeps its number as its name, so characters that file names cannot hold, a
    // device name and leading or trailing spaces and dots are all kept. Only the length is cut, to
    // 16 characters.
    const Case cases[] = {
        { "Lead: Bright", "Lead: Bright" },
        { "<Pad>", "<Pad>" },
        { "Con", "Con" },
        { " .Pad. ", " .Pad. " },
        { "?", "?" },
        { "A Very Long Preset Name", "A Very Long Pres" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        instrument.clearReceivedMessages();
        presetLabel().setText (c.typed, juce::sendNotificationSync);

        EXPECT_EQ (presetNameIn (slotFile (9)), c.stored);
        EXPECT_EQ (countReceived ("F0 04 08 05 01 09"), 1);
        // Word 1 of the stored slot is the first character of the stored name.
        EXPECT_EQ (instrument.getSlot (9)[1], (std::uint16_t) c.stored[0]);
        EXPECT_EQ (currentName(), c.stored);
    }
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts()[0].message;

    // The empty name too: the slot is stored with it and shows as "(no name)".
    instrument.clearReceivedMessages();
    // An empty name is taken as well: no alert, one store, and word 1 becomes 0.
    presetLabel().setText ({}, juce::sendNotificationSync);
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts()[0].message;
    EXPECT_EQ (presetNameIn (slotFile (9)), "");
    EXPECT_EQ (countReceived ("F0 04 08 05 01 09"), 1);
    EXPECT_EQ (instrument.getSlot (9)[1], (std::uint16_t) 0);
    EXPECT_EQ (currentName(), "");
    // "(no name)" must show both right away and after the selectors have rebuilt.
    EXPECT_EQ (presetSelector().getText(), "(no name)");
    waitForSelectors();
    EXPECT_EQ (presetSelector().getText(), "(no name)");
    EXPECT_EQ (bank->getPresetName (9), "");
}

TEST_F (LibraryOnPage, TheTopBarRenamesALibraryPresetToTheEmptyNameButTheTableNeedsAFileName)
{
    writePreset (inLibrary ("Test/pad.syx"), "Pad", 3, 4);
    ASSERT_TRUE (model->loadPreset (inLibrary ("Test/pad.syx"), false));
    showInSelectors (inLibrary ("Test"));
    instrument.clearReceivedMessages();

    // The rename field opens holding the name, and the user empties it.
    presetLabel().setText ("Pad", juce::dontSendNotification);
    presetLabel().setText ({}, juce::sendNotificationSync);

    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts()[0].message;
    EXPECT_EQ (folderListing (inLibrary ("Test")), "pad.syx") << "the file keeps its name";
    EXPECT_EQ (presetNameIn (inLibrary ("Test/pad.syx")), "");
    EXPECT_EQ (SysexReader (inLibrary ("Test/pad.syx")).getPresetCategory(), 3);
    EXPECT_EQ (currentName(), "");
    // One edit-buffer send carries the empty name to the instrument.
    EXPECT_EQ (countReceived (editBufferSend), 1);
    waitForSelectors();
    EXPECT_EQ (presetSelector().getText(), "(no name)");
    // The only item is the nameless preset with id 1.
    EXPECT_EQ (items (presetSelector()), "1 (no name)");

    // A rename in the preset table names the file too, so it needs a name.
    table().loadData (inLibrary ("Test"));
    waitForTable();
    // The table names files after presets, so an empty name there is refused with an alert and the
    // file stays.
    table().setPresetName (0, {});
    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    EXPECT_EQ (alerts.getAlerts()[0].title, "Could not rename the preset");
    EXPECT_EQ (folderListing (inLibrary ("Test")), "pad.syx");
}

TEST_F (LibraryOnPage, SaveAndRenameActOnTheLoadedFileNotOnTheBanksActiveRow)
{
    // The instrument's bank holds organs, with one keys preset in slot 3; the
    // library a keys preset of its own.
    const auto wordsOf = [] (const SysexReader& record)
    {
        SimulatedSorvanta::PresetWords w {};
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = record.getWord ((int) i);
        return w;
    };
    // Builds the words of a preset from presetBytes by parsing them into a SysexReader.
    const auto words = [&] (const juce::String& name, int category, int seed)
    {
        SysexReader record;
        record.fillPresetFromMemory (presetBytes (name, category, seed));
        return wordsOf (record);
    };
    // The instrument's 128 slots hold organs (category 1), except slot 3, which holds the bank's
    // only keys preset (category 0).
    for (int slot = 0; slot < 128; ++slot)
        instrument.setSlot (slot, words ("Slot " + juce::String (slot), 1, slot));
    instrument.setSlot (3, words ("Bright Keys", 0, 3));
    // The library's own keys preset, given a different content seed (500) from any slot.
    writePreset (inLibrary ("Test/keys.syx"), "Library Keys", 0, 500);
    getBank();

    // Selects a category by its shown text through its id; a missing category fails the test.
    const auto chooseCategory = [this] (const juce::String& name)
    {
        for (int i = 0; i < categorySelector().getNumItems(); ++i)
            if (categorySelector().getItemText (i) == name)
                return categorySelector().setSelectedId (categorySelector().getItemId (i), juce::sendNotificationSync);
        FAIL() << "no category " << name;
    };

    // Slot 10 as it is once it was chosen, on disk and on the instrument.
    juce::MemoryBlock slot10File;
    SimulatedSorvanta::PresetWords slot10Stored {};
    // Snapshots slot 10 on disk and on the instrument after it was chosen, so later checks can
    // show that neither save nor rename touched it.
    const auto rememberSlot10 = [&]
    {
        slot10File = contentOf (slotFile (10));
        slot10Stored = instrument.getSlot (10);
    };
    const auto slot10Unchanged = [&]
    {
        EXPECT_EQ (contentOf (slotFile (10)), slot10File);
        EXPECT_EQ (instrument.getSlot (10), slot10Stored);
        // Prefix "… 05 01 0A" is a store to slot 10.
        EXPECT_EQ (countReceived ("F0 04 08 05 01 0A"), 0);
        EXPECT_FALSE (bank->slots.isModified (10));
    };

    {
        SCOPED_TRACE ("double click on slot 10, then a category from the top bar");
        // A double click on row 10 (column 2) of the bank table, followed by the same waits that
        // playSlot uses.
        bank->cellDoubleClicked (10, 2, mouseEvent (bank->table));
        ASSERT_TRUE (waitFor ([this] { return ! page->isTimerRunning (PanelLibrarian::activeSlotTimer); }));
        ASSERT_TRUE (instrument.waitUntilIdle());
        runLoop (50);
        waitForSelectors();

        rememberSlot10();
        // Keys plays the bank's first keys preset, slot 3, while the bank's active row stays 10.
        chooseCategory ("Keys");
        ASSERT_EQ (page->getLoadedFile(), slotFile (3)) << "the bank's first keys preset plays";
        ASSERT_EQ (bank->getActiveRow(), 10) << "the case that went wrong: the row stays";

        changeTheSound (0.2f);
        instrument.clearReceivedMessages();
        // Save acts on slot 3, the loaded file; two stores go to slot 3, as in the save test
        // above, and slot 10 is left alone.
        editor->buttonClicked (&saveButton());
        slot10Unchanged();
        EXPECT_EQ (SysexReader (slotFile (3)).getSysexBlock(), model->getCurrentPresetCopy().getSysexBlock()) << "saved where it came from";
        EXPECT_EQ (countReceived ("F0 04 08 05 01 03"), 2);
        EXPECT_EQ (instrument.getSlot (3), wordsOf (SysexReader (slotFile (3))));

        instrument.clearReceivedMessages();
        // The rename also goes to the loaded slot 3, with one store, and again leaves slot 10
        // alone.
        presetLabel().setText ("Renamed Keys", juce::sendNotificationSync);
        EXPECT_EQ (presetNameIn (slotFile (3)), "Renamed Keys");
        EXPECT_EQ (countReceived ("F0 04 08 05 01 03"), 1);
        slot10Unchanged();
    }

    {
        SCOPED_TRACE ("the instrument chose slot 10, then a library preset from the top bar");
        // The library folder is shown first; then the instrument itself changes to program 10 on
        // channel 1.
        showInSelectors (inLibrary ("Test"));
        fromInstrument (juce::MidiMessage::programChange (1, 10));
        ASSERT_TRUE (waitFor ([this] { return bank->getActiveRow() == 10 && page->getLoadedFile() == slotFile (10); }));
        ASSERT_TRUE (instrument.waitUntilIdle());
        runLoop (50);
        waitForSelectors();

        rememberSlot10();
        // In the library folder, Keys loads keys.syx while the bank row stays 10.
        chooseCategory ("Keys");
        ASSERT_EQ (page->getLoadedFile(), inLibrary ("Test/keys.syx"));
        ASSERT_EQ (bank->getActiveRow(), 10);

        changeTheSound (0.7f);
        instrument.clearReceivedMessages();
        editor->buttonClicked (&saveButton());
        slot10Unchanged();
        // A save of a library preset stores no slot at all.
        EXPECT_EQ (countReceived ("F0 04 08 05"), 0) << "no slot is stored";
        auto current = model->getCurrentPresetCopy();
        current.ComputePresetChecksum();   // a knob's change leaves it for the writer
        // The file must hold the current sound, compared word by word after the checksum has been
        // computed.
        EXPECT_EQ (wordsOf (SysexReader (inLibrary ("Test/keys.syx"))), wordsOf (current)) << "saved where it came from";

        // The rename changes keys.syx, and slot 10 keeps its name "Slot 10".
        presetLabel().setText ("Renamed Library", juce::sendNotificationSync);
        EXPECT_EQ (presetNameIn (inLibrary ("Test/keys.syx")), "Renamed Library");
        slot10Unchanged();
        EXPECT_EQ (presetNameIn (slotFile (10)), "Slot 10");
    }
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts()[0].message;
}

//==============================================================================
TEST_F (LibraryOnPage, ADoubleClickedPresetIsSentLoadedMarkedAndShownInTheSelectors)
{
    // Two presets: Alpha (Keys) and Beta (Organs).
    writePreset (inLibrary ("Test/a.syx"), "Alpha", 0, 1);
    writePreset (inLibrary ("Test/b.syx"), "Beta", 1, 2);
    table().loadData (inLibrary ("Test"));
    waitForTable();

    // A double click on row 1 (column 2) loads Beta, marks its row as active and points the
    // selectors at the folder.
    table().cellDoubleClicked (1, 2, mouseEvent (table()));
    EXPECT_EQ (page->getLoadedFile(), inLibrary ("Test/b.syx"));
    EXPECT_EQ (currentName(), "Beta");
    EXPECT_EQ (table().activeRow, 1);
    EXPECT_EQ (model->properties->getValue ("PresetSelectorFolder"), inLibrary ("Test").getFullPathName());

    waitForSelectors();
    EXPECT_EQ (presetSelector().getText(), "Beta");
    EXPECT_EQ (categorySelector().getText(), "Organs");

    // JUCE's getCellComponent takes the column id first: column 2, row 1.
    auto* cell = dynamic_cast<PresetsDisplay::ValueCustomComponent*> (table().table.getCellComponent (2, 1));
    ASSERT_NE (cell, nullptr);
    // The active row's name is drawn in gold, at a font height of 13.5.
    EXPECT_EQ (cell->nameLabel.findColour (juce::Label::textColourId), juce::Colours::gold);
    EXPECT_FLOAT_EQ (cell->nameLabel.getFont().getHeight(), 13.5f);
}

TEST_F (LibraryOnPage, RenamingOrRecategorisingTheLoadedPresetInTheTableCarriesOverToTheCurrentSound)
{
    writePreset (inLibrary ("Test/a.syx"), "Alpha", 0, 1);
    table().loadData (inLibrary ("Test"));
    waitForTable();
    // Alpha is double-clicked so that it becomes the loaded preset; a sound change then stays
    // unsaved.
    table().cellDoubleClicked (0, 2, mouseEvent (table()));
    changeTheSound (0.45f);

    // Row 0 is recategorised to 4 and renamed. The file becomes "Lead 1.5.syx" and the model
    // follows it, keeping the unsaved sound.
    table().setCategoryId (0, 4);
    table().setPresetName (0, "Lead 1.5");

    EXPECT_EQ (page->getLoadedFile(), inLibrary ("Test/Lead 1.5.syx"));
    EXPECT_EQ (currentName(), "Lead 1.5");
    EXPECT_EQ (model->getCurrentPresetCopy().getPresetCategory(), 4);
    EXPECT_NEAR (theSound(), 0.45f, 0.001f);

    // A save now keeps both.
    editor->buttonClicked (&saveButton());
    const SysexReader saved (inLibrary ("Test/Lead 1.5.syx"));
    EXPECT_EQ (saved.getPresetName(), "Lead 1.5");
    EXPECT_EQ (saved.getPresetCategory(), 4);
    EXPECT_EQ (folderListing (inLibrary ("Test")), "Lead 1.5.syx");
}

TEST_F (LibraryOnPage, BankSlotsDroppedOnTheTableBecomePresetsNamedAfterThem)
{
    // Slot 7 is named after a file that already exists, and slot 8 has no name; they become "Brass
    // copy 1" and "Untitled".
    writePreset (slotFile (7), "Brass", 0, 7);
    writePreset (slotFile (8), "", 0, 8);
    bank->reloadFolder();
    writePreset (inLibrary ("Test/Brass.syx"), "Other brass");
    table().loadData (inLibrary ("Test"));
    waitForTable();
    // A search that matches nothing, to show that a drop clears it.
    page->searchEditor->setText ("zzz", juce::sendNotification);
    waitForTable();
    // A bank row is made active, to show that the drop clears it.
    page->setRowActive (2, bank);

    // Source details for a drag of slots 7 and 8, with no source component, at position (10, 10).
    const juce::DragAndDropTarget::SourceDetails details (DragDescription::forBankSlots ({ 7, 8 }), nullptr, { 10, 10 });
    table().itemDragEnter (details, 0);
    table().itemDropped (details, 0);
    waitForTable();

    // Listing sorted by name: the existing Brass.syx made the copy "Brass copy 1".
    EXPECT_EQ (folderListing (inLibrary ("Test")), "Brass copy 1.syx|Brass.syx|Untitled.syx");
    EXPECT_EQ (contentOf (inLibrary ("Test/Brass copy 1.syx")), contentOf (slotFile (7)));
    EXPECT_EQ (page->searchEditor->getText(), "") << "the copies are shown unfiltered";
    // Three rows are shown: the existing file and the two copies, with no filter.
    EXPECT_EQ (table().getNumRows(), 3);
    EXPECT_EQ (bank->getActiveRow(), -1);
}

TEST_F (LibraryOnPage, EveryListingOfTheTableKeepsTheOrderItsSortArrowsShow)
{
    // The file names' order is no order of names or categories (Keys,
    // Organs, Strings, Bells are 0 to 3).
    writePreset (inLibrary ("Old/1.syx"), "Pad 10", 3);
    writePreset (inLibrary ("Old/2.syx"), "bass",   1);
    writePreset (inLibrary ("Old/3.syx"), "Pad 2",  3);
    writePreset (inLibrary ("Test/4.syx"), "Lead",  2);
    writePreset (inLibrary ("Test/5.syx"), "Keys",  0);
    writePreset (inLibrary ("Test/6.syx"), "Arp",   3);
    // Subfolders are searched, so a listing of the library root includes Old and Test.
    ASSERT_TRUE (table().searchSubfolders);

    // The arrow last clicked is lit; its state gives the direction.
    const auto agreesWithTheArrows = [&]() -> ::testing::AssertionResult
    {
        // The arrow at full alpha is the one last clicked, and its toggle state gives the
        // direction.
        const bool byCategory = page->sortByCategoryToggle->getAlpha() == 1.0f;
        const bool forwards = (byCategory ? page->sortByCategoryToggle : page->sortByNameToggle)->getToggleState();
        const auto& rows = table().getRows();
        juce::StringArray keys;
        for (int row = 0; row < rows.getNumRows(); ++row)
        {
            const auto id = rows.getFileId (row);
            keys.add (byCategory ? rows.getCategoryText (id) : rows.getPresetName (id));
        }
        // Adjacent keys must not go against the direction: forwards needs compare ≤ 0, backwards ≥
        // 0. Under natural order "Pad 2" comes before "Pad 10".
        for (int i = 1; i < keys.size(); ++i)
            if (const auto c = NaturalSort::compare (keys[i - 1], keys[i]); forwards ? c > 0 : c < 0)
                return ::testing::AssertionFailure() << (byCategory ? "category " : "name ") << (forwards ? "forwards" : "backwards")
                                                     << " but shows " << keys.joinIntoString ("|");
        // The success message carries the order shown, to help read a failure elsewhere.
        return ::testing::AssertionSuccess() << keys.joinIntoString ("|");
    };

    // The Old folder is listed and sorted by category once, before the steps.
    table().loadData (inLibrary ("Old"));
    waitForTable();
    click (*page->sortByCategoryToggle);
    ASSERT_TRUE (agreesWithTheArrows());

    // Waits until the table has taken the text, not just until the editor shows it.
    const auto search = [&] (const juce::String& text)
    {
        page->searchEditor->setText (text, juce::sendNotification);
        ASSERT_TRUE (waitFor ([&] { return table().searchText == text; }));
    };

    auto& browser = *page->presetsBrowser;
    struct Step { const char* what; std::function<void()> act; };
    const Step steps[] = {
        { "the folder shown deleted from the tree", [&]
          {
              // Menu choice 4, confirmed, deletes the folder shown. The table then falls back to
              // the library root.
              libraryDialogs.menuChoices = { 4 };
              libraryDialogs.confirmations = { true };
              browser.fileClicked (inLibrary ("Old"), mouseEvent (*browser.tree, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
              ASSERT_EQ (table().getCurrentFolder(), library());
          } },
        { "a search typed",                  [&] { search ("a"); } },
        { "the search cleared",              [&] { search ({}); } },
        { "the category arrow turned back",  [&] { click (*page->sortByCategoryToggle); table().reload(); } },
        { "the name arrow clicked",          [&] { click (*page->sortByNameToggle); table().loadData (inLibrary ("Test")); } },
        { "the name arrow turned back",      [&] { click (*page->sortByNameToggle); table().loadData (library()); } },
    };

    // After each step the rows must again follow the lit arrow's key and direction.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        waitForTable();
        // At least two rows are needed for the order check to mean anything.
        EXPECT_GT (table().getNumRows(), 1);
        EXPECT_TRUE (agreesWithTheArrows());
    }
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts()[0].message;
}

TEST_F (LibraryOnPage, TheTreeCopiesBankSlotsIntoAFolderAndTheLoadedFileFollowsAMovedPreset)
{
    // Slot 5 is a "Fat Bass", and User already holds a "Fat Bass" and its "copy 1", so the copy
    // gets the next number.
    writePreset (slotFile (5), "Fat Bass", 0, 5);
    bank->reloadFolder();
    writePreset (inLibrary ("User/Fat Bass.syx"), "Fat Bass");
    writePreset (inLibrary ("User/Fat Bass copy 1.syx"), "Fat Bass");
    writePreset (inLibrary ("Test/lead.syx"), "Lead");
    ASSERT_TRUE (model->loadPreset (inLibrary ("Test/lead.syx"), false));

    auto& browser = *page->presetsBrowser;
    // A slot dropped on a folder of the tree is copied in as "Fat Bass copy 2".
    browser.dropItems (DragDescription::forBankSlots ({ 5 }), inLibrary ("User"));
    EXPECT_TRUE (inLibrary ("User/Fat Bass copy 2.syx").existsAsFile());

    // A library preset dropped on another folder is moved there, and the loaded file follows it to
    // its new path.
    browser.dropItems (DragDescription::forPresetFiles ({ inLibrary ("Test/lead.syx") }), inLibrary ("User"));
    EXPECT_EQ (page->getLoadedFile(), inLibrary ("User/lead.syx"));
    EXPECT_FALSE (inLibrary ("Test/lead.syx").exists());
}

TEST_F (LibraryOnPage, TheTreesNewFolderItemIsThePagesNewFolderButton)
{
    // The scripted folder name and menu choice 1 stand for the tree's new-folder item.
    dialogs->folderName = "Fresh";
    libraryDialogs.menuChoices = { 1 };
    auto& browser = *page->presetsBrowser;
    browser.fileClicked (inLibrary ("User"), mouseEvent (*browser.tree, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    // The name question is asked once, as the page's own button would ask it.
    EXPECT_EQ (dialogs->nameAsked, 1);
    EXPECT_TRUE (inLibrary ("Fresh").isDirectory()) << "in the folder selected in the tree: none, the library";
}

TEST_F (LibraryOnPage, NamesBeginningWithATildeStayInTheFolderTheyAreTypedIn)
{
    // Checked at the end with untouched(): the tilde names below must not reach it.
    const NobodysHome nobodysHome;

    // A new folder, from the page's button.
    dialogs->folderName = "~nobody";
    // The new folder comes from the page's own button, with a name beginning with a tilde.
    click (*page->newFolderButton);
    const auto folder = childNamed (library(), "~nobody");
    ASSERT_TRUE (folder.isDirectory());

    // Saved as, into that folder.
    libraryDialogs.filesToSave = { childNamed (folder, "~Lead") };
    // Save as into that folder, with a file name beginning with a tilde.
    editor->buttonClicked (&saveAsButton());
    EXPECT_EQ (presetNameIn (childNamed (folder, "~Lead.syx")), "~Lead");
    EXPECT_EQ (page->getLoadedFile(), childNamed (folder, "~Lead.syx"));

    // Renamed in the preset table.
    table().loadData (folder);
    waitForTable();
    ASSERT_EQ (table().getNumRows(), 1);
    auto* cell = dynamic_cast<PresetsDisplay::ValueCustomComponent*> (table().table.getCellComponent (2, 0));
    ASSERT_NE (cell, nullptr);
    // Opens the cell's editor, types and presses return, as a user would rename in the table.
    table().enterEditing (cell);
    cell->nameEditor.setText ("~sorvanta-nouser");
    cell->textEditorReturnKeyPressed (cell->nameEditor);
    waitForTable();
    // The file takes the typed name, tilde included, in the same folder.
    EXPECT_EQ (folderListing (folder), "~sorvanta-nouser.syx");

    // Dropped on the tree: a file from the file manager and a bank slot named so.
    LibraryTempFolder desktop;
    writePreset (childNamed (desktop.folder, "~x.syx"), "X");
    writePreset (slotFile (4), "~", 0, 4);
    bank->reloadFolder();
    auto& browser = *page->presetsBrowser;
    // Dropping a file by its path copies it in under its own name; dropping slot 4, named "~",
    // writes "~.syx".
    browser.dropFiles ({ childNamed (desktop.folder, "~x.syx").getFullPathName() }, folder);
    browser.dropItems (DragDescription::forBankSlots ({ 4 }), folder);
    EXPECT_EQ (folderListing (folder), "~.syx|~sorvanta-nouser.syx|~x.syx");

    // No gesture in this test may raise an alert.
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts().front().message;
    EXPECT_TRUE (nobodysHome.untouched());
}
