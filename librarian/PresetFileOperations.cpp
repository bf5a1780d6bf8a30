/*
 * Carries out file and folder changes for the librarian. Each operation returns an Outcome whose
 * problem is a sentence for the user. writeNewFile and copyToNewFile go through createAtFreeName,
 * which moves on to the next numbered name whenever the create call reports its target taken.
 * moveFile uses a rename that never replaces an existing file, and across volumes it copies and
 * then deletes. renamePreset writes the new name into the preset before calling moveFile, and
 * writes the old bytes back if the move fails.
 */
#include "librarian/PresetFileOperations.h"
#include "librarian/PresetFileNames.h"
#include "model/AtomicFileWriter.h"
#include "model/AtomicRename.h"
#include "model/PresetFile.h"
#include "model/SysexReader.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
    using Outcome = PresetFileOperations::Outcome;

    juce::String quoted (const juce::File& f)   { return f.getFileName().quoted(); }

    // The File is left empty, so isOk is false and no location is reported.
    Outcome failure (const juce::String& problem)   { return { {}, problem }; }

    /** Creates a new file at `wanted`, or at the next free numbered name when
        that is taken (also when another program takes it first). */
    template <typename Create>
    Outcome createAtFreeName (const juce::File& wanted, Create&& create)
    {
        // Tested first, so a missing folder gets its own sentence instead of a create error for a
        // numbered name.
        if (! wanted.getParentDirectory().isDirectory())
            return failure ("The folder " + quoted (wanted.getParentDirectory()) + " does not exist.");

        auto target = PresetFileNames::firstFreeFile (wanted);
        // At most 100 attempts, and the loop also stops as soon as firstFreeFile gives an empty
        // File. Another program can take the name between firstFreeFile and create; create then
        // sets taken and the search goes on.
        for (int attempt = 0; attempt < 100 && target != juce::File(); ++attempt)
        {
            bool taken = false;
            const auto created = create (target, &taken);
            if (created.wasOk())
                return { target, {} };
            // Any failure other than a taken name is reported at once, and no further name is
            // tried.
            if (! taken)
                return failure ("Could not create " + quoted (target) + ": " + created.getErrorMessage());

            // Because the search starts from the taken target, its " copy n" part is cut and
            // renumbered from 1, skipping every name that exists by now.
            target = PresetFileNames::firstFreeFile (target);
        }

        return failure ("Could not find a free name for " + quoted (wanted) + ".");
    }

    bool isRegularFile (const juce::File& f)
    {
       #if JUCE_WINDOWS
        return f.existsAsFile();
       #else
        struct stat info {};
        // stat follows symbolic links, so a link to a regular file counts as regular. Folders,
        // pipes and devices do not.
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
       #endif
    }
}

Outcome PresetFileOperations::writeNewFile (const juce::File& wanted, const juce::MemoryBlock& bytes)
{
    return createAtFreeName (wanted, [&] (const juce::File& target, bool* taken)
    {
        return AtomicFileWriter::createNew (target, bytes.getData(), bytes.getSize(), taken);
    });
}

Outcome PresetFileOperations::copyToNewFile (const juce::File& source, const juce::File& wanted)
{
    // Only a regular file is copied. The message tells a missing source apart from a source of
    // some other kind.
    if (! isRegularFile (source))
        return failure (quoted (source) + (source.exists() ? " is not a file that can be copied." : " does not exist."));

    return createAtFreeName (wanted, [&] (const juce::File& target, bool* taken)
    {
        return AtomicFileWriter::createCopy (target, source, taken);
    });
}

Outcome PresetFileOperations::moveFile (const juce::File& source, const juce::File& wanted, IfTaken ifTaken)
{
    // juce::File equality compares paths, so a move onto the same path returns at once without
    // touching the disk.
    if (source == wanted)
        return { source, {} };

    if (! source.existsAsFile())
        return failure (quoted (source) + " does not exist.");

    auto target = wanted;
    // With pickNumberedName, each pass first asks firstFreeFile for a name. A clash the rename
    // reports anyway, because another program took the name in between, is retried with the next
    // number. With refuse, the first clash ends the loop.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        if (ifTaken == IfTaken::pickNumberedName)
            target = PresetFileNames::firstFreeFile (target);

        if (target == juce::File())
            break;

        juce::String error;
        switch (AtomicRename::moveWithoutReplacing (source, target, &error))
        {
            case AtomicRename::Outcome::done:
                return { target, {} };

            case AtomicRename::Outcome::targetExists:
                if (ifTaken == IfTaken::refuse)
                    return failure ("A file named " + quoted (target) + " already exists in "
                                    + quoted (target.getParentDirectory()) + ".");
                // Only pickNumberedName gets here; the next pass derives a new name from this
                // target.
                continue;

            case AtomicRename::Outcome::acrossVolumes:
            {
                // copyToNewFile may pick a numbered name of its own, so copy.file tells where the
                // file landed. The source is deleted only after a successful copy. A failed delete
                // sets a problem, but the copy stays in place.
                auto copy = copyToNewFile (source, target);
                if (copy.isOk() && ! source.deleteFile())
                    copy.problem = quoted (source) + " was copied to " + quoted (copy.file.getParentDirectory())
                                 + " but could not be removed from its folder.";
                return copy;
            }

            case AtomicRename::Outcome::unsupported:
            case AtomicRename::Outcome::failed:
                return failure ("Could not move " + quoted (source) + ": " + error);
        }
    }

    return failure ("Could not find a free name for " + quoted (wanted) + ".");
}

Outcome PresetFileOperations::renamePreset (const juce::File& presetFile, const juce::String& typedName, IfTaken ifTaken)
{
    // The typed name is checked before the file is read, so an unusable name fails without opening
    // anything.
    const auto target = PresetFileNames::fileForName (presetFile.getParentDirectory(), typedName);
    if (! target.isOk())
        return failure (target.problem);

    const auto read = PresetFile::read (presetFile);
    if (! read.isOk())
        return failure (read.reason);

    SysexReader record;
    // The preset is loaded, given the new name and serialised again. The file name gets the whole
    // typed name; the preset keeps whatever setPresetName stores.
    record.fillPresetFromMemory (read.bytes);
    record.setPresetName (target.name);
    record.fillMemoryFromPreset();
    const auto& bytes = record.getSysexBlock();

    const auto rewrite = [&presetFile] (const juce::MemoryBlock& content)
    {
        return AtomicFileWriter::replace (presetFile, content.getData(), content.getSize());
    };

    // With refuse, an existing file of the new name is caught before anything is written, so a
    // refused rename leaves the preset untouched. A rename to its own file name skips this test.
    if (target.file != presetFile && ifTaken == IfTaken::refuse && target.file.exists())
        return failure ("A file named " + quoted (target.file) + " already exists in this folder.");

    // The name goes into the preset where it lies, then the file takes its
    // new name in one rename: a crash at any moment leaves the preset under
    // one file name, never under two.
    if (const auto written = rewrite (bytes); written.failed())
        return failure ("Could not write " + quoted (presetFile) + ": " + written.getErrorMessage());

    // When target.file is presetFile, moveFile returns at once, and only the name inside has
    // changed.
    const auto moved = moveFile (presetFile, target.file, ifTaken);
    if (! moved.isOk())
        rewrite (read.bytes);   // not renamed after all: the old name goes back in
    return moved;
}

Outcome PresetFileOperations::renameFolder (const juce::File& folder, const juce::String& typedName)
{
    const auto checked = PresetFileNames::checkName (typedName);
    if (! checked.isOk())
        return failure (checked.problem);

    if (! folder.isDirectory())
        return failure ("The folder " + quoted (folder) + " does not exist.");

    // getSiblingFile keeps the folder in its parent. checkName has already refused "/", "\\", "."
    // and "..", so the new name cannot point anywhere else.
    const auto target = folder.getSiblingFile (checked.name);
    if (target == folder)
        return { folder, {} };

    juce::String error;
    // moveWithoutReplacing reports a taken name instead of merging into it. Every outcome other
    // than done and targetExists is shown with the error text it filled in.
    switch (AtomicRename::moveWithoutReplacing (folder, target, &error))
    {
        case AtomicRename::Outcome::done:
            return { target, {} };
        case AtomicRename::Outcome::targetExists:
            return failure ("A folder or file named " + quoted (target) + " already exists here.");
        default:
            return failure ("Could not rename " + quoted (folder) + ": " + error);
    }
}

Outcome PresetFileOperations::createFolder (const juce::File& parent, const juce::String& typedName)
{
    const auto checked = PresetFileNames::checkName (typedName);
    if (! checked.isOk())
        return failure (checked.problem);

    const auto target = parent.getChildFile (checked.name);
    // Tested beforehand, so an existing folder or file of that name is refused rather than reused.
    if (target.exists())
        return failure ("A folder or file named " + quoted (target) + " already exists here.");

    const auto made = target.createDirectory();
    if (made.failed())
        return failure ("Could not create the folder " + quoted (target) + ": " + made.getErrorMessage());

    return { target, {} };
}
