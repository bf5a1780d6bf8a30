#include "librarian/HardwareBankSlots.h"
#include "librarian/DragDescription.h"
#include "librarian/SlotSwapJournal.h"
#include "model/AtomicRename.h"
#include "model/AtomicFileWriter.h"
#include "model/PresetFile.h"
#include "model/SysexReader.h"

#include <unordered_map>

HardwareBankSlots::HardwareBankSlots (const juce::File& bankFolder, PresetFolderScanner& scannerToUse)
    : folder (bankFolder), scanner (scannerToUse)
{
    clearAllModified();

    // A swap that a crash cut short is finished, and marked as any swap is.
    for (const auto& swapped : SlotSwapJournal::finishInterruptedSwaps (folder))
        if (const auto slot = swapped.getFileNameWithoutExtension().getIntValue(); slotFileName (slot) == swapped.getFileName())
            setModified (slot);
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

    const std::lock_guard<std::mutex> guard (rowsLock);
    rows = std::move (newRows);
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

void HardwareBankSlots::setModified (int row) noexcept
{
    if (juce::isPositiveAndBelow (row, numSlots))
        modified[(size_t) row] = true;
}

void HardwareBankSlots::clearModified (int row) noexcept
{
    if (juce::isPositiveAndBelow (row, numSlots))
        modified[(size_t) row] = false;
}

void HardwareBankSlots::clearAllModified() noexcept
{
    for (auto& m : modified)
        m = false;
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

void HardwareBankSlots::markChanged (EditReport& report, int row)
{
    setModified (row);
    if (std::find (report.changedRows.begin(), report.changedRows.end(), row) == report.changedRows.end())
        report.changedRows.push_back (row);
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

    juce::String problem;
    if (! writeSlot (target, record.getSysexBlock(), problem))
        return juce::Result::fail (problem);

    setModified (row);
    setInSync (false);
    reload();
    return juce::Result::ok();
}

HardwareBankSlots::EditReport HardwareBankSlots::dropPresetFiles (const juce::Array<juce::File>& presetFiles, int row)
{
    EditReport report;
    const auto numRows = getNumRows();

    for (int i = 0; i < presetFiles.size() && juce::isPositiveAndBelow (row, numRows) && row + i < numRows; ++i)
    {
        const auto read = PresetFile::read (presetFiles[i]);
        if (! read.isOk())
        {
            report.problems.add (read.reason);
            continue;
        }

        juce::String problem;
        if (writeSlot (rowFile (row + i), read.bytes, problem))
            markChanged (report, row + i);
        else
            report.problems.add (problem);
    }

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
                markChanged (report, slot);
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
                juce::String problem;
                if (! read.isOk())
                    report.problems.add (read.reason);
                else if (! writeSlot (target, read.bytes, problem))
                    report.problems.add (problem);
                else
                {
                    markChanged (report, slot);
                    markChanged (report, targetRow);
                }
                continue;
            }

            juce::String error;
            auto swapped = AtomicRename::exchange (source, target, &error);

            // No exchange on this file system: two writes, with a journal
            // that keeps both presets until both are written.
            if (swapped == AtomicRename::Outcome::unsupported)
            {
                const auto written = SlotSwapJournal::swap (source, target);
                swapped = written.wasOk() ? AtomicRename::Outcome::done : AtomicRename::Outcome::failed;
                error = written.getErrorMessage();
            }

            if (swapped != AtomicRename::Outcome::done)
            {
                report.problems.add ("Could not swap " + source.getFileName().quoted() + " and "
                                     + target.getFileName().quoted() + ": " + error);
                continue;
            }

            markChanged (report, slot);
            markChanged (report, targetRow);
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
