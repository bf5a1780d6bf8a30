/*
 * Tests SimulatedSorvanta through the MIDI bytes it receives and sends. The fixture routes the
 * simulator's output into a thread-safe Receiver. exchange sends one message, waits until the
 * simulator is idle and takes what arrived. Local helpers pack 16-bit words into groups of three
 * bytes and build requests, preset messages and stores from hex, so each test states its bytes as
 * sent. The tests cover dump sizes and layout, stores and bank uploads, ignored messages, edits by
 * control change and knob turns, global settings, CV mapping, reply faults and delays, the
 * simulator's thread and lifetime, and its log and record of received messages.
 */
#include <gtest/gtest.h>

#include "simulator/SimulatedSorvanta.h"
#include "tests/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
    using Bytes = std::vector<std::uint8_t>;
    using Words = SimulatedSorvanta::PresetWords;
    using Clock = std::chrono::steady_clock;

    Bytes hex (const juce::String& text)
    {
        const auto block = bytesFromHex (text);
        const auto* begin = static_cast<const std::uint8_t*> (block.getData());
        return Bytes (begin, begin + block.getSize());
    }

    Bytes bytesOf (const juce::MidiMessage& m)
    {
        return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize());
    }

    juce::MidiMessage message (const Bytes& b)
    {
        return juce::MidiMessage (b.data(), (int) b.size());
    }

    juce::String hexOf (const Bytes& b)
    {
        return hexFromBytes (b.data(), b.size());
    }

    // Packing written out here as the protocol states it; SimulatedPacking
    // pins it to hand-computed bytes, so the other tests may rely on it.
    void pack (const Words& words, Bytes& dest, size_t offset)
    {
        // Each word takes three bytes: 0x40 plus the top four bits, then six bits, then six bits.
        // For example, 0x1234 (4660) becomes 0x41, 0x08, 0x34, and 0xFFFF becomes 0x4F, 0x3F,
        // 0x3F. No byte goes above 0x4F, so none can be mistaken for F7.
        for (size_t i = 0; i < words.size(); ++i)
        {
            const auto w = words[i];
            dest[offset + 3 * i]     = (std::uint8_t) (0x40 + w / 4096);
            dest[offset + 3 * i + 1] = (std::uint8_t) (w / 64 % 64);
            dest[offset + 3 * i + 2] = (std::uint8_t) (w % 64);
        }
    }

    Words unpack (const Bytes& b, size_t offset)
    {
        Words words {};
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = (std::uint16_t) ((b[offset + 3 * i] % 16) * 4096 + b[offset + 3 * i + 1] * 64 + b[offset + 3 * i + 2]);
        return words;
    }

    /** A preset message: the 23-byte header given, bytes 23 to 31 as in a
        preset file, the packed words, F7. */
    Bytes presetMessage (const juce::String& header23, const Words& words)
    {
        // 32 bytes of header, 116 words × 3 = 348 packed bytes at 32 to 379, and F7 at 380 make
        // 381 in all. Bytes 23 to 30 stay zero.
        Bytes b (381, 0);
        const auto header = hex (header23);
        std::copy (header.begin(), header.end(), b.begin());
        b[31] = 0x01;
        pack (words, b, 32);
        b.back() = 0xF7;
        return b;
    }

    const juce::String editBufferSendHeader = "F0 04 08 04 05 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 01";

    juce::String storeHeader (int slot)
    {
        // Puts the slot in byte 5 as two hex digits. For example, slot 100 gives "64".
        return "F0 04 08 05 01 " + juce::String::toHexString (slot).paddedLeft ('0', 2)
               + " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01";
    }

    const juce::String bankRequest       = "F0 04 08 06 00 00 00 00 00 00 00 00 00 00 00 00 F7";
    const juce::String editBufferRequest = "F0 04 08 06 03 00 00 00 00 00 00 00 00 00 00 00 F7";
    const juce::String globalsRequest    = "F0 04 08 06 05 00 00 00 00 00 00 00 00 00 00 00 F7";
    const juce::String cvMappingRequest  = "F0 04 08 22 01 00 00 00 00 00 00 00 00 00 01 00 F7";

    juce::String presetRequest (int slot)
    {
        // Puts the slot in the same byte 5. For example, slot 127 gives "7F", which the preset
        // reply echoes in its sixth byte.
        return "F0 04 08 06 04 " + juce::String::toHexString (slot).paddedLeft ('0', 2)
               + " 00 00 00 00 00 00 00 00 00 00 F7";
    }

    /** A preset whose every word differs from the factory ones and from the
        other seeds'. */
    Words distinctWords (int seed)
    {
        Words w {};
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = (std::uint16_t) (0x8000 + seed * 331 + (int) i * 7);
        return w;
    }

    /** Collects what the simulator sends, and on which thread. */
    class Receiver
    {
    public:
        void operator() (const juce::MidiMessage& m)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                messages.push_back (m);
                threads.push_back (std::this_thread::get_id());
            }
            // Notifies after releasing the lock, so a waiting thread can take the lock as soon as
            // it wakes.
            changed.notify_all();
        }

        bool waitFor (size_t count, int timeoutMs = 5000)
        {
            std::unique_lock<std::mutex> lock (mutex);
            // The predicate guards against spurious wakeups. Returns false only when the timeout
            // passes with fewer than count messages.
            return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return messages.size() >= count; });
        }

        std::vector<juce::MidiMessage> take()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            auto result = std::move (messages);
            // A moved-from vector is only guaranteed to be valid, not empty, so clear makes the
            // next waitFor count from zero.
            messages.clear();
            threads.clear();
            return result;
        }

        std::vector<std::thread::id> getThreads()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return threads;
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<juce::MidiMessage> messages;
        std::vector<std::thread::id> threads;
    };

    class Simulated : public ::testing::Test
    {
    protected:
        Simulated()
        {
            // Every reply goes through receiver, which may be called from the simulator's own
            // thread.
            sim.setOutput ([this] (const juce::MidiMessage& m) { receiver (m); });
        }

        /** Sends one message and returns everything the simulator sent in answer. */
        std::vector<juce::MidiMessage> exchange (const juce::MidiMessage& m)
        {
            sim.receive (m);
            // Waits for the simulator to finish before taking, so replies to this message are not
            // left over for the next exchange.
            EXPECT_TRUE (sim.waitUntilIdle());
            return receiver.take();
        }

        std::vector<juce::MidiMessage> exchange (const Bytes& b)        { return exchange (message (b)); }
        std::vector<juce::MidiMessage> exchange (const juce::String& h) { return exchange (hex (h)); }

        Bytes onlyReply (const juce::String& request)
        {
            const auto replies = exchange (request);
            EXPECT_EQ (replies.size(), 1u) << request;
            // An empty result stands for a missing reply, so a failed count does not lead to
            // reading past the end.
            return replies.empty() ? Bytes {} : bytesOf (replies.front());
        }

        Receiver receiver;       // outlives the simulator, whose thread calls it
        SimulatedSorvanta sim;
    };
}

//==============================================================================
TEST_F (Simulated, RequestsAreAnsweredWithTheRightSizeAndHeader)
{
    struct Case { juce::String request; size_t size; juce::String firstBytes; };
    const Case cases[] =
    {
        { bankRequest,       46625, "F0 04 08 01 01 00" },
        { editBufferRequest, 381,   "F0 04 08 04 01 00" },
        { presetRequest (5), 381,   "F0 04 08 05 01 05" },
        { presetRequest (127), 381, "F0 04 08 05 01 7F" },
        { globalsRequest,    183,   "F0 04 08 07 00 00" },
        { cvMappingRequest,  25,    "F0 04 08 22 00 00" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request.toStdString());
        const auto reply = onlyReply (c.request);
        ASSERT_EQ (reply.size(), c.size);
        // The first six bytes include the reply's kind and, for preset replies, the slot.
        EXPECT_EQ (hexOf (Bytes (reply.begin(), reply.begin() + 6)), c.firstBytes);
        EXPECT_EQ (reply.back(), 0xF7);
        // Packing keeps every data byte at 0x4F or below, so F7 can appear only as the terminator.
        EXPECT_EQ (std::count (reply.begin(), reply.end(), (std::uint8_t) 0xF7), 1) << "F7 only at the end";
    }
}

TEST_F (Simulated, DumpsCarryTheInstrumentsMemory)
{
    const auto bank = onlyReply (bankRequest);
    ASSERT_EQ (bank.size(), 46625u);
    for (int slot = 0; slot < 128; ++slot)
    {
        // A bank dump has a 32-byte header, then 128 slots of 364 bytes each (348 packed plus 16
        // zero filler), then F7. That is 32 + 46592 + 1 = 46625 bytes.
        const auto offset = 32 + 364 * (size_t) slot;
        ASSERT_EQ (unpack (bank, offset), sim.getSlot (slot)) << "slot " << slot;
        EXPECT_TRUE (std::all_of (bank.begin() + (long) offset + 348, bank.begin() + (long) offset + 364,
                                  [] (std::uint8_t b) { return b == 0; })) << "filler after slot " << slot;
    }

    // Slots differ from one another, so a slot read from the wrong place shows.
    EXPECT_NE (sim.getSlot (0), sim.getSlot (1));

    const auto preset = onlyReply (presetRequest (9));
    EXPECT_EQ (unpack (preset, 32), sim.getSlot (9));

    const auto edit = onlyReply (editBufferRequest);
    EXPECT_EQ (unpack (edit, 32), sim.getEditBuffer());

    // Every stored preset carries a valid checksum: the 116 words sum to 0.
    for (const auto& words : { sim.getSlot (0), sim.getSlot (77), sim.getEditBuffer() })
    {
        // The sum is kept in 16 bits, so it wraps modulo 65536 just as a 16-bit checksum would.
        std::uint16_t sum = 0;
        for (auto w : words)
            sum = (std::uint16_t) (sum + w);
        EXPECT_EQ (sum, 0);
    }

    const auto globals = onlyReply (globalsRequest);
    ASSERT_EQ (globals.size(), 183u);
    const auto expected = sim.getGlobals();
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ ((globals[32 + 3 * k] % 16) * 4096 + globals[33 + 3 * k] * 64 + globals[34 + 3 * k], expected[k]) << "word " << k;

    EXPECT_EQ (expected[5], 0) << "receives on channel 1";
    EXPECT_EQ (expected[23], 1);
    EXPECT_EQ (expected[24], 0);
    EXPECT_EQ (expected[25], 2);
}

TEST_F (Simulated, PacksWordsIntoThreeSevenBitBytes)
{
    Words words {};
    words[0] = 0x1234;
    words[1] = 0xFFFF;
    words[2] = 0x0040;
    words[114] = 0xFFFF;
    sim.setSlot (3, words);

    const auto reply = onlyReply (presetRequest (3));
    ASSERT_EQ (reply.size(), 381u);
    // The expected bytes are the worked examples above. Word 3 was left at 0 and packs to 40 00
    // 00.
    EXPECT_EQ (hexOf (Bytes (reply.begin() + 32, reply.begin() + 44)), "41 08 34 4F 3F 3F 40 01 00 40 00 00");
    // Bytes 374 to 376 hold word 114, 377 to 379 hold word 115, and F7 comes last.
    EXPECT_EQ (hexOf (Bytes (reply.begin() + 374, reply.end())), "4F 3F 3F 40 00 00 F7");

    // And back: hand-packed bytes stored into a slot come out as the same words.
    auto store = presetMessage (storeHeader (4), {});
    // The same nine bytes the dump above gave for words 0 to 2, now written into a store so the
    // simulator unpacks them.
    const auto groups = hex ("41 08 34 4F 3F 3F 40 01 00");
    std::copy (groups.begin(), groups.end(), store.begin() + 32);
    exchange (store);

    const auto stored = sim.getSlot (4);
    EXPECT_EQ (stored[0], 0x1234);
    EXPECT_EQ (stored[1], 0xFFFF);
    EXPECT_EQ (stored[2], 0x0040);
}

TEST_F (Simulated, EditBufferSendIsReturnedByTheNextEditBufferRequest)
{
    const auto sent = presetMessage (editBufferSendHeader, distinctWords (1));
    EXPECT_TRUE (exchange (sent).empty()) << "an edit-buffer send is not answered";
    EXPECT_EQ (sim.getEditBuffer(), distinctWords (1));

    const auto reply = onlyReply (editBufferRequest);
    ASSERT_EQ (reply.size(), 381u);
    // Compares from byte 32 onward: the header of the reply differs from the header that was sent,
    // but the words and the terminator must come back unchanged.
    EXPECT_TRUE (std::equal (reply.begin() + 32, reply.end(), sent.begin() + 32));
}

TEST_F (Simulated, StoreToSlotIsAcknowledgedAndKept)
{
    // The neighbouring slots and the edit buffer are captured first, to show that a store touches
    // only its own slot.
    const auto before99 = sim.getSlot (99), before101 = sim.getSlot (101);
    const auto editBefore = sim.getEditBuffer();

    const auto replies = exchange (presetMessage (storeHeader (100), distinctWords (2)));
    ASSERT_EQ (replies.size(), 1u);
    EXPECT_EQ (hexOf (bytesOf (replies.front())), "F0 04 08 05 05 F7");

    EXPECT_EQ (sim.getSlot (100), distinctWords (2));
    EXPECT_EQ (sim.getSlot (99), before99);
    EXPECT_EQ (sim.getSlot (101), before101);
    // Storing to a slot leaves the edit buffer as it was.
    EXPECT_EQ (sim.getEditBuffer(), editBefore) << "storing does not load the slot";
    EXPECT_EQ (unpack (onlyReply (presetRequest (100)), 32), distinctWords (2));
}

TEST_F (Simulated, BankUploadReplacesAllSlotsAndComesBackUnchanged)
{
    Bytes bank (46625, 0);
    // A 32-byte header ending in 01, the same layout a single preset message uses.
    const auto header = hex ("F0 04 08 01 01 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01");
    std::copy (header.begin(), header.end(), bank.begin());
    for (int slot = 0; slot < 128; ++slot)
        pack (distinctWords (slot + 10), bank, 32 + 364 * (size_t) slot);
    bank.back() = 0xF7;

    EXPECT_TRUE (exchange (bank).empty());
    for (int slot : { 0, 1, 64, 127 })
        EXPECT_EQ (sim.getSlot (slot), distinctWords (slot + 10)) << "slot " << slot;

    const auto dump = onlyReply (bankRequest);
    ASSERT_EQ (dump.size(), bank.size());
    // Compares the 128 packed slots and the terminator. The headers of the upload and the dump
    // differ.
    EXPECT_TRUE (std::equal (dump.begin() + 32, dump.end(), bank.begin() + 32));
}

TEST_F (Simulated, MalformedForeignAndCalibrationMessagesChangeNothing)
{
    // One byte short of a real bank, with a bank header.
    Bytes shortBank (46624, 0);
    shortBank[0] = 0xF0; shortBank[1] = 0x04; shortBank[2] = 0x08; shortBank[3] = 0x01;
    shortBank.back() = 0xF7;

    auto shortPreset = presetMessage (editBufferSendHeader, distinctWords (3));
    // Removing a single byte just before F7 leaves a 380-byte preset message.
    shortPreset.erase (shortPreset.end() - 2);

    auto shortStore = presetMessage (storeHeader (0), distinctWords (3));
    shortStore.erase (shortStore.end() - 2);

    const std::vector<Bytes> ignored =
    {
        shortBank,
        shortPreset,
        shortStore,
        hex ("F0 04 08 06 F7"),                                        // request without its kind
        hex ("F0 04 08 06 04 F7"),                                     // preset request without a slot
        hex ("F0 04 09 06 03 00 00 00 00 00 00 00 00 00 00 00 F7"),    // another device
        hex ("F0 43 08 06 03 00 00 00 00 00 00 00 00 00 00 00 F7"),    // another maker
        hex ("F0 04 08 23 08 00 05 00 F7"),                            // global setting nobody has
        hex ("F0 04 08 12 0A 48 F7"), hex ("F0 04 08 13 F7"), hex ("F0 04 08 19 F7"),
        hex ("F0 04 08 1A F7"), hex ("F0 04 08 24 F7"),
    };

    const auto edit = sim.getEditBuffer();
    const auto globals = sim.getGlobals();
    const auto slot0 = sim.getSlot (0), slot127 = sim.getSlot (127);

    for (const auto& m : ignored)
    {
        // Short messages are traced as hex; the long ones only by their length.
        SCOPED_TRACE (m.size() < 30 ? hexOf (m).toStdString() : std::to_string (m.size()) + " bytes");
        EXPECT_TRUE (exchange (m).empty());
    }

    EXPECT_EQ (sim.getEditBuffer(), edit);
    EXPECT_EQ (sim.getGlobals(), globals);
    EXPECT_EQ (sim.getSlot (0), slot0);
    EXPECT_EQ (sim.getSlot (127), slot127);
}

//==============================================================================
TEST_F (Simulated, ControlChangesOnTheReceiveChannelEditTheEditBuffer)
{
    struct CC { int channel, controller, value; };
    struct Case { const char* what; std::vector<CC> ccs; int word; int expected; };

    // Filled into the word being tested before each case, so a word that does not change still
    // shows this value.
    constexpr int untouched = 12345;   // = 96 * 128 + 57
    const Case cases[] =
    {
        { "14-bit pair, full",          { { 1, 19, 127 }, { 1, 51, 127 } }, 34, 16383 },
        { "14-bit pair, middle",        { { 1, 19, 64 }, { 1, 51, 1 } },    34, 8193 },
        { "MSB alone clears the LSB",   { { 1, 19, 5 } },                   34, 640 },
        { "LSB alone keeps the MSB",    { { 1, 51, 5 } },                   34, 12293 },
        { "14-bit pair, mod wheel",     { { 1, 1, 2 }, { 1, 33, 3 } },      82, 259 },
        { "7-bit, top",                 { { 1, 89, 127 } },                 38, 16383 },
        { "7-bit, middle rounds",       { { 1, 90, 64 } },                  39, 8256 },
        { "7-bit, bottom",              { { 1, 89, 0 } },                   38, 0 },
        { "on/off at 64",               { { 1, 65, 64 } },                  55, 1 },
        { "on/off below 64",            { { 1, 65, 63 } },                  55, 0 },
        { "on/off, release",            { { 1, 72, 127 } },                 41, 1 },
        { "clock divider entry 0",      { { 1, 86, 1 } },                   45, 0 },
        { "clock divider entry 1",      { { 1, 86, 7 } },                   45, 1 },
        { "clock divider offset",       { { 1, 86, 4 } },                   45, 0 },
        { "clock divider entry 11",     { { 1, 86, 68 } },                  45, 11 },
        { "clock divider entry 20",     { { 1, 86, 122 } },                 45, 20 },
        { "clock divider below range",  { { 1, 86, 0 } },                   45, 0 },
        { "trigger mode entry 1",       { { 1, 73, 43 } },                  40, 1 },
        { "trigger mode clamps",        { { 1, 73, 127 } },                 40, 2 },
        { "waveform",                   { { 1, 70, 64 } },                  28, 1 },
        { "bend up clamps at 7",        { { 1, 107, 127 } },                53, 7 },
        { "LFO shape entry 3",          { { 1, 85, 48 } },                  43, 3 },
        { "wrong channel ignored",      { { 2, 19, 127 }, { 2, 51, 127 } }, 34, untouched },
        { "unknown controller ignored", { { 1, 120, 0 }, { 1, 64, 127 } },  34, untouched },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Sets only the case's word, so a change anywhere else does not affect the check.
        auto words = sim.getEditBuffer();
        words[(size_t) c.word] = untouched;
        sim.setEditBuffer (words);

        for (const auto& cc : c.ccs)
            sim.receive (juce::MidiMessage::controllerEvent (cc.channel, cc.controller, cc.value));
        // All of the case's control changes must be handled before the buffer is read.
        ASSERT_TRUE (sim.waitUntilIdle());

        const auto after = sim.getEditBuffer();
        EXPECT_EQ (after[(size_t) c.word], c.expected);

        // Only a changed word is expected to fix the checksum. An ignored case keeps untouched,
        // which setEditBuffer wrote without fixing the sum.
        if (c.expected != untouched)
        {
            std::uint16_t sum = 0;
            for (auto w : after)
                sum = (std::uint16_t) (sum + w);
            EXPECT_EQ (sum, 0) << "checksum follows the change";
        }
    }

    EXPECT_TRUE (receiver.take().empty()) << "control changes are not answered";
}

TEST_F (Simulated, ReceiveChannelFollowsTheMidiInChannelSetting)
{
    // MIDI_CH_IN (setting 02) = 9: the instrument now listens on channel 10.
    EXPECT_TRUE (exchange ("F0 04 08 23 02 00 09 00 F7").empty());
    EXPECT_EQ (sim.getReceiveChannel(), 10);

    // Control change 65 would set word 55 if it were heard, so an edit buffer still equal to slot
    // 0 shows that both messages on channel 1 were ignored. This assumes the edit buffer starts
    // equal to slot 0.
    sim.receive (juce::MidiMessage::controllerEvent (1, 65, 127));
    sim.receive (juce::MidiMessage::programChange (1, 9));
    ASSERT_TRUE (sim.waitUntilIdle());
    EXPECT_EQ (sim.getEditBuffer(), sim.getSlot (0)) << "channel 1 is no longer heard";

    // The program number is also the slot number: 9 loads slot 9 and 127 loads slot 127.
    sim.receive (juce::MidiMessage::programChange (10, 9));
    ASSERT_TRUE (sim.waitUntilIdle());
    EXPECT_EQ (sim.getEditBuffer(), sim.getSlot (9));

    sim.receive (juce::MidiMessage::programChange (10, 127));
    ASSERT_TRUE (sim.waitUntilIdle());
    EXPECT_EQ (sim.getEditBuffer(), sim.getSlot (127));
}

TEST_F (Simulated, GlobalSettingWritesLandInTheirWords)
{
    struct Case { juce::String write; int word; int value; };
    const Case cases[] =
    {
        { "F0 04 08 23 01 00 02 00 F7", 3, 2 },    // knob mode
        { "F0 04 08 23 04 00 01 00 F7", 7, 1 },    // keyboard priority
        { "F0 04 08 23 06 00 0a 00 F7", 13, 10 },  // poly voice max
        { "F0 04 08 23 12 00 18 00 F7", 8, 24 },   // MIDI in transpose
        { "F0 04 08 23 14 00 01 00 F7", 10, 1 },   // program change receive
        { "F0 04 08 23 10 00 00 00 F7", 26, 0 },   // load preset mod wheel
        { "F0 04 08 23 0B 00 01 00 F7", 18, 1 },   // 14-bit output
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.write.toStdString());
        const auto before = sim.getGlobals();
        // The other setting, release mode, is echoed, as tested in ReleaseModeWritesAreEchoed.
        EXPECT_TRUE (exchange (c.write).empty()) << "only the release mode is echoed";

        auto expected = before;
        expected[(size_t) c.word] = (std::uint16_t) c.value;
        EXPECT_EQ (sim.getGlobals(), expected);
    }

    // The globals dump reports what was written.
    const auto dump = onlyReply (globalsRequest);
    // Word 8 is at bytes 32 + 24 to 32 + 26. Its value of 24 packs to 40 00 18.
    EXPECT_EQ (hexOf (Bytes (dump.begin() + 32 + 3 * 8, dump.begin() + 32 + 3 * 9)), "40 00 18");

    // Restoring the global settings undoes the writes and keeps the firmware version.
    const auto factory = SimulatedSorvanta().getGlobals();
    // Confirms the writes changed something, so the comparison after the restore is not trivially
    // true.
    EXPECT_NE (sim.getGlobals(), factory);
    EXPECT_TRUE (exchange ("F0 04 08 1D F7").empty());
    EXPECT_EQ (sim.getGlobals(), factory);
}

TEST_F (Simulated, ReleaseModeWritesAreEchoed)
{
    ASSERT_EQ (sim.getReleaseMode(), 0);

    for (int value : { 1, 0 })
    {
        // For example, a value of 1 gives "... 23 00 00 01 00 F7".
        const auto write = "F0 04 08 23 00 00 0" + juce::String (value) + " 00 F7";
        const auto replies = exchange (write);
        ASSERT_EQ (replies.size(), 1u);
        // The echo leaves out the byte before F7 that the write carried.
        EXPECT_EQ (hexOf (bytesOf (replies.front())), "F0 04 08 23 00 00 0" + juce::String (value) + " F7");
        EXPECT_EQ (sim.getReleaseMode(), value);
        EXPECT_EQ (sim.getGlobals()[2], value);
    }
}

TEST_F (Simulated, CvMappingSetAndResetShowInTheMappingReply)
{
    const auto mappedIds = [this]
    {
        const auto reply = onlyReply (cvMappingRequest);
        // Too short a reply leaves the indices below out of range, so all three ids are then
        // reported as zero.
        EXPECT_GE (reply.size(), 24u);
        // Data index n is message byte n + 1.
        return reply.size() < 24 ? std::array<int, 3> {} : std::array<int, 3> { reply[17], reply[19], reply[23] };
    };

    EXPECT_EQ (mappedIds(), (std::array<int, 3> { 0, 0, 0 }));

    // Each message sets one mapping slot by a pair of bytes before F7.
    for (const auto* set : { "F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 78 41 F7",
                             "F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 79 11 F7",
                             "F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 7B 09 F7" })
        EXPECT_TRUE (exchange (set).empty());

    EXPECT_EQ (sim.getCvMapping(), (std::array<int, 3> { 0x41, 0x11, 0x09 }));
    EXPECT_EQ (mappedIds(), (std::array<int, 3> { 0x41, 0x11, 0x09 }));

    exchange ("F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 79 16 F7");
    EXPECT_EQ (mappedIds(), (std::array<int, 3> { 0x41, 0x16, 0x09 })) << "one slot at a time";

    // One message can carry all three pairs. Zero values clear all three slots at once.
    exchange ("F0 04 08 18 00 00 00 00 00 00 00 00 00 00 01 00 78 00 79 00 7B 00 F7");
    EXPECT_EQ (mappedIds(), (std::array<int, 3> { 0, 0, 0 }));
}

//==============================================================================
TEST_F (Simulated, FaultsChangeOrWithholdReplies)
{
    using Reply = SimulatedSorvanta::Reply;
    // size is the length of the faulted reply, longer or shorter than the real one.
    struct Case { Reply kind; juce::String request; int size; };
    const Case cases[] =
    {
        { Reply::globalsDump,      globalsRequest,     182 },
        { Reply::globalsDump,      globalsRequest,     200 },
        { Reply::bankDump,         bankRequest,        46624 },
        { Reply::editBufferDump,   editBufferRequest,  380 },
        { Reply::storedPresetDump, presetRequest (2),  400 },
        { Reply::cvMappingReply,   cvMappingRequest,   20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request.toStdString() + " as " + std::to_string (c.size));
        const auto header = onlyReply (c.request);

        // As the fault is used in these tests: the first field drops the reply, the second sets
        // its length (−1 keeps it as it is), and the third delays it in milliseconds.
        sim.setReplyFault (c.kind, { false, c.size, 0 });
        const auto reply = onlyReply (c.request);
        ASSERT_EQ (reply.size(), (size_t) c.size);
        // A faulted reply keeps its first six bytes and its final F7; only its length changes.
        EXPECT_TRUE (std::equal (reply.begin(), reply.begin() + 6, header.begin())) << "header kept";
        EXPECT_EQ (reply.back(), 0xF7);

        sim.clearReplyFaults();
        // Clearing the faults brings back the normal reply size.
        EXPECT_EQ (onlyReply (c.request).size(), header.size());
    }

    // A dropped reply leaves the others alone.
    sim.setReplyFault (Reply::globalsDump, { true, -1, 0 });
    EXPECT_TRUE (exchange (globalsRequest).empty());
    EXPECT_EQ (onlyReply (editBufferRequest).size(), 381u);

    // A silent instrument answers nothing, but still does what it is told.
    sim.setFaultForAllReplies ({ true, -1, 0 });
    // Every kind of request goes unanswered.
    for (const auto& request : { bankRequest, editBufferRequest, presetRequest (1), globalsRequest, cvMappingRequest })
        EXPECT_TRUE (exchange (request).empty());
    // Changes are still carried out while every reply is dropped.
    EXPECT_TRUE (exchange (presetMessage (storeHeader (6), distinctWords (4))).empty());
    EXPECT_EQ (sim.getSlot (6), distinctWords (4));
    EXPECT_TRUE (exchange ("F0 04 08 23 00 00 01 00 F7").empty());
    EXPECT_EQ (sim.getReleaseMode(), 1);
}

TEST_F (Simulated, DelayedRepliesAndCablePacingTakeTheirTime)
{
    sim.setReplyFault (SimulatedSorvanta::Reply::editBufferDump, { false, -1, 300 });
    auto start = Clock::now();
    sim.receive (message (hex (editBufferRequest)));
    ASSERT_TRUE (receiver.waitFor (1));
    // The reply arrives no sooner than the 300 ms delay.
    EXPECT_GE (Clock::now() - start, std::chrono::milliseconds (300));
    receiver.take();

    // 381 bytes at 3,125 bytes a second take 122 ms on the cable.
    sim.clearReplyFaults();
    sim.setCablePacing (true);
    start = Clock::now();
    sim.receive (message (hex (editBufferRequest)));
    ASSERT_TRUE (receiver.waitFor (1));
    // 381 / 3125 s is 121.92 ms, so the check uses 121, the whole milliseconds that must have
    // passed.
    EXPECT_GE (Clock::now() - start, std::chrono::milliseconds (121));
}

TEST (SimulatedLifetime, DestructionDoesNotWaitOutDelaysNorCallBackAfterwards)
{
    Receiver receiver;
    const auto start = Clock::now();

    {
        SimulatedSorvanta sim;
        sim.setOutput ([&receiver] (const juce::MidiMessage& m) { receiver (m); });
        // The delay is far longer than the test's two-second limit, so a destructor that waited it
        // out would fail.
        sim.setReplyFault (SimulatedSorvanta::Reply::globalsDump, { false, -1, 10000 });
        sim.receive (message (hex (globalsRequest)));
        // Sent after the delayed request. No reply at all may follow the destruction, this one
        // included.
        sim.receive (message (hex (editBufferRequest)));
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    // Destruction returned without waiting out the 10-second delay.
    EXPECT_LT (Clock::now() - start, std::chrono::seconds (2));
    // Waits 200 ms after destruction and expects no call to the receiver in that time.
    EXPECT_FALSE (receiver.waitFor (1, 200));
}

TEST_F (Simulated, RepliesAndKnobTurnsArriveOnTheSimulatorsOwnThread)
{
    sim.receive (message (hex (editBufferRequest)));
    ASSERT_TRUE (sim.turnKnob (34, 100));
    // Three messages: the edit-buffer reply plus the two control changes that word 34 (a 14-bit
    // pair) sends.
    ASSERT_TRUE (receiver.waitFor (3));

    for (const auto& id : receiver.getThreads())
        EXPECT_NE (id, std::this_thread::get_id());

    // Replies from a callback that talks back to the simulator (as a device
    // layer might) do not deadlock.
    receiver.take();
    sim.setOutput ([this] (const juce::MidiMessage& m)
    {
        // Byte 3 is 04 only in the edit-buffer reply. The callback reads state and sends a new
        // request from the simulator's own thread.
        if (m.isSysEx() && m.getRawData()[3] == 0x04)
        {
            (void) sim.getEditBuffer();
            sim.receive (message (hex (globalsRequest)));
        }
        receiver (m);
    });
    sim.receive (message (hex (editBufferRequest)));
    ASSERT_TRUE (receiver.waitFor (2));
    const auto replies = receiver.take();
    // The second reply is the 183-byte globals dump, requested from inside the callback.
    EXPECT_EQ (replies[1].getRawDataSize(), 183);
}

TEST_F (Simulated, TurningAKnobSendsItsControlChangesOnTheReceiveChannel)
{
    struct Case { int word, value; std::vector<std::pair<int, int>> controllers; int stored; };
    const Case cases[] =
    {
        { 34, 16383, { { 19, 127 }, { 51, 127 } }, 16383 },
        { 34, 8193,  { { 19, 64 }, { 51, 1 } },    8193 },
        { 82, 300,   { { 1, 2 }, { 33, 44 } },     300 },
        { 38, 16383, { { 89, 127 } },              16383 },
        { 45, 11,    { { 86, 68 } },               11 },
        { 45, 20,    { { 86, 122 } },              20 },
        { 45, 0,     { { 86, 1 } },                0 },
        { 55, 1,     { { 65, 127 } },              1 },
        { 55, 0,     { { 65, 0 } },                0 },
        { 40, 2,     { { 73, 86 } },               2 },
        { 28, 1,     { { 70, 64 } },               1 },
        { 53, 9,     { { 107, 112 } },             7 },   // clamped to the last entry
    };

    // A value of 3 sets the receive channel to 4, so every control change below is expected on
    // channel 4.
    exchange ("F0 04 08 23 02 00 03 00 F7");   // listen on channel 4

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("word " + std::to_string (c.word) + " to " + std::to_string (c.value));
        ASSERT_TRUE (sim.turnKnob (c.word, c.value));
        ASSERT_TRUE (sim.waitUntilIdle());
        const auto sent = receiver.take();

        // One control change per 7-bit part: two for a 14-bit pair and one otherwise. For example,
        // 300 = 2 × 128 + 44 is sent as controller 1 = 2 and controller 33 = 44.
        ASSERT_EQ (sent.size(), c.controllers.size());
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_TRUE (sent[i].isController());
            EXPECT_EQ (sent[i].getChannel(), 4);
            EXPECT_EQ (sent[i].getControllerNumber(), c.controllers[i].first);
            EXPECT_EQ (sent[i].getControllerValue(), c.controllers[i].second);
        }
        EXPECT_EQ (sim.getEditBuffer()[(size_t) c.word], c.stored);
    }
}

TEST_F (Simulated, EveryKnobIsFollowedByAnotherInstrument)
{
    // The sound parameters live in words 18 to 47, 51 to 58, 75, 76 and 82.
    std::vector<int> knobWords;
    // turnKnob returns false for a word that has no knob. The words it accepts are also changed,
    // and their messages are cleared out below.
    for (int word = 0; word < SimulatedSorvanta::numPresetWords; ++word)
        if (sim.turnKnob (word, 1))
            knobWords.push_back (word);

    std::vector<int> expected;
    for (int w = 18; w <= 47; ++w) expected.push_back (w);
    for (int w = 51; w <= 58; ++w) expected.push_back (w);
    for (int w : { 75, 76, 82 }) expected.push_back (w);
    EXPECT_EQ (knobWords, expected);

    // Whatever one instrument's knob sends, a second one listening on the same
    // channel takes the same value (7-bit parameters to the nearest step).
    ASSERT_TRUE (sim.waitUntilIdle());
    receiver.take();

    // A second simulator that receives everything the first one sends, so what is heard can be
    // compared with what was sent.
    SimulatedSorvanta listener;
    sim.setOutput ([&listener] (const juce::MidiMessage& m) { listener.receive (m); });

    for (int word : knobWords)
    {
        // Words 38 and 39 are sent as a single 7-bit control change. They come back on steps of
        // 129, so the nearest step is at most 64.5 away, hence the tolerance of 65.
        const bool sevenBit = word == 38 || word == 39;

        for (int value : { 0, 1, 2, 3, 5, 11, 20, 127, 128, 8191, 16383 })
        {
            sim.turnKnob (word, value);
            ASSERT_TRUE (sim.waitUntilIdle());
            ASSERT_TRUE (listener.waitUntilIdle());

            const auto sent = (int) sim.getEditBuffer()[(size_t) word];
            const auto heard = (int) listener.getEditBuffer()[(size_t) word];
            if (sevenBit)
                EXPECT_NEAR (heard, sent, 65) << "word " << word << " value " << value;
            else
                EXPECT_EQ (heard, sent) << "word " << word << " value " << value;
        }
    }

    // listener is a local that is destroyed before the fixture's sim, so sim's output is cleared
    // before it could call into a destroyed listener.
    sim.setOutput ({});
}

TEST (SimulatedLog, AppendsEveryReceivedMessageAsAHexLine)
{
    const auto logFile = juce::File::createTempFile ("log");
    // Starting the file with a line shows the simulator appends to it rather than replacing it.
    logFile.replaceWithText ("earlier line\n");
    ::setenv ("SORVANTA_SIMULATOR_LOG", logFile.getFullPathName().toRawUTF8(), 1);

    {
        // Created after the variable is set and destroyed before it is unset, so the variable is
        // in place for the simulator's whole life.
        SimulatedSorvanta sim;
        sim.receive (message (hex ("F0 04 08 1D F7")));
        sim.receive (juce::MidiMessage::controllerEvent (1, 19, 127));
        ASSERT_TRUE (sim.waitUntilIdle());
    }

    ::unsetenv ("SORVANTA_SIMULATOR_LOG");

    juce::StringArray lines;
    lines.addLines (logFile.loadFileAsString());
    lines.removeEmptyStrings();
    // The control change on channel 1, controller 19 with value 127, is logged as its three bytes
    // B0 13 7F.
    EXPECT_EQ (lines, juce::StringArray ({ "earlier line", "F0 04 08 1D F7", "B0 13 7F" }));
    logFile.deleteFile();
}

TEST_F (Simulated, RecordsEveryMessageItHandledInOrder)
{
    const auto cc = juce::MidiMessage::controllerEvent (3, 7, 1);
    sim.receive (message (hex (globalsRequest)));
    // Controller events on channel 3 and the message F0 04 08 13 F7 change nothing, as other tests
    // show, yet both are still recorded.
    sim.receive (cc);
    sim.receive (message (hex ("F0 04 08 13 F7")));
    ASSERT_TRUE (sim.waitUntilIdle());

    const auto received = sim.getReceivedMessages();
    ASSERT_EQ (received.size(), 3u);
    EXPECT_EQ (bytesOf (received[0]), hex (globalsRequest));
    EXPECT_EQ (bytesOf (received[1]), bytesOf (cc));
    EXPECT_EQ (bytesOf (received[2]), hex ("F0 04 08 13 F7"));

    sim.clearReceivedMessages();
    EXPECT_TRUE (sim.getReceivedMessages().empty());
}
