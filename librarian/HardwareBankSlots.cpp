#include "librarian/HardwareBankSlots.h"
#include "librarian/BankFolderLock.h"
#include "librarian/DragDescription.h"
#include "librarian/SlotSwapJournal.h"
#include "model/AtomicRename.h"
#include "model/AtomicFileWriter.h"
#include "model/PresetFile.h"
#include "model/RegularFileReader.h"
#include "model/SysexReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
    const char* const marksHeader = "sorvanta modified slots 1";
    constexpr size_t largestMarksFile = 4096;   // 128 numbers of three digits, with room to spare

    /** Gives a marks file back its owner's read and write permission where
        it lacks them (mode 000, or so left by an older writer): the next
        start could not read it, and a replacement keeps the permissions of
        the file it replaces. Only the owner can; for anyone else it stays. */
    void letOwnerReadAndWrite (const juce::File& file)
    {
       #if ! JUCE_WINDOWS
        const auto path = file.getFullPathName();
        struct stat info {};
        if (::lstat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
             && (info.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR))
            ::chmod (path.toRawUTF8(), (info.st_mode & 07777) | S_IRUSR | S_IWUSR);
       #else
        juce::ignoreUnused (file);
       #endif
    }

    /** The slots a marks file names; none when there is no file; nothing
        when it cannot be read or is not a marks file (such a file is
        replaced by the next change of the marks). */
    std::optional<std::set<int>> readMarks (const juce::File& file)
    {
        letOwnerReadAndWrite (file);

        const auto read = RegularFileReader::read (file, largestMarksFile);
        if (read.problem == RegularFileReader::Problem::missing)
            return std::set<int> {};
        if (! read.isOk())
            return std::nullopt;

        const auto* text = static_cast<const char*> (read.bytes.getData());
        const auto size = read.bytes.getSize();
        // The header on a line of its own, then slot numbers of up to three
        // digits, separated by spaces and line ends.
        const auto headerSize = std::strlen (marksHeader);
        if (size <= headerSize || std::memcmp (text, marksHeader, headerSize) != 0
             || (text[headerSize] != '\n' && text[headerSize] != '\r'))
            return std::nullopt;

        std::set<int> slots;
        int number = -1, digits = 0;
        for (size_t i = headerSize; i <= size; ++i)
        {
            const char c = i < size ? text[i] : ' ';
            if (c >= '0' && c <= '9')
            {
                number = (number < 0 ? 0 : number * 10) + (c - '0');
                if (++digits > 3)
                    return std::nullopt;
            }
            else if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            {
                if (number >= HardwareBankSlots::numSlots)
                    return std::nullopt;
                if (number >= 0)
                    slots.insert (number);
                number = -1;
                digits = 0;
            }
            else
            {
                return std::nullopt;
            }
        }
        return slots;
    }

    juce::Result writeMarks (const juce::File& file, const std::set<int>& slots)
    {
        juce::StringArray numbers;
        for (const auto slot : slots)
            numbers.add (juce::String (slot).paddedLeft ('0', 3));
        const auto text = marksHeader + juce::String ("\n") + numbers.joinIntoString (" ") + "\n";

        // The replacement keeps the permissions of the file it replaces, which
        // reading gave back to their owner where it could; the file replaced
        // may have been another user's, which it could not: the new one is ours.
        const auto written = AtomicFileWriter::replace (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
        if (written.wasOk())
            letOwnerReadAndWrite (file);
        return written;
    }

    /** A message as a sentence, so that another can follow it. */
    juce::String asSentence (const juce::String& text)
    {
        const auto trimmed = text.trimEnd();
        return trimmed.endsWithChar ('.') || trimmed.endsWithChar ('?') || trimmed.endsWithChar ('!') ? trimmed : trimmed + ".";
    }

    void noteChanged (HardwareBankSlots::EditReport& report, int row)
    {
        if (std::find (report.changedRows.begin(), report.changedRows.end(), row) == report.changedRows.end())
            report.changedRows.push_back (row);
    }
}

HardwareBankSlots::HardwareBankSlots (const juce::File& bankFolder, PresetFolderScanner& scannerToUse)
    : folder (bankFolder),
      marksFile (bankFolder != juce::File() ? bankFolder.getChildFile (marksFileName) : juce::File()),
      scanner (scannerToUse)
{
    takeMarksFromFile();

    // A swap that a crash cut short is finished, and marked as any swap is
    // (the swap marked both slots before it began; this also covers a
    // journal from before the marks were kept).
    std::vector<int> swappedSlots;
    for (const auto& swapped : SlotSwapJournal::finishInterruptedSwaps (folder))
        if (const auto slot = swapped.getFileNameWithoutExtension().getIntValue(); slotFileName (slot) == swapped.getFileName())
            swappedSlots.push_back (slot);

    if (! swappedSlots.empty())
        changeMarks (swappedSlots, {}, false);
}

juce::String HardwareBankSlots::slotFileName (int slot)
{
    return juce::String (slot).paddedLeft ('0', 3) + ".syx";
}

juce::File HardwareBankSlots::slotFile (const juce::File& bankFolder, int slot)
{
    return bankFolder.getChildFile (slotFileName (slot));
}

juce::String HardwareBankSlots::describeSlots (const std::vector<int>& slots)
{
    constexpr size_t named = 5;
    juce::StringArray numbers;
    for (size_t i = 0; i < slots.size() && i < named; ++i)
        numbers.add (juce::String (slots[i]).paddedLeft ('0', 3));

    if (numbers.size() <= 1)
        return numbers.isEmpty() ? juce::String() : "slot " + numbers[0];

    if (slots.size() > named)
        return "slots " + numbers.joinIntoString (", ") + " and " + juce::String ((int) (slots.size() - named)) + " more";

    const auto last = numbers[numbers.size() - 1];
    numbers.removeRange (numbers.size() - 1, 1);
    return "slots " + numbers.joinIntoString (", ") + " and " + last;
}

//==============================================================================
void HardwareBankSlots::reload()
{
    PresetFolderScanner::Options options;
    options.orderByFileName = true;
    options.accept = PresetFolderScanner::Accept::anySyxFile;
    auto listing = scanner.scan (folder, options);

    std::vector<PresetFileInfo> newRows;

    if (! listing.files.empty())
    {
        std::unordered_map<juce::String, size_t> byName;
        for (size_t i = 0; i < listing.files.size(); ++i)
            byName.emplace (listing.files[i].file.getFileName(), i);

        std::vector<char> isSlot (listing.files.size(), 0);
        newRows.reserve ((size_t) numSlots + listing.files.size());

        for (int slot = 0; slot < numSlots; ++slot)
        {
            if (const auto it = byName.find (slotFileName (slot)); it != byName.end())
            {
                newRows.push_back (listing.files[it->second]);
                isSlot[it->second] = 1;
            }
            else
            {
                PresetFileInfo missing;
                missing.file = slotFile (folder, slot);
                missing.exists = false;
                newRows.push_back (missing);
            }
        }

        for (size_t i = 0; i < listing.files.size(); ++i)
            if (! isSlot[i])
                newRows.push_back (std::move (listing.files[i]));
    }

    {
        const std::lock_guard<std::mutex> guard (rowsLock);
        rows = std::move (newRows);
    }

    takeMarksFromFile();
}

int HardwareBankSlots::getNumRows() const
{
    const std::lock_guard<std::mutex> guard (rowsLock);
    return (int) rows.size();
}

PresetFileInfo HardwareBankSlots::getRow (int row) const
{
    const std::lock_guard<std::mutex> guard (rowsLock);
    return juce::isPositiveAndBelow (row, (int) rows.size()) ? rows[(size_t) row] : PresetFileInfo {};
}

std::vector<PresetFileInfo> HardwareBankSlots::getRows() const
{
    const std::lock_guard<std::mutex> guard (rowsLock);
    return rows;
}

juce::Array<juce::File> HardwareBankSlots::getRowFiles() const
{
    const std::lock_guard<std::mutex> guard (rowsLock);
    juce::Array<juce::File> files;
    files.ensureStorageAllocated ((int) rows.size());
    for (const auto& r : rows)
        files.add (r.file);
    return files;
}

int HardwareBankSlots::slotOfFile (const juce::File& file) const
{
    if (file == juce::File())
        return -1;

    const std::lock_guard<std::mutex> guard (rowsLock);
    for (int slot = 0; slot < numSlots && slot < (int) rows.size(); ++slot)
        if (rows[(size_t) slot].file == file)
            return slot;
    return -1;
}

juce::File HardwareBankSlots::rowFile (int row) const
{
    return getRow (row).file;
}

//==============================================================================
bool HardwareBankSlots::isModified (int row) const noexcept
{
    return juce::isPositiveAndBelow (row, numSlots) && modified[(size_t) row].load();
}

juce::Result HardwareBankSlots::setModified (int row)
{
    return changeMarks ({ row }, {}, false).result;
}

juce::Result HardwareBankSlots::clearModified (int row)
{
    return changeMarks ({}, { row }, false).result;
}

juce::Result HardwareBankSlots::clearModified (const std::vector<int>& rowsToClear)
{
    return changeMarks ({}, rowsToClear, false).result;
}

juce::Result HardwareBankSlots::clearAllModified()
{
    return changeMarks ({}, {}, true).result;
}

void HardwareBankSlots::showMarks (const std::set<int>& marks)
{
    for (int i = 0; i < numSlots; ++i)
        modified[(size_t) i] = marks.count (i) > 0;
}

std::set<int> HardwareBankSlots::marksShown() const
{
    std::set<int> marks;
    for (int i = 0; i < numSlots; ++i)
        if (modified[(size_t) i].load())
            marks.insert (i);
    return marks;
}

HardwareBankSlots::MarksChange HardwareBankSlots::changeMarks (const std::vector<int>& toSet, const std::vector<int>& toClear, bool clearEvery)
{
    const std::lock_guard<std::mutex> guard (marksLock);

    const auto notStored = [this] (const juce::Result& why)
    {
        return juce::Result::fail (asSentence ("Could not store the marks of changed slots in " + marksFile.getFullPathName().quoted()
                                               + ": " + why.getErrorMessage()));
    };

    // Read, merged and written while no other librarian of this folder (in
    // this process or another) does the same, so neither loses the other's.
    std::optional<BankFolderLock> folderLock;
    std::optional<std::set<int>> inFile;
    if (marksFile != juce::File())
    {
        folderLock.emplace (folder);
        if (const auto& locked = folderLock->getResult(); locked.failed())
            return { notStored (locked), {} };
        inFile = readMarks (marksFile);
    }

    // The marks as the file holds them now (another librarian may have
    // changed them), or this object's own where it cannot be read.
    const auto before = inFile ? *inFile : marksShown();
    auto marks = clearEvery ? std::set<int>() : before;

    std::vector<int> newlyMarked;
    for (const auto row : toSet)
        if (juce::isPositiveAndBelow (row, numSlots) && marks.insert (row).second && before.count (row) == 0)
            newlyMarked.push_back (row);
    for (const auto row : toClear)
        marks.erase (row);

    if (marksFile != juce::File() && (! inFile || *inFile != marks))
    {
        if (const auto written = writeMarks (marksFile, marks); written.failed())
        {
            // Nothing changes: the marks shown stay those stored.
            if (inFile)
                showMarks (*inFile);
            return { notStored (written), {} };
        }
    }

    showMarks (marks);
    return { juce::Result::ok(), newlyMarked };
}

void HardwareBankSlots::takeMarksFromFile()
{
    if (marksFile == juce::File())
        return;

    // A replacement is atomic: reading needs no lock between processes.
    const std::lock_guard<std::mutex> guard (marksLock);
    if (const auto inFile = readMarks (marksFile))
        showMarks (*inFile);
}

HardwareBankSlots::MarksChange HardwareBankSlots::markBeforeChanging (const std::vector<int>& rowsToChange)
{
    // Before the first file changes: a crash in between leaves a slot marked
    // that may not have changed, never a changed slot without its mark. A
    // stray file past the slots has no mark to store.
    if (std::none_of (rowsToChange.begin(), rowsToChange.end(), [] (int row) { return juce::isPositiveAndBelow (row, numSlots); }))
        return { juce::Result::ok(), {} };

    if (folder != juce::File() && ! folder.isDirectory())
        folder.createDirectory();   // the slot files are about to be written there

    auto change = changeMarks (rowsToChange, {}, false);
    if (change.result.failed())
        change.result = juce::Result::fail (change.result.getErrorMessage() + " The change was not made.");
    return change;
}

void HardwareBankSlots::unmarkUnchanged (const std::vector<int>& newlyMarked, const std::vector<int>& unchangedRows)
{
    std::vector<int> toClear;
    for (const auto row : unchangedRows)
        if (std::find (newlyMarked.begin(), newlyMarked.end(), row) != newlyMarked.end())
            toClear.push_back (row);

    // Should this fail too, the rows stay marked: sent again, never lost.
    if (! toClear.empty())
        changeMarks ({}, toClear, false);
}

std::vector<int> HardwareBankSlots::getModifiedSlots() const
{
    std::vector<int> slots;
    for (int i = 0; i < numSlots; ++i)
        if (modified[(size_t) i].load())
            slots.push_back (i);
    return slots;
}

//==============================================================================
bool HardwareBankSlots::writeSlot (const juce::File& target, const juce::MemoryBlock& bytes, juce::String& problem)
{
    if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
    {
        problem = "The bank folder could not be made: " + made.getErrorMessage();
        return false;
    }

    if (const auto written = AtomicFileWriter::replace (target, bytes.getData(), bytes.getSize()); written.failed())
    {
        problem = "Could not write the slot file " + target.getFileName().quoted() + ": " + written.getErrorMessage();
        return false;
    }
    return true;
}

juce::Result HardwareBankSlots::renameSlot (int row, const juce::String& name)
{
    const auto target = rowFile (row);
    if (target == juce::File())
        return juce::Result::fail ("There is no slot in row " + juce::String (row) + ".");

    SysexReader record;
    const auto read = PresetFile::read (target);
    if (read.isOk())
        record.fillPresetFromMemory (read.bytes);
    else if (read.problem != PresetFile::Problem::missing)
        return juce::Result::fail (read.reason);

    record.setPresetName (name);
    record.fillMemoryFromPreset();

    const auto marked = markBeforeChanging ({ row });
    if (marked.result.failed())
        return marked.result;

    juce::String problem;
    if (! writeSlot (target, record.getSysexBlock(), problem))
    {
        unmarkUnchanged (marked.newlyMarked, { row });
        return juce::Result::fail (problem);
    }

    setInSync (false);
    reload();
    return juce::Result::ok();
}

HardwareBankSlots::EditReport HardwareBankSlots::dropPresetFiles (const juce::Array<juce::File>& presetFiles, int row)
{
    EditReport report;
    const auto numRows = getNumRows();

    // Every preset is read first, so the slots it goes to are marked before
    // the first one is written.
    std::vector<std::pair<int, juce::MemoryBlock>> placed;
    for (int i = 0; i < presetFiles.size() && juce::isPositiveAndBelow (row, numRows) && row + i < numRows; ++i)
    {
        auto read = PresetFile::read (presetFiles[i]);
        if (read.isOk())
            placed.emplace_back (row + i, std::move (read.bytes));
        else
            report.problems.add (read.reason);
    }

    std::vector<int> targets, notWritten;
    for (const auto& p : placed)
        targets.push_back (p.first);
    const auto marked = markBeforeChanging (targets);
    if (marked.result.failed())
    {
        report.problems.add (marked.result.getErrorMessage());
        reload();
        return report;
    }

    for (const auto& [target, bytes] : placed)
    {
        juce::String problem;
        if (writeSlot (rowFile (target), bytes, problem))
        {
            noteChanged (report, target);
        }
        else
        {
            report.problems.add (problem);
            notWritten.push_back (target);
        }
    }
    unmarkUnchanged (marked.newlyMarked, notWritten);

    if (! report.changedRows.empty())
        setInSync (false);

    reload();
    return report;
}

HardwareBankSlots::EditReport HardwareBankSlots::swapSlots (const std::vector<int>& draggedSlots, int targetRow)
{
    EditReport report;
    const auto numRows = getNumRows();

    if (juce::isPositiveAndBelow (targetRow, numRows))
    {
        const auto target = rowFile (targetRow);

        for (const auto slot : draggedSlots)
        {
            if (! juce::isPositiveAndBelow (slot, numRows))
                continue;

            if (slot == targetRow)
            {
                if (const auto marked = markBeforeChanging ({ slot }); marked.result.failed())
                {
                    report.problems.add (marked.result.getErrorMessage());
                    break;
                }
                noteChanged (report, slot);
                continue;
            }

            const auto source = rowFile (slot);
            if (! source.existsAsFile())
            {
                report.problems.add ("Slot " + slotFileName (slot).upToFirstOccurrenceOf (".", false, false)
                                     + " has no preset file to move.");
                continue;
            }

            // A target without a preset takes a copy; the dragged slot keeps its own.
            if (! target.existsAsFile() || target.getSize() == 0)
            {
                const auto read = PresetFile::read (source);
                if (! read.isOk())
                {
                    report.problems.add (read.reason);
                    continue;
                }

                const auto marked = markBeforeChanging ({ slot, targetRow });
                if (marked.result.failed())
                {
                    report.problems.add (marked.result.getErrorMessage());
                    break;
                }

                juce::String problem;
                if (writeSlot (target, read.bytes, problem))
                {
                    noteChanged (report, slot);
                    noteChanged (report, targetRow);
                }
                else
                {
                    report.problems.add (problem);
                    unmarkUnchanged (marked.newlyMarked, { slot, targetRow });
                }
                continue;
            }

            const auto marked = markBeforeChanging ({ slot, targetRow });
            if (marked.result.failed())
            {
                // The swaps before it stand, marked; this one and the rest are not made.
                report.problems.add (marked.result.getErrorMessage());
                break;
            }

            juce::String error;
            auto swapped = AtomicRename::exchange (source, target, &error);
            bool leftForTheNextStart = false;

            // No exchange on this file system: two writes, with a journal
            // that keeps both presets until both are written.
            if (swapped == AtomicRename::Outcome::unsupported)
            {
                const auto written = SlotSwapJournal::swap (source, target, &leftForTheNextStart);
                swapped = written.wasOk() ? AtomicRename::Outcome::done : AtomicRename::Outcome::failed;
                error = written.getErrorMessage();
            }

            if (swapped != AtomicRename::Outcome::done)
            {
                report.problems.add ("Could not swap " + source.getFileName().quoted() + " and "
                                     + target.getFileName().quoted() + ": " + error);

                // Half swapped, for the next start to finish: both stay marked.
                if (leftForTheNextStart)
                {
                    noteChanged (report, slot);
                    noteChanged (report, targetRow);
                }
                else
                {
                    unmarkUnchanged (marked.newlyMarked, { slot, targetRow });
                }
                continue;
            }

            noteChanged (report, slot);
            noteChanged (report, targetRow);
        }
    }

    if (! report.changedRows.empty())
        setInSync (false);

    reload();
    return report;
}

HardwareBankSlots::EditReport HardwareBankSlots::drop (const juce::String& dragDescription, int row)
{
    const auto parsed = DragDescription::parse (dragDescription);

    switch (parsed.source)
    {
        case DragDescription::Source::presetTable:   return dropPresetFiles (parsed.presetFiles, row);
        case DragDescription::Source::hardwareBank:  return swapSlots (parsed.bankSlots, row);
        case DragDescription::Source::other:         break;
    }

    reload();
    return {};
}
