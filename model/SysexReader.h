#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

/** One preset of the instrument: 116 16-bit words (name, category, sound
    parameters, checksum), its 381-byte SysEx form, which is also the content
    of a ".syx" preset file, and an area for the words of a global-settings
    dump. */
class SysexReader
{
public:
    static constexpr int numPresetWords = 116;
    static constexpr int numGlobalsWords = 52;
    static constexpr int numWords = numPresetWords + numGlobalsWords;
    static constexpr int headerSize = 32;
    static constexpr int presetBlockSize = 381;
    static constexpr int checksumWord = 115;
    static constexpr int categoryWord = 17;
    static constexpr int firstNameWord = 1;
    static constexpr int nameLength = 16;

    SysexReader();

    /** The empty preset, then the file's preset when it is a preset file (a
        missing file leaves the empty preset silently). */
    explicit SysexReader (const juce::File& presetFile);

    juce::String getPresetName() const;

    /** Keeps the first 16 characters, one per word; a character above U+FFFF,
        which a word cannot hold, is stored as "?". The checksum and the
        SysEx block follow. */
    void setPresetName (const juce::String& name);

    int getPresetCategory() const;

    /** The checksum and the SysEx block follow. */
    void setPresetCategory (int category);

    void ComputePresetChecksum();

    /** Rebuilds sysexBlock from the words as they are. */
    void fillMemoryFromPreset();

    void fillPresetFromMemory (juce::MemoryBlock block);
    void fillPresetFromSysex (const juce::MidiMessage& message);
    void fillGlobalsFromSysex (const juce::MidiMessage& message);
    void fillGlobalsFromMemory (const juce::MemoryBlock& block);

    /** Reads `file` through PresetFile::read. Anything that is not a preset
        file (missing, a pipe, the wrong size...) changes nothing and returns
        false; PresetFile::read says why. */
    bool fillPresetFromFile();

    bool writePresetToFile();
    bool writePresetToFile (const juce::File& target);

    static void createEmptySysexFile (const juce::File& target);

    juce::uint16 getWord (int index) const noexcept             { return juce::isPositiveAndBelow (index, numWords) ? words[(size_t) index] : 0; }
    void setWord (int index, juce::uint16 value) noexcept       { if (juce::isPositiveAndBelow (index, numWords)) words[(size_t) index] = value; }
    juce::uint16 getGlobalWord (int k) const noexcept           { return getWord (numPresetWords + k); }

    const juce::MemoryBlock& getSysexBlock() const noexcept     { return sysexBlock; }
    void setSysexBlock (const juce::MemoryBlock& block)         { assignBlock (block); }
    const juce::File& getFile() const noexcept                  { return file; }

    /** The 32 header bytes of a preset file. */
    static const std::array<juce::uint8, headerSize>& fileHeader();

private:
    enum class Area { preset, globals };

    /** JUCE's assignment of an empty block copies from a null pointer. */
    void assignBlock (const juce::MemoryBlock& block)
    {
        if (block.isEmpty())
            sysexBlock.reset();
        else
            sysexBlock = block;
    }

    void decode (const juce::MemoryBlock& block, Area area);

    /** After the name or the category changed: checksum and block anew. */
    void presetWordsChanged();

    std::array<juce::uint16, numWords> words {};
    juce::File file;
    juce::MemoryBlock sysexBlock;
};
