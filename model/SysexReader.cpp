/*
 * Holds a preset as 16-bit words and converts them to and from the instrument's SysEx block, a
 * fixed header followed by three bytes per word. Setters change the words, then rebuild the
 * checksum and the block. Readers store the incoming block, decode its words and recompute the
 * checksum. A globals dump decodes into the words after the preset's.
 */
#include "model/SysexReader.h"
#include "model/Alerts.h"
#include "model/AtomicFileWriter.h"
#include "model/PresetFile.h"

#include <iostream>

// A fixed byte table, copied unchanged to the front of every block that is built.
const std::array<juce::uint8, SysexReader::headerSize>& SysexReader::fileHeader()
{
    static const std::array<juce::uint8, headerSize> header {
        0xF0, 0x04, 0x08, 0x04, 0x01,
        0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x60,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x01 };
    return header;
}

SysexReader::SysexReader()
{
    fillMemoryFromPreset();
}

// A path that is not an existing file keeps the default words, and so does a file that PresetFile
// refuses.
SysexReader::SysexReader (const juce::File& presetFile)
    : SysexReader()
{
    file = presetFile;
    if (file.existsAsFile())
        fillPresetFromFile();
}

juce::String SysexReader::getPresetName() const
{
    juce::String name;
    // Zero words are skipped, not treated as the end, so a zero in the middle joins the characters
    // on either side.
    for (int i = firstNameWord; i < firstNameWord + nameLength; ++i)
        if (words[(size_t) i] != 0)
            name += juce::String::charToString ((juce::juce_wchar) words[(size_t) i]);
    return name;
}

void SysexReader::setPresetName (const juce::String& name)
{
    for (int i = firstNameWord; i < firstNameWord + nameLength; ++i)
        words[(size_t) i] = 0;

    // A word holds a character up to U+FFFF; one beyond would come back as
    // another character, so it is kept as "?".
    int i = firstNameWord;
    // Characters past nameLength are dropped; unused name words stay zero.
    for (auto p = name.getCharPointer(); ! p.isEmpty() && i < firstNameWord + nameLength; ++p, ++i)
        words[(size_t) i] = *p <= 0xFFFF ? (juce::uint16) *p : (juce::uint16) '?';

    presetWordsChanged();
}

int SysexReader::getPresetCategory() const
{
    return juce::jmin ((int) words[categoryWord], 128);
}

void SysexReader::setPresetCategory (int category)
{
    words[categoryWord] = (juce::uint16) category;
    presetWordsChanged();
}

void SysexReader::presetWordsChanged()
{
    // The block is what goes to the instrument and into files: it must
    // carry the new words, not those it was decoded from.
    ComputePresetChecksum();
    fillMemoryFromPreset();
}

void SysexReader::ComputePresetChecksum()
{
    juce::uint16 sum = 0;
    for (int i = 0; i < checksumWord; ++i)
        sum = (juce::uint16) (sum + words[(size_t) i]);
    // All words up to and including this one sum to zero modulo 65536. A sum of 0x0003 gives
    // 0xFFFD, and a sum of 0 gives 0 because 0x10000 truncates.
    words[checksumWord] = (juce::uint16) (0x10000 - sum);
}

void SysexReader::fillMemoryFromPreset()
{
    sysexBlock.setSize (presetBlockSize);
    auto* bytes = static_cast<juce::uint8*> (sysexBlock.getData());

    std::copy (fileHeader().begin(), fileHeader().end(), bytes);

    for (int i = 0; i < numPresetWords; ++i)
    {
        const auto w = words[(size_t) i];
        // Word 0x1234 becomes 0x41 (its top four bits plus 0x40), 0x08 and 0x34. decode reverses
        // it: 1×4096 + 8×64 + 52 = 0x1234.
        auto* group = bytes + headerSize + 3 * i;
        group[0] = (juce::uint8) (0x40 + (w >> 12));
        group[1] = (juce::uint8) ((w >> 6) & 0x3F);
        group[2] = (juce::uint8) (w & 0x3F);
    }

    bytes[presetBlockSize - 1] = 0xF7;
}

void SysexReader::decode (const juce::MemoryBlock& block, Area area)
{
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto size = block.getSize();

    int firstWord = 0, wordLimit = numPresetWords;
    if (area == Area::globals)
    {
        firstWord = numPresetWords;
        // The block's fifth byte is added to 50, capped at numGlobalsWords; 10 there allows 60
        // words, and a block of four bytes or fewer allows 50.
        const int extra = size > 4 ? bytes[4] : 0;
        wordLimit = juce::jmin (numGlobalsWords, 50 + extra);
    }

    int position = 0;
    juce::uint8 group[3] {};
    int stored = 0;

    for (size_t offset = 0; offset < size && stored < wordLimit; ++offset)
    {
        const auto b = bytes[offset];

        // F0 restarts the current group, F7 ends decoding, and bytes within the header's length
        // are skipped. A trailing partial group stores nothing.
        if (b == 0xF0) { position = 0; continue; }
        if (b == 0xF7) break;
        if (offset < (size_t) headerSize) continue;

        group[position++] = b;
        if (position == 3)
        {
            words[(size_t) (firstWord + stored)] = (juce::uint16) ((group[0] % 16) * 4096 + group[1] * 64 + group[2]);
            ++stored;
            position = 0;
        }
    }
}

void SysexReader::fillPresetFromMemory (juce::MemoryBlock block)
{
    assignBlock (block);
    // An empty block still goes to assignBlock, but the words and the checksum are left as they
    // were.
    if (block.isEmpty())
        return;

    decode (block, Area::preset);
    // The checksum is recomputed from the decoded words, so a wrong checksum in the input is not
    // kept.
    ComputePresetChecksum();
}

void SysexReader::fillPresetFromSysex (const juce::MidiMessage& message)
{
    fillPresetFromMemory (juce::MemoryBlock (message.getRawData(), (size_t) message.getRawDataSize()));
}

void SysexReader::fillGlobalsFromSysex (const juce::MidiMessage& message)
{
    fillGlobalsFromMemory (juce::MemoryBlock (message.getRawData(), (size_t) message.getRawDataSize()));
}

void SysexReader::fillGlobalsFromMemory (const juce::MemoryBlock& block)
{
    assignBlock (block);
    decode (block, Area::globals);
    ComputePresetChecksum();
}

bool SysexReader::fillPresetFromFile()
{
    const auto content = PresetFile::read (file);
    if (! content.isOk())
    {
        // Failure is only logged; the caller learns of it from the false return.
        std::cout << "Could not parse sysex file" << std::endl;
        return false;
    }

    fillPresetFromMemory (content.bytes);
    return true;
}

bool SysexReader::writePresetToFile()
{
    return writePresetToFile (file);
}

bool SysexReader::writePresetToFile (const juce::File& target)
{
    // The checksum and the block are rebuilt first, so the file carries the current words.
    ComputePresetChecksum();
    fillMemoryFromPreset();

    if (const auto written = AtomicFileWriter::replace (target, sysexBlock.getData(), sysexBlock.getSize()); written.failed())
    {
        Alerts::show ("Couldn't write to sysex to file", "The preset file " + target.getFullPathName().quoted()
                                                             + " could not be written: " + written.getErrorMessage());
        return false;
    }

    return true;
}

void SysexReader::createEmptySysexFile (const juce::File& target)
{
    // If target already holds a readable preset, those words are written back; otherwise the
    // default words are written.
    SysexReader record (target);
    record.writePresetToFile (target);
}
