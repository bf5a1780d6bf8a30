#pragma once

#include "tests/EditorFixture.h"
#include "tests/FakeMidiProvider.h"
#include "tests/LibraryTestSupport.h"

#include "librarian/HardwareBank.h"
#include "librarian/LibrarianDialogs.h"
#include "librarian/PanelLibrarian.h"

#include <thread>

namespace librarian_test
{
    using namespace editor_test;

    /** Answers the page's questions in the user's place, at once. */
    struct ScriptedDialogs : LibrarianDialogs
    {
        juce::File bankToLoad, bankToSave;
        juce::String folderName;
        bool cancel = false;
        bool cancelAnswersNoFile = false;   // a cancelled save answers with no file, as JUCE's FileChooser does
        int loadAsked = 0, saveAsked = 0, nameAsked = 0;

        void chooseBankFileToLoad (std::function<void (const juce::File&)> chosen) override
        {
            ++loadAsked;
            if (! cancel)
                chosen (bankToLoad);
        }

        void chooseBankFileToSave (std::function<void (const juce::File&)> chosen) override
        {
            ++saveAsked;
            if (! cancel)
                chosen (bankToSave);
            else if (cancelAnswersNoFile)
                chosen (juce::File());
        }

        void askForFolderName (std::function<void (const juce::String&)> named) override
        {
            ++nameAsked;
            if (! cancel)
                named (folderName);
        }
    };

    inline juce::String hexOf (const juce::MidiMessage& m)
    {
        return hexFromBytes (m.getRawData(), (size_t) m.getRawDataSize());
    }

    inline const juce::uint8* bytesOf (const juce::MemoryBlock& b)
    {
        return static_cast<const juce::uint8*> (b.getData());
    }

    /** A mouse event on a component, with these keys and buttons held. */
    inline juce::MouseEvent mouseEvent (juce::Component& component, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> at (5.0f, 5.0f);
        return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, now, at, now, clicks, false);
    }

    /** The bank dump a simulated instrument sends for its memory as it is:
        asked of a twin that holds the same slots, so the bytes are exactly
        those that went over the cable. */
    inline juce::MemoryBlock bankDumpOf (const SimulatedSorvanta& instrument)
    {
        SimulatedSorvanta twin;
        for (int slot = 0; slot < SimulatedSorvanta::numSlots; ++slot)
            twin.setSlot (slot, instrument.getSlot (slot));

        std::mutex lock;
        juce::MemoryBlock dump;
        twin.setOutput ([&] (const juce::MidiMessage& m)
        {
            const std::lock_guard<std::mutex> guard (lock);
            dump = juce::MemoryBlock (m.getRawData(), (size_t) m.getRawDataSize());
        });
        twin.receive (juce::MidiMessage (bytesFromHex ("F0 04 08 06 00 00 00 00 00 00 00 00 00 00 00 00 F7").getData(), 17));
        EXPECT_TRUE (twin.waitUntilIdle());
        twin.setOutput (nullptr);

        const std::lock_guard<std::mutex> guard (lock);
        return dump;
    }

    /** Words that differ from slot to slot and from the factory bank. */
    inline SimulatedSorvanta::PresetWords distinctWords (int seed)
    {
        SimulatedSorvanta::PresetWords w {};
        std::uint16_t sum = 0;
        for (size_t i = 0; i + 1 < w.size(); ++i)
        {
            w[i] = (std::uint16_t) ((seed * 331 + (int) i * 7 + 5) % 16384);
            sum = (std::uint16_t) (sum + w[i]);
        }
        w.back() = (std::uint16_t) (0 - sum);   // a valid checksum, as the instrument keeps
        return w;
    }

    /** A librarian page on its own, on fake ports that record what is sent,
        with its questions answered by the test and its alerts recorded. The
        test sets up the settings and files it needs, then build(). */
    struct LibrarianOnFakePorts : ::testing::Test
    {
        ScopedTestHome home;
        AlertRecorder alerts;
        ScopedFakeMidi midi { std::make_shared<FakeMidiProvider> (juce::StringArray { "In" }, juce::StringArray { "Out" }) };
        std::unique_ptr<PluginAudioProcessor> model = std::make_unique<PluginAudioProcessor>();
        std::unique_ptr<PanelLibrarian> page;
        ScriptedDialogs* dialogs = nullptr;

        void SetUp() override
        {
            ASSERT_TRUE (model->openMidiOut ("Out", false));
        }

        void TearDown() override
        {
            page.reset();
            model.reset();
        }

        void build()
        {
            page = std::make_unique<PanelLibrarian> (model.get());
            auto scripted = std::make_unique<ScriptedDialogs>();
            dialogs = scripted.get();
            page->setDialogs (std::move (scripted));
            runLoop (10);
            midi.provider->clearSent();
        }

        /** What went out since the last clear, as hex. */
        std::vector<juce::String> sent() const
        {
            std::vector<juce::String> result;
            for (const auto& m : midi.provider->getSentMessages())
                result.push_back (hexOf (m));
            return result;
        }

        static void click (juce::Button& button)
        {
            button.triggerClick();
            runLoop (5);
        }
    };

    /** The editor with its librarian page, on the simulated instrument, with
        the page's questions answered by the test and its alerts recorded. */
    struct LibrarianWithInstrument : EditorWithInstrument
    {
        AlertRecorder alerts;
        PanelLibrarian* page = nullptr;
        HardwareBank* bank = nullptr;
        ScriptedDialogs* dialogs = nullptr;

        void SetUp() override
        {
            EditorWithInstrument::SetUp();
            if (HasFatalFailure())
                return;

            page = editor->getLibrarianPage();
            ASSERT_NE (page, nullptr);
            bank = page->hardwareBank.get();

            auto scripted = std::make_unique<ScriptedDialogs>();
            dialogs = scripted.get();
            page->setDialogs (std::move (scripted));

            // The page is on top, as when the user works on it.
            page->fadeInAndShow();

            // The connection check of the page's first showing is over.
            runLoop (50);
            ASSERT_TRUE (instrument.waitUntilIdle());
            runLoop (20);
            instrument.clearReceivedMessages();
        }

        /** A click as the user makes it (toggles toggle), handled at once. */
        static void click (juce::Button& button)
        {
            button.triggerClick();
            runLoop (5);
        }

        /** The editor and the model go as a host closes a plug-in (nothing is
            asked), and are made again on the same data folder and instrument:
            what the next start of the program finds. */
        void reopen()
        {
            model->editorBeingDeleted (editor.get());
            editor.reset();
            model.reset();
            page = nullptr;
            bank = nullptr;
            LibrarianWithInstrument::SetUp();
        }

        /** The instrument has answered a connection check. */
        void connect()
        {
            page->connectToHardware();
            ASSERT_TRUE (waitFor ([this] { return page->hardwareConnected.load(); }));
        }

        /** The get button, then the wait until the bank has landed. */
        void getBank()
        {
            bank->slots.setInSync (false);
            click (*page->getBankButton);
            ASSERT_TRUE (waitFor ([this] { return bank->slots.isInSync() && ! page->isTimerRunning (PanelLibrarian::progressTimer); }, 8000))
                << "no bank arrived";
            ASSERT_TRUE (instrument.waitUntilIdle());
            instrument.clearReceivedMessages();
        }

        /** What the instrument received since the last clear, as hex. */
        std::vector<juce::String> received() const
        {
            EXPECT_TRUE (instrument.waitUntilIdle());
            std::vector<juce::String> result;
            for (const auto& m : instrument.getReceivedMessages())
                result.push_back (hexOf (m));
            return result;
        }

        juce::File slotFile (int slot) const   { return HardwareBankSlots::slotFile (bank->bankFolder, slot); }

        juce::String statusText() const        { return bank->statusLabel->getText(); }
        bool statusShown() const               { return bank->statusLabel->isVisible(); }
        bool progressShown() const             { return bank->progressBar->isVisible(); }

        /** A message from the instrument as the input port delivers it: on a
            thread of its own, through the model. */
        void fromInstrument (const juce::MidiMessage& message)
        {
            std::thread port ([&] { model->handleIncomingMidiMessage (nullptr, message); });
            port.join();
        }

        std::vector<juce::String> alertTitles() const
        {
            std::vector<juce::String> titles;
            for (const auto& a : alerts.getAlerts())
                titles.push_back (a.title);
            return titles;
        }
    };
}
