// The librarian page between the MIDI thread and the window. Run under
// ThreadSanitizer (scripts/run-tests.sh tsan), these tests are the proof that
// the page's flags, its loaded file, the bank's marks and the slot files are
// shared without a race, and that the MIDI thread never waits for the window.

#include "tests/LibrarianFixture.h"

#include "librarian/BankDump.h"
#include "librarian/DragDescription.h"
#include "model/PresetFile.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace librarian_test;

namespace
{
    /** Ends the process with a message when a test has not finished in time:
        a hang is a failure, not a stuck test run. */
    class Watchdog
    {
    public:
        explicit Watchdog (std::chrono::seconds limit)
            : thread ([this, limit]
              {
                  std::unique_lock<std::mutex> l (lock);
                  if (! changed.wait_for (l, limit, [this] { return done; }))
                  {
                      std::fprintf (stderr, "the librarian hung: not finished within %d s\n", (int) limit.count());
                      std::_Exit (3);
                  }
              })
        {}

        ~Watchdog()
        {
            {
                const std::lock_guard<std::mutex> l (lock);
                done = true;
            }
            changed.notify_all();
            thread.join();
        }

    private:
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        std::thread thread;
    };

    /** What an instrument (and a stray device) may send, in every shape the
        page looks at: replies of the right and the wrong size, banks, stored
        presets, program changes. */
    std::vector<juce::MidiMessage> instrumentTraffic (const juce::MemoryBlock& bank)
    {
        auto message = [] (const juce::MemoryBlock& b) { return juce::MidiMessage (b.getData(), (int) b.getSize()); };
        auto sized = [] (juce::MemoryBlock b, size_t size, std::initializer_list<juce::uint8> lead)
        {
            b.setSize (size, true);
            auto* d = static_cast<juce::uint8*> (b.getData());
            size_t i = 0;
            for (auto v : lead)
                d[i++] = v;
            for (; i + 1 < size; ++i)
                d[i] &= 0x7F;
            d[size - 1] = 0xF7;
            return b;
        };

        std::vector<juce::MidiMessage> traffic;
        const juce::MemoryBlock none;
        traffic.push_back (message (sized (none, 183, { 0xF0, 0x04, 0x08, 0x07, 0x00, 0x00 })));
        traffic.push_back (message (sized (none, 182, { 0xF0, 0x04, 0x08, 0x07, 0x00, 0x00 })));
        traffic.push_back (message (bytesFromHex ("F0 04 08 05 05 F7")));
        traffic.push_back (message (sized (bank, 46624, { 0xF0, 0x04, 0x08, 0x01 })));
        traffic.push_back (message (sized (none, 100, { 0xF0, 0x04, 0x09, 0x01, 0x01, 0x00 })));   // another device
        for (int slot : { 3, 7, 100 })
        {
            auto preset = presetBytes ("From slot " + juce::String (slot), 1, slot);
            auto* p = static_cast<juce::uint8*> (preset.getData());
            p[3] = 0x05;
            p[5] = (juce::uint8) slot;
            traffic.push_back (message (preset));
        }
        traffic.push_back (juce::MidiMessage::programChange (1, 4));
        traffic.push_back (juce::MidiMessage::controllerEvent (1, 74, 30));
        return traffic;
    }

    /** A port thread's pace: hundreds of messages a second (a cable carries
        eight presets), and every twenty messages a wait for the window to
        have taken what the thread posted, so a slow build (a sanitizer's)
        meets the same mix instead of a queue that only grows. */
    class PortPace
    {
    public:
        explicit PortPace (const std::atomic<bool>& stopFlag) : stop (stopFlag) {}

        /** Port thread, after message `i`. */
        void afterMessage (int i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            if (i % 20 != 19)
                return;

            const int mark = i / 20 + 1;
            juce::MessageManager::callAsync ([caughtUp = windowCaughtUp, mark] { *caughtUp = mark; });
            while (! stop && *windowCaughtUp < mark)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

    private:
        const std::atomic<bool>& stop;
        const std::shared_ptr<std::atomic<int>> windowCaughtUp = std::make_shared<std::atomic<int>> (0);
    };

    struct LibrarianThreads : LibrarianWithInstrument {};
}

TEST_F (LibrarianThreads, RepliesOnTheMidiThreadNeverRaceTheWindow)
{
    const Watchdog watchdog (std::chrono::seconds (240));

    dialogs->cancel = true;   // the saves below end at the file dialog
    getBank();
    const auto bankBytes = bankDumpOf (instrument);
    const auto traffic = instrumentTraffic (bankBytes);
    const auto goodBank = juce::MidiMessage (bankBytes.getData(), (int) bankBytes.getSize());

    // A port thread beside the model's own input from the simulated
    // instrument, which the window below keeps busy with requests.
    std::atomic<bool> stop { false };
    std::atomic<int> delivered { 0 };
    std::thread port ([&]
    {
        PortPace pace (stop);
        for (int i = 0; ! stop; ++i)
        {
            model->handleIncomingMidiMessage (nullptr, i % 40 == 0 ? goodBank : traffic[(size_t) i % traffic.size()]);
            ++delivered;
            pace.afterMessage (i);
        }
    });

    // Meanwhile the window does what a user and the editor's poll do, for
    // two seconds and some hundred messages each way (under a sanitizer the
    // messages take longer than the seconds), at most a minute.
    juce::Random random (42);
    const auto start = juce::Time::getMillisecondCounter();
    int round = 0;
    while ((juce::Time::getMillisecondCounter() - start < 2000 || delivered < 200 || round < 100)
           && juce::Time::getMillisecondCounter() - start < 60000)
    {
        ++round;
        switch (round % 9)
        {
            case 0: page->getBank(); break;
            case 1: bank->setPresetName (random.nextInt (128), "Round " + juce::String (round)); break;
            case 2: page->sendModifiedSlots(); break;
            case 3: bank->sendProgramChange (random.nextInt (16)); break;
            case 4:
            {
                juce::DragAndDropTarget::SourceDetails details (DragDescription::forBankSlots ({ random.nextInt (128) }), &bank->table, {});
                bank->itemDropped (details, random.nextInt (128));
                break;
            }
            case 5: page->timerCallback (PanelLibrarian::progressTimer); break;
            case 6: page->connectToHardware(); page->timerCallback (PanelLibrarian::connectionTimer); break;
            case 7: model->request128Presets(); break;
            default: page->saveBank(); break;
        }

        // The editor's poll.
        page->selectorsNeedRebuild.exchange (false);
        page->selectionNeedsUpdate.exchange (false);
        juce::ignoreUnused (page->hardwareConnected.load(), page->invalidSysexSize.load(), page->getLoadedFile(),
                            bank->slots.getModifiedSlots(), page->isBankInSync());
        runLoop (1);
    }

    stop = true;
    port.join();
    EXPECT_GE (delivered.load(), 200);

    // Let every posted change and the last bank land.
    ASSERT_TRUE (instrument.waitUntilIdle (20000));
    runLoop (500);

    for (int slot = 0; slot < 128; ++slot)
        EXPECT_TRUE (PresetFile::read (slotFile (slot)).isOk()) << "slot " << slot << " is whole";
}

TEST_F (LibrarianThreads, ClosingTheEditorOrThePortWhileTheInstrumentSendsNeverHangs)
{
    const Watchdog watchdog (std::chrono::seconds (120));

    const auto traffic = instrumentTraffic (bankDumpOf (instrument));
    std::atomic<bool> stop { false };
    std::thread port ([&]
    {
        // The stored presets no longer wait for the disk on this thread, so
        // without the pace a sanitizer build's window never catches up.
        PortPace pace (stop);
        for (int i = 0; ! stop; ++i)
        {
            model->handleIncomingMidiMessage (nullptr, traffic[(size_t) i % traffic.size()]);
            pace.afterMessage (i);
        }
    });

    for (int round = 0; round < 6; ++round)
    {
        // The instrument answers with banks while its port is closed and
        // opened again, and while the editor goes and comes back.
        model->request128Presets();
        model->requestGlobal();
        runLoop (5);

        const auto started = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (model->openMidiIn (SimulatorPortProvider::portName, true));
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u) << "reopening the port";

        model->editorBeingDeleted (editor.get());
        editor.reset();
        runLoop (5);
        editor.reset (dynamic_cast<PluginAudioProcessorEditor*> (model->createEditor()));
        ASSERT_NE (editor, nullptr);
        runLoop (5);
    }

    stop = true;
    port.join();
    ASSERT_TRUE (instrument.waitUntilIdle (20000));
    runLoop (200);
}

//==============================================================================
namespace
{
    /** The instrument's stored-preset dump of `slot`: a preset file's bytes
        with the dump's command and slot number. */
    juce::MidiMessage storedPresetDump (const juce::String& name, int slot, int seed)
    {
        auto preset = presetBytes (name, 1, seed);
        auto* p = static_cast<juce::uint8*> (preset.getData());
        p[3] = 0x05;
        p[5] = (juce::uint8) slot;
        return juce::MidiMessage (preset.getData(), (int) preset.getSize());
    }

    /** Sends messages on a port thread of its own, `gap` apart, while the
        message thread runs. */
    void sendFromPort (PluginAudioProcessor& model, const std::vector<juce::MidiMessage>& messages, int gapMs)
    {
        std::atomic<bool> done { false };
        std::thread port ([&]
        {
            for (size_t i = 0; i < messages.size(); ++i)
            {
                if (i > 0 && gapMs > 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (gapMs));
                model.handleIncomingMidiMessage (nullptr, messages[i]);
            }
            done = true;
        });
        while (! done)
            runLoop (1);
        port.join();
    }

    /** Holds the page's slot writer up, as a disk that stalls would, until
        released (at the latest when the object goes). */
    struct HeldSlotWriter
    {
        explicit HeldSlotWriter (PanelLibrarian& page)
        {
            page.getSlotWrites().post ([held = held, released = released]
            {
                *held = true;
                while (! *released)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            });
        }

        ~HeldSlotWriter()                 { release(); }
        bool waitUntilHeld() const        { return waitFor ([this] { return held->load(); }); }
        void release()                    { *released = true; }

        std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>> (false),
                                           released = std::make_shared<std::atomic<bool>> (false);
    };
}

TEST_F (LibrarianThreads, AStoredPresetJustAfterABankIsNeverOverwrittenByIt)
{
    const Watchdog watchdog (std::chrono::seconds (600));

    // The rounds per gap; SORVANTA_RACE_ROUNDS asks for more when measuring.
    const int rounds = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("SORVANTA_RACE_ROUNDS", "5").getIntValue());
    const auto bankBytes = bankDumpOf (instrument);
    const juce::MidiMessage bankDump (bankBytes.getData(), (int) bankBytes.getSize());
    int round = 0;

    for (const int gapMs : { 0, 20, 60, 150 })
    {
        int lost = 0;
        for (int r = 0; r < rounds; ++r, ++round)
        {
            // The bank, then the instrument's newer preset of slot 5 (saved
            // on its panel, or asked for) `gapMs` later.
            const auto newer = "Newer " + juce::String (round);
            bank->slots.setInSync (false);
            sendFromPort (*model, { bankDump, storedPresetDump (newer, 5, round) }, gapMs);

            // Once the bank has landed, nothing may bring back its older slot 5.
            const bool newerWon = waitFor ([&] { return bank->slots.isInSync() && presetNameIn (slotFile (5)) == newer; }, 3000);
            runLoop (20);
            if (! newerWon || presetNameIn (slotFile (5)) != newer)
                ++lost;
            else
                EXPECT_TRUE (waitFor ([&] { return bank->getPresetName (5) == newer; })) << "the table shows it";
        }

        std::printf ("gap %d ms: slot 5 lost the newer preset in %d of %d rounds\n", gapMs, lost, rounds);
        EXPECT_EQ (lost, 0) << "at a gap of " << gapMs << " ms";
    }

    EXPECT_TRUE (bank->slots.isInSync());
    for (int slot = 0; slot < 128; ++slot)
        EXPECT_TRUE (PresetFile::read (slotFile (slot)).isOk()) << "slot " << slot << " is whole";
}

TEST_F (LibrarianThreads, TheMidiThreadNeverWaitsForTheDisk)
{
    const Watchdog watchdog (std::chrono::seconds (120));

    HeldSlotWriter disk (*page);
    ASSERT_TRUE (disk.waitUntilHeld());

    const auto bankBytes = bankDumpOf (instrument);
    std::vector<juce::MidiMessage> messages { juce::MidiMessage (bankBytes.getData(), (int) bankBytes.getSize()) };
    for (int i = 0; i < 20; ++i)
        messages.push_back (storedPresetDump ("Held " + juce::String (i), 9, i));
    const auto before = contentOf (slotFile (9));

    // The port thread gets through a bank and twenty stored presets while
    // nothing can be written.
    std::vector<double> handled;
    std::atomic<bool> done { false };
    std::thread port ([&]
    {
        for (const auto& m : messages)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            model->handleIncomingMidiMessage (nullptr, m);
            handled.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        }
        done = true;
    });
    const bool portGotThrough = waitFor ([&] { return done.load(); }, 20000);
    if (! portGotThrough)
        disk.release();
    port.join();
    ASSERT_TRUE (portGotThrough) << "the MIDI thread waited for the held writer";

    std::sort (handled.begin(), handled.end());
    std::printf ("while the writer is held: median %.2f ms, longest %.2f ms on the MIDI thread\n",
                 handled[handled.size() / 2], handled.back());
    // Compared as text: JUCE compares two empty blocks through a null pointer.
    const auto after = contentOf (slotFile (9));
    EXPECT_EQ (hexFromBytes (after.getData(), after.getSize()), hexFromBytes (before.getData(), before.getSize()))
        << "nothing was written on the MIDI thread";
    EXPECT_EQ (model->getCurrentPresetCopy().getPresetName(), "Held 19") << "the sound is the newest preset at once";

    // Once the disk answers, everything lands in the order it came.
    disk.release();
    ASSERT_TRUE (page->getSlotWrites().waitUntilIdle (20000));
    EXPECT_EQ (presetNameIn (slotFile (9)), "Held 19");
    EXPECT_TRUE (waitFor ([this] { return bank->getPresetName (9) == "Held 19" && bank->slots.isInSync(); }));
    EXPECT_TRUE (alerts.getAlerts().empty());
}

TEST_F (LibrarianThreads, WhatTheInstrumentSentIsWrittenEvenWhenTheEditorClosesFirst)
{
    const Watchdog watchdog (std::chrono::seconds (120));

    HeldSlotWriter disk (*page);
    ASSERT_TRUE (disk.waitUntilHeld());

    instrument.setSlot (0, distinctWords (10));
    const auto bankBytes = bankDumpOf (instrument);
    fromInstrument (juce::MidiMessage (bankBytes.getData(), (int) bankBytes.getSize()));
    fromInstrument (storedPresetDump ("Kept", 9, 1));

    // The disk answers only while the editor is closing.
    const auto folder = bank->bankFolder;
    std::thread answer ([&]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        disk.release();
    });
    model->editorBeingDeleted (editor.get());
    editor.reset();
    answer.join();

    EXPECT_EQ (presetNameIn (HardwareBankSlots::slotFile (folder, 9)), "Kept");
    const auto slot0 = contentOf (HardwareBankSlots::slotFile (folder, 0));
    ASSERT_EQ (slot0.getSize(), 381u);
    EXPECT_EQ (std::memcmp (bytesOf (slot0) + 32, bytesOf (bankBytes) + 32, 348), 0) << "the bank was written too";
}
