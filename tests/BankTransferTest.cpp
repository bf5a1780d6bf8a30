/*
 * Drives the librarian page against a simulated instrument and checks what each bank transfer
 * leaves in the 128 slot files, the table, the modified marks, the progress bar and the alerts.
 * Every slot file is 381 bytes: a 32-byte header, the 348 bytes its slot occupies at 32 + 364 *
 * slot in a bank message, and a closing F7. Getting, saving and loading a bank each run a progress
 * timer. Most tests stop that timer and call its callback themselves, so tick counts do not depend
 * on wall-clock time. The confirmations list of the scripted dialogs answers each question the
 * page asks, and asked records the questions.
 */
#include "tests/LibrarianFixture.h"
#include "tests/ScriptedLibraryDialogs.h"

#include "editor/PanelPreferences.h"
#include "librarian/BankDump.h"
#include "librarian/DragDescription.h"
#include "model/PresetFile.h"
#include "model/SysexReader.h"

#include <functional>
#include <tuple>

using namespace librarian_test;

namespace
{
    // Compared against the start of every slot file a get writes; the stored-preset test builds an
    // incoming message from it with two bytes changed.
    const juce::String presetFileHeader = "F0 04 08 04 01 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01";
    // Counted in received() to tell whether a click went past the connection check and actually
    // asked for the bank.
    const juce::String bankRequest = "F0 04 08 06 00 00 00 00 00 00 00 00 00 00 00 00 F7";
    // Sent once by every GET BANK click as the first step of the connection check; the reply fault
    // set on its answer decides which status the check shows.
    const juce::String globalsRequest = "F0 04 08 06 05 00 00 00 00 00 00 00 00 00 00 00 F7";

    /** Word unpacking as the protocol states it, independent of the model's. */
    SimulatedSorvanta::PresetWords unpack (const juce::uint8* groups)
    {
        // Each word comes from three consecutive bytes: the low four bits of the first, times
        // 4096, plus the second times 64, plus the third. For example, groups 05 01 02 give 5 *
        // 4096 + 64 + 2 = 20546.
        SimulatedSorvanta::PresetWords words {};
        // Reads 3 * words.size() bytes from groups. Callers pass a slot file plus 32 or a bank
        // plus 32 + 364 * slot, so the first word starts right after a header.
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = (std::uint16_t) ((groups[3 * i] % 16) * 4096 + groups[3 * i + 1] * 64 + groups[3 * i + 2]);
        return words;
    }

    /** Every slot file's content, as one text for "nothing changed" checks. */
    juce::String slotContents (const juce::File& folder)
    {
        // Slots 0 to 127 in order, one Base64 line each, so two snapshots compare equal only when
        // no file changed its bytes or its length.
        juce::String all;
        for (int slot = 0; slot < 128; ++slot)
            all << contentOf (HardwareBankSlots::slotFile (folder, slot)).toBase64Encoding() << "\n";
        return all;
    }

    // Fixture for every test below. LibrarianWithInstrument supplies the simulated instrument, the
    // page, the bank table and the file dialogs, and libraryDialogs answers the page's questions
    // from the confirmations the test queued.
    struct BankTransfer : LibrarianWithInstrument
    {
        ScriptedLibraryDialogs libraryDialogs;

        /** Slot names as the files hold them, and their marks. */
        std::pair<juce::String, std::vector<int>> shownBank() const
        {
            // One equality covers both the slot files and which slots carry a modified mark.
            return { slotContents (bank->bankFolder), bank->slots.getModifiedSlots() };
        }
    };
}

//==============================================================================
TEST_F (BankTransfer, GetBankWritesEverySlotFileAsTheInstrumentSentIt)
{
    // Distinct words in the first, last and two middle slots, so a slot written at the wrong
    // offset shows up as a mismatch.
    for (int slot : { 0, 9, 64, 127 })
        instrument.setSlot (slot, distinctWords (slot));
    const auto dump = bankDumpOf (instrument);
    // A bank message is 32 header bytes, 128 slots of 364 bytes and a closing F7: 32 + 46592 + 1 =
    // 46625 bytes.
    ASSERT_EQ ((int) dump.getSize(), BankDump::messageSize);

    // Whatever the folder held before: a short file, another preset.
    slotFile (5).replaceWithData ("abc", 3);
    // Slot 5 holds a three-byte file and slot 6 another preset; a get must replace both.
    writePreset (slotFile (6), "Old preset");
    // The mark on slot 6 makes the get ask before it overwrites; the single queued confirmation
    // lets it go on.
    bank->slots.setModified (6);

    libraryDialogs.confirmations = { true };   // its change may go
    // The checks that follow read the files at once, so the fixture's getBank has to return with
    // the fetch finished and the files written.
    getBank();

    for (int slot = 0; slot < 128; ++slot)
    {
        const auto file = contentOf (slotFile (slot));
        // 32 + 348 + 1 = 381 bytes per slot file. For slot 9 the copied range starts at dump byte
        // 32 + 3276 = 3308.
        ASSERT_EQ (file.getSize(), 381u) << "slot " << slot;
        EXPECT_EQ (hexFromBytes (file.getData(), 32), presetFileHeader) << "slot " << slot;
        // Only the first 348 of the slot's 364 bytes in the dump are copied; the last 16 are not
        // part of a slot file.
        EXPECT_EQ (std::memcmp (bytesOf (file) + 32, bytesOf (dump) + 32 + 364 * slot, 348), 0) << "slot " << slot;
        EXPECT_EQ (bytesOf (file)[380], 0xF7) << "slot " << slot;
        // Decoding the file independently must give exactly the instrument's words, which checks
        // the offset as well as the copy.
        EXPECT_EQ (unpack (bytesOf (file) + 32), instrument.getSlot (slot)) << "slot " << slot;
    }

    // The page keeps the whole received dump; the connection-check test relies on it surviving a
    // later bad reply.
    EXPECT_EQ (page->lastBankDump, dump);
    EXPECT_EQ (bank->getNumRows(), 128);
    // The confirmed get replaced slot 6's content, so its mark went with it.
    EXPECT_FALSE (bank->slots.isModified (6));
    // The editor's poll takes the flag raised for the selectors and lists the new bank.
    EXPECT_TRUE (waitFor ([this] { return ! page->selectorsNeedRebuild.load() && ! editor->isListingSelectorFolder()
                                          && editor->getSelectorLists().getEntries().size() == 128; }));
    // A clean fetch ends with no status line, no progress bar and no alert.
    EXPECT_FALSE (statusShown());
    EXPECT_FALSE (progressShown());
    EXPECT_TRUE (alerts.getAlerts().empty());
}

TEST_F (BankTransfer, TheProgressBarShowsOnlyWhileItsPageIsSeen)
{
    // A shown bar runs a timer: none while the page is hidden or covered.
    getBank();
    instrument.setCablePacing (true);   // the dump takes 14.9 s on the cable

    // Cable pacing keeps the dump in flight long enough for every step below to run while the
    // progress timer is still going.
    click (*page->getBankButton);
    // 3000 ms covers the one-second connection check that comes before the progress timer starts.
    ASSERT_TRUE (waitFor ([this] { return page->isTimerRunning (PanelLibrarian::progressTimer); }, 3000));
    EXPECT_TRUE (progressShown());

    // Each step changes what covers the page and gives the bar's expected visibility afterwards. A
    // sound panel or the preferences in front hide the bar; bringing the page back to the front
    // shows it again.
    const std::vector<std::tuple<const char*, std::function<void()>, bool>> steps = {
        { "a sound page over the page", [this] { editor->switchEditorPanel (2); }, false },
        { "the page on top again",      [this] { page->fadeInAndShow(); }, true },
        { "the preferences over it",    [this] { editor->getPreferencesPage()->toFront (false); }, false },
        { "the page on top again",      [this] { page->fadeInAndShow(); }, true },
        { "the page hidden",            [this] { page->fadeOutAndHide(); }, false },
        { "the page shown again",       [this] { page->fadeInAndShow(); }, true },
    };
    for (const auto& [what, step, shown] : steps)
    {
        step();
        // Steps run in order, each starting from the state the one before left, so every hide is
        // checked after a show.
        EXPECT_EQ (progressShown(), shown) << what;
    }

    // The run ends: no bar, wherever the page lies.
    page->stopTimer (PanelLibrarian::progressTimer);
    // Drives callbacks until the run resets progressTicks to 0, at most timeoutTicks + 1 of them.
    // The first callback always runs, even if the counter already reads 0.
    for (int tick = 0; tick <= PanelLibrarian::timeoutTicks && (tick == 0 || page->progressTicks != 0); ++tick)
        page->timerCallback (PanelLibrarian::progressTimer);
    // The run has ended and the page was last shown, yet the bar must stay hidden.
    EXPECT_FALSE (progressShown());
}

TEST_F (BankTransfer, SlotBytesAreCopiedAsTheyCameNotPackedAgain)
{
    // Groups without the 40 marker: decoded and packed again, 05 would
    // become 45. The slot file keeps what the instrument sent.
    juce::MemoryBlock dump ((size_t) BankDump::messageSize, true);
    // A bank message built byte by byte instead of by the simulator, so its slot bytes can hold
    // values the model's packing would not produce.
    auto* d = static_cast<juce::uint8*> (dump.getData());
    // Only these five header bytes are set; the rest of the 32-byte header keeps the MemoryBlock's
    // zero fill.
    d[0] = 0xF0; d[1] = 0x04; d[2] = 0x08; d[3] = 0x01; d[4] = 0x01;
    // Every byte from 32 to the last but one is its offset modulo 64, so no byte carries the 0x40
    // bit. Slot 77 starts at 32 + 28028 = 28060, where the pattern reads 28060 % 64 = 28.
    for (int i = 32; i < BankDump::messageSize - 1; ++i)
        d[i] = (juce::uint8) (i % 0x40);
    // The closing F7 frames the whole block as one SysEx message of BankDump::messageSize bytes.
    d[BankDump::messageSize - 1] = 0xF7;

    // Delivered as if it came from the instrument's port, with no get asked for first.
    fromInstrument (juce::MidiMessage (dump.getData(), (int) dump.getSize()));
    // The slots turn in sync once the incoming bank has been written, which is the cue that the
    // files can be read.
    ASSERT_TRUE (waitFor ([this] { return bank->slots.isInSync(); }));

    // Raw bytes are compared rather than decoded words, because decoding and packing again is
    // exactly what this test checks does not happen.
    for (int slot : { 0, 77, 127 })
        EXPECT_EQ (std::memcmp (bytesOf (contentOf (slotFile (slot))) + 32, d + 32 + 364 * slot, 348), 0) << "slot " << slot;
}

//==============================================================================
TEST_F (BankTransfer, TheConnectionCheckTellsWhatTheInstrumentAnswered)
{
    getBank();   // slot files to keep
    // Taken before the instrument's slots change, so any reply that did get stored would make the
    // files differ from this snapshot.
    const auto before = slotContents (bank->bankFolder);
    // New words in every slot on the instrument: an accepted bank would change all 128 files.
    for (int slot = 0; slot < 128; ++slot)
        instrument.setSlot (slot, distinctWords (slot + 500));

    using Reply = SimulatedSorvanta::Reply;
    using Fault = SimulatedSorvanta::ReplyFault;
    // { true, -1, 0 } stands for a reply that never comes. The cases below put a byte count in the
    // middle field to get a reply of that length instead, as their status texts show.
    const Fault dropped { true, -1, 0 };
    struct Case
    {
        const char* what;
        std::vector<std::pair<Reply, Fault>> faults;
        juce::String status;        // shown once the check has run
        // Whether the bank request should go out, which depends on whether the globals request got
        // any answer.
        bool bankAsked;
    };
    // No answer to the globals request shows the disconnected status and asks for no bank. A
    // 182-byte globals reply is reported but the bank is still asked for. A bank dump of 46624
    // bytes, one short of a bank message, is refused.
    const Case cases[] = {
        { "no answer",             { { Reply::globalsDump, dropped } },                        "HARDWARE DISCONNECTED", false },
        // The bank is asked for all the same (and never comes here).
        { "a global reply of 182", { { Reply::globalsDump, { false, 182, 0 } },
                                     { Reply::bankDump, dropped } },                           "INVALID SYSEX : 182",   true },
        { "a bank dump of 46,624", { { Reply::bankDump, { false, 46624, 0 } } },               "INVALID SYSEX: 46624",  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Faults, the invalid-size counter and the received list are reset, so counts and status
        // come from this click alone.
        instrument.clearReplyFaults();
        for (const auto& [kind, fault] : c.faults)
            instrument.setReplyFault (kind, fault);
        page->invalidSysexSize = 0;
        instrument.clearReceivedMessages();

        click (*page->getBankButton);
        // The status line stays hidden until the check has decided.
        EXPECT_FALSE (statusShown()) << "hidden while the check runs";

        // Timer 1 runs its real second.
        ASSERT_TRUE (waitFor ([this] { return ! page->isTimerRunning (PanelLibrarian::connectionTimer); }, 3000));
        // Waiting for the simulator to finish replying and then running the message loop lets late
        // replies reach the page before anything is checked.
        ASSERT_TRUE (instrument.waitUntilIdle());
        runLoop (50);

        const auto sent = received();
        // Exactly one globals request per click; the bank request appears once or not at all, as
        // the case says.
        EXPECT_EQ (std::count (sent.begin(), sent.end(), globalsRequest), 1);
        EXPECT_EQ (std::count (sent.begin(), sent.end(), bankRequest), c.bankAsked ? 1 : 0);
        EXPECT_TRUE (statusShown());
        EXPECT_EQ (statusText(), c.status);
        // No case may change a slot file, whatever reply came.
        EXPECT_TRUE (slotContents (bank->bankFolder) == before) << "no slot file changed";

        // Only when the bank dump itself is faulty: the progress run stops at once, and
        // lastBankDump still holds the last good bank.
        if (c.faults.front().first == Reply::bankDump)
        {
            EXPECT_FALSE (progressShown());
            EXPECT_FALSE (page->isTimerRunning (PanelLibrarian::progressTimer));
            EXPECT_EQ ((int) page->lastBankDump.getSize(), BankDump::messageSize) << "the last good bank is kept";
        }

        // Whatever is still running ends here.
        for (int i = 0; i < PanelLibrarian::timeoutTicks && page->isTimerRunning (PanelLibrarian::progressTimer); ++i)
            page->timerCallback (PanelLibrarian::progressTimer);
    }
}

//==============================================================================
TEST_F (BankTransfer, ProgressCountsTheSlotsAndTheRunEndsAfterTwentySixTicks)
{
    // A first get fills the slot files, so the table has rows to hide and to bring back.
    getBank();
    instrument.setCablePacing (true);   // the dump takes 14.9 s on the cable

    click (*page->getBankButton);
    ASSERT_TRUE (waitFor ([this] { return page->isTimerRunning (PanelLibrarian::progressTimer); }, 3000));
    // The table shows no rows while the bank is fetched.
    EXPECT_EQ (bank->getNumRows(), 0) << "no rows while the bank is fetched";
    EXPECT_TRUE (progressShown());

    // One tick in real time, then the ticks are driven.
    ASSERT_TRUE (waitFor ([this] { return page->progressTicks == 1; }, 2500));
    EXPECT_EQ (bank->progressText, "loading");
    // The 2500 ms wait let one real tick pass after the check. Stopping the timer now leaves
    // progressTicks at 1 and hands the counting to the loop below, so no real tick can slip in
    // between.
    page->stopTimer (PanelLibrarian::progressTimer);

    // Holds the label after each of ticks 1 to 24: 25 entries, counting the one already shown.
    std::vector<juce::String> texts { bank->progressText };
    for (int tick = 1; tick < 25; ++tick)
    {
        page->timerCallback (PanelLibrarian::progressTimer);
        texts.push_back (bank->progressText);
        ASSERT_TRUE (progressShown()) << "tick " << tick;
    }

    // Three times loading, then 24/128 rising by 8 per tick to 128/128, which is 14 labels, then
    // 128/128 repeated up to 25 entries. Tick 4 reads 24/128 and tick 17 reaches 128/128.
    std::vector<juce::String> expected { "loading", "loading", "loading" };
    for (int n = 24; n <= 128; n += 8)
        expected.push_back (juce::String (n) + "/128");
    while (expected.size() < 25)
        expected.push_back ("128/128");
    EXPECT_EQ (texts, expected);

    // The 26th tick ends the run.
    page->startTimer (PanelLibrarian::progressTimer, 1000);
    // The timer was restarted just before, so this callback shows that the ending tick stops the
    // timer itself, shows the disconnected status and resets the counter to 0.
    page->timerCallback (PanelLibrarian::progressTimer);
    EXPECT_FALSE (page->isTimerRunning (PanelLibrarian::progressTimer));
    EXPECT_FALSE (progressShown());
    EXPECT_TRUE (statusShown());
    EXPECT_EQ (statusText(), "HARDWARE DISCONNECTED");
    EXPECT_EQ (page->progressTicks, 0);
    EXPECT_EQ (bank->getNumRows(), 128) << "the rows come back";
}

TEST_F (BankTransfer, EveryWayAFetchEndsShowsTheSlotFilesAgain)
{
    getBank();   // the slot files the table must show again
    const auto before = slotContents (bank->bankFolder);

    using Reply = SimulatedSorvanta::Reply;
    using Fault = SimulatedSorvanta::ReplyFault;
    // Late enough for the test to see the fetch under way.
    auto bankReply = [this] (Fault fault) { fault.delayMilliseconds = 300; instrument.setReplyFault (Reply::bankDump, fault); };
    // Ends a fetch that would otherwise wait for its reply: the real timer is stopped and
    // callbacks are driven until the counter returns to 0.
    auto timeOut = [this]
    {
        page->stopTimer (PanelLibrarian::progressTimer);
        for (int tick = 0; tick <= PanelLibrarian::timeoutTicks && (tick == 0 || page->progressTicks != 0); ++tick)
            page->timerCallback (PanelLibrarian::progressTimer);
    };

    // Each case ends the fetch differently: a good bank, a dump one byte short (46624) or one long
    // (46626), a foreign SysEx, the input port closed, a plain time-out, or the page hidden.
    struct Case { const char* what; Fault reply; std::function<void()> end; };
    const Case cases[] = {
        { "a good bank",     { false, -1, 0 },    [] {} },
        { "a short bank",    { false, 46624, 0 }, [] {} },
        { "a long bank",     { false, 46626, 0 }, [] {} },
        // The port's parser drops a SysEx that another SysEx cuts short and
        // passes the other one on: the bank never comes.
        { "a foreign SysEx inside the bank", { true, -1, 0 }, [&]
          {
              // A 9-byte foreign SysEx arrives while the bank reply is set to be dropped, so only
              // the time-out can end this run.
              fromInstrument (juce::MidiMessage (bytesFromHex ("F0 43 10 4C 00 00 7E 00 F7").getData(), 9));
              runLoop (20);
              EXPECT_TRUE (page->isTimerRunning (PanelLibrarian::progressTimer)) << "the fetch still waits";
              timeOut();
          } },
        { "the port closed", { true, -1, 0 }, [&]
          {
              // Opening a port named Unplugged is expected to fail. The simulator's input is
              // opened again after the time-out so the next case has a port.
              EXPECT_FALSE (model->openMidiIn ("Unplugged", false));
              timeOut();
              ASSERT_TRUE (model->openMidiIn (SimulatorPortProvider::portName, false));
          } },
        { "a time-out", { true, -1, 0 }, [&] { timeOut(); } },
        { "the page closed", { true, -1, 0 }, [&]
          {
              // Hiding the page brings the rows back at once, before any time-out; the run is then
              // ended by hand after the page is shown again.
              page->fadeOutAndHide();
              EXPECT_EQ (bank->getNumRows(), 128) << "at once";
              page->fadeInAndShow();
              timeOut();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        instrument.clearReplyFaults();
        bankReply (c.reply);

        bank->slots.setInSync (false);
        // Each case starts its own fetch with the delayed reply set for that case.
        click (*page->getBankButton);
        ASSERT_TRUE (waitFor ([this] { return page->isTimerRunning (PanelLibrarian::progressTimer); }, 3000));
        EXPECT_EQ (bank->getNumRows(), 0) << "no rows while the bank is fetched";

        c.end();

        // Every ending must stop the progress timer and bring back all 128 rows, and whatever
        // arrived must leave the slot files as they were.
        EXPECT_TRUE (waitFor ([this] { return ! page->isTimerRunning (PanelLibrarian::progressTimer) && bank->getNumRows() == 128; }))
            << bank->getNumRows() << " rows";
        EXPECT_FALSE (progressShown());
        EXPECT_TRUE (slotContents (bank->bankFolder) == before) << "no slot file changed";
        // The simulator's delayed reply has to finish here, or it would land in the next case.
        ASSERT_TRUE (instrument.waitUntilIdle());
        runLoop (20);
    }

    // An editor closed while the bank is fetched and opened again shows the slot files.
    instrument.clearReplyFaults();
    // A dropped bank reply keeps the fetch open while the editor is destroyed below.
    bankReply ({ true, -1, 0 });
    click (*page->getBankButton);
    ASSERT_TRUE (waitFor ([this] { return page->isTimerRunning (PanelLibrarian::progressTimer); }, 3000));
    // The model is told before the editor goes, and page and bank are cleared because they point
    // into the deleted editor.
    model->editorBeingDeleted (editor.get());
    editor.reset();
    page = nullptr;
    bank = nullptr;
    // A freshly created editor must list all 128 slot files, although the fetch begun by the old
    // one never finished.
    editor.reset (dynamic_cast<PluginAudioProcessorEditor*> (model->createEditor()));
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getLibrarianPage()->hardwareBank->getNumRows(), 128);
}

TEST_F (BankTransfer, ASlotWriteThatFailsIsToldAndTheBankNoLongerClaimsToBeInSync)
{
    getBank();
    const auto before = slotContents (bank->bankFolder);

    const auto bankBytes = bankDumpOf (instrument);
    // A stored-preset message made from a preset file with the same header changes the
    // stored-preset test below makes, here with 05 at byte 5.
    auto preset = presetBytes ("Not stored", 1, 3);
    preset[3] = 0x05;
    preset[5] = 0x05;

    struct Case { const char* what; juce::MidiMessage message; const char* alert; };
    const Case cases[] = {
        { "a bank",          juce::MidiMessage (bankBytes.getData(), (int) bankBytes.getSize()), "Couldn't write the bank" },
        { "a stored preset", juce::MidiMessage (preset.getData(), (int) preset.getSize()),       "Couldn't write to sysex to file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set in sync before each message, so seeing it turn false afterwards shows the failed
        // write cleared it.
        bank->slots.setInSync (true);
        const auto alertsBefore = alerts.getAlerts().size();
        {
            // The full disk lasts only for this block, and the block waits for the slot writer
            // inside it, so every write is tried while the disk is full.
            ScopedFullDisk full;
            fromInstrument (c.message);
            ASSERT_TRUE (page->getSlotWrites().waitUntilIdle (10000));
        }

        ASSERT_TRUE (waitFor ([&] { return alerts.getAlerts().size() > alertsBefore; }));
        // The title tells which kind of message failed to be written.
        EXPECT_EQ (alerts.getAlerts().back().title, c.alert);
        EXPECT_TRUE (waitFor ([this] { return ! bank->slots.isInSync(); }));
        // A failed write leaves no partial file: every slot keeps its earlier content and the
        // table keeps its 128 rows.
        EXPECT_TRUE (slotContents (bank->bankFolder) == before) << "every slot keeps its preset";
        EXPECT_EQ (bank->getNumRows(), 128);
    }
}

TEST_F (BankTransfer, EachRunNamesItsPhaseUntilTheCounterStarts)
{
    connect();
    // Cable pacing and a dropped bank reply keep each run going until its ticks are driven by
    // hand.
    instrument.setCablePacing (true);
    instrument.setReplyFault (SimulatedSorvanta::Reply::bankDump, { true, -1, 0 });

    LibraryTempFolder t;
    const auto bankFile = t / "bank.syx";
    const auto good = bankDumpOf (instrument);
    // A valid bank file to load. The save target is never written, because the save never receives
    // a bank.
    bankFile.replaceWithData (good.getData(), good.getSize());
    dialogs->bankToLoad = bankFile;
    dialogs->bankToSave = t / "never written.syx";

    struct Case { const char* what; std::function<void()> start; const char* phase; };
    // Each start leaves the progress timer running. The get case calls the connection timer's
    // callback itself with hardwareConnected set, instead of waiting for the real one-second
    // check.
    const Case cases[] = {
        { "get bank",  [this] { page->getBank(); page->hardwareConnected = true; page->timerCallback (PanelLibrarian::connectionTimer); }, "loading" },
        { "save bank", [this] { page->saveBank(); },                                                      "creating bank" },
        { "load bank", [this] { page->importBankPresetsSysex(); },                                        "restoring bank" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        page->hardwareConnected = true;
        c.start();
        ASSERT_TRUE (page->isTimerRunning (PanelLibrarian::progressTimer));
        // Three ticks show the run's phase name; the fourth switches to the counter at 24/128.
        for (int tick = 0; tick < 3; ++tick)
        {
            page->timerCallback (PanelLibrarian::progressTimer);
            EXPECT_EQ (bank->progressText, c.phase) << "tick " << tick;
        }
        page->timerCallback (PanelLibrarian::progressTimer);
        EXPECT_EQ (bank->progressText, "24/128");

        // Runs callbacks until the run ends by itself. The connection timer a get may have started
        // is stopped so it cannot fire during the next case.
        while (page->isTimerRunning (PanelLibrarian::progressTimer))
            page->timerCallback (PanelLibrarian::progressTimer);
        page->stopTimer (PanelLibrarian::connectionTimer);
        // A time-out must clear both run flags, whichever run it ended.
        EXPECT_FALSE (page->creatingBank);
        EXPECT_FALSE (page->restoringBank);
    }

    EXPECT_FALSE (dialogs->bankToSave.exists()) << "a save that timed out saves nothing";
    // Only the save reports its time-out; get and load end without an alert.
    EXPECT_EQ (alertTitles(), std::vector<juce::String> { "Couldn't save the bank" }) << "and says so";
}

//==============================================================================
TEST_F (BankTransfer, SavingOfflineAssemblesTheBankFromTheSlotFiles)
{
    LibraryTempFolder t;
    dialogs->bankToSave = t / "offline.syx";

    // 32-byte header, each present slot's words at 32 + 364 i, F7; a missing
    // slot file leaves its bytes 00.
    struct Case { const char* what; std::vector<int> present; };
    const Case cases[] = {
        { "empty folder", {} },
        { "every slot",   [] { std::vector<int> all; for (int i = 0; i < 128; ++i) all.push_back (i); return all; }() },
        { "some slots",   { 0, 1, 99, 127 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every slot file is removed first and only the case's slots get a preset, so an absent
        // slot must come out as zeros.
        for (int slot = 0; slot < 128; ++slot)
            slotFile (slot).deleteFile();
        for (auto slot : c.present)
            writePreset (slotFile (slot), "Slot " + juce::String (slot), slot % 30, slot);

        // Offline, saveBank builds the file from the slot files instead of asking the instrument;
        // the queued confirmation answers the question about empty slots.
        page->hardwareConnected = false;
        libraryDialogs.confirmations = { true };   // slots left empty: save anyway
        page->saveBank();

        const auto saved = contentOf (dialogs->bankToSave);
        ASSERT_EQ ((int) saved.getSize(), BankDump::messageSize);
        // The saved header is compared as hexFromBytes prints it, and it differs from a slot
        // file's header.
        EXPECT_EQ (hexFromBytes (saved.getData(), 32),
                   "F0 04 08 01 01 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
        EXPECT_EQ (bytesOf (saved)[BankDump::messageSize - 1], 0xF7);

        for (int slot = 0; slot < 128; ++slot)
        {
            const auto isPresent = std::find (c.present.begin(), c.present.end(), slot) != c.present.end();
            // A missing slot is compared against 381 zero bytes, so its 348 bytes in the bank must
            // all be 0.
            const auto expected = isPresent ? presetBytes ("Slot " + juce::String (slot), slot % 30, slot)
                                            : juce::MemoryBlock (381, true);
            EXPECT_EQ (std::memcmp (bytesOf (saved) + 32 + 364 * slot, bytesOf (expected) + 32, 348), 0) << "slot " << slot;
            // The 16 bytes after each slot's 348 copied bytes are zero in an assembled bank,
            // whether the slot was present or not.
            for (int i = 348; i < 364; ++i)
                ASSERT_EQ (bytesOf (saved)[32 + 364 * slot + i], 0) << "slot " << slot;
        }
    }

    // Nothing is sent to the instrument while offline.
    EXPECT_TRUE (instrument.getReceivedMessages().empty()) << "nothing asked of the instrument";
}

TEST_F (BankTransfer, SavingWhileConnectedSavesTheBankTheInstrumentSends)
{
    instrument.setSlot (42, distinctWords (42));
    LibraryTempFolder t;
    dialogs->bankToSave = t / "Sorvanta Bank.syx";
    // Old content at the target shows that the save replaces the file rather than adding to it.
    dialogs->bankToSave.replaceWithText ("an older file");

    connect();
    click (*page->exportBankButton);
    // The save dialog comes before the fetch, and creatingBank stays set until the dump has
    // arrived and been written.
    EXPECT_EQ (dialogs->saveAsked, 1) << "the file first";
    EXPECT_TRUE (page->creatingBank);
    ASSERT_TRUE (waitFor ([this] { return ! page->creatingBank; }));

    // The saved file matches the instrument's dump byte for byte, and the same dump rewrote the
    // slot files on the way, as slot 42 shows.
    EXPECT_EQ (contentOf (dialogs->bankToSave), bankDumpOf (instrument));
    EXPECT_FALSE (page->creatingBank);
    EXPECT_FALSE (progressShown());
    EXPECT_TRUE (bank->slots.isInSync()) << "the slot files were written on the way";
    EXPECT_EQ (unpack (bytesOf (contentOf (slotFile (42))) + 32), distinctWords (42));
}

TEST_F (BankTransfer, ABankFileThatCannotBeWrittenIsReported)
{
    LibraryTempFolder t;
    // A path inside a folder that does not exist, so writing fails; the alert must name the full
    // path.
    dialogs->bankToSave = (t / "no such folder").getChildFile ("bank.syx");
    page->hardwareConnected = false;
    libraryDialogs.confirmations = { true };
    page->saveBank();

    ASSERT_EQ (alertTitles(), std::vector<juce::String> { "Couldn't save the bank" });
    EXPECT_TRUE (alerts.getAlerts()[0].message.contains (dialogs->bankToSave.getFullPathName()));
    EXPECT_FALSE (dialogs->bankToSave.exists());
}

//==============================================================================
TEST_F (BankTransfer, LoadingABankFileRestoresTheInstrumentAndFetchesItBack)
{
    // A bank unlike the instrument's, from a second instrument.
    SimulatedSorvanta other;
    // A second simulator supplies words offset by 1000 in every slot, so each slot differs from
    // the fixture instrument's.
    for (int slot = 0; slot < 128; ++slot)
        other.setSlot (slot, distinctWords (slot + 1000));
    const auto bankBytes = bankDumpOf (other);

    LibraryTempFolder t;
    dialogs->bankToLoad = t / "My bank.syx";
    dialogs->bankToLoad.replaceWithData (bankBytes.getData(), bankBytes.getSize());

    connect();
    instrument.clearReceivedMessages();
    click (*page->importBankButton);
    ASSERT_EQ (dialogs->loadAsked, 1);

    const auto sent = received();
    // Loading sends exactly one message, the whole bank file, and the instrument's slots take its
    // words.
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (instrument.getReceivedMessages()[0].getRawDataSize(), BankDump::messageSize);
    for (int slot = 0; slot < 128; ++slot)
        ASSERT_EQ (instrument.getSlot (slot), distinctWords (slot + 1000)) << "slot " << slot;
    EXPECT_TRUE (page->restoringBank);

    // The run times out (the instrument sends no bank back by itself) and
    // fetches the bank again.
    page->stopTimer (PanelLibrarian::progressTimer);
    // After timeoutTicks callbacks the restore ends and starts a fresh get through the connection
    // timer; the wait below lets that get finish.
    for (int tick = 0; tick < PanelLibrarian::timeoutTicks; ++tick)
        page->timerCallback (PanelLibrarian::progressTimer);
    EXPECT_FALSE (page->restoringBank);
    EXPECT_TRUE (page->isTimerRunning (PanelLibrarian::connectionTimer)) << "the get button's action";

    // 5000 ms covers the connection check and the dump of the get started by the time-out.
    ASSERT_TRUE (waitFor ([this] { return bank->slots.isInSync(); }, 5000));
    for (int slot : { 0, 63, 127 })
        EXPECT_EQ (unpack (bytesOf (contentOf (slotFile (slot))) + 32), distinctWords (slot + 1000)) << "slot " << slot;
}

TEST_F (BankTransfer, OnlyAWellFramedBankFileReachesTheInstrument)
{
    const auto good = bankDumpOf (instrument);
    LibraryTempFolder t;

    // Each case copies the good bank and changes one byte, so it differs from a valid message in
    // nothing else.
    auto changed = [&] (std::function<void (juce::uint8*)> change)
    {
        auto bytes = good;
        change (static_cast<juce::uint8*> (bytes.getData()));
        return bytes;
    };

    struct Case { const char* what; juce::MemoryBlock bytes; const char* problem; };
    // Each case gives what the alert must mention: the wrong length in bytes, the expected first
    // four bytes, F7 missing at index 46624, or the offset of the first byte above 7F.
    const Case cases[] = {
        { "one byte short", juce::MemoryBlock (good.getData(), good.getSize() - 1), "46624 bytes" },
        { "a preset file",  presetBytes ("Just a preset"),                           "381 bytes" },
        { "empty",          juce::MemoryBlock(),                                     "0 bytes" },
        { "another command", changed ([] (juce::uint8* b) { b[3] = 0x04; }),         "F0 04 08 01" },
        { "no final F7",     changed ([] (juce::uint8* b) { b[46624] = 0x00; }),     "F7" },
        { "a byte above 7F", changed ([] (juce::uint8* b) { b[1000] = 0x90; }),      "byte 1000" },
    };

    connect();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = t / (juce::String (c.what) + ".syx");
        // The empty case is written as a zero-length file.
        if (c.bytes.isEmpty())
            file.create();
        else
            file.replaceWithData (c.bytes.getData(), c.bytes.getSize());
        dialogs->bankToLoad = file;
        instrument.clearReceivedMessages();
        const auto alertsBefore = alerts.getAlerts().size();

        page->importBankPresetsSysex();
        runLoop (20);

        // A refused file sends nothing, adds exactly one alert naming the file, and starts no
        // restore and no progress run.
        EXPECT_EQ (received(), std::vector<juce::String>()) << "nothing reaches the instrument";
        ASSERT_EQ (alerts.getAlerts().size(), alertsBefore + 1);
        const auto alert = alerts.getAlerts().back();
        EXPECT_EQ (alert.title, "Couldn't load the bank");
        EXPECT_TRUE (alert.message.contains (file.getFileName())) << alert.message;
        EXPECT_TRUE (alert.message.contains (c.problem)) << alert.message;
        EXPECT_FALSE (page->restoringBank);
        EXPECT_FALSE (page->isTimerRunning (PanelLibrarian::progressTimer));
    }
}

TEST_F (BankTransfer, LoadBankAsksForNoFileUntilTheInstrumentHasAnswered)
{
    // The globals reply is dropped, so the connection attempt gets no answer.
    instrument.setReplyFault (SimulatedSorvanta::Reply::globalsDump, { true, -1, 0 });
    page->connectToHardware();
    ASSERT_TRUE (instrument.waitUntilIdle());
    runLoop (50);

    click (*page->importBankButton);
    // With no answer yet, the load button does not even open the file dialog.
    EXPECT_EQ (dialogs->loadAsked, 0);

    instrument.clearReplyFaults();
    connect();
    click (*page->importBankButton);
    // Once connect has had its answer, the same click asks for the file.
    EXPECT_EQ (dialogs->loadAsked, 1);
}

//==============================================================================
TEST_F (BankTransfer, ChangedSlotsAreStoredInTheirSlotsAndTheMarksCleared)
{
    getBank();

    struct Case { std::vector<int> slots; std::vector<juce::String> numbers; };
    // Slot numbers go out as two hex digits: 3 is 03, 100 is 64, 127 is 7F.
    const Case cases[] = {
        { { 7, 3 }, { "03", "07" } },   // in slot order, whatever order they changed in
        { { 100 },  { "64" } },
        { { 0, 127 }, { "00", "7F" } },
    };

    for (const auto& c : cases)
    {
        for (auto slot : c.slots)
            ASSERT_TRUE (bank->setPresetName (slot, "Changed " + juce::String (slot)).wasOk());
        EXPECT_FALSE (bank->slots.isInSync());
        instrument.clearReceivedMessages();

        click (*page->sendModifiedButton);

        const auto sent = received();
        ASSERT_EQ (sent.size(), c.numbers.size());
        for (size_t i = 0; i < sent.size(); ++i)
        {
            // Each slot's message carries its number at byte 5, is 381 bytes like a slot file, and
            // goes out in slot order.
            EXPECT_TRUE (sent[i].startsWith ("F0 04 08 05 01 " + c.numbers[i] + " 00")) << sent[i];
            EXPECT_EQ (instrument.getReceivedMessages()[i].getRawDataSize(), 381);
        }
        for (auto slot : c.slots)
        {
            EXPECT_EQ (SysexReader (slotFile (slot)).getPresetName(), "Changed " + juce::String (slot));
            EXPECT_EQ (unpack (bytesOf (contentOf (slotFile (slot))) + 32), instrument.getSlot (slot)) << "slot " << slot;
        }
        // After a send, each slot file agrees with the instrument and no mark or out-of-sync state
        // remains.
        EXPECT_TRUE (bank->slots.getModifiedSlots().empty());
        EXPECT_TRUE (bank->slots.isInSync());
    }
}

TEST_F (BankTransfer, ChangesNotYetSentAreStillMarkedWhenTheEditorIsMadeAgainAndAreSentThen)
{
    getBank();
    ASSERT_TRUE (bank->setPresetName (23, "Renamed 23").wasOk());
    juce::DragAndDropTarget::SourceDetails dragged (DragDescription::forBankSlots ({ 24 }), &bank->table, {});
    // Dropping slot 24 on row 26 marks both 24 and 26, as the check below shows.
    bank->itemDropped (dragged, 26);
    const std::vector<int> changed { 23, 24, 26 };
    ASSERT_EQ (bank->slots.getModifiedSlots(), changed);

    // Closed without a question, and started again.
    reopen();
    // Reopening asks nothing about changes not yet sent, and the marks survive it.
    EXPECT_TRUE (libraryDialogs.asked.empty());
    EXPECT_EQ (bank->slots.getModifiedSlots(), changed);
    // Row 26 is scrolled into view so that cells exist for all three marked rows.
    bank->table.scrollToEnsureRowIsOnscreen (changed.back());
    for (const auto slot : changed)
    {
        auto* cell = bank->getCell (slot, 2);
        ASSERT_NE (cell, nullptr);
        // A marked slot shows its name in italics.
        EXPECT_TRUE (cell->nameLabel.getFont().isItalic()) << "slot " << slot << " is not shown as changed";
    }

    // GET BANK asks before it replaces them.
    connect();
    instrument.clearReceivedMessages();
    // Declining the question sends nothing and keeps the marks; the question lists the slots with
    // three digits.
    libraryDialogs.confirmations = { false };
    click (*page->getBankButton);
    ASSERT_EQ (libraryDialogs.asked.size(), 1u);
    EXPECT_TRUE (libraryDialogs.asked[0].text.contains ("slots 023, 024 and 026")) << libraryDialogs.asked[0].text;
    EXPECT_EQ (received(), std::vector<juce::String>());

    // SEND CHANGES stores them in their slots.
    click (*page->sendModifiedButton);
    const auto sent = received();
    ASSERT_EQ (sent.size(), 3u);
    // 23, 24 and 26 in hex, in slot order.
    const char* numbers[] = { "17", "18", "1A" };
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_TRUE (sent[i].startsWith ("F0 04 08 05 01 " + juce::String (numbers[i]) + " 00")) << sent[i];
        EXPECT_EQ (unpack (bytesOf (contentOf (slotFile (changed[i]))) + 32), instrument.getSlot (changed[i])) << "slot " << changed[i];
    }
    EXPECT_EQ (SysexReader (slotFile (23)).getPresetName(), "Renamed 23");
    EXPECT_TRUE (bank->slots.getModifiedSlots().empty());

    reopen();
    // Sent slots must lose their marks for good, not only until the next start.
    EXPECT_TRUE (bank->slots.getModifiedSlots().empty()) << "sent slots were marked again at the next start";
}

TEST_F (BankTransfer, ASlotWithoutAPresetIsNotSentAndKeepsItsMark)
{
    getBank();
    ASSERT_TRUE (bank->setPresetName (4, "Kept").wasOk());
    ASSERT_TRUE (bank->setPresetName (9, "Gone").wasOk());
    // Overwriting slot 9's file after the rename leaves a mark with no preset behind it.
    slotFile (9).replaceWithText ("not a preset any more");
    instrument.clearReceivedMessages();

    // sendModifiedSlots returns false when any marked slot could not be sent; the others still go
    // out and lose their marks.
    EXPECT_FALSE (page->sendModifiedSlots());

    const auto sent = received();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].startsWith ("F0 04 08 05 01 04"));
    EXPECT_EQ (bank->slots.getModifiedSlots(), std::vector<int> { 9 });
    EXPECT_FALSE (bank->slots.isInSync());
    ASSERT_EQ (alertTitles(), std::vector<juce::String> { "Couldn't send every slot" });
    EXPECT_TRUE (alerts.getAlerts()[0].message.contains ("009.syx"));
}

TEST_F (BankTransfer, AutoSendStoresEachChangeAsItIsMade)
{
    getBank();
    // The setting is absent until the box is clicked; the first click stores 1 and the second 0.
    EXPECT_EQ (model->properties->getValue ("AutoSend"), "") << "absent until the box is clicked";

    click (*page->autoSendToggle);
    EXPECT_EQ (model->properties->getValue ("AutoSend"), "1");

    // A rename in a cell: the slot goes out at once.
    auto* cell = bank->getCell (12, 2);
    ASSERT_NE (cell, nullptr);
    bank->enterEditing (cell);
    cell->nameEditor.setText ("Sent at once");
    // Committing a rename in the cell sends that slot straight away, so no mark is left.
    cell->textEditorReturnKeyPressed (cell->nameEditor);

    const auto sent = received();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent[0].startsWith ("F0 04 08 05 01 0C"));
    EXPECT_TRUE (bank->slots.getModifiedSlots().empty());

    click (*page->autoSendToggle);
    EXPECT_EQ (model->properties->getValue ("AutoSend"), "0");
}

//==============================================================================
TEST_F (BankTransfer, ADoubleClickedSlotIsPlayedAndItsSoundFetched)
{
    getBank();
    instrument.setSlot (5, distinctWords (55));   // changed on the instrument since

    // Double-clicking the name column makes slot 5 active and loaded, and stores the bank folder
    // as the preset selector's folder.
    bank->cellDoubleClicked (5, 2, mouseEvent (bank->table));
    EXPECT_EQ (bank->getActiveRow(), 5);
    EXPECT_EQ (page->getLoadedFile(), slotFile (5));
    EXPECT_EQ (model->properties->getValue ("PresetSelectorFolder"), bank->bankFolder.getFullPathName());

    // Program change 5, then 250 ms later the request of slot 5, whose dump
    // lands in the slot file and becomes the sound.
    ASSERT_TRUE (waitFor ([this] { return unpack (bytesOf (contentOf (slotFile (5))) + 32) == distinctWords (55); }));
    // The program change comes first and the single-slot request second; the slot's dump then
    // replaces the file and becomes the current preset.
    const auto sent = received();
    ASSERT_GE (sent.size(), 2u);
    EXPECT_EQ (sent[0], hexOf (juce::MidiMessage::programChange (model->getInstrumentChannel(), 5)));
    EXPECT_EQ (sent[1], "F0 04 08 06 04 05 00 00 00 00 00 00 00 00 00 00 F7");
    EXPECT_TRUE (waitFor ([this] { return model->getCurrentPresetCopy().getWord (1) == distinctWords (55)[1]; }));
    EXPECT_EQ (page->getLoadedFile(), slotFile (5));
    EXPECT_EQ (bank->getActiveRow(), 5);
}

TEST_F (BankTransfer, WithNoSlotSelectedTheEditBufferIsAskedFor)
{
    bank->setActiveRow (-1);
    // With no active row, syncing asks only for the edit buffer; 350 ms is long enough for the
    // delayed request to go out.
    page->syncUiFromHardware();
    runLoop (350);
    EXPECT_EQ (received(), std::vector<juce::String> { "F0 04 08 06 03 00 00 00 00 00 00 00 00 00 00 00 F7" });
}

TEST_F (BankTransfer, AStoredPresetFromTheInstrumentLandsInItsSlotFileAndMarksTheRow)
{
    getBank();
    instrument.setSlot (7, distinctWords (77));

    // The instrument's stored-preset dump of slot 7, as its port delivers it.
    auto dumpOfSlot7 = bankDumpOf (instrument);
    // Slot 7's bytes from a bank dump behind a slot-file header with bytes 3 and 5 changed, closed
    // with F7 at 380: 381 bytes, like a slot file.
    juce::MemoryBlock message (381, true);
    message.copyFrom (bytesFromHex (presetFileHeader).getData(), 0, 32);
    auto* m = static_cast<juce::uint8*> (message.getData());
    m[3] = 0x05; m[5] = 0x07;
    std::memcpy (m + 32, bytesOf (dumpOfSlot7) + 32 + 364 * 7, 348);
    m[380] = 0xF7;
    fromInstrument (juce::MidiMessage (message.getData(), 381));

    ASSERT_TRUE (waitFor ([this] { return bank->getActiveRow() == 7; }));
    // The file is written away from the MIDI thread, so the content is read only once the slot
    // writer is idle.
    ASSERT_TRUE (page->getSlotWrites().waitUntilIdle (5000)) << "written off the MIDI thread";
    EXPECT_EQ (unpack (bytesOf (contentOf (slotFile (7))) + 32), distinctWords (77));
    EXPECT_EQ (page->getLoadedFile(), slotFile (7));
    // The row is marked as matching the loaded file, and its name is refreshed from the new
    // preset.
    EXPECT_TRUE (bank->rowMatchLoadedFile (7));
    EXPECT_TRUE (waitFor ([this] { return bank->getPresetName (7) == SysexReader (slotFile (7)).getPresetName(); }))
        << "the table shows the new preset";

    // A program change from the instrument marks its row.
    fromInstrument (juce::MidiMessage::programChange (1, 3));
    // A program change from the instrument moves the active row, here to slot 3.
    EXPECT_TRUE (waitFor ([this] { return bank->getActiveRow() == 3; }));
}

TEST_F (BankTransfer, APresetFileGoesToTheEditBufferOnlyWhenItIsOne)
{
    LibraryTempFolder t;
    const auto preset = t / "Glass Pad.syx";
    writePreset (preset, "Glass Pad", 3, 11);
    const auto notAPreset = t / "Notes.syx";
    notAPreset.replaceWithText ("not a preset");

    page->sendToPanelSound (preset);
    const auto sent = received();
    ASSERT_EQ (sent.size(), 1u);
    // A real preset goes out as one message whose header differs from the file's; the instrument's
    // edit buffer then holds the file's words.
    EXPECT_TRUE (sent[0].startsWith ("F0 04 08 04 05 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 01")) << sent[0];
    EXPECT_EQ (instrument.getEditBuffer(), unpack (bytesOf (contentOf (preset)) + 32));

    instrument.clearReceivedMessages();
    page->sendToPanelSound (notAPreset);
    // A file that is not a preset sends nothing and raises the refusal alert naming the file.
    EXPECT_EQ (received(), std::vector<juce::String>());
    ASSERT_EQ (alertTitles(), std::vector<juce::String> { PresetFile::refusalTitle });
    EXPECT_TRUE (alerts.getAlerts()[0].message.contains ("Notes.syx"));
}

//==============================================================================
TEST_F (BankTransfer, GetBankAndImportBankAskBeforeTheyOverwriteChangesNotYetSent)
{
    getBank();
    LibraryTempFolder t;
    dialogs->bankToLoad = t / "bank.syx";
    const auto instrumentBank = bankDumpOf (instrument);
    dialogs->bankToLoad.replaceWithData (instrumentBank.getData(), instrumentBank.getSize());

    // Without changes nobody is asked.
    click (*page->getBankButton);
    // With no marks, the get runs without a question; the wait lets both timers finish before
    // marks are made.
    EXPECT_TRUE (libraryDialogs.asked.empty());
    ASSERT_TRUE (waitFor ([this] { return ! page->isTimerRunning (PanelLibrarian::connectionTimer)
                                          && ! page->isTimerRunning (PanelLibrarian::progressTimer); }, 8000));

    ASSERT_TRUE (bank->setPresetName (7, "Mine").wasOk());
    ASSERT_TRUE (bank->setPresetName (9, "Also mine").wasOk());
    connect();
    // Files and marks after connecting, which the declined clicks must leave as they are.
    const auto before = shownBank();
    instrument.clearReceivedMessages();

    // Cancelled: nothing is asked of the instrument, nothing changes.
    for (auto* button : { page->getBankButton.get(), page->importBankButton.get() })
    {
        SCOPED_TRACE (button->getName());
        libraryDialogs.asked.clear();
        libraryDialogs.confirmations = { false };
        click (*button);
        runLoop (1200);   // past the connection check a get would start

        // Each button asks once; the question names the marked slots. A refusal sends nothing,
        // opens no file dialog and starts no connection check.
        ASSERT_EQ (libraryDialogs.asked.size(), 1u);
        EXPECT_EQ (libraryDialogs.asked[0].title, "Discard the changes not yet sent?");
        EXPECT_TRUE (libraryDialogs.asked[0].text.contains ("slots 007 and 009")) << libraryDialogs.asked[0].text;
        EXPECT_EQ (received(), std::vector<juce::String>());
        EXPECT_EQ (dialogs->loadAsked, 0);
        EXPECT_FALSE (page->isTimerRunning (PanelLibrarian::connectionTimer));
        EXPECT_EQ (shownBank(), before);
    }

    // Agreed: the instrument's bank replaces the changes.
    libraryDialogs.confirmations = { true };
    click (*page->getBankButton);
    // Once agreed, the instrument's bank replaces slot 7's rename and every mark is cleared.
    ASSERT_TRUE (waitFor ([this] { return bank->slots.isInSync() && ! page->isTimerRunning (PanelLibrarian::progressTimer); }, 8000));
    EXPECT_EQ (unpack (bytesOf (contentOf (slotFile (7))) + 32), instrument.getSlot (7));
    EXPECT_TRUE (bank->slots.getModifiedSlots().empty());

    ASSERT_TRUE (bank->setPresetName (7, "Mine").wasOk());
    connect();
    libraryDialogs.confirmations = { true };
    click (*page->importBankButton);
    // Agreeing at the import question goes on to the file dialog and starts a restore.
    EXPECT_EQ (dialogs->loadAsked, 1);
    EXPECT_TRUE (page->restoringBank);
}

TEST_F (BankTransfer, ExportWithChangesNotYetSentSavesTheBankAsShownAndKeepsTheChanges)
{
    getBank();
    ASSERT_TRUE (bank->setPresetName (7, "Renamed here").wasOk());   // auto-send is off
    juce::DragAndDropTarget::SourceDetails dragged (DragDescription::forBankSlots ({ 0 }), &bank->table, {});
    // Dropping slot 0 on row 1 swaps the two presets, as the checks on the saved bank show; with
    // the rename that marks slots 0, 1 and 7.
    bank->itemDropped (dragged, 1);
    ASSERT_EQ (bank->slots.getModifiedSlots(), (std::vector<int> { 0, 1, 7 }));
    ASSERT_EQ (unpack (bytesOf (contentOf (slotFile (1))) + 32), instrument.getSlot (0));

    connect();
    const auto before = shownBank();
    instrument.clearReceivedMessages();

    LibraryTempFolder t;
    dialogs->bankToSave = t / "As shown.syx";
    click (*page->exportBankButton);
    runLoop (200);

    // With changes pending, export fetches nothing; it saves the bank assembled from the slot
    // files, so the swap and the rename end up in the file.
    EXPECT_EQ (received(), std::vector<juce::String>()) << "no bank fetched over the changes";
    EXPECT_FALSE (page->creatingBank);
    EXPECT_EQ (shownBank(), before) << "slot files and marks as they were";

    const auto saved = contentOf (dialogs->bankToSave);
    ASSERT_EQ ((int) saved.getSize(), BankDump::messageSize);
    EXPECT_EQ (saved, BankDump::assembleFromSlotFiles (bank->bankFolder));
    EXPECT_EQ (unpack (bytesOf (saved) + 32 + 364 * 0), instrument.getSlot (1));
    EXPECT_EQ (unpack (bytesOf (saved) + 32 + 364 * 1), instrument.getSlot (0));
    SysexReader slot7;
    // Starts 32 bytes before slot 7's words, at 364 * 7 = 2548, so those words sit at offset 32 as
    // in a slot file and the name is read from them.
    slot7.fillPresetFromMemory (juce::MemoryBlock (bytesOf (saved) + 32 + 364 * 7 - 32, 381));
    EXPECT_EQ (slot7.getPresetName(), "Renamed here");
    EXPECT_TRUE (libraryDialogs.asked.empty()) << "no slot is empty";
}

TEST_F (BankTransfer, ACancelledExportChangesNothing)
{
    getBank();
    instrument.setSlot (42, distinctWords (4242));   // a fetch would bring this in
    // The save dialog cancels in every case.
    dialogs->cancel = true;

    struct Case { const char* what; bool connected; bool changed; };
    const Case cases[] = {
        { "connected, nothing changed",  true,  false },
        { "connected, a slot changed",   true,  true },
        { "offline, a slot changed",     false, true },
    };

    // A dialog may never answer a cancel, or answer it with no file.
    for (const auto& c : cases)
    for (const bool answersNoFile : { false, true })
    {
        SCOPED_TRACE ((c.what + juce::String (answersNoFile ? ", the cancel answered with no file" : ", the cancel not answered")).toStdString());
        dialogs->cancelAnswersNoFile = answersNoFile;
        // Each pass sets its case's change and connection state; marks made by earlier passes
        // remain.
        if (c.changed)
            ASSERT_TRUE (bank->setPresetName (3, "Changed").wasOk());
        if (c.connected)
            connect();
        else
            page->hardwareConnected = false;

        const auto before = shownBank();
        const auto asked = dialogs->saveAsked;
        instrument.clearReceivedMessages();

        click (*page->exportBankButton);
        runLoop (300);

        // The file dialog is the only interaction: nothing is sent, files and marks stay, and no
        // save run or progress bar starts.
        EXPECT_EQ (dialogs->saveAsked, asked + 1);
        EXPECT_EQ (received(), std::vector<juce::String>());
        EXPECT_EQ (shownBank(), before);
        EXPECT_FALSE (page->creatingBank);
        EXPECT_FALSE (page->isTimerRunning (PanelLibrarian::progressTimer));
        EXPECT_FALSE (progressShown());
    }
    // A cancel is never reported as an error.
    EXPECT_TRUE (alerts.getAlerts().empty());
}

TEST_F (BankTransfer, AnExportedBankCopiesAPaddedPresetAndNamesTheSlotsLeftEmpty)
{
    getBank();
    // Offline, export assembles the bank from the slot files.
    page->hardwareConnected = false;

    // A preset followed by 19 zero bytes, as some tools pad it: copied.
    auto padded = contentOf (slotFile (5));
    padded.setSize (400, true);
    slotFile (5).replaceWithData (padded.getData(), padded.getSize());
    // No preset at all: left empty and named.
    slotFile (9).deleteFile();
    // A file that is not a preset counts as empty, just like the deleted slot 9.
    slotFile (12).replaceWithText ("not a preset");

    LibraryTempFolder t;
    dialogs->bankToSave = t / "bank.syx";

    // Cancel at the question: no file is asked for.
    libraryDialogs.confirmations = { false };
    // Declining the empty-slots question stops before the save dialog is asked.
    click (*page->exportBankButton);
    ASSERT_EQ (libraryDialogs.asked.size(), 1u);
    EXPECT_EQ (libraryDialogs.asked[0].kind, "confirm");
    EXPECT_EQ (libraryDialogs.asked[0].title, "Some slots hold no preset");
    EXPECT_TRUE (libraryDialogs.asked[0].text.startsWith ("Slots 009 and 012 hold no preset")) << libraryDialogs.asked[0].text;
    EXPECT_EQ (dialogs->saveAsked, 0);

    libraryDialogs.confirmations = { true };
    click (*page->exportBankButton);
    const auto saved = contentOf (dialogs->bankToSave);
    ASSERT_EQ ((int) saved.getSize(), BankDump::messageSize);
    // The padded file's preset is copied as if it had no padding.
    EXPECT_EQ (unpack (bytesOf (saved) + 32 + 364 * 5), instrument.getSlot (5));
    for (int slot : { 9, 12 })
    {
        const auto* s = bytesOf (saved) + 32 + 364 * slot;
        // Each empty slot is zero across all 364 of its bytes.
        EXPECT_TRUE (std::all_of (s, s + 364, [] (juce::uint8 b) { return b == 0; })) << "slot " << slot;
    }
    // The assembled bank passes BankDump::checkBankMessage.
    EXPECT_TRUE (BankDump::checkBankMessage (saved.getData(), saved.getSize()).wasOk());
}

TEST_F (BankTransfer, WithNoOutputOpenNothingIsSentTheMarksStayAndTheUserIsTold)
{
    getBank();
    ASSERT_TRUE (bank->setPresetName (3, "Three").wasOk());
    ASSERT_TRUE (bank->setPresetName (7, "Seven").wasOk());

    model->openMidiOut ("No such port", false);   // the output closes
    ASSERT_FALSE (model->isOutputOpen());
    const auto alertsBefore = alerts.getAlerts().size();   // the port that did not open
    instrument.clearReceivedMessages();

    // Checks that alertsSince alerts were added since the output closed, the newest alert's title
    // and text, and that the given marks remain with the bank out of sync.
    auto expectToldAndKept = [&] (const std::vector<int>& marked, size_t alertsSince)
    {
        ASSERT_EQ (alerts.getAlerts().size(), alertsBefore + alertsSince);
        EXPECT_EQ (alerts.getAlerts().back().title, "Couldn't send the changed slots");
        EXPECT_TRUE (alerts.getAlerts().back().message.contains ("No MIDI output is open")) << alerts.getAlerts().back().message;
        EXPECT_EQ (bank->slots.getModifiedSlots(), marked);
        EXPECT_FALSE (bank->slots.isInSync());
    };

    // SEND CHANGES.
    click (*page->sendModifiedButton);
    expectToldAndKept ({ 3, 7 }, 1);
    // The alert lists the slots that were not sent.
    EXPECT_TRUE (alerts.getAlerts().back().message.contains ("slots 003 and 007"));

    // Auto-send, switched on and after a rename.
    click (*page->autoSendToggle);
    // Switching auto-send on tries to send the marked slots at once and fails with a second alert.
    expectToldAndKept ({ 3, 7 }, 2);
    auto* cell = bank->getCell (12, 2);
    ASSERT_NE (cell, nullptr);
    bank->enterEditing (cell);
    cell->nameEditor.setText ("Twelve");
    cell->textEditorReturnKeyPressed (cell->nameEditor);
    // The rename adds slot 12's mark and a third alert; nothing has reached the instrument.
    expectToldAndKept ({ 3, 7, 12 }, 3);
    EXPECT_EQ (received(), std::vector<juce::String>());

    // With the output back, they all go out.
    ASSERT_TRUE (model->openMidiOut (SimulatorPortProvider::portName, false));
    click (*page->sendModifiedButton);
    // With the output open again, one click sends all three marked slots and clears their marks.
    EXPECT_EQ (received().size(), 3u);
    EXPECT_TRUE (bank->slots.getModifiedSlots().empty());
    EXPECT_TRUE (bank->slots.isInSync());
}
