#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The instrument's whole bank as one SysEx message of 46,625 bytes, which is
    also the content of a bank file: a 32-byte header, then slot i's 116
    packed words (348 bytes, byte for byte bytes 32 to 379 of its slot file)
    at 32 + 364 i, 16 unused bytes after each slot, and F7 at the end.

    Pure functions on bytes and folders, safe on any thread: the MIDI thread
    hands a received dump to a writer thread, which calls writeToSlotFiles. */
class BankDump
{
public:
    static constexpr int messageSize = 46625;
    static constexpr int headerSize = 32;
    static constexpr int slotStride = 364;
    static constexpr int slotDataSize = 348;
    static constexpr int numSlots = 128;

    /** What the instrument's bank dump starts with: F0 04 08 01 and a 00 at
        message byte 5. The size is not looked at. */
    static bool isBankDump (const void* data, size_t size) noexcept;

    /** The 381 bytes of slot `slot`'s file for a dump of messageSize bytes:
        the preset file header, the slot's 348 bytes copied as they are (not
        decoded and packed again), F7. */
    static juce::MemoryBlock slotFileContent (const void* dump, int slot);

    /** Writes the 128 slot files of `bankFolder` (made when missing) from a
        received dump. A dump of another size changes no file. Every slot file
        is replaced atomically: after a crash at any moment each one holds its
        old or its new 381 bytes. All 128 are written and synced before the
        first one replaces its slot file, so a write that fails (a full disk)
        changes no slot. */
    static juce::Result writeToSlotFiles (const juce::MemoryBlock& dump, const juce::File& bankFolder);

    /** A bank assembled from the slot files, for saving the bank as the
        table shows it: the bank header, each slot's bytes 32 to 379 at
        32 + 364 i, F7 at the end. A slot file counts when it starts with one
        whole preset message of the instrument (F0 04 08, data bytes, F7 at
        byte 380), whatever follows it. Any other slot is left 00 and, when
        `emptySlots` is given, added to it in slot order. */
    static juce::MemoryBlock assembleFromSlotFiles (const juce::File& bankFolder, std::vector<int>* emptySlots = nullptr);

    /** Whether the bytes are exactly one well-framed bank message: 46,625
        bytes, F0 04 08 01 at the start, F7 at the end and no byte above 7F in
        between. The failure says what is wrong. */
    static juce::Result checkBankMessage (const void* data, size_t size);

    /** Reads a bank file that the user picked, refusing anything that is not
        a regular file holding exactly one bank message; the failure names the
        file and says what is wrong. Nothing is read beyond a bank's size. */
    static juce::Result readBankFile (const juce::File& file, juce::MemoryBlock& bank);

    /** The 32 header bytes of a bank the system assembles. */
    static juce::MemoryBlock assembledHeader();
};
