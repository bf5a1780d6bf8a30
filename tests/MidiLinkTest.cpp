/*
 * Tests how PluginAudioProcessor talks MIDI, using a fake provider with one input and one output
 * port: what setParameter, applyParameter, the request calls and the SysEx templates send; how
 * presets load from records, files and dumps; and how incoming controllers, program changes and
 * instrument SysEx change parameters, preset words, settings, slot files and the editor and
 * librarian hooks. The MidiLinkTest fixture builds a temporary home, the fake ports, the model and
 * two recording fakes in that order. SetUp opens both ports, and TearDown detaches the fakes
 * before they are destroyed. Outgoing bytes are compared as hex strings such as "B0 13 7F". Work
 * the model posts to the message thread is checked only after runMessageLoop or a polling helper
 * has run the loop.
 */
#include <gtest/gtest.h>

#include "model/DataLocations.h"
#include "model/PluginAudioProcessor.h"
#include "tests/FakeMidiProvider.h"
#include "tests/MidiBlockCases.h"
#include "tests/TestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using Bytes = std::vector<std::string>;

    // Converts the message's raw bytes into the same spaced, upper-case hex form that the expected
    // values in the tables use, so whole sequences can be compared with EXPECT_EQ.
    std::string hexOf (const juce::MidiMessage& m)
    {
        return hexFromBytes (m.getRawData(), (size_t) m.getRawDataSize()).toStdString();
    }

    juce::MidiMessage messageFromHex (const juce::String& hex)
    {
        // The bytes are not checked, so malformed or truncated blocks (wrong length, missing F7)
        // can be fed to the model as they are.
        const auto block = bytesFromHex (hex);
        return juce::MidiMessage (block.getData(), (int) block.getSize());
    }

    juce::MidiMessage messageFromBlock (const juce::MemoryBlock& block)
    {
        // Wraps any block unchanged. Several tests use it to build dumps that are one byte short
        // or long, or that have a status byte in the wrong place.
        return juce::MidiMessage (block.getData(), (int) block.getSize());
    }

    /** A SysEx of exactly `size` bytes: the given leading bytes, zeros, F7. */
    juce::MemoryBlock sysexOfSize (const juce::String& leadingHex, int size)
    {
        // For example, ("F0 04 08 07 00", 183) gives the five leading bytes, 177 zeros and F7 at
        // index 182. The size must be at least 1, and a size below the number of leading bytes
        // cuts them off.
        auto block = bytesFromHex (leadingHex);
        // setSize with zero-initialise fills the new tail with zeros, so every byte between the
        // leading ones and the final F7 is 00.
        block.setSize ((size_t) size, true);
        block[(size_t) size - 1] = (char) 0xF7;
        return block;
    }

    /** Packs words into a message as the instrument does: three bytes per
        word from offset 32, the top four bits in the first byte beside 40. */
    void packWords (juce::MemoryBlock& block, const juce::uint16* words, int count)
    {
        // Word i lands at 32 + 3i, so 50 words fill bytes 32 to 181 and stop just before the F7 of
        // a 183-byte global dump.
        for (int i = 0; i < count; ++i)
        {
            const auto w = words[i];
            const auto at = (size_t) (32 + 3 * i);
            // The top bits of the 16-bit word go into the low bits beside the 0x40 marker; the
            // next two bytes carry six bits each. For example, 16383 (0x3FFF) packs as 43 3F 3F,
            // and 200 packs as 40 03 08.
            block[at]     = (char) (0x40 | (w >> 12));
            block[at + 1] = (char) ((w >> 6) & 0x3F);
            block[at + 2] = (char) (w & 0x3F);
        }
    }

    juce::MidiMessage globalDump (const std::array<juce::uint16, 50>& words)
    {
        // The global-settings dump is always 183 bytes with this header. Other sizes are built
        // directly with sysexOfSize to reach the "Invalid sysex" path.
        auto block = sysexOfSize ("F0 04 08 07 00", 183);
        packWords (block, words.data(), (int) words.size());
        return messageFromBlock (block);
    }

    /** A preset's 381 bytes with the command and the two bytes after it set. */
    juce::MidiMessage presetDump (SysexReader record, int command, int byte4, int byte5)
    {
        // The record is taken by value, so the caller's record is left alone. Its checksum is
        // computed before the record is turned into its block.
        record.ComputePresetChecksum();
        record.fillMemoryFromPreset();
        auto block = record.getSysexBlock();
        // Byte 3 is the command: tests use 04 for an edit-buffer dump and 05 for a stored-preset
        // dump. For 05, byte 5 is the bank slot, so (0x05, 0x01, 7) becomes slot file 007.syx.
        block[3] = (char) command;
        block[4] = (char) byte4;
        block[5] = (char) byte5;
        return messageFromBlock (block);
    }

    SysexReader sampleRecord()
    {
        // One record shared by many tests. Its values are chosen so each parameter kind is visible
        // after a load: attack at the 14-bit maximum, cutoff at half, a switch on, divider entry
        // 11. Word 100 has no parameter and must survive unchanged.
        SysexReader r;
        r.setPresetName ("Brass Pad");
        r.setPresetCategory (5);
        r.setWord (18, 16383);   // VolumeEGAttack
        r.setWord (34, 8191);    // FilterCutoffFreq
        r.setWord (28, 1);       // VCO1Waveform
        r.setWord (45, 11);      // LFOClockDivider
        r.setWord (100, 1234);   // no parameter: carried as it is
        // Computed here so the record compares equal to what loadPreset stores, including the
        // checksum word.
        r.ComputePresetChecksum();
        return r;
    }

    //==============================================================================
    struct FakeEditor : EditorHooks
    {
        // Both counters only count calls, so tests can tell whether, and how often, the model
        // asked the editor to refresh or reported a release-mode change.
        void startPreferencesRefresh() override { ++refreshes; }
        void releaseModeChanged() override      { ++releaseModeChanges; }

        int refreshes = 0, releaseModeChanges = 0;
    };

    struct FakeLibrarian : LibrarianHooks
    {
        // Records every message the model passes on, in arrival order, as hex. onMessage then
        // runs, so a test can read the model's state at the moment the librarian sees the message.
        void handleIncomingMidiMessage (const juce::MidiMessage& m) override
        {
            seen.push_back (hexOf (m));
            if (onMessage)
                onMessage();
        }

        void setLoadedFile (const juce::File& f) override                 { loadedFile = f; }
        void setSelectionNeedsUpdate() override                           { ++selectionUpdates; }
        juce::Array<juce::File> getSlotFiles() override                   { return slotFiles; }
        void setSlotFiles (const juce::Array<juce::File>& files) override { slotFiles = files; }

        // Writes a copy of the preset to the slot file the model chose, so tests can read the
        // stored dump back from disk.
        void writeStoredPreset (const juce::File& slotFile, const SysexReader& preset) override
        {
            SysexReader copy (preset);
            copy.writePresetToFile (slotFile);
        }
        void setRowActive (int slot) override                             { activeRows.push_back (slot); }
        // Always reports the bank as in sync. connectToHardware does nothing, so no test depends
        // on either call.
        bool isBankInSync() override                                      { return true; }
        void connectToHardware() override                                 {}

        // seen is cleared by some tests between cases; the other fields are only reset where a
        // test needs a fresh count.
        Bytes seen;
        std::function<void()> onMessage;
        std::optional<juce::File> loadedFile;
        int selectionUpdates = 0;
        juce::Array<juce::File> slotFiles;
        std::vector<int> activeRows;
    };

    //==============================================================================
    struct MidiLinkTest : ::testing::Test
    {
        // Members are constructed in declaration order. The temporary home and the fake ports
        // therefore exist before the model is built, and the model is destroyed after the editor
        // and librarian fakes.
        ScopedTestHome home;
        ScopedFakeMidi midi { std::make_shared<FakeMidiProvider> (juce::StringArray { "Synth In" },
                                                                  juce::StringArray { "Synth Out" }) };
        // Reads its settings from the temporary home, so every test starts from a fresh settings
        // file.
        PluginAudioProcessor model;
        FakeEditor editor;
        FakeLibrarian librarian;

        void SetUp() override
        {
            // The rescan makes the model list the fake port names, which openMidiOut and
            // openMidiIn then look up by name. The ASSERTs stop a test whose ports did not open.
            model.rescanMidiPorts();
            ASSERT_TRUE (model.openMidiOut ("Synth Out", false));
            ASSERT_TRUE (model.openMidiIn ("Synth In", false));
        }

        void TearDown() override
        {
            // The fakes are destroyed before the model, so the model must not keep pointers to
            // them past the test.
            model.setOpenEditor (nullptr);
            model.setOpenLibrarian (nullptr);
        }

        Bytes sent() const
        {
            // Lists everything the fake output received since the last clearSent, oldest first.
            Bytes out;
            for (const auto& m : midi.provider->getSentMessages())
                out.push_back (hexOf (m));
            return out;
        }

        void clearSent()                { midi.provider->clearSent(); }
        // Runs the message loop for 50 ms so work the model posts to the message thread has run
        // before the checks: activity blinks, preset requests, settings saves and row updates.
        static void runMessageLoop()    { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

        int idOf (const char* name) const
        {
            // A misspelt name fails the test here, but -1 is still returned to the caller.
            const int id = model.parameters.getParameterIDFromName (name);
            EXPECT_GE (id, 0) << name;
            return id;
        }

        // Reads from a copy of the current preset, so checks never touch the model's own record.
        juce::uint16 word (int index) const   { return model.getCurrentPresetCopy().getWord (index); }

        std::vector<float> allHostValues()
        {
            // A snapshot of every host value, compared before and after a step to prove it changed
            // nothing.
            std::vector<float> values;
            for (int i = 0; i < model.getNumParameters(); ++i)
                values.push_back (model.getParameter (i));
            return values;
        }

        std::vector<juce::uint16> allPresetWords() const
        {
            // Covers every preset word, including words without a parameter and the checksum, so
            // any stray write shows.
            const auto copy = model.getCurrentPresetCopy();
            std::vector<juce::uint16> words;
            for (int i = 0; i < SysexReader::numPresetWords; ++i)
                words.push_back (copy.getWord (i));
            return words;
        }
    };

    // Empty subclasses that only group the tests by topic; all share the fixture above.
    struct MidiLinkOutput : MidiLinkTest {};
    struct MidiLinkRequests : MidiLinkTest {};
    struct MidiLinkPresetLoad : MidiLinkTest {};
    struct MidiLinkIncoming : MidiLinkTest {};
}

//==============================================================================
TEST_F (MidiLinkOutput, EachParameterKindIsEncodedAsItsControllers)
{
    struct Case { const char* parameter; float value; Bytes expected; };
    // Worked examples: cutoff at 0.5 gives trunc(0.5 × 16383) = 8191, sent as MSB 8191 >> 7 = 3F
    // and LSB 8191 & 7F = 7F on controllers 13 and 33. At 1.5, 24574 gives MSB BF cut to 3F and
    // LSB 7E. Stepped TriggerMode at 0.3 is real value 0.6, and 0.6 × 43 = 25.8 is sent as 19.
    const Case cases[] = {
        // 14-bit pairs: MSB then LSB of trunc (value x 16383)
        { "FilterCutoffFreq",   1.0f,  { "B0 13 7F", "B0 33 7F" } },
        { "FilterCutoffFreq",   0.5f,  { "B0 13 3F", "B0 33 7F" } },
        { "FilterCutoffFreq",   0.25f, { "B0 13 1F", "B0 33 7F" } },
        { "FilterCutoffFreq",   0.0f,  { "B0 13 00", "B0 33 00" } },
        { "VolumeEGAttack",     1.0f,  { "B0 1C 7F", "B0 3C 7F" } },
        { "ModWheel",           1.0f,  { "B0 01 7F", "B0 21 7F" } },
        // beyond 1 the unclamped value goes out, cut to 7 bits per half
        { "FilterCutoffFreq",   1.5f,  { "B0 13 3F", "B0 33 7E" } },
        // one 7-bit controller
        { "FilterVelocitySens", 1.0f,  { "B0 59 7F" } },
        { "FilterVelocitySens", 0.5f,  { "B0 59 3F" } },
        { "VolumeVelocitySens", 0.25f, { "B0 5A 1F" } },
        // on/off: 0 below one half, 64 from one half on
        { "Glide",              0.49f, { "B0 41 00" } },
        { "Glide",              0.5f,  { "B0 41 40" } },
        { "Glide",              1.0f,  { "B0 41 40" } },
        { "LegatoGlide",        1.0f,  { "B0 53 40" } },
        // stepped: real value x step + offset
        { "VCO1Waveform",       0.0f,  { "B0 46 00" } },
        { "VCO1Waveform",       1.0f,  { "B0 46 40" } },
        { "TriggerMode",        0.3f,  { "B0 49 19" } },
        { "TriggerMode",        0.5f,  { "B0 49 2B" } },
        { "TriggerMode",        1.0f,  { "B0 49 56" } },
        { "LfoShape",           1.0f,  { "B0 55 50" } },
        { "BendUpAmount",       1.0f,  { "B0 6B 70" } },
        { "GlideType",          0.5f,  { "B0 5C 2B" } },
        // no controller
        { "RESERVED",           1.0f,  {} },
    };

    for (const auto& c : cases)
    {
        // Cleared for every case, so each row's expected list holds only what that single call
        // sent.
        clearSent();
        model.setParameter (idOf (c.parameter), c.value);
        EXPECT_EQ (sent(), c.expected) << c.parameter << " at " << c.value;
    }
}

TEST_F (MidiLinkOutput, ClockDividerEntriesUseTheFractionalStepAndOffset)
{
    // The entries equal trunc(entry × 6.095 + 1). For example, entry 11 gives 68.045, sent as 68
    // (0x44), and entry 20 gives 122.9, sent as 122.
    const int expected[] = { 1, 7, 13, 19, 25, 31, 37, 43, 49, 55, 61, 68, 74, 80, 86, 92, 98, 104, 110, 116, 122 };
    const int divider = idOf ("LFOClockDivider");

    // The divider has 21 entries, 0 to 20, reached by host values entry / 20.
    for (int entry = 0; entry <= 20; ++entry)
    {
        clearSent();
        model.setParameter (divider, (float) entry / 20.0f);
        const auto messages = midi.provider->getSentMessages();
        ASSERT_EQ (messages.size(), 1u) << "entry " << entry;
        // Each entry must go out as one 7-bit controller 86, with no LSB half.
        EXPECT_TRUE (messages[0].isControllerOfType (86)) << "entry " << entry;
        EXPECT_EQ (messages[0].getControllerValue(), expected[entry]) << "entry " << entry;
    }
}

TEST_F (MidiLinkOutput, SetParameterStoresTheValueAndThePresetWord)
{
    struct Case { const char* parameter; float value; int wordIndex; int expectedWord; float expectedHost; };
    // Float words keep the unclamped value: 1.5 gives word 24574 while the host value is clamped
    // to 1. List words keep the real value: LfoShape at 0.5 of 5 gives 2, and TriggerMode at 1.7
    // gives the top entry 2.
    const Case cases[] = {
        { "VolumeEGAttack",   1.0f,  18, 16383, 1.0f },
        { "VolumeEGAttack",   0.5f,  18, 8191,  0.5f },
        // float words take the value as given, the table clamps
        { "FilterCutoffFreq", 1.5f,  34, 24574, 1.0f },
        // list words hold the real value as the table holds it
        { "LfoShape",         1.0f,  43, 5,     1.0f },
        { "LfoShape",         0.5f,  43, 2,     0.5f },
        { "LFOClockDivider",  0.55f, 45, 11,    0.55f },
        { "TriggerMode",      1.7f,  40, 2,     1.0f },
        { "Glide",            1.0f,  55, 1,     1.0f },
    };

    // One model for all cases. Each row names its own word, so earlier rows do not affect later
    // checks.
    for (const auto& c : cases)
    {
        const int id = idOf (c.parameter);
        model.setParameter (id, c.value);
        EXPECT_EQ (word (c.wordIndex), c.expectedWord) << c.parameter << " at " << c.value;
        EXPECT_FLOAT_EQ (model.getParameter (id), c.expectedHost) << c.parameter << " at " << c.value;
    }
}

TEST_F (MidiLinkOutput, ReservedRowChangesOnlyItsTableValue)
{
    const auto wordsBefore = allPresetWords();

    // The RESERVED row has no preset word and no controller. Only its host value may change.
    model.setParameter (idOf ("RESERVED"), 1.0f);

    EXPECT_FLOAT_EQ (model.getParameter (idOf ("RESERVED")), 1.0f);
    EXPECT_EQ (allPresetWords(), wordsBefore);
    EXPECT_TRUE (sent().empty());
}

TEST_F (MidiLinkOutput, WithSendingOffTheValueAndWordChangeButNothingGoesOut)
{
    int outgoingBlinks = 0;
    // Counts outgoing activity signals. The callback is cleared at the end, before the local
    // counter it captures goes out of scope.
    model.outgoingActivity.onActivity = [&] { ++outgoingBlinks; };

    // setParameter obeys this flag. applyParameter takes its own send argument, which is tested
    // next.
    model.sendMidiEnabled = false;
    model.setParameter (idOf ("VolumeEGAttack"), 1.0f);
    model.applyParameter (idOf ("Glide"), 1.0f, false);
    // Lets any activity signal posted to the message thread arrive, so the count of zero below is
    // meaningful.
    runMessageLoop();

    EXPECT_FLOAT_EQ (model.getParameter (idOf ("VolumeEGAttack")), 1.0f);
    EXPECT_EQ (word (18), 16383);
    EXPECT_EQ (word (55), 1);
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (outgoingBlinks, 0);

    // The choice is per call: an explicit send still goes out.
    model.applyParameter (idOf ("Glide"), 0.0f, true);
    // An explicit send goes out with the flag still off, so the flag alone does not block every
    // send.
    EXPECT_EQ (sent(), Bytes { "B0 41 00" });
    model.outgoingActivity.onActivity = nullptr;
}

TEST_F (MidiLinkOutput, ControllersGoOutOnTheChannelOfTheSettings)
{
    struct Case { std::optional<const char*> channelSetting; const char* expected; };
    // The channel comes from MIDI_CH_IN and is clamped into 0 to 15. A missing key, an empty value
    // and negative values give channel 0, and values above 15, even ones past the int range, give
    // F. The channel is ORed into the B0 status.
    const Case cases[] = {
        { std::nullopt,   "B0 59 7F" },   // key missing
        { "",             "B0 59 7F" },
        { "0",            "B0 59 7F" },
        { "9",            "B9 59 7F" },
        { "15",           "BF 59 7F" },
        { "20",           "BF 59 7F" },
        { "-4",           "B0 59 7F" },
        { "2147483647",   "BF 59 7F" },   // hand-edited: no overflow on the way
        { "99999999999",  "BF 59 7F" },
        { "-2147483648",  "B0 59 7F" },
    };

    // One model throughout: the setting is read again for every message.
    for (const auto& c : cases)
    {
        // The setting is changed on the live properties, with no new model, so the channel must be
        // read each time a message is sent.
        if (c.channelSetting)
            model.properties->setValue ("MIDI_CH_IN", *c.channelSetting);
        else
            model.properties->removeValue ("MIDI_CH_IN");

        clearSent();
        model.setParameter (idOf ("FilterVelocitySens"), 1.0f);
        EXPECT_EQ (sent(), Bytes { c.expected }) << (c.channelSetting ? *c.channelSetting : "(missing)");
    }

    // Both halves of a pair follow the channel.
    model.properties->setValue ("MIDI_CH_IN", "3");
    clearSent();
    model.setParameter (idOf ("FilterCutoffFreq"), 1.0f);
    // Both the MSB and LSB controllers of a 14-bit pair use the same channel byte.
    EXPECT_EQ (sent(), (Bytes { "B3 13 7F", "B3 33 7F" }));
}

TEST_F (MidiLinkOutput, SysexTemplatesBecomeBytes)
{
    struct Case { const char* text; Bytes expected; };
    // The text is split at any whitespace, and each token is read as hex keeping only its low
    // byte: "123" gives 23 and "123456789" gives 89. Two separators in a row give an empty token,
    // sent as 00. Empty text sends nothing.
    const Case cases[] = {
        { "F0 04 08 1D F7",          { "F0 04 08 1D F7" } },
        { "f0 4 8 6 a f7",           { "F0 04 08 06 0A F7" } },
        { "F0 04 08 123 F7",         { "F0 04 08 23 F7" } },      // low byte of a long token
        { "F0\t04\n08 1D F7",        { "F0 04 08 1D F7" } },      // any blank separates
        { "F0 04  08 F7",            { "F0 04 00 08 F7" } },      // two separators: an empty token, 00
        { "F0 123456789 F7",         { "F0 89 F7" } },            // nine digits and more read without overflow
        { "F0 FFFFFFFFFFFFFFFFFFFF 04 F7", { "F0 FF 04 F7" } },
        { "",                        {} },
    };

    for (const auto& c : cases)
    {
        clearSent();
        // The template is sent exactly as parsed: no F0 or F7 is added and nothing is checked.
        model.createAndSendSysex (c.text);
        EXPECT_EQ (sent(), c.expected) << '"' << c.text << '"';
    }
}

TEST_F (MidiLinkOutput, OutgoingActivityIsSignalledForEverySendEvenWithoutAnOutput)
{
    int outgoingBlinks = 0;
    model.outgoingActivity.onActivity = [&] { ++outgoingBlinks; };

    struct Case { const char* what; std::function<void()> action; bool blinks; };
    // The blinks column says whether each action should signal activity, whether or not an output
    // is open. Sending empty SysEx text or applying without a send must not signal.
    const Case cases[] = {
        { "controller",        [&] { model.setParameter (idOf ("Glide"), 1.0f); },         true },
        { "sysex",             [&] { model.requestGlobal(); },                               true },
        { "empty sysex text",  [&] { model.createAndSendSysex (""); },                       false },
        { "not sent",          [&] { model.applyParameter (idOf ("Glide"), 0.0f, false); },  false },
    };

    for (bool withOutput : { true, false })
    {
        // Opening a port that does not exist returns false and leaves no output open, so the
        // second round checks blinks with nothing to send to.
        if (! withOutput)
            EXPECT_FALSE (model.openMidiOut ("No Such Port", false));   // closes the open one
        ASSERT_EQ (model.isOutputOpen(), withOutput);

        for (const auto& c : cases)
        {
            // Draining the loop before resetting the counter stops a blink posted by the previous
            // case from being counted in this one.
            runMessageLoop();
            outgoingBlinks = 0;
            clearSent();

            c.action();
            // The activity signal is counted only after the loop has run.
            runMessageLoop();

            EXPECT_EQ (outgoingBlinks > 0, c.blinks) << c.what << (withOutput ? " with output" : " without output");
            // Bytes reach the fake port only when the action sends and an output is open; the
            // blink alone does not need an output.
            EXPECT_EQ (! sent().empty(), c.blinks && withOutput) << c.what << (withOutput ? " with output" : " without output");
        }
    }

    model.outgoingActivity.onActivity = nullptr;
}

//==============================================================================
TEST_F (MidiLinkRequests, RequestsAndGlobalWritesSendTheirBytes)
{
    struct Case { const char* what; std::function<void (PluginAudioProcessor&)> call; const char* expected; };
    // Requests are 17 bytes. The preset number is masked to seven bits, so 300 goes out as 2C (300
    // & 7F = 44). Global writes are F0 04 08 23 id flag value extra F7, and the extra byte is
    // zeroed unless the flag is set.
    const Case cases[] = {
        { "bank",            [] (auto& m) { m.request128Presets(); },  "F0 04 08 06 00 00 00 00 00 00 00 00 00 00 00 00 F7" },
        { "edit buffer",     [] (auto& m) { m.requestPanelSound(); },  "F0 04 08 06 03 00 00 00 00 00 00 00 00 00 00 00 F7" },
        { "preset 5",        [] (auto& m) { m.requestPreset (5); },    "F0 04 08 06 04 05 00 00 00 00 00 00 00 00 00 00 F7" },
        { "preset 12",       [] (auto& m) { m.requestPreset (12); },   "F0 04 08 06 04 0C 00 00 00 00 00 00 00 00 00 00 F7" },
        { "preset 127",      [] (auto& m) { m.requestPreset (127); },  "F0 04 08 06 04 7F 00 00 00 00 00 00 00 00 00 00 F7" },
        { "preset 300",      [] (auto& m) { m.requestPreset (300); },  "F0 04 08 06 04 2C 00 00 00 00 00 00 00 00 00 00 F7" },
        { "globals",         [] (auto& m) { m.requestGlobal(); },      "F0 04 08 06 05 00 00 00 00 00 00 00 00 00 00 00 F7" },
        { "cv mapping",      [] (auto& m) { m.requestCvMapping(); },   "F0 04 08 22 01 00 00 00 00 00 00 00 00 00 01 00 F7" },
        { "write",           [] (auto& m) { m.sendGlobalSysexToHardware (2, 9, false, 0); },   "F0 04 08 23 02 00 09 00 F7" },
        { "write flagged",   [] (auto& m) { m.sendGlobalSysexToHardware (2, 9, true, 7); },    "F0 04 08 23 02 01 09 07 F7" },
        { "extra unflagged", [] (auto& m) { m.sendGlobalSysexToHardware (2, 9, false, 7); },   "F0 04 08 23 02 00 09 00 F7" },
        { "write a, b",      [] (auto& m) { m.sendGlobalSysexToHardware (26, 11, true, 10); }, "F0 04 08 23 1A 01 0B 0A F7" },
    };

    for (const auto& c : cases)
    {
        clearSent();
        // Each call must send exactly one message, so any extra byte sent by a request fails the
        // case.
        c.call (model);
        EXPECT_EQ (sent(), Bytes { c.expected }) << c.what;
    }
}

TEST_F (MidiLinkRequests, PanelSoundSendsThePresetBehindTheEditBufferHeader)
{
    // The record is written to disk and read back, so the test compares the sent message against
    // the real file bytes.
    const auto file = home.getHome().getChildFile ("brass.syx");
    ASSERT_TRUE (sampleRecord().writePresetToFile (file));
    juce::MemoryBlock fileBytes;
    ASSERT_TRUE (file.loadFileAsData (fileBytes));
    ASSERT_EQ (fileBytes.getSize(), 381u);

    model.sendToPanelSound (SysexReader (file));

    const auto messages = midi.provider->getSentMessages();
    ASSERT_EQ (messages.size(), 1u);
    const auto& m = messages[0];
    ASSERT_EQ (m.getRawDataSize(), 381);
    // The first 23 bytes are replaced by the edit-buffer header. Everything after byte 23 must be
    // the file's bytes unchanged, which the memcmp below checks.
    EXPECT_EQ (hexFromBytes (m.getRawData(), 23),
               "F0 04 08 04 05 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 01");
    EXPECT_EQ (std::memcmp (m.getRawData() + 23, fileBytes.begin() + 23, 381 - 23), 0);
}

TEST_F (MidiLinkRequests, PanelSoundSendsNothingForABlockShorterThanTheHeader)
{
    struct Case { size_t blockSize; bool sends; };
    // 23 bytes is the header length. Shorter blocks send nothing; a block of exactly 23 zero bytes
    // is still sent.
    const Case cases[] = { { 0, false }, { 22, false }, { 23, true } };

    for (const auto& c : cases)
    {
        SysexReader record;
        record.setSysexBlock (juce::MemoryBlock (c.blockSize, true));
        clearSent();
        model.sendToPanelSound (record);
        EXPECT_EQ (sent().size(), c.sends ? 1u : 0u) << c.blockSize << " bytes";
    }
}

//==============================================================================
TEST_F (MidiLinkPresetLoad, WordsBecomeParameterValues)
{
    struct Case { int wordIndex; int wordValue; const char* parameter; float expectedHost; int expectedWord; };
    // Each case loads a fresh record, so every other word is 0. A switch word of 5 becomes host 1
    // and is stored back as 1, and a divider word of 30 is clamped to entry 20. After a load the
    // preset words reflect the parameter values, not always the raw input.
    const Case cases[] = {
        { 18, 16383, "VolumeEGAttack",  1.0f,                 16383 },
        { 18, 8191,  "VolumeEGAttack",  8191.0f / 16383.0f,   8191 },
        { 18, 0,     "VolumeEGAttack",  0.0f,                 0 },
        { 28, 1,     "VCO1Waveform",    1.0f,                 1 },
        { 28, 5,     "VCO1Waveform",    1.0f,                 1 },      // any non-zero switch word is on
        { 55, 3,     "Glide",           1.0f,                 1 },
        { 45, 11,    "LFOClockDivider", 11.0f / 20.0f,        11 },
        { 45, 30,    "LFOClockDivider", 1.0f,                 20 },     // beyond Max: the nearer bound
        { 43, 3,     "LfoShape",        3.0f / 5.0f,          3 },
        { 40, 2,     "TriggerMode",     1.0f,                 2 },
        { 53, 4,     "BendUpAmount",    4.0f / 7.0f,          4 },
    };

    for (const auto& c : cases)
    {
        SysexReader preset;
        preset.setWord (c.wordIndex, (juce::uint16) c.wordValue);
        // false means nothing is sent, so this test checks only values and words.
        model.loadPreset (preset, false);

        EXPECT_NEAR (model.getParameter (idOf (c.parameter)), c.expectedHost, 1e-6) << c.parameter << " word " << c.wordValue;
        EXPECT_EQ (word (c.wordIndex), c.expectedWord) << c.parameter << " word " << c.wordValue;
    }
}

TEST_F (MidiLinkPresetLoad, EveryFloatWordSurvivesTheRoundTrip)
{
    SysexReader preset;
    // Tries all 16384 word values. The word read back after the host value w / 16383 is converted
    // again must be exactly w, so a conversion that lands one below fails here.
    for (int w = 0; w <= 16383; ++w)
    {
        preset.setWord (18, (juce::uint16) w);
        model.loadPreset (preset, false);
        ASSERT_EQ (word (18), w);
    }
}

TEST_F (MidiLinkPresetLoad, TakesOverNameCategoryAndUnusedWordsAndSendsNothing)
{
    // The librarian is attached so the selection-update hook can be counted.
    model.setOpenLibrarian (&librarian);
    const auto preset = sampleRecord();

    model.loadPreset (preset, false);

    const auto current = model.getCurrentPresetCopy();
    EXPECT_EQ (current.getPresetName(), "Brass Pad");
    EXPECT_EQ (current.getPresetCategory(), 5);
    EXPECT_EQ (current.getWord (100), 1234);
    EXPECT_EQ (current.getWord (SysexReader::checksumWord), preset.getWord (SysexReader::checksumWord));
    // The whole block must match the input, not just the named fields, so loading keeps bytes no
    // parameter covers.
    EXPECT_EQ (current.getSysexBlock(), preset.getSysexBlock());

    EXPECT_TRUE (sent().empty());
    // The sending flag must be back on after a load that does not send.
    EXPECT_TRUE (model.sendMidiEnabled.load());
    EXPECT_GE (librarian.selectionUpdates, 1);
}

TEST_F (MidiLinkPresetLoad, SendingLoadEmitsTheControllersOfTheNewSound)
{
    model.loadPreset (sampleRecord(), true);

    const auto out = sent();
    // Cutoff word 8191 must go out as the adjacent pair 13 3F, 33 7F. Divider word 11 must go out
    // as entry 11's value 44 from the clock table above.
    const auto cutoff = std::find (out.begin(), out.end(), "B0 13 3F");
    ASSERT_NE (cutoff, out.end());
    ASSERT_NE (cutoff + 1, out.end());
    EXPECT_EQ (*(cutoff + 1), "B0 33 7F");
    EXPECT_NE (std::find (out.begin(), out.end(), "B0 56 44"), out.end());   // divider entry 11
    EXPECT_TRUE (model.sendMidiEnabled.load());
}

TEST_F (MidiLinkPresetLoad, LoadingAFileTellsTheLibrarianEvenWhenItCannotBeRead)
{
    const auto good = home.getHome().getChildFile ("brass.syx");
    ASSERT_TRUE (sampleRecord().writePresetToFile (good));
    const auto missing = home.getHome().getChildFile ("gone.syx");

    // A file that cannot be read leaves the sound as it was.
    struct Case { juce::File file; bool loads; };
    // The good file comes first, so the missing file's case can check that the previous sound
    // survives the failed load.
    const Case cases[] = { { good, true }, { missing, false } };

    // Records alerts raised during the loop. Exactly one is expected, for the file that cannot be
    // read.
    AlertRecorder alerts;
    model.setOpenLibrarian (&librarian);
    for (const auto& c : cases)
    {
        librarian.loadedFile.reset();
        EXPECT_EQ (model.loadPreset (c.file, false), c.loads) << c.file.getFileName();

        // The librarian is told the file even when loading fails.
        ASSERT_TRUE (librarian.loadedFile.has_value()) << c.file.getFileName();
        EXPECT_EQ (*librarian.loadedFile, c.file);
        EXPECT_EQ (model.getCurrentPresetCopy().getPresetName(), "Brass Pad") << c.file.getFileName();
    }
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (alerts.getAlerts().size(), 1u);
}

//==============================================================================
TEST_F (MidiLinkIncoming, ControllersSetTheirParametersWithoutEcho)
{
    struct Case { int channel; int controller; int value; const char* parameter; double expectedHost; int wordIndex; int expectedWord; };
    // Incoming channels are ignored, and only the 7-bit MSB controller counts. For example, 64 on
    // controller 19 gives host 64/127 and word 64 × 16383 / 127 = 8256. Divider 7 gives real 7 /
    // 6.095 ≈ 1.148, stored as entry 1. LfoShape 48 gives 3 of 5.
    const Case cases[] = {
        { 1,  19, 127, "FilterCutoffFreq",   1.0,                   34, 16383 },
        { 5,  19, 64,  "FilterCutoffFreq",   64.0 / 127.0,          34, 8256 },
        { 16, 89, 127, "FilterVelocitySens", 1.0,                   38, 16383 },
        { 1,  86, 7,   "LFOClockDivider",    (7 / 6.095) / 20.0,    45, 1 },
        { 1,  86, 122, "LFOClockDivider",    1.0,                   45, 20 },
        { 1,  70, 64,  "VCO1Waveform",       1.0,                   28, 1 },
        { 1,  70, 127, "VCO1Waveform",       1.0,                   28, 1 },
        { 1,  70, 0,   "VCO1Waveform",       0.0,                   28, 0 },
        { 1,  73, 43,  "TriggerMode",        0.5,                   40, 1 },
        { 1,  65, 64,  "Glide",              1.0,                   55, 1 },
        { 1,  85, 48,  "LfoShape",           0.6,                   43, 3 },
    };

    int outgoingBlinks = 0, incomingBlinks = 0;
    model.outgoingActivity.onActivity = [&] { ++outgoingBlinks; };
    model.incomingActivity.onActivity = [&] { ++incomingBlinks; };

    for (const auto& c : cases)
    {
        // The values are read right after the call, before any message loop runs, so an incoming
        // controller must change the parameter within the delivery itself.
        midi.provider->playIntoInputs (juce::MidiMessage::controllerEvent (c.channel, c.controller, c.value));
        EXPECT_NEAR (model.getParameter (idOf (c.parameter)), c.expectedHost, 1e-6) << "CC " << c.controller << " = " << c.value;
        EXPECT_EQ (word (c.wordIndex), c.expectedWord) << "CC " << c.controller << " = " << c.value;
    }
    runMessageLoop();

    // Nothing is echoed to the output and no outgoing blink is signalled, but incoming activity
    // is.
    EXPECT_TRUE (sent().empty());
    EXPECT_EQ (outgoingBlinks, 0);
    EXPECT_GT (incomingBlinks, 0);
    EXPECT_TRUE (model.sendMidiEnabled.load());

    model.outgoingActivity.onActivity = nullptr;
    model.incomingActivity.onActivity = nullptr;
}

TEST_F (MidiLinkIncoming, ClockDividerBetweenEntriesKeepsTheFractionButStoresTheEntry)
{
    // Controller 86 at 7 falls between two divider entries: 7 / 6.095 ≈ 1.148 sits between entries
    // 1 and 2.
    model.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 86, 7));

    const int divider = idOf ("LFOClockDivider");
    // The raw table value keeps the fraction, while the preset word and the displayed text use the
    // entry.
    EXPECT_NEAR (model.parameters.getValue (divider), 7 / 6.095, 1e-5);
    EXPECT_EQ (word (45), 1);
    EXPECT_EQ (model.getParameterText (divider), "3 Bars");
}

TEST_F (MidiLinkIncoming, ControllersWithoutARowAndOtherChannelMessagesChangeNothing)
{
    // The cutoff gets a non-zero value first, so any change made through its LSB controller would
    // show up as a difference. clearSent then drops the bytes this setParameter sent.
    model.setParameter (idOf ("FilterCutoffFreq"), 0.3f);
    clearSent();
    const auto valuesBefore = allHostValues();
    const auto wordsBefore = allPresetWords();

    const juce::MidiMessage messages[] = {
        juce::MidiMessage::controllerEvent (1, 51, 100),   // LSB half of the cutoff pair
        juce::MidiMessage::controllerEvent (1, 60, 100),   // LSB half of the attack pair
        juce::MidiMessage::controllerEvent (1, 0, 100),    // the reserved rows have no controller
        juce::MidiMessage::controllerEvent (1, 2, 100),
        juce::MidiMessage::pitchWheel (1, 12000),
        juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100),
        juce::MidiMessage::channelPressureChange (1, 90),
    };

    for (const auto& m : messages)
    {
        model.handleIncomingMidiMessage (nullptr, m);
        EXPECT_EQ (allHostValues(), valuesBefore) << m.getDescription();
        EXPECT_EQ (allPresetWords(), wordsBefore) << m.getDescription();
    }
    runMessageLoop();
    // Every message must be silent on the output, including any reply posted to the message
    // thread.
    EXPECT_TRUE (sent().empty());
}

TEST_F (MidiLinkIncoming, TheLibrarianSeesEveryMessageBeforeTheModelActs)
{
    model.setOpenLibrarian (&librarian);
    const int cutoff = idOf ("FilterCutoffFreq");
    std::vector<float> cutoffWhenSeen;
    // Reads the cutoff at the moment the librarian sees each message. 0 for the controller shows
    // the librarian is called before the model applies it.
    librarian.onMessage = [&] { cutoffWhenSeen.push_back (model.getParameter (cutoff)); };

    model.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 19, 127));
    model.handleIncomingMidiMessage (nullptr, juce::MidiMessage::programChange (1, 40));
    model.handleIncomingMidiMessage (nullptr, messageFromHex ("F0 04 08 05 05 F7"));   // e.g. a store acknowledge

    EXPECT_EQ (librarian.seen, (Bytes { "B0 13 7F", "C0 28", "F0 04 08 05 05 F7" }));
    // Program changes and SysEx also reach the librarian, each after the earlier messages have
    // been applied.
    EXPECT_EQ (cutoffWhenSeen, (std::vector<float> { 0.0f, 1.0f, 1.0f }));
}

TEST_F (MidiLinkIncoming, ProgramChangesBelowSixteenRequestThatPreset)
{
    struct Case { int channel; int program; std::optional<const char*> request; };
    // Programs 0 to 15 on any channel request that preset, using the same 17-byte request as
    // requestPreset. Programs from 16 up send nothing and mark no row.
    const Case cases[] = {
        { 1,  3,   "F0 04 08 06 04 03 00 00 00 00 00 00 00 00 00 00 F7" },
        { 10, 3,   "F0 04 08 06 04 03 00 00 00 00 00 00 00 00 00 00 F7" },
        { 1,  0,   "F0 04 08 06 04 00 00 00 00 00 00 00 00 00 00 00 F7" },
        { 16, 15,  "F0 04 08 06 04 0F 00 00 00 00 00 00 00 00 00 00 F7" },
        { 1,  16,  std::nullopt },
        { 1,  20,  std::nullopt },
        { 1,  127, std::nullopt },
    };

    model.setOpenLibrarian (&librarian);
    for (const auto& c : cases)
    {
        // Drains replies from the previous case before clearing, so each case sees only its own
        // request and row.
        runMessageLoop();
        clearSent();
        librarian.activeRows.clear();

        midi.provider->playIntoInputs (juce::MidiMessage::programChange (c.channel, c.program));
        // Both the request and the row update are checked only after the message loop has run.
        runMessageLoop();

        const auto label = "channel " + std::to_string (c.channel) + " program " + std::to_string (c.program);
        if (c.request)
        {
            EXPECT_EQ (sent(), Bytes { *c.request }) << label;
            EXPECT_EQ (librarian.activeRows, std::vector<int> { c.program }) << label;
        }
        else
        {
            EXPECT_TRUE (sent().empty()) << label;
            EXPECT_TRUE (librarian.activeRows.empty()) << label;
        }
    }
}

TEST_F (MidiLinkIncoming, ProgramChangeWithoutLibrarianStillRequests)
{
    // Works without a librarian attached, so the request does not depend on one.
    model.handleIncomingMidiMessage (nullptr, juce::MidiMessage::programChange (1, 3));
    runMessageLoop();
    EXPECT_EQ (sent(), Bytes { "F0 04 08 06 04 03 00 00 00 00 00 00 00 00 00 00 F7" });
}

TEST_F (MidiLinkIncoming, EditBufferDumpSetsEverySoundParameterAndSendsNothing)
{
    // Every parameter with a preset word gets a value other than its current 0.
    SysexReader record;
    record.setPresetName ("From Panel");
    std::vector<std::pair<int, double>> expectedHost;
    // Rows without a structure id have no preset word and are skipped. Float rows get 12000,
    // expected as host 12000/16383, and list rows get their maximum, expected as host 1.
    for (int i = 0; i < model.getNumParameters(); ++i)
    {
        const auto* row = model.parameters.getRow (i);
        if (! row->hasStructureId)
            continue;
        if (row->type == "float")
        {
            record.setWord (row->structureId, 12000);
            expectedHost.emplace_back (i, 12000.0 / 16383.0);
        }
        else
        {
            record.setWord (row->structureId, (juce::uint16) row->maximumInt);
            expectedHost.emplace_back (i, 1.0);
        }
    }
    // Guards the expectations: if the table gains or loses rows with a preset word, this count
    // fails first.
    ASSERT_EQ (expectedHost.size(), 41u);

    model.setOpenLibrarian (&librarian);
    // Command 04 with byte 5 zero is an edit-buffer dump. The size must be exactly 381 bytes.
    const auto dump = presetDump (record, 0x04, 0x01, 0x00);
    ASSERT_EQ (dump.getRawDataSize(), 381);
    midi.provider->playIntoInputs (dump);
    runMessageLoop();

    for (const auto& [index, host] : expectedHost)
        EXPECT_NEAR (model.getParameter (index), host, 1e-6) << model.getParameterName (index);

    const auto current = model.getCurrentPresetCopy();
    for (const auto& [index, host] : expectedHost)
    {
        const int w = model.parameters.getRow (index)->structureId;
        EXPECT_EQ (current.getWord (w), record.getWord (w)) << model.getParameterName (index);
    }
    EXPECT_EQ (current.getPresetName(), "From Panel");
    // Applying a dump sends nothing back to the instrument.
    EXPECT_TRUE (sent().empty());
    EXPECT_GE (librarian.selectionUpdates, 1);
}

TEST_F (MidiLinkIncoming, OnlyWellFormedEditBufferDumpsAreLoaded)
{
    struct Case { const char* what; int byte4; int byte5; int sizeChange; bool loads; };
    // Only byte 5 equal to zero and an exact 381-byte length make a dump load; byte 4 can be
    // anything. The other three cases must leave the empty preset.
    const Case cases[] = {
        { "any byte 4",        0x7F, 0x00, 0,  true },
        { "byte 5 not zero",   0x01, 0x01, 0,  false },
        { "one byte short",    0x01, 0x00, -1, false },
        { "one byte long",     0x01, 0x00, +1, false },
    };

    for (const auto& c : cases)
    {
        // Resets to an empty record, so a rejected dump shows as an empty name and attack 0.
        model.loadPreset (SysexReader(), false);
        auto block = presetDump (sampleRecord(), 0x04, c.byte4, c.byte5);
        juce::MemoryBlock bytes (block.getRawData(), (size_t) block.getRawDataSize());
        // Removes or inserts one byte at offset 100, moving the F7 without touching the header.
        if (c.sizeChange < 0)
            bytes.removeSection (100, 1);
        else if (c.sizeChange > 0)
            bytes.insert ("\x01", 1, 100);

        model.handleIncomingMidiMessage (nullptr, messageFromBlock (bytes));

        EXPECT_EQ (model.getCurrentPresetCopy().getPresetName(), c.loads ? "Brass Pad" : "") << c.what;
        EXPECT_FLOAT_EQ (model.getParameter (idOf ("VolumeEGAttack")), c.loads ? 1.0f : 0.0f) << c.what;
    }
}

TEST_F (MidiLinkIncoming, StoredPresetDumpFillsTheBankFolderSlotFile)
{
    model.setOpenLibrarian (&librarian);
    // Stored-preset dump for slot 7. Slots are numbered from 0, so it becomes file 007.syx.
    const auto dump = presetDump (sampleRecord(), 0x05, 0x01, 7);

    model.handleIncomingMidiMessage (nullptr, dump);

    // Without slot files from the librarian, the model uses "Hardware bank" in its data folder and
    // hands the librarian 128 names, 000.syx to 127.syx.
    const auto bank = model.dataFolder.getChildFile ("Hardware bank");
    const auto slotFile = bank.getChildFile ("007.syx");
    ASSERT_TRUE (slotFile.existsAsFile());
    EXPECT_EQ (slotFile.getSize(), 381);
    const SysexReader written (slotFile);
    EXPECT_EQ (written.getPresetName(), "Brass Pad");
    EXPECT_EQ (written.getWord (45), 11);

    ASSERT_EQ (librarian.slotFiles.size(), 128);
    for (int slot : { 0, 7, 127 })
        EXPECT_EQ (librarian.slotFiles[slot], bank.getChildFile (juce::String (slot).paddedLeft ('0', 3) + ".syx"));

    // The slot file is reported as loaded, and the dump also becomes the current sound.
    ASSERT_TRUE (librarian.loadedFile.has_value());
    EXPECT_EQ (*librarian.loadedFile, slotFile);
    EXPECT_EQ (model.getCurrentPresetCopy().getPresetName(), "Brass Pad");
    EXPECT_FLOAT_EQ (model.getParameter (idOf ("LFOClockDivider")), 11.0f / 20.0f);
    EXPECT_GE (librarian.selectionUpdates, 1);

    // The row is marked only once the message thread has run.
    runMessageLoop();
    EXPECT_EQ (librarian.activeRows, std::vector<int> { 7 });
    EXPECT_TRUE (sent().empty());
}

TEST_F (MidiLinkIncoming, StoredPresetDumpRewritesAnExistingSlotFileWhereverItIs)
{
    const auto elsewhere = home.getHome().getChildFile ("my bank/slot seven.syx");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE (SysexReader().writePresetToFile (elsewhere));

    // The librarian already has 128 slot files, and slot 7 points outside the data folder.
    for (int i = 0; i < 128; ++i)
        librarian.slotFiles.add (i == 7 ? elsewhere : home.getHome().getChildFile ("my bank/" + juce::String (i) + ".syx"));
    model.setOpenLibrarian (&librarian);

    model.handleIncomingMidiMessage (nullptr, presetDump (sampleRecord(), 0x05, 0x01, 7));

    EXPECT_EQ (SysexReader (elsewhere).getPresetName(), "Brass Pad");
    // An existing slot list is used as given, so no default bank file is created.
    EXPECT_FALSE (model.dataFolder.getChildFile ("Hardware bank/007.syx").exists());
    ASSERT_TRUE (librarian.loadedFile.has_value());
    EXPECT_EQ (*librarian.loadedFile, elsewhere);
    EXPECT_EQ (model.getCurrentPresetCopy().getPresetName(), "Brass Pad");
}

TEST_F (MidiLinkIncoming, StoredPresetDumpForASlotPastTheBankIsIgnored)
{
    // A MIDI data byte never exceeds 7F, but the model's entry point (and the
    // pipe) pass on whatever they are given.
    model.setOpenLibrarian (&librarian);
    const auto wordsBefore = allPresetWords();
    const auto bank = model.dataFolder.getChildFile ("Hardware bank");

    // Slots 80 and above are past the 128-slot bank. They must write no file, call no hook and
    // change no preset word.
    for (int slot : { 0x80, 0xC8, 0xFF })
    {
        model.handleIncomingMidiMessage (nullptr, presetDump (sampleRecord(), 0x05, 0x01, slot));
        runMessageLoop();
        EXPECT_EQ (bank.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "slot " << slot;
    }

    EXPECT_FALSE (librarian.loadedFile.has_value());
    EXPECT_TRUE (librarian.activeRows.empty());
    EXPECT_EQ (librarian.selectionUpdates, 0);
    EXPECT_EQ (allPresetWords(), wordsBefore);

    // The last slot of the bank is still one.
    model.handleIncomingMidiMessage (nullptr, presetDump (sampleRecord(), 0x05, 0x01, 0x7F));
    runMessageLoop();
    EXPECT_TRUE (bank.getChildFile ("127.syx").existsAsFile());
    EXPECT_EQ (librarian.activeRows, std::vector<int> { 127 });
}

TEST_F (MidiLinkIncoming, StoredPresetDumpWithoutLibrarianIsDropped)
{
    const auto wordsBefore = allPresetWords();

    // Without a librarian a stored dump is dropped: no slot file, no change to the sound, no
    // reply.
    model.handleIncomingMidiMessage (nullptr, presetDump (sampleRecord(), 0x05, 0x01, 7));
    runMessageLoop();

    EXPECT_EQ (model.dataFolder.getChildFile ("Hardware bank").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (allPresetWords(), wordsBefore);
    EXPECT_TRUE (sent().empty());
}

TEST_F (MidiLinkIncoming, GlobalDumpStoresTheInstrumentSettings)
{
    std::array<juce::uint16, 50> words {};
    // Words 200 + i make each stored setting show which word it came from. Word 5 (channel 9) and
    // words 23 to 25 (firmware 1, 0, 2) get real values.
    for (int i = 0; i < 50; ++i)
        words[(size_t) i] = (juce::uint16) (200 + i);
    words[5] = 9;
    words[23] = 1;
    words[24] = 0;
    words[25] = 2;

    model.setOpenEditor (&editor);
    midi.provider->playIntoInputs (globalDump (words));

    // From the values, RELEASE_MODE holds word 2 and MIDI_CH_IN word 5. Words 0, 1, 4, 15 and
    // others are not stored. The firmware text joins words 23 to 25 with dots.
    const std::pair<const char*, const char*> expected[] = {
        { "RELEASE_MODE", "202" },       { "KNOB_MODE", "203" },        { "MIDI_CH_IN", "9" },
        { "MIDI_CH_OUT", "206" },        { "KB_PRIORITY", "207" },      { "MIDI_IN_TRANSPOSE", "208" },
        { "MIDI_CC_Filter", "209" },     { "Program_Change_Receive", "210" },
        { "LOAD_PRESET_VOL", "211" },    { "PolyVoiceNumber", "212" },  { "PolyVoiceMax", "213" },
        { "SYSEX_ID", "214" },           { "TRIPLETS_ENABLE", "216" },  { "Program_Change_Send", "217" },
        { "14BIT_OUTPUT", "218" },       { "Echo_DIN_USB", "222" },     { "LOAD_PRESET_MWHL", "226" },
        { "FirmwareVersion", "1.0.2" },  { "HardwareIsConnected", "1" },
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ (model.properties->getValue (key), value) << key;

    // Saved by the message thread as soon as it gets there, not left to the
    // delayed save.
    auto onDisk = [this] (const char* key)
    {
        // A fresh PropertiesFile reads the file on disk, so the value comes from the saved file
        // rather than from the model's in-memory properties.
        return juce::PropertiesFile (model.properties->getFile(),
                                     DataLocations::getSettingsOptions (DataLocations::pluginApplicationName)).getValue (key);
    };
    // Polls the message loop for up to a second until the save has reached the disk.
    EXPECT_TRUE (waitFor ([&] { return onDisk ("FirmwareVersion") == "1.0.2"; }, 1000));
    EXPECT_EQ (onDisk ("MIDI_CH_IN"), "9");

    EXPECT_EQ (editor.refreshes, 1);

    // The instrument's own channel setting is the channel of the next controller.
    clearSent();
    model.setParameter (idOf ("Glide"), 1.0f);
    // The channel stored from word 5 is used for the very next controller, so B9.
    EXPECT_EQ (sent(), Bytes { "B9 41 40" });
}

TEST_F (MidiLinkIncoming, GlobalDumpOfAnotherSizeIsRecordedAsInvalid)
{
    model.setOpenEditor (&editor);

    // 182 and 184 are one byte off the required 183. Each size is recorded as invalid, with the
    // size in the firmware text.
    for (int size : { 120, 182, 184 })
    {
        // Cleared so the check below shows each wrong-sized dump setting it again.
        model.properties->setValue ("HardwareIsConnected", "");
        editor.refreshes = 0;

        model.handleIncomingMidiMessage (nullptr, messageFromBlock (sysexOfSize ("F0 04 08 07 00 00 00 00 00 00 09", size)));

        EXPECT_EQ (model.properties->getValue ("FirmwareVersion"), "Invalid sysex: " + juce::String (size));
        EXPECT_EQ (model.properties->getValue ("HardwareIsConnected"), "1") << size;
        // The settings in the words are not read from a dump of the wrong size, so the channel
        // stays empty.
        EXPECT_EQ (model.properties->getValue ("MIDI_CH_IN"), "") << size;
        EXPECT_EQ (editor.refreshes, 1) << size;
    }
}

TEST_F (MidiLinkIncoming, CvMappingReplyNamesTheMappedParameters)
{
    struct Case { const char* what; int size; int byte5; int ids[3]; std::array<const char*, 3> expected; bool refreshes; };
    // The mapped ids are at bytes 17, 19 and 23. Ids 0 and 99 both give "Default". The last two
    // cases must keep the texts of the second case and not refresh the editor, so the case order
    // matters.
    const Case cases[] = {
        { "17, 0, 9",          25, 0x00, { 17, 0, 9 },  { "Filter Cutoff Freq.", "Default", "VCO 1 Level" }, true },
        { "65, unknown 99, 1", 30, 0x00, { 65, 99, 1 }, { "Mod Wheel", "Default", "Volume EG Attack" },      true },
        // these two leave the texts of the reply before
        { "too short",         23, 0x00, { 17, 17, 0 }, { "Mod Wheel", "Default", "Volume EG Attack" },      false },
        { "byte 5 not zero",   25, 0x01, { 17, 17, 17 },{ "Mod Wheel", "Default", "Volume EG Attack" },      false },
    };

    model.setOpenEditor (&editor);
    for (const auto& c : cases)
    {
        editor.refreshes = 0;
        auto block = sysexOfSize ("F0 04 08 22 01", c.size);
        // Byte 5 must be zero for the reply to count.
        block[5] = (char) c.byte5;
        const int dataIndices[] = { 16, 18, 22 };
        for (int k = 0; k < 3; ++k)
            if (dataIndices[k] + 1 < c.size - 1)
                block[(size_t) dataIndices[k] + 1] = (char) c.ids[k];

        model.handleIncomingMidiMessage (nullptr, messageFromBlock (block));

        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (model.getCvMappingDescription (k), c.expected[(size_t) k]) << c.what << ", slot " << k;
        EXPECT_EQ (editor.refreshes, c.refreshes ? 1 : 0) << c.what;
    }
}

TEST_F (MidiLinkIncoming, ReleaseModeMessageStoresTheSettingAndTellsTheEditor)
{
    struct Case { const char* message; const char* before; const char* after; bool tellsEditor; };
    // Byte 6 is the value: 0 stores "" and anything else stores "1". Byte 4 is not looked at. Byte
    // 5 must be zero, and a message shorter than eight bytes does nothing.
    const Case cases[] = {
        { "F0 04 08 23 00 00 00 F7", "1", "",  true },
        { "F0 04 08 23 00 00 01 F7", "",  "1", true },
        { "F0 04 08 23 05 00 7F F7", "",  "1", true },    // the setting id is not looked at
        { "F0 04 08 23 00 01 01 F7", "",  "",  false },   // byte 5 not zero
        { "F0 04 08 23 00 F7",       "1", "1", false },   // too short
    };

    model.setOpenEditor (&editor);
    for (const auto& c : cases)
    {
        // Drains any earlier notice before resetting the count, so each case counts only its own.
        runMessageLoop();
        editor.releaseModeChanges = 0;
        // The "before" value is set so a stored change shows in "after". Where before equals
        // after, nothing is expected to change.
        model.properties->setValue ("RELEASE_MODE", c.before);

        model.handleIncomingMidiMessage (nullptr, messageFromHex (c.message));
        EXPECT_EQ (model.properties->getValue ("RELEASE_MODE"), c.after) << c.message;

        // The editor hears about the change only after the message loop has run.
        runMessageLoop();
        EXPECT_EQ (editor.releaseModeChanges, c.tellsEditor ? 1 : 0) << c.message;
    }
}

TEST_F (MidiLinkIncoming, ReleaseModeWithoutEditorOnlyStoresTheSetting)
{
    // With no editor attached the value 0 still reaches the setting, and no editor hook fires.
    model.handleIncomingMidiMessage (nullptr, messageFromHex ("F0 04 08 23 00 00 00 F7"));
    runMessageLoop();
    EXPECT_EQ (model.properties->getValue ("RELEASE_MODE"), "");
    EXPECT_EQ (editor.releaseModeChanges, 0);
}

TEST_F (MidiLinkIncoming, UnmatchedSysexChangesNothing)
{
    model.setOpenEditor (&editor);
    model.setOpenLibrarian (&librarian);
    const auto settingsBefore = model.properties->getAllProperties();
    const auto valuesBefore = allHostValues();
    const auto wordsBefore = allPresetWords();

    const juce::MidiMessage messages[] = {
        messageFromHex ("F0 04 08 07 F7"),                          // too short for any rule
        messageFromHex ("F0 04 08 04 00 00 F7"),                    // edit-buffer command, wrong size
        messageFromHex ("F0 04 08 01 00 00 00 F7"),                 // a bank command, the librarian's business
        messageFromHex ("F0 04 08 30 00 00 00 00 F7"),              // unknown command
        messageFromBlock (sysexOfSize ("F0 04 08 07 00 01", 183)),  // global dump with byte 5 not zero
    };

    for (const auto& m : messages)
        model.handleIncomingMidiMessage (nullptr, m);
    runMessageLoop();

    EXPECT_EQ (librarian.seen.size(), std::size (messages));
    EXPECT_EQ (model.properties->getAllProperties(), settingsBefore);
    EXPECT_EQ (allHostValues(), valuesBefore);
    EXPECT_EQ (allPresetWords(), wordsBefore);
    EXPECT_EQ (editor.refreshes, 0);
    EXPECT_EQ (editor.releaseModeChanges, 0);
    EXPECT_EQ (librarian.selectionUpdates, 0);
    EXPECT_TRUE (librarian.activeRows.empty());
    EXPECT_TRUE (sent().empty());
}

//==============================================================================
namespace
{
    /** Changes whenever the file is replaced or rewritten. */
    std::pair<ino_t, long long> stampOf (const juce::File& file)
    {
        // Returns {0, 0} if the file cannot be stat'ed, so a missing file compares equal to
        // another missing file.
        struct stat info {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return {};
        // The inode changes when the file is replaced and the change time when it is rewritten.
        // Either difference counts as one write.
        return { info.st_ino, (long long) info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec };
    }

    /** The instrument's message shapes that act on the model, with the
        maker and device bytes given. */
    std::vector<std::pair<const char*, juce::MidiMessage>> instrumentShapes (const char* makerAndDevice)
    {
        auto withHeader = [&] (juce::MemoryBlock block)
        {
            // Overwrites bytes 1 and 2 of each built message with the given maker and device
            // bytes, keeping the rest of the shape.
            const auto header = bytesFromHex (makerAndDevice);
            block.copyFrom (header.getData(), 1, header.getSize());
            return messageFromBlock (block);
        };
        auto blockOf = [] (const juce::MidiMessage& m) { return juce::MemoryBlock (m.getRawData(), (size_t) m.getRawDataSize()); };

        std::array<juce::uint16, 50> words {};
        // Word 5 sets the channel and word 23 the firmware, so an accepted dump would visibly
        // change settings.
        words[5] = 9;
        words[23] = 1;

        auto cvReply = sysexOfSize ("F0 04 08 22 01", 25);
        // Id 17 in the first slot, which reads as "Filter Cutoff Freq." once accepted.
        cvReply[17] = 17;

        return {
            { "edit-buffer dump",       withHeader (blockOf (presetDump (sampleRecord(), 0x04, 0x01, 0x00))) },
            { "stored-preset dump",     withHeader (blockOf (presetDump (sampleRecord(), 0x05, 0x01, 7))) },
            { "global dump",            withHeader (blockOf (globalDump (words))) },
            { "global dump, 120 bytes", withHeader (sysexOfSize ("F0 04 08 07 00", 120)) },
            { "CV-mapping reply",       withHeader (cvReply) },
            { "release mode",           withHeader (bytesFromHex ("F0 04 08 23 00 00 00 F7")) },
        };
    }
}

TEST_F (MidiLinkIncoming, SysexOfAnotherMakerOrDeviceIsLeftToTheLibrarian)
{
    model.setOpenEditor (&editor);
    model.setOpenLibrarian (&librarian);
    runMessageLoop();

    const auto settingsBefore = model.properties->getAllProperties();
    const auto valuesBefore = allHostValues();
    const auto wordsBefore = allPresetWords();
    const auto bank = model.dataFolder.getChildFile ("Hardware bank");
    size_t played = 0;

    // Each header differs from the instrument's 04 08 in the maker byte, the device byte or both.
    for (const char* header : { "41 10", "04 09", "00 08", "7E 08" })
    {
        for (const auto& [what, message] : instrumentShapes (header))
        {
            model.handleIncomingMidiMessage (nullptr, message);
            ++played;
            // The loop runs after each message, so work posted to the message thread would also
            // show in the checks below.
            runMessageLoop();

            const auto label = juce::String (what) + " from " + header;
            EXPECT_EQ (model.properties->getAllProperties(), settingsBefore) << label;
            EXPECT_EQ (allHostValues(), valuesBefore) << label;
            EXPECT_EQ (allPresetWords(), wordsBefore) << label;
            // Stays empty only if no CV-mapping reply was accepted.
            EXPECT_EQ (model.getCvMappingDescription (0), "") << label;
            EXPECT_EQ (bank.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << label;
            EXPECT_EQ (editor.refreshes + editor.releaseModeChanges + librarian.selectionUpdates, 0) << label;
        }
    }

    // The librarian has seen them all; its checks are its own.
    EXPECT_EQ (librarian.seen.size(), played);
    EXPECT_TRUE (sent().empty());

    // The same shapes from the instrument do act, so the ones above were not
    // ignored for some other reason.
    for (const auto& [what, message] : instrumentShapes ("04 08"))
        model.handleIncomingMidiMessage (nullptr, message);
    runMessageLoop();
    EXPECT_NE (allHostValues(), valuesBefore);
    EXPECT_EQ (model.properties->getValue ("HardwareIsConnected"), "1");
    EXPECT_EQ (model.getCvMappingDescription (0), "Filter Cutoff Freq.");
    EXPECT_TRUE (bank.getChildFile ("007.syx").existsAsFile());
}

TEST_F (MidiLinkIncoming, OnlyCompleteMessagesFromThePipeReachTheDispatch)
{
    model.setOpenLibrarian (&librarian);

    for (const auto& c : midiBlockCases)
    {
        librarian.seen.clear();
        // Each block is fed to the pipe entry with a leading 01 byte before the MIDI bytes. The
        // librarian must see exactly the complete blocks and nothing of the others.
        model.messageReceived (bytesFromHex (juce::String ("01 ") + c.hex));
        EXPECT_EQ (librarian.seen, c.complete ? Bytes { c.hex } : Bytes {}) << c.hex;
    }

    // Of all these, only the whole program change asks for a preset; "C0"
    // alone must not read a number that never came.
    runMessageLoop();
    // Of all the cases, only "C0 05" asks for preset 5, and "B0 13 7F" sets the cutoff. The lone
    // "C0" must request nothing.
    EXPECT_EQ (sent(), Bytes { "F0 04 08 06 04 05 00 00 00 00 00 00 00 00 00 00 F7" });
    EXPECT_FLOAT_EQ (model.getParameter (idOf ("FilterCutoffFreq")), 1.0f);
}

TEST_F (MidiLinkIncoming, SettingsFromTheInstrumentAreWrittenByTheMessageThreadOnceForABurst)
{
    // The settings file the model saves to. Writes are detected through stampOf.
    const auto file = model.properties->getFile();
    auto onDisk = [&] (const char* key)
    {
        return juce::PropertiesFile (file, DataLocations::getSettingsOptions (DataLocations::pluginApplicationName)).getValue (key);
    };

    /** Runs the message loop for a while and counts the times the file is written. */
    auto countWrites = [&] (std::function<bool()> keepGoing)
    {
        // Polls every millisecond or so and counts changes of the file's stamp. Two writes within
        // one poll count as one.
        int writes = 0;
        auto last = stampOf (file);
        while (keepGoing())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            const auto now = stampOf (file);
            writes += now != last ? 1 : 0;
            last = now;
        }
        return writes;
    };

    // Lets any save still pending from fixture setup finish, so the stamp taken next is stable.
    runMessageLoop();
    const auto before = stampOf (file);

    std::array<juce::uint16, 50> words {};
    words[5] = 4;
    words[23] = 1;
    words[25] = 2;
    const auto dump = globalDump (words);
    // A 120-byte global dump: it sets only the invalid-size firmware text, so the burst alternates
    // good and bad dumps.
    const auto junk = messageFromBlock (sysexOfSize ("F0 04 08 07 00", 120));

    // A burst on the MIDI thread, while the message thread is busy elsewhere.
    std::thread burst ([&]
    {
        for (int i = 0; i < 50; ++i)
        {
            midi.provider->playIntoInputs (junk);
            midi.provider->playIntoInputs (dump);
        }
    });
    burst.join();

    EXPECT_EQ (model.properties->getValue ("FirmwareVersion"), "1.0.2");
    EXPECT_EQ (stampOf (file), before) << "the MIDI thread wrote the settings file";
    // The disk still holds the value written before the burst.
    EXPECT_EQ (onDisk ("FirmwareVersion"), "hardware disconnected");

    const auto end = juce::Time::getMillisecondCounter() + 800;
    // Over 800 ms of message loop the whole burst is saved exactly once, with the last dump's
    // values: firmware 1.0.2 and channel 4.
    EXPECT_EQ (countWrites ([&] { return juce::Time::getMillisecondCounter() < end; }), 1);
    EXPECT_EQ (onDisk ("FirmwareVersion"), "1.0.2");
    EXPECT_EQ (onDisk ("MIDI_CH_IN"), "4");

    // Messages trickling in while the message thread runs: a few writes, not
    // one per message, and the last message's settings on disk.
    std::atomic<bool> finished { false };
    std::thread trickle ([&]
    {
        // 40 dumps of sizes 100 to 139, all invalid, 5 ms apart, while the main thread runs the
        // loop.
        for (int size = 100; size < 140; ++size)
        {
            midi.provider->playIntoInputs (messageFromBlock (sysexOfSize ("F0 04 08 07 00", size)));
            juce::Thread::sleep (5);
        }
        finished = true;
    });

    // Zero means the trickle is still running. After it finishes the loop runs 600 ms more, so a
    // delayed save can land.
    juce::uint32 quietSince = 0;
    const int writes = countWrites ([&]
    {
        if (! finished)
            return true;
        if (quietSince == 0)
            quietSince = juce::Time::getMillisecondCounter();
        return juce::Time::getMillisecondCounter() < quietSince + 600;
    });
    trickle.join();

    EXPECT_GE (writes, 1);
    // At most five writes for 40 messages shows saves are batched. The disk must end with the last
    // size, 139.
    EXPECT_LE (writes, 5) << "40 messages";
    EXPECT_EQ (onDisk ("FirmwareVersion"), "Invalid sysex: 139");
}
