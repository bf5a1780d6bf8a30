#include "librarian/BankDump.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/PresetBytesReader.h"
#include "model/AtomicFileWriter.h"
#include "model/SysexReader.h"

namespace
{
    const juce::uint8* bytesOf (const void* data)   { return static_cast<const juce::uint8*> (data); }
}

bool BankDump::isBankDump (const void* data, size_t size) noexcept
{
    const auto* b = bytesOf (data);
    return size > 5 && b[0] == 0xF0 && b[1] == 0x04 && b[2] == 0x08 && b[3] == 0x01 && b[5] == 0x00;
}

juce::MemoryBlock BankDump::assembledHeader()
{
    const auto& fileHeader = SysexReader::fileHeader();
    juce::MemoryBlock header (fileHeader.data(), fileHeader.size());
    static_cast<juce::uint8*> (header.getData())[3] = 0x01;   // bank in place of preset
    return header;
}

juce::MemoryBlock BankDump::slotFileContent (const void* dump, int slot)
{
    jassert (juce::isPositiveAndBelow (slot, numSlots));

    juce::MemoryBlock file ((size_t) SysexReader::presetBlockSize);
    auto* out = static_cast<juce::uint8*> (file.getData());
    const auto& header = SysexReader::fileHeader();

    std::copy (header.begin(), header.end(), out);
    std::memcpy (out + headerSize, bytesOf (dump) + headerSize + slotStride * slot, (size_t) slotDataSize);
    out[SysexReader::presetBlockSize - 1] = 0xF7;
    return file;
}

juce::Result BankDump::writeToSlotFiles (const juce::MemoryBlock& dump, const juce::File& bankFolder)
{
    if ((int) dump.getSize() != messageSize)
        return juce::Result::fail ("A bank dump holds " + juce::String (messageSize) + " bytes; this one holds "
                                   + juce::String ((juce::int64) dump.getSize()) + ". No slot was changed.");

    if (const auto made = bankFolder.createDirectory(); made.failed())
        return juce::Result::fail ("The bank folder could not be made: " + made.getErrorMessage());

    juce::StringArray failed;
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto content = slotFileContent (dump.getData(), slot);
        const auto target = HardwareBankSlots::slotFile (bankFolder, slot);
        if (! AtomicFileWriter::replaceWithData (target, content.getData(), content.getSize()))
            failed.add (target.getFileName());
    }

    if (failed.isEmpty())
        return juce::Result::ok();

    return juce::Result::fail ("These slot files could not be written and keep their old presets: "
                               + failed.joinIntoString (", ") + ".");
}

juce::MemoryBlock BankDump::assembleFromSlotFiles (const juce::File& bankFolder)
{
    juce::MemoryBlock bank ((size_t) messageSize, true);
    auto* out = static_cast<juce::uint8*> (bank.getData());

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto read = PresetBytesReader::read (HardwareBankSlots::slotFile (bankFolder, slot));
        if (read.isOk())
            std::memcpy (out + headerSize + slotStride * slot, bytesOf (read.bytes.getData()) + headerSize, (size_t) slotDataSize);
    }

    bank.copyFrom (assembledHeader().getData(), 0, (size_t) headerSize);
    out[messageSize - 1] = 0xF7;
    return bank;
}

juce::Result BankDump::checkBankMessage (const void* data, size_t size)
{
    if (size != (size_t) messageSize)
        return juce::Result::fail ("it holds " + juce::String ((juce::int64) size) + " bytes; a bank holds "
                                   + juce::String (messageSize) + ".");

    const auto* b = bytesOf (data);
    if (b[0] != 0xF0 || b[1] != 0x04 || b[2] != 0x08 || b[3] != 0x01)
        return juce::Result::fail ("it does not start with the bytes of a bank message (F0 04 08 01).");

    if (b[size - 1] != 0xF7)
        return juce::Result::fail ("it does not end with F7, the end of a bank message.");

    for (size_t i = 1; i + 1 < size; ++i)
        if (b[i] > 0x7F)
            return juce::Result::fail ("byte " + juce::String ((juce::int64) i) + " is "
                                       + juce::String::toHexString ((int) b[i]).toUpperCase()
                                       + "; inside a bank message no byte may be above 7F.");

    return juce::Result::ok();
}

juce::Result BankDump::readBankFile (const juce::File& file, juce::MemoryBlock& bank)
{
    bank.reset();
    const auto lead = file.getFileName().quoted() + " is not a bank file: ";

    const auto read = PresetBytesReader::readExactly (file, (size_t) messageSize, "a bank file");
    switch (read.refusal)
    {
        case PresetBytesReader::Refusal::none:       break;
        case PresetBytesReader::Refusal::missing:    return juce::Result::fail (read.problem);
        case PresetBytesReader::Refusal::folder:     return juce::Result::fail (lead + "it is a folder.");
        case PresetBytesReader::Refusal::notRegular: return juce::Result::fail (lead + "it is not a regular file.");
        case PresetBytesReader::Refusal::unreadable: return juce::Result::fail (read.problem);
        case PresetBytesReader::Refusal::wrongSize:
            return juce::Result::fail (lead + "it holds " + juce::String (read.size) + " bytes; a bank holds "
                                       + juce::String (messageSize) + ".");
    }

    if (const auto check = checkBankMessage (read.bytes.getData(), read.bytes.getSize()); check.failed())
        return juce::Result::fail (lead + check.getErrorMessage());

    bank = read.bytes;
    return juce::Result::ok();
}
