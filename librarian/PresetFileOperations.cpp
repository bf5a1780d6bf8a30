#include "librarian/PresetFileOperations.h"
#include "model/AtomicRename.h"
#include "librarian/PresetFileNames.h"
#include "model/AtomicFileWriter.h"
#include "model/PresetFile.h"
#include "model/SysexReader.h"

namespace
{
    using Outcome = PresetFileOperations::Outcome;

    juce::String quoted (const juce::File& f)   { return f.getFileName().quoted(); }

    Outcome failure (const juce::String& problem)   { return { {}, problem }; }

    /** Moves a prepared temporary file to `wanted`, or to the next free
        numbered name when another file takes the name first. */
    Outcome placeNewFile (const juce::File& temporary, const juce::File& wanted)
    {
        auto target = PresetFileNames::firstFreeFile (wanted);

        for (int attempt = 0; attempt < 100 && target != juce::File(); ++attempt)
        {
            juce::String error;
            switch (AtomicRename::moveWithoutReplacing (temporary, target, &error))
            {
                case AtomicRename::Outcome::done:
                    return { target, {} };
                case AtomicRename::Outcome::targetExists:
                    target = PresetFileNames::firstFreeFile (target);
                    continue;
                default:
                    return failure ("Could not create " + quoted (target) + ": " + error);
            }
        }

        return failure ("Could not find a free name for " + quoted (wanted) + ".");
    }

    /** A hidden file beside `wanted`, deleted again unless it was moved away. */
    juce::TemporaryFile temporaryBeside (const juce::File& wanted)
    {
        return juce::TemporaryFile (wanted, juce::TemporaryFile::useHiddenFile);
    }

    bool writeAndSync (const juce::File& file, const void* data, size_t size)
    {
        juce::FileOutputStream out (file);
        if (out.failedToOpen())
            return false;

        out.setPosition (0);
        out.truncate();
        const bool written = out.write (data, size);
        out.flush();   // also makes it durable before it is moved into place
        return written && out.getStatus().wasOk();
    }
}

Outcome PresetFileOperations::writeNewFile (const juce::File& wanted, const juce::MemoryBlock& bytes)
{
    if (! wanted.getParentDirectory().isDirectory())
        return failure ("The folder " + quoted (wanted.getParentDirectory()) + " does not exist.");

    auto temporary = temporaryBeside (wanted);
    if (! writeAndSync (temporary.getFile(), bytes.getData(), bytes.getSize()))
        return failure ("Could not write " + quoted (wanted) + ".");

    return placeNewFile (temporary.getFile(), wanted);
}

Outcome PresetFileOperations::copyToNewFile (const juce::File& source, const juce::File& wanted)
{
    if (! source.existsAsFile())
        return failure (quoted (source) + " does not exist.");

    if (! wanted.getParentDirectory().isDirectory())
        return failure ("The folder " + quoted (wanted.getParentDirectory()) + " does not exist.");

    auto temporary = temporaryBeside (wanted);
    {
        juce::FileInputStream in (source);
        juce::FileOutputStream out (temporary.getFile());
        if (! in.openedOk() || out.failedToOpen())
            return failure ("Could not copy " + quoted (source) + ".");

        out.setPosition (0);
        out.truncate();
        const auto copied = out.writeFromInputStream (in, -1);
        out.flush();
        if (copied != source.getSize() || ! out.getStatus().wasOk())
            return failure ("Could not copy " + quoted (source) + ".");
    }

    return placeNewFile (temporary.getFile(), wanted);
}

Outcome PresetFileOperations::moveFile (const juce::File& source, const juce::File& wanted, IfTaken ifTaken)
{
    if (source == wanted)
        return { source, {} };

    if (! source.existsAsFile())
        return failure (quoted (source) + " does not exist.");

    auto target = wanted;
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
                continue;

            case AtomicRename::Outcome::acrossVolumes:
            {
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
    const auto target = PresetFileNames::fileForName (presetFile.getParentDirectory(), typedName);
    if (! target.isOk())
        return failure (target.problem);

    const auto read = PresetFile::read (presetFile);
    if (! read.isOk())
        return failure (read.reason);

    SysexReader record;
    record.fillPresetFromMemory (read.bytes);
    record.setPresetName (target.name);
    record.fillMemoryFromPreset();
    const auto& bytes = record.getSysexBlock();

    if (target.file == presetFile)
    {
        if (! AtomicFileWriter::replaceWithData (presetFile, bytes.getData(), bytes.getSize()))
            return failure ("Could not write " + quoted (presetFile) + ".");
        return { presetFile, {} };
    }

    if (ifTaken == IfTaken::refuse && target.file.exists())
        return failure ("A file named " + quoted (target.file) + " already exists in this folder.");

    auto placed = writeNewFile (target.file, bytes);
    if (! placed.isOk())
        return placed;

    if (placed.file != target.file && ifTaken == IfTaken::refuse)
    {
        placed.file.deleteFile();
        return failure ("A file named " + quoted (target.file) + " already exists in this folder.");
    }

    if (! presetFile.deleteFile())
        placed.problem = "The preset was saved as " + quoted (placed.file) + ", but " + quoted (presetFile)
                       + " could not be removed.";
    return placed;
}

Outcome PresetFileOperations::renameFolder (const juce::File& folder, const juce::String& typedName)
{
    const auto checked = PresetFileNames::checkName (typedName);
    if (! checked.isOk())
        return failure (checked.problem);

    if (! folder.isDirectory())
        return failure ("The folder " + quoted (folder) + " does not exist.");

    const auto target = folder.getSiblingFile (checked.name);
    if (target == folder)
        return { folder, {} };

    juce::String error;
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
    if (target.exists())
        return failure ("A folder or file named " + quoted (target) + " already exists here.");

    const auto made = target.createDirectory();
    if (made.failed())
        return failure ("Could not create the folder " + quoted (target) + ": " + made.getErrorMessage());

    return { target, {} };
}
