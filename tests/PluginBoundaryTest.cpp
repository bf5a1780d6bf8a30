/*
 * Exercises PluginAudioProcessor where a host and a pipe reach it: state saved and restored as
 * preset-file bytes, the single default program, host values that are NaN, infinite or far outside
 * 0..1, text both ways, channel names and layouts, echoing host MIDI, pausing instrument input
 * between releaseResources and prepareToPlay, and pipe framing and dispatch. The PluginBoundary
 * fixture installs a fake provider with one input and one output, opens both and clears whatever
 * opening sent, so each test sees only the messages its own steps cause. ModelPipe adds a server
 * pipe that the model connects to.
 */
#include <gtest/gtest.h>

#include "model/PluginAudioProcessor.h"
#include "tests/FakeMidiProvider.h"
#include "tests/TestSupport.h"

#include <limits>
#include <string>
#include <vector>

namespace
{
    // Adds the 116 preset words modulo 65536; a preset whose last word is a correct checksum sums
    // to 0.
    juce::uint16 wordSum (const SysexReader& r)
    {
        juce::uint16 sum = 0;
        // The index wraps through uint16 on purpose, since only the sum modulo 65536 matters.
        for (int i = 0; i < 116; ++i)
            sum = (juce::uint16) (sum + r.getWord (i));
        return sum;
    }

    /** A model on fake ports, as a host would hold it. */
    struct PluginBoundary : ::testing::Test
    {
        ScopedTestHome home;
        std::shared_ptr<FakeMidiProvider> fake = std::make_shared<FakeMidiProvider> (
            juce::StringArray { "Synth In" }, juce::StringArray { "Synth Out" });
        ScopedFakeMidi installed { fake };
        PluginAudioProcessor model;

        void SetUp() override
        {
            ASSERT_TRUE (model.openMidiIn ("Synth In", false));
            ASSERT_TRUE (model.openMidiOut ("Synth Out", false));
            fake->clearSent();
        }

        // Sets a few words away from zero, plus one word no parameter reads, so a restore shows
        // both the parameter values and that unread words are carried through.
        juce::MemoryBlock presetFileBytes()
        {
            SysexReader preset;
            preset.setWord (18, 16383);   // VolumeEGAttack
            preset.setWord (43, 3);       // LfoShape
            preset.setWord (45, 11);      // LFOClockDivider
            preset.setWord (100, 777);    // a word no parameter uses
            preset.setPresetName ("Restored");
            preset.fillMemoryFromPreset();
            return preset.getSysexBlock();
        }

        void runBlock (juce::MidiBuffer midi, int channels = 2)
        {
            // A short 32-sample block is enough to run processBlock once over the given MIDI.
            juce::AudioBuffer<float> buffer (channels, 32);
            buffer.clear();
            model.processBlock (buffer, midi);
        }
    };
}

TEST_F (PluginBoundary, StateOfTheWrongSizeIsIgnored)
{
    const auto bytes = presetFileBytes();
    // Only the exact 381-byte size is accepted: empty, one byte short and one byte long (padded
    // with zeros) are all dropped without restoring or sending anything.
    for (int size : { 0, 380, 382 })
    {
        juce::MemoryBlock block (bytes);
        block.setSize ((size_t) size, true);
        model.setStateInformation (block.getData(), size);
    }

    EXPECT_TRUE (fake->getSent().empty());
    EXPECT_FALSE (model.stateRestored);
    EXPECT_EQ (model.getParameter (0), 0.0f);
}

TEST_F (PluginBoundary, RestoringAPresetFileSetsTheSoundAndSendsOneEditBuffer)
{
    auto bytes = presetFileBytes();
    static_cast<juce::uint8*> (bytes.getData())[4] = 0x05;                    // another header...
    static_cast<juce::uint8*> (bytes.getData())[32 + 3 * 115 + 2] ^= 0x11;   // ...and a wrong checksum
    // Neither the header byte nor the checksum is checked on restore, so the sound still loads.
    model.setStateInformation (bytes.getData(), (int) bytes.getSize());

    EXPECT_TRUE (model.stateRestored);
    // Word 18 at 16383 is host 1; LfoShape 3 of 0..5 is 0.6; word 45 holding 11 of 0..20 is 0.55.
    EXPECT_FLOAT_EQ (model.getParameter (0), 1.0f);
    EXPECT_FLOAT_EQ (model.getParameter (25), 0.6f);
    EXPECT_FLOAT_EQ (model.getParameter (27), 0.55f);

    const auto sent = fake->getSentMessages();
    ASSERT_EQ (sent.size(), 1u);
    ASSERT_EQ (sent[0].getRawDataSize(), 381);
    // The edit buffer carries the restored bytes as they came, the altered fifth byte included.
    EXPECT_EQ (hexFromBytes (sent[0].getRawData(), 23),
               "F0 04 08 04 05 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 01");

    // Saved again, it is the preset file: file header, the same words, a
    // checksum that makes the words sum to zero.
    juce::MemoryBlock saved;
    model.getStateInformation (saved);
    ASSERT_EQ (saved.getSize(), 381u);
    // Saving writes the file header again rather than the altered one.
    EXPECT_EQ (hexFromBytes (saved.getData(), 5), "F0 04 08 04 01");
    SysexReader back;
    back.fillPresetFromMemory (saved);
    EXPECT_EQ (back.getPresetName(), "Restored");
    EXPECT_EQ (back.getWord (100), 777);
    // The saved checksum equals that of the unaltered file, so it is recomputed from the words
    // rather than copied.
    EXPECT_EQ (hexFromBytes (static_cast<const juce::uint8*> (saved.getData()) + 32 + 3 * 115, 3),
               hexFromBytes (static_cast<const juce::uint8*> (presetFileBytes().getData()) + 32 + 3 * 115, 3));
}

TEST_F (PluginBoundary, AKnobMoveIsInTheNextSavedState)
{
    // Parameter 16 is FilterCutoffFreq, whose word 34 holds 0.5 × 16383 = 8191.5, stored as 8191.
    model.setParameter (16, 0.5f);
    juce::MemoryBlock saved;
    model.getStateInformation (saved);

    SysexReader back;
    back.fillPresetFromMemory (saved);
    EXPECT_EQ (back.getWord (34), 8191);
    const auto* carried = static_cast<const juce::uint8*> (saved.getData()) + 32 + 3 * 115;
    // A word is three bytes: the low four bits of the first, then six bits from each of the other
    // two, so 0F 3F 3F gives 15 × 4096 + 63 × 64 + 63 = 65535.
    EXPECT_EQ ((carried[0] & 0x0F) * 4096 + carried[1] * 64 + carried[2], back.getWord (115));
    EXPECT_EQ (wordSum (back), 0);
}

TEST_F (PluginBoundary, TheDefaultProgramSetsAndSendsTheDefaultSound)
{
    // A parameter moved first, so the reset to its default of 0 is visible.
    model.setParameter (0, 0.7f);
    fake->clearSent();

    EXPECT_EQ (model.getNumPrograms(), 1);
    EXPECT_EQ (model.getProgramName (0), "Default");
    // Only index 0 names a program; any other index gives an empty name.
    EXPECT_EQ (model.getProgramName (1), "");
    EXPECT_EQ (model.getProgramName (-1), "");

    model.setCurrentProgram (0);
    EXPECT_EQ (model.getCurrentProgram(), 0);
    EXPECT_FLOAT_EQ (model.parameters.getValue (27), 10.0f);
    EXPECT_FLOAT_EQ (model.parameters.getValue (29), 1.0f);
    EXPECT_FLOAT_EQ (model.getParameter (0), 0.0f);

    const auto sent = fake->getSentMessages();
    ASSERT_FALSE (sent.empty());
    const auto& editBuffer = sent.back();
    ASSERT_EQ (editBuffer.getRawDataSize(), 381);
    SysexReader carried;
    carried.fillPresetFromSysex (editBuffer);
    // Words 45 and 47 carry 10 and 1, the same defaults that parameters 27 and 29 read back
    // through getValue.
    EXPECT_EQ (carried.getWord (45), 10);
    EXPECT_EQ (carried.getWord (47), 1);

    int controllers = 0;
    // The program is sent both as controllers, more than 40 of them, and as a final edit buffer.
    for (const auto& m : sent)
        controllers += m.isController() ? 1 : 0;
    EXPECT_GT (controllers, 40);
}

TEST_F (PluginBoundary, HostValuesThatAreNoNumbersAreIgnoredAndHugeOnesSaturate)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Marks cases where the word must keep the value it held before the set.
    constexpr int unchanged = -1;

    // Starting from 0.25 each time. Values a little outside 0..1 keep their
    // bytes; huge ones give the bytes of the saturated integer.
    struct Case { const char* parameter; int wordIndex; float value; std::vector<const char*> sent; int word; float host; };
    const Case cases[] = {
        { "FilterCutoffFreq",   34, nan,    {},                        unchanged, 0.25f },
        { "FilterCutoffFreq",   34, inf,    {},                        unchanged, 0.25f },
        { "FilterCutoffFreq",   34, -inf,   {},                        unchanged, 0.25f },
        { "FilterCutoffFreq",   34, 1.5f,   { "B0 13 3F", "B0 33 7E" }, 24574,     1.0f },
        { "FilterCutoffFreq",   34, 1e10f,  { "B0 13 7F", "B0 33 7F" }, 0xFFFF,    1.0f },
        { "FilterCutoffFreq",   34, 3e38f,  { "B0 13 7F", "B0 33 7F" }, 0xFFFF,    1.0f },
        { "FilterCutoffFreq",   34, -1e10f, { "B0 13 00", "B0 33 00" }, 0,         0.0f },
        { "FilterVelocitySens", 38, nan,    {},                        unchanged, 0.25f },
        { "FilterVelocitySens", 38, 1e10f,  { "B0 59 7F" },            0xFFFF,    1.0f },
        { "FilterVelocitySens", 38, -1e10f, { "B0 59 00" },            0,         0.0f },
        { "Glide",              55, inf,    {},                        unchanged, 0.25f },
        { "Glide",              55, 1e10f,  { "B0 41 40" },            1,         1.0f },   // a switch: on, as its word says
        { "Glide",              55, -1e10f, { "B0 41 00" },            0,         0.0f },
        { "TriggerMode",        40, nan,    {},                        unchanged, 0.25f },
        { "TriggerMode",        40, 1e10f,  { "B0 49 7F" },            2,         1.0f },
        { "TriggerMode",        40, -1e10f, { "B0 49 00" },            0,         0.0f },
        { "LFOClockDivider",    45, 1e10f,  { "B0 56 7F" },            20,        1.0f },   // plus its offset, still saturated
        { "LFOClockDivider",    45, -1e10f, { "B0 56 01" },            0,         0.0f },
    };

    auto& hostParameters = model.getParameters();

    for (const auto& c : cases)
    {
        const auto label = juce::String (c.parameter) + " at " + juce::String (c.value);
        const int id = model.parameters.getParameterIDFromName (c.parameter);
        ASSERT_GE (id, 0) << label;

        model.setParameter (id, 0.25f);
        // Each case starts from host 0.25 and an empty send log, so what is checked comes only
        // from setValue.
        const int wordBefore = model.getCurrentPresetCopy().getWord (c.wordIndex);
        fake->clearSent();

        // Goes through the host's parameter object rather than setParameter, so NaN and infinities
        // take the path a host's values take.
        hostParameters[id]->setValue (c.value);   // as a host sets it

        std::vector<std::string> sent;
        for (const auto& m : fake->getSentMessages())
            sent.push_back (hexFromBytes (m.getRawData(), (size_t) m.getRawDataSize()).toStdString());
        EXPECT_EQ (sent, std::vector<std::string> (c.sent.begin(), c.sent.end())) << label;
        EXPECT_EQ (model.getCurrentPresetCopy().getWord (c.wordIndex), c.word == unchanged ? wordBefore : c.word) << label;
        EXPECT_FLOAT_EQ (model.getParameter (id), c.host) << label;
    }
}

TEST_F (PluginBoundary, TextsForHostValuesThatAreNoNumbersOrHugeAreDefined)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    struct Case { const char* parameter; float value; const char* text; };
    const Case cases[] = {
        { "LfoShape",         1e10f,  "Filter EG" },
        { "LfoShape",         -1e10f, "Triangle" },
        { "LfoShape",         nan,    "" },
        { "LfoShape",         -inf,   "" },
        { "FilterCutoffFreq", 1.5f,   "1.500 " },
        { "FilterCutoffFreq", 1e10f,  "10000000000.000 " },
        { "FilterCutoffFreq", 3e38f,  "9223372036854775.807 " },   // saturated
        { "FilterCutoffFreq", -3e38f, "-9223372036854775.807 " },
        { "FilterCutoffFreq", inf,    "" },
        { "FilterCutoffFreq", nan,    "" },
    };

    auto& hostParameters = model.getParameters();
    for (const auto& c : cases)
        EXPECT_EQ (hostParameters[model.parameters.getParameterIDFromName (c.parameter)]->getText (c.value, 100), juce::String (c.text))
            << c.parameter << " at " << c.value;

    struct TextCase { const char* text; float value; };
    // Parsed texts are clamped to 0..1, with "nan" giving 0.
    const TextCase texts[] = {
        { "0.5", 0.5f }, { "nan", 0.0f }, { "inf", 1.0f }, { "-inf", 0.0f }, { "1e10", 1.0f },
        // Exponents longer than an int holds: as small or as large as they look.
        { "0.5e-4294967296", 0.0f }, { "5e-4577777777", 0.0f }, { "0.5e+4294967296", 1.0f },
        { "0.5e0000000000000", 0.5f }, { "0.25e-000000000000000001", 0.025f } };
    for (const auto& t : texts)
        EXPECT_EQ (hostParameters[16]->getValueForText (t.text), t.value) << t.text;
}

TEST_F (PluginBoundary, ChannelNamesAndPairs)
{
    // Channel names are 1-based, so index 0 reads "1".
    EXPECT_EQ (model.getInputChannelName (0), "1");
    EXPECT_EQ (model.getOutputChannelName (1), "2");
    EXPECT_TRUE (model.isInputChannelStereoPair (0));
}

TEST_F (PluginBoundary, HostMidiIsEchoedOnlyWhileTheSettingIsOn)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOff (3, 60), 10);

    runBlock (midi);
    // Echo is off at first, so host MIDI reaches no output.
    EXPECT_TRUE (fake->getSent().empty());

    model.setEchoMidiFromHost (true);
    runBlock (midi);
    EXPECT_EQ (fake->getSent().size(), 2u);
    EXPECT_EQ (midi.getNumEvents(), 2);   // the host's MIDI passes on unchanged

    // Written by anyone else, the setting reaches the audio thread too.
    model.properties->setValue ("EchoMIDIFromHost", false);
    // The change written to the properties reaches the audio side only once the message loop has
    // run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    fake->clearSent();
    runBlock (midi);
    EXPECT_TRUE (fake->getSent().empty());
}

TEST_F (PluginBoundary, ReleasedResourcesPauseTheInstrumentsInputUntilTheHostPreparesAgain)
{
    // Controller 19 on channel 1 is the first controller FilterCutoffFreq sends, so at 127 it
    // drives parameter 16 to 1.
    const auto knob = juce::MidiMessage::controllerEvent (1, 19, 127);

    // After releaseResources, input from the instrument is not applied to parameters.
    model.releaseResources();
    fake->playIntoInputs (knob);
    EXPECT_EQ (model.getParameter (16), 0.0f);

    model.prepareToPlay (44100.0, 64);
    fake->playIntoInputs (knob);
    EXPECT_EQ (model.getParameter (16), 1.0f);
}

TEST_F (PluginBoundary, AudioPassesAndOutputsWithoutAnInputAreCleared)
{
    juce::AudioBuffer<float> buffer (2, 16);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < 16; ++s)
            buffer.setSample (c, s, 0.25f * (float) (c + 1));

    juce::MidiBuffer midi;
    model.processBlock (buffer, midi);
    // Input audio passes through unchanged on both channels.
    EXPECT_EQ (buffer.getSample (0, 5), 0.25f);
    EXPECT_EQ (buffer.getSample (1, 5), 0.5f);

    juce::AudioProcessor::BusesLayout monoIn;
    monoIn.inputBuses.add (juce::AudioChannelSet::mono());
    monoIn.outputBuses.add (juce::AudioChannelSet::stereo());
    // A mono input with a stereo output is refused.
    EXPECT_FALSE (model.checkBusesLayoutSupported (monoIn));
}

//==============================================================================
namespace
{
    // The header number that opens every pipe frame; written little-endian it appears on the wire
    // as 2C 9E B4 F2.
    constexpr juce::uint32 defaultMagic = 0xf2b49e2c;

    // Wraps a payload as the connection's peer expects it: the header number, the payload length
    // as a 32-bit little-endian value, then the payload.
    juce::MemoryBlock frame (const juce::MemoryBlock& payload)
    {
        juce::MemoryBlock framed;
        const juce::uint32 header[] = { juce::ByteOrder::swapIfBigEndian (defaultMagic),
                                        juce::ByteOrder::swapIfBigEndian ((juce::uint32) payload.getSize()) };
        framed.append (header, sizeof (header));
        framed.append (payload.getData(), payload.getSize());
        return framed;
    }

    struct ModelPipe : PluginBoundary
    {
        // A random suffix keeps this pipe apart from any other run's.
        juce::String name = "sorvanta-test-pipe-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
        juce::NamedPipe server;

        void SetUp() override
        {
            PluginBoundary::SetUp();
            // The server pipe is created first, so connectToPipe finds it within its 1000 ms.
            ASSERT_TRUE (server.createNewPipe (name, true));
            ASSERT_TRUE (model.connectToPipe (name, 1000));
        }

        void TearDown() override
        {
            // The model disconnects before the server closes, so it ends its own connection rather
            // than losing it.
            model.disconnect();
            server.close();
        }
    };
}

TEST_F (PluginBoundary, AnUnconnectedPipeRefusesToSend)
{
    // With no connection the send is refused instead of being queued.
    EXPECT_FALSE (model.sendMessageToPipe (0, juce::MemoryBlock ("reloadProperties", 16)));
}

TEST_F (ModelPipe, ABlockIsFramedWithTheDefaultHeaderAndItsLength)
{
    ASSERT_TRUE (model.sendMessageToPipe (0, juce::MemoryBlock ("reloadProperties", 16)));

    juce::uint8 bytes[25] {};
    ASSERT_EQ (server.read (bytes, (int) sizeof (bytes), 2000), 25);
    // The length is 0x11 = 17: the type byte 0 followed by the 16 bytes of text.
    EXPECT_EQ (hexFromBytes (bytes, 8), "2C 9E B4 F2 11 00 00 00");
    EXPECT_EQ (bytes[8], 0);
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 9), 16), "reloadProperties");
}

TEST_F (ModelPipe, OnlyMidiBlocksReachTheDispatch)
{
    const auto send = [this] (const juce::MemoryBlock& payload)
    {
        const auto framed = frame (payload);
        ASSERT_EQ (server.write (framed.getData(), (int) framed.getSize(), 1000), (int) framed.getSize());
    };

    // Replies, the keep-alive, a bare type byte and a type-2 block change nothing.
    send (juce::MemoryBlock ("\0openMidiIn-OK", 14));
    send (juce::MemoryBlock ("MidiPortHandlerApplication : activeSense", 40));
    send (juce::MemoryBlock ("\x01", 1));
    // Type 2 carries a controller too, but it is not dispatched here.
    send (bytesFromHex ("02 B0 13 40"));
    // One controller, as type 1: the knob moves.
    send (bytesFromHex ("01 B0 13 7F"));

    // Pipe blocks are handled on another thread, so the knob is polled for up to 3 s.
    const auto end = juce::Time::getMillisecondCounter() + 3000;
    while (model.getParameter (16) != 1.0f && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);

    EXPECT_EQ (model.getParameter (16), 1.0f);
    EXPECT_TRUE (fake->getSent().empty());   // nothing echoed back
}
