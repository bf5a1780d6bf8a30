/*
 * Carries out the library's file actions and gathers, per call, a Report of where each file went
 * and one sentence per file that failed, so one failure never stops the rest. Copies go through
 * copyInto, which copyDroppedFiles feeds after filtering the paths. Moves, renames and category
 * rewrites go to PresetFileOperations and the atomic writer. On Linux and BSD, trashing writes the
 * freedesktop home trash directly: a note is claimed in "info" before the file is renamed into
 * "files". Elsewhere the system's own trash call is used.
 */
#include "librarian/LibraryFileActions.h"
#include "librarian/DroppedFiles.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/PresetFileNames.h"
#include "model/AtomicFileWriter.h"
#include "model/AtomicRename.h"
#include "model/PresetFile.h"
#include "model/SysexReader.h"

#include <cstdlib>
#include <vector>

namespace
{
    using Report = LibraryFileActions::Report;

    juce::String quoted (const juce::File& f)   { return f.getFileName().quoted(); }

    // Each outcome lands in exactly one list: a from/to pair when it succeeded, otherwise only its
    // problem sentence.
    void add (Report& report, const juce::File& from, const PresetFileOperations::Outcome& outcome)
    {
        if (outcome.isOk())
            report.placed.push_back ({ from, outcome.file });
        else
            report.problems.add (outcome.problem);
    }

    /** Percent-encodes a path for a trash information file: every byte but
        letters, digits, "/" and "-_.~". */
    juce::String encodedPath (const juce::String& path)
    {
        juce::String encoded;
        for (auto p = path.toRawUTF8(); *p != 0; ++p)
        {
            const auto c = (unsigned char) *p;
            // The c < 0x80 test keeps only ASCII letters and digits, so every byte of a multi-byte
            // UTF-8 character is escaped. A space becomes "%20", and the two-digit padding turns a
            // newline into "%0A" rather than "%A".
            if (juce::CharacterFunctions::isLetterOrDigit ((char) c) && c < 0x80)
                encoded << (char) c;
            else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
                encoded << (char) c;
            else
                encoded << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }
        return encoded;
    }

   #if JUCE_LINUX || JUCE_BSD
    /** The home trash as freedesktop.org lays it out, which the file
        managers of Linux desktops show and restore from: the file goes into
        "files", and a note of where it came from and when into "info". The
        folders are made when missing (a fresh account has none yet). */
    juce::Result moveToHomeTrash (const juce::File& file)
    {
        const auto trash = LibraryFileActions::getTrashFolder();
        const auto files = trash.getChildFile ("files"), info = trash.getChildFile ("info");
        // Both folders are made up front; a folder that already exists is no failure.
        for (const auto& folder : { files, info })
            if (const auto made = folder.createDirectory(); made.failed())
                return juce::Result::fail ("The trash folder " + folder.getFullPathName().quoted()
                                           + " could not be made: " + made.getErrorMessage());

        const auto stem = file.getFileName();
        // The date is local time with no zone, formatted as the note's DeletionDate field.
        const auto now = juce::Time::getCurrentTime();
        const auto note = "[Trash Info]\nPath=" + encodedPath (file.getFullPathName())
                        + "\nDeletionDate=" + now.formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

        // Tries the plain name first, then "name.2", "name.3" and so on up to 9999. For example, a
        // taken "Pad.syx" is tried next as "Pad.syx.2", with the note "Pad.syx.2.trashinfo".
        for (int n = 1; n < 10000; ++n)
        {
            // The note's name is the item's + ".trashinfo", and must fit as well:
            // a long name is cut short (Path above keeps it whole).
            const auto number = n == 1 ? juce::String() : "." + juce::String (n);
            const auto name = PresetFileNames::shortenedToFit (stem, number + ".trashinfo") + number;
            const auto noteFile = info.getChildFile (name + ".trashinfo");
            const auto target = files.getChildFile (name);
            // A name already used in "files" is passed over without writing a note.
            if (target.exists())
                continue;

            // The note claims the name first, so two deletions never take the same one.
            bool taken = false;
            // createNew creates the note only if it does not yet exist, and sets `taken` when it
            // does; the loop then moves on to the next number.
            const auto noted = AtomicFileWriter::createNew (noteFile, note.toRawUTF8(), note.getNumBytesAsUTF8(), &taken);
            if (taken)
                continue;
            if (noted.failed())
                return juce::Result::fail ("The trash could not be written to: " + noted.getErrorMessage());

            juce::String error;
            // Every failure deletes the note just written, so no note is left for a file that
            // never reached the trash. targetExists means the name was taken after the check
            // above, so the next number is tried.
            switch (AtomicRename::moveWithoutReplacing (file, target, &error))
            {
                case AtomicRename::Outcome::done:
                    return juce::Result::ok();
                case AtomicRename::Outcome::targetExists:
                    noteFile.deleteFile();
                    continue;
                case AtomicRename::Outcome::acrossVolumes:
                    noteFile.deleteFile();
                    return juce::Result::fail ("It lies on another disk than the trash; nothing was removed.");
                case AtomicRename::Outcome::unsupported:
                case AtomicRename::Outcome::failed:
                    noteFile.deleteFile();
                    return juce::Result::fail (error);
            }
        }

        return juce::Result::fail ("The trash holds too many items of that name.");
    }
   #endif
}

juce::File LibraryFileActions::Report::whereIs (const juce::File& file) const
{
    // Trashed files are recorded with an empty `to`, so for them this returns an empty File rather
    // than the file itself.
    for (const auto& p : placed)
        if (p.from == file)
            return p.to;
    return file;
}

Report LibraryFileActions::copyInto (const juce::StringArray& paths, const juce::File& folder)
{
    Report report;
    for (const auto& path : paths)
    {
        if (path.isEmpty())
            continue;

        const juce::File source (path);
        // The target keeps the source's file name inside `folder`; copyToNewFile settles what
        // happens when that name is taken.
        add (report, source, PresetFileOperations::copyToNewFile (source, folder.getChildFile (source.getFileName())));
    }
    return report;
}

Report LibraryFileActions::copyDroppedFiles (const juce::StringArray& paths, const juce::File& folder, bool skipFilesInsideFolder)
{
    juce::StringArray toCopy, refused;
    DroppedFiles dropped;
    for (const auto& path : paths)
    {
        // Relative paths and files already under `folder` at any depth are dropped without a
        // report line; only DroppedFiles refusals are reported.
        if (! juce::File::isAbsolutePath (path))
            continue;
        if (skipFilesInsideFolder && juce::File (path).isAChildOf (folder))
            continue;
        if (const auto refusal = dropped.refusalFor (path); refusal.isNotEmpty())
        {
            refused.add (refusal);
            continue;
        }
        toCopy.add (path);
    }

    auto report = copyInto (toCopy, folder);
    // Refusals are appended after the copy problems, so the problem list reads copy failures
    // first.
    report.problems.addArray (refused);
    return report;
}

Report LibraryFileActions::copyBankSlots (const std::vector<int>& slots, const HardwareBankSlots& bank, const juce::File& folder)
{
    Report report;
    for (const auto slot : slots)
    {
        // Out-of-range slots, empty rows and missing files are skipped silently; only a row whose
        // file holds no preset gets a problem sentence.
        if (! juce::isPositiveAndBelow (slot, bank.getNumRows()))
            continue;

        const auto row = bank.getRow (slot);
        if (! row.exists || ! row.file.existsAsFile())
            continue;
        if (! row.isPresetFile)
        {
            report.problems.add (quoted (row.file) + " holds no preset and was not copied.");
            continue;
        }

        // The new file is named after the preset stored in the slot, not after the slot's file.
        const auto wanted = folder.getChildFile (PresetFileNames::fileNameForPreset (row.name) + PresetFileNames::presetExtension);
        add (report, row.file, PresetFileOperations::copyToNewFile (row.file, wanted));
    }
    return report;
}

Report LibraryFileActions::movePresets (const juce::Array<juce::File>& presets, const juce::File& folder)
{
    Report report;
    for (const auto& preset : presets)
    {
        // A preset already in `folder` gets no Report entry, so whereIs returns it unchanged.
        if (preset.getParentDirectory() == folder)
            continue;

        // Checked per preset, so a missing folder yields one problem sentence for each preset that
        // would have moved.
        if (! folder.isDirectory())
        {
            report.problems.add ("The folder " + quoted (folder) + " does not exist.");
            continue;
        }

        add (report, preset, PresetFileOperations::moveFile (preset, folder.getChildFile (preset.getFileName()),
                                                             PresetFileOperations::IfTaken::pickNumberedName));
    }
    return report;
}

juce::Result LibraryFileActions::setCategory (const juce::File& presetFile, int category)
{
    // The file is read afresh, so every other field keeps what is on disk now; only the category
    // is rewritten before the record is serialised again.
    const auto read = PresetFile::read (presetFile);
    if (! read.isOk())
        return juce::Result::fail (read.reason);

    SysexReader record;
    record.fillPresetFromMemory (read.bytes);
    record.setPresetCategory (category);
    record.fillMemoryFromPreset();

    const auto& bytes = record.getSysexBlock();
    const auto written = AtomicFileWriter::replace (presetFile, bytes.getData(), bytes.getSize());
    if (written.failed())
        return juce::Result::fail ("Could not write " + quoted (presetFile) + ": " + written.getErrorMessage());
    // On success this returns the writer's own ok Result.
    return written;
}

PresetFileOperations::Outcome LibraryFileActions::renamePreset (const juce::File& presetFile, const juce::String& typedName)
{
    return PresetFileOperations::renamePreset (presetFile, typedName, PresetFileOperations::IfTaken::pickNumberedName);
}

Report LibraryFileActions::moveToTrash (const juce::Array<juce::File>& files)
{
    Report report;
    for (const auto& file : files)
    {
        // Files that no longer exist are skipped without a report line.
        if (! file.exists())
            continue;

       #if JUCE_LINUX || JUCE_BSD
        const auto moved = moveToHomeTrash (file);
       #else
        const auto moved = file.moveToTrash() ? juce::Result::ok() : juce::Result::fail ("The system refused.");
       #endif

        if (moved.wasOk())
            report.placed.push_back ({ file, {} });
        else
            report.problems.add (quoted (file) + " could not be moved to the trash. " + moved.getErrorMessage());
    }
    return report;
}

juce::File LibraryFileActions::getTrashFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    const auto* dataHome = std::getenv ("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is set to an absolute path; otherwise ~/.local/share is
    // used, as the XDG base-directory rules specify.
    const auto base = dataHome != nullptr && juce::File::isAbsolutePath (juce::String::fromUTF8 (dataHome))
                        ? juce::File (juce::String::fromUTF8 (dataHome))
                        : juce::File ("~/.local/share");
    return base.getChildFile ("Trash");
   #else
    return {};
   #endif
}
