/*
 * Swaps two slot files so that a crash never loses either preset. swap reads both slots and writes
 * their old bytes and names into a new journal file beside them. It then replaces the second slot
 * and then the first, and deletes the journal once both writes are done or the first one has been
 * undone. finishInterruptedSwaps scans a folder for leftover journals and decodes each one. It
 * rewrites only a slot that still holds its bytes from before the swap, then deletes the journal.
 * encode and decode share one layout.
 */
#include "librarian/SlotSwapJournal.h"
#include "model/AtomicFileWriter.h"
#include "model/PresetFile.h"
#include "model/RegularFileReader.h"

#include <optional>
#include <random>

namespace
{
    const juce::String journalPrefix (".slot-swap.");
    const juce::String journalSuffix (".sorvanta-swap");
    const char* const journalMagic = "sorvanta slot swap 1";
    constexpr int randomDigits = 8;
    constexpr size_t largestJournal = 8192;   // two presets and two names, with room to spare

    struct Journal
    {
        juce::String nameA, nameB;
        juce::MemoryBlock bytesA, bytesB;   // what each slot held before the swap
    };

    // Layout: the magic string, nameA, nameB, then for each block a 32-bit size followed by its
    // bytes; decode reads back exactly this order.
    juce::MemoryBlock encode (const Journal& j)
    {
        juce::MemoryOutputStream out;
        out.writeString (journalMagic);
        for (const auto* part : { &j.nameA, &j.nameB })
            out.writeString (*part);
        for (const auto* bytes : { &j.bytesA, &j.bytesB })
        {
            out.writeInt ((int) bytes->getSize());
            out.write (bytes->getData(), bytes->getSize());
        }
        return out.getMemoryBlock();
    }

    /** A name of a file in the journal's own folder: JUCE would read a
        leading "~" as a home folder. */
    bool isPlainName (const juce::String& name)
    {
        // Refusing separators and the dot entries keeps getChildFile in finishInterruptedSwaps on
        // a direct child of the scanned folder.
        return name.isNotEmpty() && name != "." && name != ".." && ! name.startsWithChar ('~') && ! name.containsAnyOf ("/\\");
    }

    std::optional<Journal> decode (const juce::MemoryBlock& block)
    {
        juce::MemoryInputStream in (block, false);
        if (in.readString() != journalMagic)
            return std::nullopt;

        Journal j;
        j.nameA = in.readString();
        j.nameB = in.readString();
        // Equal names would point both restore steps at one file, so such a journal is refused.
        if (! isPlainName (j.nameA) || ! isPlainName (j.nameB) || j.nameA == j.nameB)
            return std::nullopt;

        for (auto* bytes : { &j.bytesA, &j.bytesB })
        {
            const auto size = in.readInt();
            // A size past the remaining bytes means a cut-off journal; a size of zero is refused
            // as well.
            if (size <= 0 || (juce::int64) size > in.getNumBytesRemaining())
                return std::nullopt;
            bytes->setSize ((size_t) size);
            in.read (bytes->getData(), size);
        }

        // Bytes left after the second block mean this is not a journal in the layout encode
        // writes, so it is ignored.
        if (! in.isExhausted())
            return std::nullopt;
        return j;
    }

    bool holds (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        // A slot that cannot be read counts as not holding the bytes, so it is left alone.
        const auto read = RegularFileReader::read (file, bytes.getSize());
        return read.isOk() && read.bytes == bytes;
    }

    juce::Result replace (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        // Each slot write is all-or-nothing on its own; the journal covers only the gap between
        // the two writes.
        return AtomicFileWriter::replace (file, bytes.getData(), bytes.getSize());
    }
}

bool SlotSwapJournal::isJournalFileName (const juce::String& name)
{
    // With an 11-character prefix and a 14-character suffix, the name must be exactly 11 + 8 + 14
    // = 33 characters.
    if (! name.startsWith (journalPrefix) || ! name.endsWith (journalSuffix)
        || name.length() != journalPrefix.length() + randomDigits + journalSuffix.length())
        return false;

    // The digits must be lowercase hex, which is what toHexString yields in swap.
    return name.substring (journalPrefix.length(), journalPrefix.length() + randomDigits).containsOnly ("0123456789abcdef");
}

juce::Result SlotSwapJournal::swap (const juce::File& a, const juce::File& b, bool* leftForTheNextStart)
{
    // Cleared first, so every early return reports false.
    if (leftForTheNextStart != nullptr)
        *leftForTheNextStart = false;

    // The journal names the slots by their names in its own folder.
    if (a.getParentDirectory() != b.getParentDirectory())
        return juce::Result::fail ("Only slots of one folder can be swapped.");

    // Both slots are read before anything is written, so a failure here leaves both slots as they
    // were and no journal.
    const auto readA = PresetFile::read (a);
    if (! readA.isOk())
        return juce::Result::fail (readA.reason);
    const auto readB = PresetFile::read (b);
    if (! readB.isOk())
        return juce::Result::fail (readB.reason);

    const Journal journal { a.getFileName(), b.getFileName(), readA.bytes, readB.bytes };
    const auto content = encode (journal);

    thread_local std::mt19937 generator { std::random_device{}() };
    juce::File journalFile;
    // A name taken by another journal gets new digits, for up to 11 tries; any other failure ends
    // the swap before either slot is touched.
    for (int attempt = 0;; ++attempt)
    {
        const auto digits = juce::String::toHexString ((juce::uint32) generator()).paddedLeft ('0', randomDigits);
        journalFile = a.getSiblingFile (journalPrefix + digits + journalSuffix);

        bool taken = false;
        const auto written = AtomicFileWriter::createNew (journalFile, content.getData(), content.getSize(), &taken);
        if (written.wasOk())
            break;
        if (! taken || attempt >= 10)
            return written;
    }

    // b gets A's old bytes first; if that fails, nothing has changed, so the journal goes too.
    if (const auto first = replace (b, readA.bytes); first.failed())
    {
        journalFile.deleteFile();
        return first;
    }

    if (const auto second = replace (a, readB.bytes); second.failed())
    {
        // Back to where it began, if the disk lets us; otherwise the journal
        // stays and the next start finishes the swap.
        if (replace (b, readB.bytes).failed())
        {
            // Both the rollback and the second write failed, so the journal stays on disk for
            // finishInterruptedSwaps at the next start.
            if (leftForTheNextStart != nullptr)
                *leftForTheNextStart = true;
            return juce::Result::fail (second.getErrorMessage() + " The swap will be finished at the next start.");
        }
        journalFile.deleteFile();
        return second;
    }

    // If this delete fails, the next start finds neither slot holding its old preset, writes
    // nothing and just removes the journal.
    journalFile.deleteFile();
    return juce::Result::ok();
}

juce::Array<juce::File> SlotSwapJournal::finishInterruptedSwaps (const juce::File& folder)
{
    juce::Array<juce::File> swapped;

    // The wildcard only narrows the listing; isJournalFileName checks the exact form.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, journalPrefix + "*" + journalSuffix, juce::File::findFiles))
    {
        const auto journalFile = entry.getFile();
        if (! isJournalFileName (journalFile.getFileName()))
            continue;

        const auto read = RegularFileReader::read (journalFile, largestJournal);
        // An unreadable or malformed journal is skipped and stays on disk.
        const auto journal = read.isOk() ? decode (read.bytes) : std::nullopt;
        if (! journal)
            continue;

        // Each slot that still holds its preset from before gets the other
        // one, the second slot first, as the swap wrote them.
        struct Step { juce::File slot; const juce::MemoryBlock& before; const juce::MemoryBlock& after; };
        const Step steps[] = {
            { folder.getChildFile (journal->nameB), journal->bytesB, journal->bytesA },
            { folder.getChildFile (journal->nameA), journal->bytesA, journal->bytesB },
        };

        // Stays true unless a write fails; a slot that holds anything else was written since and
        // does not block finishing.
        bool finished = true;
        for (const auto& step : steps)
            if (step.before != step.after && holds (step.slot, step.before) && replace (step.slot, step.after).failed())
                finished = false;

        // The slots are reported only once the journal is gone; a journal that cannot be deleted
        // is retried on a later pass, which then finds the slots already swapped.
        if (finished && journalFile.deleteFile())
            for (const auto& step : steps)
                swapped.addIfNotAlreadyThere (step.slot);
    }

    return swapped;
}
