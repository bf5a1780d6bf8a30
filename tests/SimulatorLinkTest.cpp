#include <gtest/gtest.h>

#include "model/MidiDevices.h"
#include "model/PluginAudioProcessor.h"
#include "simulator/SimulatorPortProvider.h"
#include "tests/TestSupport.h"

#include <atomic>
#include <random>
#include <thread>

namespace
{

    /** A model wired to a fresh simulated instrument through the device layer. */
    struct SimulatorLink : ::testing::Test
    {
        ScopedTestHome home;
        std::shared_ptr<SimulatorPortProvider> simulator = std::make_shared<SimulatorPortProvider>();
        MidiDevices::ScopedProviders installed { { simulator } };
        SimulatedSorvanta& instrument = simulator->getInstrument();
        std::unique_ptr<PluginAudioProcessor> model;

        void SetUp() override
        {
            model = std::make_unique<PluginAudioProcessor>();
            ASSERT_TRUE (model->openMidiIn ("Sorvanta Simulator", false));
            ASSERT_TRUE (model->openMidiOut ("Sorvanta Simulator", false));
        }

        void TearDown() override
        {
            model.reset();
        }

        int controlChangesReceived() const
        {
            int n = 0;
            for (const auto& m : instrument.getReceivedMessages())
                n += m.isController() ? 1 : 0;
            return n;
        }
    };
}

TEST_F (SimulatorLink, AKnobChangeReachesTheInstrumentsEditBuffer)
{
    model->setParameter (16, 1.0f);     // FilterCutoffFreq, a 14-bit pair
    model->setParameter (25, 0.6f);     // LfoShape, stepped: entry 3
    ASSERT_TRUE (instrument.waitUntilIdle());

    EXPECT_EQ (instrument.getEditBuffer()[34], 16383);
    EXPECT_EQ (instrument.getEditBuffer()[43], 3);
}

TEST_F (SimulatorLink, TheInstrumentsKnobReachesTheModelWithoutAnEcho)
{
    ASSERT_TRUE (instrument.turnKnob (34, 16383));
    ASSERT_TRUE (waitFor ([this] { return model->getParameter (16) == 1.0f; }));

    ASSERT_TRUE (instrument.turnKnob (45, 11));      // LFOClockDivider
    ASSERT_TRUE (waitFor ([this] { return model->getParameterText (27) == "1/8D"; }));
    EXPECT_EQ (model->getCurrentPresetCopy().getWord (45), 11);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_TRUE (instrument.waitUntilIdle());
    EXPECT_TRUE (instrument.getReceivedMessages().empty());
}

TEST_F (SimulatorLink, RequestingThePanelSoundBringsTheInstrumentsSound)
{
    auto words = instrument.getSlot (5);
    instrument.setEditBuffer (words);
    model->requestPanelSound();

    ASSERT_TRUE (waitFor ([&] { return model->getCurrentPresetCopy().getWord (1) == words[1] && words[1] != 0; }));

    const auto preset = model->getCurrentPresetCopy();
    for (int i = 0; i < 115; ++i)
        EXPECT_EQ (preset.getWord (i), words[(size_t) i]) << "word " << i;

    // Sound words became parameter values: a continuous one, exactly.
    EXPECT_FLOAT_EQ (model->getParameter (0), (float) (words[18] / 16383.0));
}

TEST_F (SimulatorLink, AGlobalSettingsDumpMovesTheInstrumentChannel)
{
    instrument.setGlobal (5, 9);
    model->requestGlobal();
    // The firmware version is stored after the channel, so once it is there
    // the whole dump has been taken in.
    ASSERT_TRUE (waitFor ([this] { return model->properties->getValue ("FirmwareVersion") == "1.0.2"; }));
    EXPECT_EQ (model->properties->getValue ("MIDI_CH_IN"), "9");

    instrument.clearReceivedMessages();
    model->setParameter (20, 1.0f);     // FilterVelocitySens: one 7-bit controller
    ASSERT_TRUE (instrument.waitUntilIdle());

    const auto received = instrument.getReceivedMessages();
    ASSERT_EQ (received.size(), 1u);
    EXPECT_EQ (received[0].getChannel(), 10);
    EXPECT_EQ (instrument.getEditBuffer()[38], 16383);
}

TEST_F (SimulatorLink, KnobsStormWhileDumpsStreamAndPortsReopen)
{
    std::atomic<bool> running { true };

    // The instrument plays its knobs and answers requests from other threads
    // while the user turns knobs and changes ports on the message thread.
    std::thread instrumentSide ([&]
    {
        std::mt19937 random (1);
        while (running)
        {
            instrument.turnKnob (18 + (int) (random() % 20), (int) (random() % 16384));
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    std::thread requester ([&]
    {
        while (running)
        {
            model->requestPanelSound();
            model->requestGlobal();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });

    std::mt19937 random (2);
    constexpr int turns = 3000;
    for (int i = 0; i < turns; ++i)
    {
        model->setParameter ((int) (random() % 10), (float) (random() % 1000) / 999.0f);   // 14-bit knobs: two controllers each

        if (i % 300 == 0)
        {
            ASSERT_TRUE (model->openMidiIn ("Sorvanta Simulator", false));
            ASSERT_TRUE (model->openMidiOut ("Sorvanta Simulator", false));
        }
        if (i % 50 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    running = false;
    instrumentSide.join();
    requester.join();
    ASSERT_TRUE (instrument.waitUntilIdle (60000));

    // Every user change went out: nothing was swallowed by the values the
    // instrument sent at the same time.
    EXPECT_EQ (controlChangesReceived(), 2 * turns);

    // And the model is still answering.
    model->setParameter (16, 0.0f);
    ASSERT_TRUE (instrument.waitUntilIdle());
    EXPECT_EQ (instrument.getEditBuffer()[34], 0);
}
