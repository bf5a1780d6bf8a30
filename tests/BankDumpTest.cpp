/*
 * Tests that a bank dump from the simulated instrument is split into 128 slot files and that a
 * bank is put back together from them. The Instrument helper feeds messages to the simulator and
 * collects its replies, so tests can fetch a real dump and send an assembled bank back. Both the
 * bytes and the decoded words are checked against what the simulator holds. Later tests check
 * bank-file reading, the store and edit-buffer messages, and bank recognition. The last test has a
 * child process write bank after bank and kills it at random moments. After each kill, every slot
 * file must still be a whole preset from some bank, and the slots must be replaced in ascending
 * order.
 */
#include <gtest/gtest.h>

#include "librarian/BankDump.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/SlotMessages.h"
#include "simulator/SimulatedSorvanta.h"
#include "tests/KillHarness.h"
#include "tests/LibraryTestSupport.h"
#include "tests/ScopedRefusedRename.h"
#include "tests/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <optional>
#include <mutex>
#include <sys/stat.h>

namespace
{
    using Words = SimulatedSorvanta::PresetWords;

    // The expected first 32 bytes of each slot file written from a dump, compared as hex text
    // through hexOf.
    const juce::String presetFileHeader = "F0 04 08 04 01 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01";
    // The expected first 32 bytes of an assembled bank; it differs from presetFileHeader only in
    // byte 3.
    const juce::String bankHeader       = "F0 04 08 01 01 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01";

    const juce::uint8* bytesOf (const juce::MemoryBlock& b)   { return static_cast<const juce::uint8*> (b.getData()); }

    // Formats count bytes starting at offset from, so a header can be compared as one string.
    juce::String hexOf (const juce::MemoryBlock& b, size_t from, size_t count)
    {
        return hexFromBytes (bytesOf (b) + from, count);
    }

    /** Word unpacking as the protocol states it, independent of the model's. */
    Words unpack (const juce::uint8* groups)
    {
        // Each word comes from three bytes: the low four bits of the first, then six bits from
        // each of the other two. For example, groups 45 01 02 give 5*4096 + 64 + 2 = 20546.
        Words words {};
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = (std::uint16_t) ((groups[3 * i] % 16) * 4096 + groups[3 * i + 1] * 64 + groups[3 * i + 2]);
        return words;
    }

    Words distinctWords (int seed)
    {
        // Values stay below 16384 and change with both seed and index, so no two test banks or
        // slots look alike. For example, seed 3 and index 2 give 993 + 14 = 1007.
        Words w {};
        for (size_t i = 0; i < w.size(); ++i)
            w[i] = (std::uint16_t) ((seed * 331 + (int) i * 7) % 16384);
        return w;
    }

    /** The simulated instrument and what it sends back. */
    class Instrument
    {
    public:
        Instrument()
        {
            // The simulator may reply from another thread, so each reply is stored under the lock.
            sim.setOutput ([this] (const juce::MidiMessage& m)
            {
                const std::lock_guard<std::mutex> guard (lock);
                replies.emplace_back (m.getRawData(), (size_t) m.getRawDataSize());
                arrived.notify_all();
            });
        }

        // Clears the callback so the simulator cannot call into this object after it is destroyed.
        ~Instrument()   { sim.setOutput (nullptr); }

        /** Sends a message; returns the replies it caused. */
        std::vector<juce::MemoryBlock> send (const juce::MemoryBlock& message)
        {
            // Waits until the simulator is idle, so every reply caused by this message has arrived
            // before the replies are taken.
            sim.receive (juce::MidiMessage (message.getData(), (int) message.getSize()));
            EXPECT_TRUE (sim.waitUntilIdle());
            const std::lock_guard<std::mutex> guard (lock);
            // The replies are moved out and the vector is then cleared, so the next send starts
            // with nothing from this one.
            auto result = std::move (replies);
            replies.clear();
            return result;
        }

        juce::MemoryBlock fetchBank()
        {
            // The simulator must answer this request with exactly one message, the whole bank.
            const auto replies = send (bytesFromHex ("F0 04 08 06 00 00 00 00 00 00 00 00 00 00 00 00 F7"));
            EXPECT_EQ (replies.size(), 1u);
            return replies.empty() ? juce::MemoryBlock() : replies.front();
        }

        SimulatedSorvanta sim;

    private:
        std::mutex lock;
        std::condition_variable arrived;
        std::vector<juce::MemoryBlock> replies;
    };

    juce::File slotFile (const juce::File& folder, int slot)   { return HardwareBankSlots::slotFile (folder, slot); }
}

//==============================================================================
TEST (BankDump, AReceivedDumpBecomesTheSlotFilesByteForByte)
{
    // Only four slots are set. That is enough to see that each file comes from its own place in
    // the dump, the first and last slots included.
    Instrument instrument;
    for (int slot : { 0, 1, 77, 127 })
        instrument.sim.setSlot (slot, distinctWords (slot + 3));
    const auto dump = instrument.fetchBank();
    ASSERT_EQ ((int) dump.getSize(), BankDump::messageSize);
    ASSERT_TRUE (BankDump::isBankDump (dump.getData(), dump.getSize()));

    LibraryTempFolder t;
    // The folder does not exist yet; writeToSlotFiles must create it.
    const auto folder = t / "Hardware bank";   // made by the writer
    ASSERT_FALSE (folder.exists());

    // What the folder held before must not matter: a short file, another
    // preset, a file of the wrong size.
    folder.createDirectory();
    slotFile (folder, 5).replaceWithData ("abc", 3);
    writePreset (slotFile (folder, 6), "Old preset");
    slotFile (folder, 7).replaceWithData (juce::MemoryBlock (1000, true).getData(), 1000);

    // Files 5, 6 and 7 now hold junk of different sizes, and each must be replaced completely.
    ASSERT_TRUE (BankDump::writeToSlotFiles (dump, folder).wasOk());

    for (int slot = 0; slot < 128; ++slot)
    {
        const auto file = contentOf (slotFile (folder, slot));
        ASSERT_EQ (file.getSize(), 381u) << "slot " << slot;
        EXPECT_EQ (hexOf (file, 0, 32), presetFileHeader) << "slot " << slot;
        // Slot n's 348 data bytes are taken from offset 32 + 364 n in the dump. For slot 77 that
        // is 32 + 28028 = 28060.
        EXPECT_EQ (std::memcmp (bytesOf (file) + 32, bytesOf (dump) + 32 + 364 * slot, 348), 0) << "slot " << slot;
        EXPECT_EQ (bytesOf (file)[380], 0xF7);
        // An independent decode must match what the simulator holds, not just the copied bytes.
        EXPECT_EQ (unpack (bytesOf (file) + 32), instrument.sim.getSlot (slot)) << "slot " << slot;
    }
}

TEST (BankDump, SlotBytesAreCopiedAsTheyCameNotPackedAgain)
{
    // Groups whose first byte lacks the 40 marker: decoding and packing again
    // would turn 05 into 45. The file must hold what the instrument sent.
    juce::MemoryBlock dump ((size_t) BankDump::messageSize, true);
    // The dump is built by hand so its bytes can be ones the instrument would never send.
    auto* d = static_cast<juce::uint8*> (dump.getData());
    d[0] = 0xF0; d[1] = 0x04; d[2] = 0x08; d[3] = 0x01;
    for (int slot = 0; slot < 128; ++slot)
        for (int i = 0; i < 348; ++i)
            d[32 + 364 * slot + i] = (juce::uint8) ((slot + i) % 0x40);
    d[BankDump::messageSize - 1] = 0xF7;

    LibraryTempFolder t;
    ASSERT_TRUE (BankDump::writeToSlotFiles (dump, t.folder).wasOk());
    for (int slot : { 0, 64, 127 })
        EXPECT_EQ (std::memcmp (bytesOf (contentOf (slotFile (t.folder, slot))) + 32, d + 32 + 364 * slot, 348), 0);
}

TEST (BankDump, ADumpOfAnotherSizeChangesNoFile)
{
    Instrument instrument;
    const auto good = instrument.fetchBank();

    LibraryTempFolder t;
    writePreset (slotFile (t.folder, 0), "Keep me");
    const auto kept = contentOf (slotFile (t.folder, 0));

    // The sizes are one byte short of a bank, one byte over, one preset, and nothing at all. A
    // real dump is 32 + 128 * 364 + 1 = 46625 bytes.
    for (const size_t size : { (size_t) 46624, (size_t) 46626, (size_t) 381, (size_t) 0 })
    {
        juce::MemoryBlock dump (size, true);
        // The good dump's bytes are copied, so size is the only thing wrong. Size 0 copies
        // nothing, and 46626 leaves its extra byte zero.
        dump.copyFrom (good.getData(), 0, juce::jmin (size, good.getSize()));

        const auto result = BankDump::writeToSlotFiles (dump, t.folder);
        EXPECT_FALSE (result.wasOk()) << size;
        // The error must name the size that was received.
        EXPECT_TRUE (result.getErrorMessage().contains (juce::String ((juce::int64) size))) << result.getErrorMessage();
        EXPECT_EQ (contentOf (slotFile (t.folder, 0)), kept) << size;
        // A refused dump leaves no extra file behind; the folder still holds only slot 0's file.
        EXPECT_EQ (t.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    }
}

TEST (BankDump, AnOfflineBankIsAssembledFromTheSlotFiles)
{
    LibraryTempFolder t;

    // No slot files at all: the header, zeros and F7.
    const auto empty = BankDump::assembleFromSlotFiles (t.folder);
    ASSERT_EQ ((int) empty.getSize(), BankDump::messageSize);
    EXPECT_EQ (hexOf (empty, 0, 32), bankHeader);
    EXPECT_EQ (bytesOf (empty)[BankDump::messageSize - 1], 0xF7);
    for (size_t i = 32; i + 1 < empty.getSize(); ++i)
        ASSERT_EQ (bytesOf (empty)[i], 0) << i;
    EXPECT_TRUE (BankDump::checkBankMessage (empty.getData(), empty.getSize()).wasOk());

    // The instrument's bank, written and read back: its slots come back at
    // 32 + 364 i, slot 0 included, and the instrument takes the bank whole.
    Instrument instrument;
    for (int slot = 0; slot < 128; ++slot)
        instrument.sim.setSlot (slot, distinctWords (slot));
    const auto dump = instrument.fetchBank();
    ASSERT_TRUE (BankDump::writeToSlotFiles (dump, t.folder).wasOk());

    // A slot counts when its file starts with one whole preset message;
    // every other slot is left zeros and named.
    const auto preset = [&] (int slot) { return contentOf (slotFile (t.folder, slot)); };
    // Takes the block by value, so the preset that was read stays untouched.
    auto withBytes = [] (juce::MemoryBlock b, std::function<void (juce::MemoryBlock&)> change) { change (b); return b; };
    struct Case { int slot; const char* what; std::optional<juce::MemoryBlock> content; bool copied; };
    // The whole table is built before the loop below changes any file. Each preset(n) therefore
    // reads a file just written from the dump, including preset 4 for slot 3.
    const Case cases[] = {
        { 2,  "missing",                        std::nullopt,                                                                   false },
        { 3,  "short",                          juce::MemoryBlock (preset (4).getData(), 300),                                  false },
        { 4,  "followed by one byte",           withBytes (preset (4), [] (auto& b) { b.append ("x", 1); }),                    true },
        { 5,  "followed by 19 zero bytes",      withBytes (preset (5), [] (auto& b) { b.setSize (400, true); }),                true },
        { 6,  "followed by another preset",     withBytes (preset (6), [&] (auto& b) { b.append (preset (7).getData(), 381); }), true },
        { 8,  "a byte above 7F inside",         withBytes (preset (8), [] (auto& b) { b[200] = (char) 0x90; }),                 false },
        { 9,  "an F7 inside",                   withBytes (preset (9), [] (auto& b) { b[100] = (char) 0xF7; }),                 false },
        { 10, "no F7 at byte 380",              withBytes (preset (10), [] (auto& b) { b[380] = 0x00; b.setSize (400, true); }), false },
        { 11, "another maker's",                withBytes (preset (11), [] (auto& b) { b[1] = 0x05; }),                         false },
        { 12, "empty",                          juce::MemoryBlock(),                                                            false },
        { 13, "larger than a bank",             withBytes (preset (13), [] (auto& b) { b.setSize (50000, true); }),             false },
    };

    std::vector<int> expectedEmpty;
    for (const auto& c : cases)
    {
        const auto file = slotFile (t.folder, c.slot);
        file.deleteFile();
        // A zero-length file must exist for slot 12, so it is created rather than written from an
        // empty block.
        if (c.content.has_value() && c.content->isEmpty())
            ASSERT_TRUE (file.create().wasOk());
        else if (c.content.has_value())
            ASSERT_TRUE (file.replaceWithData (c.content->getData(), c.content->getSize()));
        // The cases are listed in ascending slot order, so expectedEmpty can be compared directly
        // with the list assembleFromSlotFiles fills.
        if (! c.copied)
            expectedEmpty.push_back (c.slot);
    }

    std::vector<int> emptySlots;
    const auto bank = BankDump::assembleFromSlotFiles (t.folder, &emptySlots);
    ASSERT_EQ ((int) bank.getSize(), BankDump::messageSize);
    EXPECT_EQ (hexOf (bank, 0, 32), bankHeader);
    EXPECT_EQ (bytesOf (bank)[BankDump::messageSize - 1], 0xF7);
    EXPECT_EQ (emptySlots, expectedEmpty);
    EXPECT_TRUE (BankDump::checkBankMessage (bank.getData(), bank.getSize()).wasOk());

    auto isEmpty = [&] (int slot) { return std::find (expectedEmpty.begin(), expectedEmpty.end(), slot) != expectedEmpty.end(); };
    for (int slot = 0; slot < 128; ++slot)
    {
        // Slot n's data starts at 32 + 364 n in the bank, the same place it was taken from in the
        // dump.
        const auto* s = bytesOf (bank) + 32 + 364 * slot;
        if (isEmpty (slot))
            EXPECT_TRUE (std::all_of (s, s + 364, [] (juce::uint8 b) { return b == 0; })) << "slot " << slot;
        else
            EXPECT_EQ (std::memcmp (s, bytesOf (dump) + 32 + 364 * slot, 348), 0) << "slot " << slot;
        // Bytes 348 to 363 of each slot are zero, whether the slot was copied or left empty.
        EXPECT_TRUE (std::all_of (s + 348, s + 364, [] (juce::uint8 b) { return b == 0; })) << "slot " << slot;
    }

    // The simulator is given different words first, so the checks below show that the bank itself
    // restored every slot.
    for (int slot = 0; slot < 128; ++slot)
        instrument.sim.setSlot (slot, distinctWords (1000 + slot));
    // The instrument takes a bank without replying.
    EXPECT_TRUE (instrument.send (bank).empty());
    for (int slot = 0; slot < 128; ++slot)
        EXPECT_EQ (instrument.sim.getSlot (slot), isEmpty (slot) ? Words {} : distinctWords (slot)) << "slot " << slot;
}

TEST (BankDump, OnlyAWellFramedBankFileIsAccepted)
{
    Instrument instrument;
    const auto good = instrument.fetchBank();

    auto changed = [&] (std::function<void (juce::MemoryBlock&)> change)
    {
        auto b = good;
        change (b);
        return b;
    };

    struct Case { const char* what; juce::MemoryBlock bytes; const char* reason; };
    // Each case changes one thing in a good dump. The reason is text that the error message must
    // contain.
    const Case cases[] = {
        { "good",                 good,                                                                   nullptr },
        { "one byte short",       changed ([] (auto& b) { b.setSize (46624); }),                          "holds 46624 bytes" },
        { "one byte more",        changed ([] (auto& b) { b.append ("\xF7", 1); }),                        "holds 46626 bytes" },
        { "a preset",             changed ([] (auto& b) { b.setSize (381); }),                            "holds 381 bytes" },
        { "empty",                juce::MemoryBlock(),                                                    "holds 0 bytes" },
        { "a preset's command",   changed ([] (auto& b) { b[3] = 0x04; }),                                "F0 04 08 01" },
        { "another maker",        changed ([] (auto& b) { b[1] = 0x05; }),                                "F0 04 08 01" },
        { "no F7 at the end",     changed ([] (auto& b) { b[46624] = 0x00; }),                            "does not end with F7" },
        { "a status byte inside", changed ([] (auto& b) { b[20000] = (char) 0x90; }),                     "byte 20000 is 90" },
        { "an F7 inside",         changed ([] (auto& b) { b[100] = (char) 0xF7; }),                       "byte 100 is F7" },
        { "a status byte last before the F7", changed ([] (auto& b) { b[46623] = (char) 0x80; }),        "byte 46623 is 80" },
    };

    LibraryTempFolder t;
    for (const auto& c : cases)
    {
        // Each case gets its own file, named after its description.
        const auto file = t / (juce::String (c.what) + ".syx");
        file.create();
        file.appendData (c.bytes.getData(), c.bytes.getSize());

        juce::MemoryBlock read;
        const auto result = BankDump::readBankFile (file, read);
        if (c.reason == nullptr)
        {
            EXPECT_TRUE (result.wasOk()) << c.what << ": " << result.getErrorMessage();
            EXPECT_EQ (read, good);
        }
        else
        {
            EXPECT_FALSE (result.wasOk()) << c.what;
            // Every refusal begins with the quoted file name, whatever the reason.
            EXPECT_TRUE (result.getErrorMessage().startsWith (file.getFileName().quoted() + " is not a bank file")) << result.getErrorMessage();
            EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << c.what << ": " << result.getErrorMessage();
            // A refused file leaves read empty, so no part of a bad bank reaches the caller.
            EXPECT_TRUE (read.isEmpty()) << c.what;
        }
    }

    struct Odd { const char* what; std::function<juce::File()> make; const char* reason; };
    // Paths that are not readable regular files must be refused with their own reason.
    const Odd odd[] = {
        { "missing",  [&] { return t / "missing.syx"; },                                                "does not exist" },
        { "a folder", [&] { (t / "Folder.syx").createDirectory(); return t / "Folder.syx"; },          "is a folder" },
        { "a pipe",   [&] { ::mkfifo ((t / "pipe.syx").getFullPathName().toRawUTF8(), 0600); return t / "pipe.syx"; }, "not a regular file" },
    };
    for (const auto& o : odd)
    {
        juce::MemoryBlock read;
        const auto result = BankDump::readBankFile (o.make(), read);
        EXPECT_FALSE (result.wasOk()) << o.what;
        EXPECT_TRUE (result.getErrorMessage().contains (o.reason)) << o.what << ": " << result.getErrorMessage();
    }
}

//==============================================================================
TEST (SlotMessages, StoreAndEditBufferMessagesReachTheInstrument)
{
    Instrument instrument;
    const auto preset = presetBytes ("Stored Lead", 7, 5);
    SysexReader record;
    record.fillPresetFromMemory (preset);
    // A copy of the parsed preset, used to compare the stored slot word by word.
    const auto words = record;   // the words the instrument should end up with

    struct Case { int slot; const char* header; };
    // The four headers differ only in byte 5, which holds the slot number: 03, 07, 64 and 7F for
    // slots 3, 7, 100 and 127.
    for (const auto& c : { Case { 3,   "F0 04 08 05 01 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01" },
                           Case { 7,   "F0 04 08 05 01 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01" },
                           Case { 100, "F0 04 08 05 01 64 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01" },
                           Case { 127, "F0 04 08 05 01 7F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01" } })
    {
        const auto store = SlotMessages::storeToSlot (preset, c.slot);
        ASSERT_EQ (store.getSize(), 381u);
        EXPECT_EQ (hexOf (store, 0, 23), c.header);
        // After the 23-byte header, the remaining 358 bytes are copied unchanged from the preset.
        EXPECT_EQ (std::memcmp (bytesOf (store) + 23, bytesOf (preset) + 23, 381 - 23), 0);

        const auto replies = instrument.send (store);
        ASSERT_EQ (replies.size(), 1u);
        // A store is acknowledged with one short reply.
        EXPECT_EQ (hexOf (replies[0], 0, replies[0].getSize()), "F0 04 08 05 05 F7");
        const auto stored = instrument.sim.getSlot (c.slot);
        // The stored slot must hold the same 116 words the preset was parsed into.
        for (int w = 0; w < 116; ++w)
            EXPECT_EQ (stored[(size_t) w], words.getWord (w)) << "slot " << c.slot << " word " << w;
    }

    const auto edit = SlotMessages::editBuffer (record);
    ASSERT_EQ (edit.getSize(), 381u);
    EXPECT_EQ (hexOf (edit, 0, 23), "F0 04 08 04 05 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 01");
    // An edit-buffer message changes the edit buffer and gets no reply.
    EXPECT_TRUE (instrument.send (edit).empty());
    // Word 1 holds the name's first letter, and word 17 holds the value 7 passed to presetBytes.
    EXPECT_EQ (instrument.sim.getEditBuffer()[1], (std::uint16_t) 'S');
    EXPECT_EQ (instrument.sim.getEditBuffer()[17], 7);
}

TEST (SlotMessages, NothingIsBuiltFromABlockThatIsNotAPreset)
{
    const auto preset = presetBytes ("Fine");
    auto withByte = [&] (int index, juce::uint8 value) { auto b = preset; b[index] = (char) value; return b; };
    auto sized = [&] (size_t size) { auto b = preset; b.setSize (size, true); return b; };

    // A block one byte short or long that still ends in F7 after data bytes.
    auto endingInF7 = [&] (size_t size) { auto b = sized (size); b[size - 2] = 0x00; b[size - 1] = (char) 0xF7; return b; };

    // These are wrong sizes, a header-only block, an empty block, a missing final F7, and a status
    // byte or F7 inside the data.
    const juce::MemoryBlock bad[] = { sized (380), sized (382), endingInF7 (380), endingInF7 (382), sized (23),
                                      juce::MemoryBlock(), withByte (380, 0x00), withByte (200, 0x80), withByte (40, 0xF7) };
    for (const auto& b : bad)
    {
        EXPECT_TRUE (SlotMessages::storeToSlot (b, 5).isEmpty()) << b.getSize();
        EXPECT_TRUE (SlotMessages::editBuffer (b).isEmpty()) << b.getSize();
    }

    // A header byte above 7F is replaced anyway, so it does not matter.
    EXPECT_FALSE (SlotMessages::storeToSlot (withByte (10, 0x99), 5).isEmpty());

    // Slots outside 0 to 127 give an empty message.
    for (int slot : { -1, 128, 1000 })
        EXPECT_TRUE (SlotMessages::storeToSlot (preset, slot).isEmpty()) << slot;
}

TEST (BankDump, RecognisesTheInstrumentsBankDump)
{
    struct Case { const char* bytes; bool isBank; };
    // The accepted messages are short, so only the start of the message is judged, not its length.
    // The last case has no final F7 and is refused.
    const Case cases[] = {
        { "F0 04 08 01 01 00 F7", true },
        { "F0 04 08 01 7F 00 00 F7", true },
        { "F0 04 08 01 01 01 F7", false },
        { "F0 04 08 04 01 00 F7", false },
        { "F0 04 09 01 01 00 F7", false },
        { "F0 04 08 01 01", false },
    };
    for (const auto& c : cases)
    {
        const auto b = bytesFromHex (c.bytes);
        EXPECT_EQ (BankDump::isBankDump (b.getData(), b.getSize()), c.isBank) << c.bytes;
    }
}

//==============================================================================
namespace
{
    /** Bank number v: every slot's words depend on v and the slot, word 0
        holds v, so any slot file tells which dump it came from. */
    juce::MemoryBlock numberedDump (int version)
    {
        juce::MemoryBlock dump ((size_t) BankDump::messageSize, true);
        auto* d = static_cast<juce::uint8*> (dump.getData());
        d[0] = 0xF0; d[1] = 0x04; d[2] = 0x08; d[3] = 0x01; d[4] = 0x01;
        for (int slot = 0; slot < 128; ++slot)
            for (int w = 0; w < 116; ++w)
            {
                // Word 0 holds the bank number itself, so dumpNumberOf can read it back from any
                // slot file.
                const auto word = w == 0 ? version : (version * 7 + slot * 131 + w * 3) % 65536;
                auto* g = d + 32 + 364 * slot + 3 * w;
                // The first byte of each group carries the 40 marker. For example, word 38 gives
                // the bytes 40 00 26.
                g[0] = (juce::uint8) (0x40 + word / 4096);
                g[1] = (juce::uint8) (word / 64 % 64);
                g[2] = (juce::uint8) (word % 64);
            }
        d[BankDump::messageSize - 1] = 0xF7;
        return dump;
    }

    /** The bank number a slot file comes from, or nothing when it is missing
        or not exactly that dump's slot. */
    std::optional<int> dumpNumberOf (const juce::File& folder, int slot)
    {
        const auto content = contentOf (slotFile (folder, slot));
        if (content.getSize() != 381)
            return std::nullopt;

        const auto* g = bytesOf (content) + 32;
        // Reads word 0 the same way unpack does.
        const int version = (g[0] % 16) * 4096 + g[1] * 64 + g[2];
        // The file must equal that bank's slot exactly, so a file mixed from two banks or cut
        // short gives nothing.
        if (content != BankDump::slotFileContent (numberedDump (version).getData(), slot))
            return std::nullopt;
        return version;
    }

    /** The child's side: writes bank after bank until it is killed.
        Arguments: folder, first version, 1 when the exchange of names is refused. */
    const KillHarness::Action writeBanks ("write-bank-dumps", [] (const juce::StringArray& args)
    {
        const juce::File folder (args[0]);
        int version = args[1].getIntValue();
        // Refuses the exchange of names in this process as well, when the parent asks for it.
        const ScopedRefusedRename fileSystem (args[2] == "1" ? ScopedRefusedRename::Refused::exchange
                                                              : ScopedRefusedRename::Refused::nothing);

        // Signals ready before the first write, so the random kill delay covers the writes.
        KillHarness::signalReady();
        for (;; ++version)
            if (const auto written = BankDump::writeToSlotFiles (numberedDump (version), folder); written.failed())
            {
                std::fprintf (stderr, "%s\n", written.getErrorMessage().toRawUTF8());
                return 1;
            }
    });
}

TEST (BankDumpKill, EverySlotFileIsTheOldOrTheNewPresetWhereverAKillLands)
{
    // In memory a bank takes a fraction of a millisecond, so the kills spread
    // over every step; on disk most of the time goes into the syncs.
    // Also where the file system cannot exchange two names (NFS, vfat, some FUSE).
    struct Case { const char* where; juce::File parent; int trials; bool spread; bool refuseExchange; };
    const Case cases[] = {
        { "in memory",                       KillHarness::folderInMemory(),                              KillHarness::trials (300), true,  false },
        { "on disk",                         juce::File::getSpecialLocation (juce::File::tempDirectory), KillHarness::trials (60),  false, false },
        { "in memory, the exchange refused", KillHarness::folderInMemory(),                              KillHarness::trials (300), true,  true },
        { "on disk, the exchange refused",   juce::File::getSpecialLocation (juce::File::tempDirectory), KillHarness::trials (60),  false, true },
    };

    // The seed comes from the clock and is logged, so a failing run can be repeated.
    const auto seed = juce::Time::currentTimeMillis();
    juce::Random random (seed);
    SCOPED_TRACE ("random seed " + juce::String (seed).toStdString());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        const auto folder = c.parent.getNonexistentChildFile ("sorvanta-bank-kill", {}, false);
        // Removes the folder when the case ends, even when an ASSERT returns early.
        struct Remove { juce::File f; ~Remove() { f.deleteRecursively(); } } remove { folder };

        // Bank 1 fills all 128 slots, so every slot file exists before the first kill.
        ASSERT_TRUE (BankDump::writeToSlotFiles (numberedDump (1), folder).wasOk());

        // Kills up to about three banks into a worker's run.
        const auto start = std::chrono::steady_clock::now();
        {
            const ScopedRefusedRename fileSystem (c.refuseExchange ? ScopedRefusedRename::Refused::exchange
                                                                   : ScopedRefusedRename::Refused::nothing);
            // Writing bank 2 is timed, both to set the kill delay and to start every slot at 2.
            ASSERT_TRUE (BankDump::writeToSlotFiles (numberedDump (2), folder).wasOk());
        }
        const auto oneBank = std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now() - start);
        // The delay is at least 500 microseconds, or three banks' worth when that is longer.
        const auto maximumDelay = juce::jmax (std::chrono::microseconds (500), 3 * oneBank);

        KillHarness harness ("write-bank-dumps");
        std::vector<int> previous (128, 2);
        int killedMidBank = 0;

        for (int trial = 0; trial < c.trials; ++trial)
        {
            // The child starts one past slot 0's number. Slot 0 always holds the newest bank, so
            // no bank number is written twice.
            const auto outcome = harness.runAndKill ({ folder.getFullPathName(), juce::String (previous[0] + 1), c.refuseExchange ? "1" : "0" },
                                                     KillHarness::randomDelay (random, maximumDelay));
            ASSERT_TRUE (outcome.started && outcome.killed) << outcome.describe() << " in trial " << trial;

            std::vector<int> versions;
            for (int slot = 0; slot < 128; ++slot)
            {
                const auto v = dumpNumberOf (folder, slot);
                ASSERT_TRUE (v.has_value()) << "slot " << slot << " is missing or not a whole preset after trial " << trial;
                // No slot may go back to an older bank than it held after the last kill.
                ASSERT_GE (*v, previous[(size_t) slot]) << "slot " << slot << " went back in trial " << trial;
                versions.push_back (*v);
            }
            for (size_t slot = 1; slot < versions.size(); ++slot)
                ASSERT_LE (versions[slot], versions[slot - 1]) << "slot " << slot << " was replaced before slot " << slot - 1;

            // Different first and last slots mean the kill landed partway through a bank.
            if (versions.front() != versions.back())
                ++killedMidBank;
            previous = versions;

            // Nothing but the slot files is visible in the folder.
            ASSERT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 128);
        }

        // Only the in-memory cases are expected to land kills mid-bank. On disk, most of the time
        // goes into the syncs.
        if (c.spread)
            EXPECT_GT (killedMidBank, 0) << "no kill landed between the first and the last slot";
        std::cout << "[          ] " << c.where << ": " << c.trials << " kills, " << killedMidBank
                  << " between the first and the last slot, delays up to " << maximumDelay.count() << " us\n";
    }
}
