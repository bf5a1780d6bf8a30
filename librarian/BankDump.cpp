/*
 * Converts between the instrument's whole-bank SysEx message, its 128 slot files and bank files on
 * disk. slotFileContent cuts one slot out of a received dump as a 381-byte preset message, and
 * writeToSlotFiles builds all 128 of these and hands them together to AtomicFileWriter.
 * assembleFromSlotFiles goes the other way: it copies each valid slot file's data bytes into a
 * zeroed bank, then stamps assembledHeader and the closing F7. readBankFile checks the file's kind
 * and size before reading anything, and checkBankMessage judges the framing of the bytes it read.
 */
#include "librarian/BankDump.h"
#include "librarian/HardwareBankSlots.h"
#include "model/AtomicFileWriter.h"
#include "model/InputChecks.h"
#include "model/RegularFileReader.h"
#include "model/SysexReader.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
    const juce::uint8* bytesOf (const void* data)   { return static_cast<const juce::uint8*> (data); }
}

bool BankDump::isBankDump (const void* data, size_t size) noexcept
{
    const auto* b = bytesOf (data);
    // size > 5 is what allows b[5] to be read; a 6-byte prefix already passes, so a caller that
    // needs a whole bank still checks its size.
    return size > 5 && b[0] == 0xF0 && b[1] == 0x04 && b[2] == 0x08 && b[3] == 0x01 && b[5] == 0x00;
}

juce::MemoryBlock BankDump::assembledHeader()
{
    const auto& fileHeader = SysexReader::fileHeader();
    juce::MemoryBlock header (fileHeader.data(), fileHeader.size());
    // A 01 at byte 3 is what isBankDump and checkBankMessage look for at that position.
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
    // The dump must hold messageSize bytes, since nothing here checks it; for slot 2 this copies
    // dump bytes 760 to 1107 into file bytes 32 to 379, and slot 127 ends at dump byte 46607.
    std::memcpy (out + headerSize, bytesOf (dump) + headerSize + slotStride * slot, (size_t) slotDataSize);
    // Byte 380 ends the preset message.
    out[SysexReader::presetBlockSize - 1] = 0xF7;
    return file;
}

juce::Result BankDump::writeToSlotFiles (const juce::MemoryBlock& dump, const juce::File& bankFolder)
{
    // The size is checked before the folder is made, so a wrong dump touches nothing on disk.
    if ((int) dump.getSize() != messageSize)
        return juce::Result::fail ("A bank dump holds " + juce::String (messageSize) + " bytes; this one holds "
                                   + juce::String ((juce::int64) dump.getSize()) + ". No slot was changed.");

    if (const auto made = bankFolder.createDirectory(); made.failed())
        return juce::Result::fail ("The bank folder could not be made: " + made.getErrorMessage());

    // Reserving keeps both vectors from growing while items holds pointers into the blocks in
    // contents, which must outlive the write below.
    std::vector<juce::MemoryBlock> contents;
    std::vector<AtomicFileWriter::Item> items;
    contents.reserve ((size_t) numSlots);
    items.reserve ((size_t) numSlots);

    for (int slot = 0; slot < numSlots; ++slot)
    {
        contents.push_back (slotFileContent (dump.getData(), slot));
        items.push_back ({ HardwareBankSlots::slotFile (bankFolder, slot), contents.back().getData(), contents.back().getSize() });
    }

    if (const auto written = AtomicFileWriter::replaceAllKeepingPrevious (items); written.failed())
        return juce::Result::fail ("The bank could not be written to the slot files: " + written.getErrorMessage());

    return juce::Result::ok();
}

juce::MemoryBlock BankDump::assembleFromSlotFiles (const juce::File& bankFolder, std::vector<int>* emptySlots)
{
    // Zeroed, so a slot that is not filled and the 16 unused bytes after each slot stay 00.
    juce::MemoryBlock bank ((size_t) messageSize, true);
    auto* out = static_cast<juce::uint8*> (bank.getData());

    for (int slot = 0; slot < numSlots; ++slot)
    {
        // A preset with bytes after it (padding some tools add) still counts:
        // only its own 381 bytes must be one whole message of the instrument.
        const auto read = RegularFileReader::read (HardwareBankSlots::slotFile (bankFolder, slot), (size_t) messageSize);
        // preset is read only after read.isOk() and the size test in the condition below have
        // passed.
        const auto* preset = bytesOf (read.bytes.getData());
        constexpr auto presetSize = (size_t) SysexReader::presetBlockSize;

        if (read.isOk() && read.bytes.getSize() >= presetSize
            && InputChecks::isInstrumentSysex (preset, presetSize) && InputChecks::isCompleteMidiMessage (preset, presetSize))
            std::memcpy (out + headerSize + slotStride * slot, preset + headerSize, (size_t) slotDataSize);
        else if (emptySlots != nullptr)
            emptySlots->push_back (slot);
    }

    // The header goes in after the loop, over bytes 0 to 31, which no slot copy touches.
    bank.copyFrom (assembledHeader().getData(), 0, (size_t) headerSize);
    // Byte 46624 is the final F7.
    out[messageSize - 1] = 0xF7;
    return bank;
}

juce::Result BankDump::checkBankMessage (const void* data, size_t size)
{
    // The exact size is tested first, so the reads of b[0] to b[3] and b[size - 1] below stay in
    // bounds.
    if (size != (size_t) messageSize)
        return juce::Result::fail ("it holds " + juce::String ((juce::int64) size) + " bytes; a bank holds "
                                   + juce::String (messageSize) + ".");

    const auto* b = bytesOf (data);
    if (b[0] != 0xF0 || b[1] != 0x04 || b[2] != 0x08 || b[3] != 0x01)
        return juce::Result::fail ("it does not start with the bytes of a bank message (F0 04 08 01).");

    if (b[size - 1] != 0xF7)
        return juce::Result::fail ("it does not end with F7, the end of a bank message.");

    // F0 and F7 at the two ends are skipped; the first byte with its high bit set is reported by
    // index in hex, for example "byte 40 is 80".
    for (size_t i = 1; i + 1 < size; ++i)
        if (b[i] > 0x7F)
            return juce::Result::fail ("byte " + juce::String ((juce::int64) i) + " is "
                                       + juce::String::toHexString ((int) b[i]).toUpperCase()
                                       + "; inside a bank message no byte may be above 7F.");

    return juce::Result::ok();
}

juce::Result BankDump::readBankFile (const juce::File& file, juce::MemoryBlock& bank)
{
    // Cleared first, so on every failure the caller is left with an empty block.
    bank.reset();
    const auto lead = file.getFileName().quoted() + " is not a bank file: ";

    if (! file.exists())
        return juce::Result::fail (file.getFileName().quoted() + " does not exist.");

    if (file.isDirectory())
        return juce::Result::fail (lead + "it is a folder.");

   #if ! JUCE_WINDOWS
    // A pipe or a device would block the read or never end.
    struct stat info {};
    // stat follows a link, so a link to a regular file is accepted, while a pipe or device is
    // refused before any open.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return juce::Result::fail (lead + "it is not a regular file.");
   #endif

    if (const auto size = file.getSize(); size != messageSize)
        return juce::Result::fail (lead + "it holds " + juce::String (size) + " bytes; a bank holds "
                                   + juce::String (messageSize) + ".");

    // One byte more than a bank is asked for: a file that grew meanwhile is refused.
    juce::FileInputStream in (file);
    juce::MemoryBlock bytes;
    if (in.failedToOpen())
        return juce::Result::fail (file.getFileName().quoted() + " could not be read: " + in.getStatus().getErrorMessage());
    in.readIntoMemoryBlock (bytes, (ssize_t) messageSize + 1);

    // This also catches a file that shrank after the size test, not only one that grew.
    if (const auto check = checkBankMessage (bytes.getData(), bytes.getSize()); check.failed())
        return juce::Result::fail (lead + check.getErrorMessage());

    // bank is filled only once every check has passed.
    bank = std::move (bytes);
    return juce::Result::ok();
}
