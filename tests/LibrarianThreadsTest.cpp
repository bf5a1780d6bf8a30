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
    const auto windowCaughtUp = std::make_shared<std::atomic<int>> (0);
    std::thread port ([&]
    {
        for (int i = 0; ! stop; ++i)
        {
            model->handleIncomingMidiMessage (nullptr, i % 40 == 0 ? goodBank : traffic[(size_t) i % traffic.size()]);
            ++delivered;

            // Hundreds of messages a second: a cable carries eight presets.
            // Any faster and the window only drains what the thread posts.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));

            // Every twenty messages the thread waits for the window to have
            // taken what it posted, so a slow build (a sanitizer's) meets
            // the same mix instead of a queue that only grows.
            if (i % 20 == 19)
            {
                const int mark = i / 20 + 1;
                juce::MessageManager::callAsync ([windowCaughtUp, mark] { *windowCaughtUp = mark; });
                while (! stop && *windowCaughtUp < mark)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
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
        for (int i = 0; ! stop; ++i)
        {
            model->handleIncomingMidiMessage (nullptr, traffic[(size_t) i % traffic.size()]);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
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
