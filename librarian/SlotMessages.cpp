/*
 * Turns a stored preset block into a message for the instrument by checking its shape and then
 * overwriting its first replacedHeaderSize bytes with one of two fixed headers. storeToSlot also
 * writes the slot number into the header, and both editBuffer overloads send to the edit buffer.
 * Any block that fails the check, or a slot out of range, gives an empty block.
 */
#include "librarian/SlotMessages.h"
#include "model/SysexReader.h"

namespace
{
    bool isSendablePreset (const juce::MemoryBlock& block)
    {
        // The length must equal SysexReader::presetBlockSize exactly; shorter or longer blocks are
        // refused.
        if ((int) block.getSize() != SysexReader::presetBlockSize)
            return false;

        const auto* b = static_cast<const juce::uint8*> (block.getData());
        if (b[block.getSize() - 1] != 0xF7)
            return false;

        // Only the bytes from replacedHeaderSize up to the one before the last are checked; the
        // header bytes do not matter because they are overwritten.
        for (size_t i = (size_t) SlotMessages::replacedHeaderSize; i + 1 < block.getSize(); ++i)
            if (b[i] > 0x7F)
                return false;

        return true;
    }

    juce::MemoryBlock withHeader (const juce::MemoryBlock& presetBlock, const juce::uint8 (&header)[SlotMessages::replacedHeaderSize])
    {
        if (! isSendablePreset (presetBlock))
            return {};

        // The copy keeps everything after the header, including the final F7.
        auto message = presetBlock;
        message.copyFrom (header, 0, sizeof (header));
        return message;
    }
}

juce::MemoryBlock SlotMessages::storeToSlot (const juce::MemoryBlock& presetBlock, int slot)
{
    // Slots 0 to 127 only, since the slot number sits in a MIDI data byte, which must stay below
    // 0x80.
    if (! juce::isPositiveAndBelow (slot, 128))
        return {};

    const juce::uint8 header[replacedHeaderSize] = {
        0xF0, 0x04, 0x08, 0x05, 0x01, (juce::uint8) slot,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x01 };
    return withHeader (presetBlock, header);
}

juce::MemoryBlock SlotMessages::editBuffer (const juce::MemoryBlock& presetBlock)
{
    // The edit-buffer header has no variable part, so one static table serves every call.
    static const juce::uint8 header[replacedHeaderSize] = {
        0xF0, 0x04, 0x08, 0x04, 0x05,
        0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x60,
        0, 0, 0, 0, 0, 0, 0,
        0x01 };
    return withHeader (presetBlock, header);
}

juce::MemoryBlock SlotMessages::editBuffer (const SysexReader& record)
{
    return editBuffer (record.getSysexBlock());
}
