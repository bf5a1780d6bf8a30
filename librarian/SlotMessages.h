#pragma once

#include <juce_core/juce_core.h>

class SysexReader;

/** The two messages that carry one preset to the instrument, built from a
    preset's 381-byte block (a preset file's content or a record's block) by
    replacing its first 23 bytes:
    - store to slot N (command 05): F0 04 08 05 01 NN, sixteen 00, 01;
    - edit-buffer send (command 04): F0 04 08 04 05, nine 00, 60, seven 00, 01.
    Only a well-formed preset block is sent: 381 bytes, F7 last and no byte
    above 7F before it (from byte 23 on); anything else gives an empty block,
    so the MIDI stream never carries a broken message. */
class SlotMessages
{
public:
    static constexpr int replacedHeaderSize = 23;

    static juce::MemoryBlock storeToSlot (const juce::MemoryBlock& presetBlock, int slot);
    static juce::MemoryBlock editBuffer (const juce::MemoryBlock& presetBlock);
    static juce::MemoryBlock editBuffer (const SysexReader& record);
};
