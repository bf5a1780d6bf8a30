#pragma once

#include "librarian/PresetFileOperations.h"

#include <juce_core/juce_core.h>
#include <vector>

class HardwareBankSlots;

/** What the preset table and the library's folder tree do to files: paste,
    drops from the bank, from the preset table and from the file manager,
    category changes, renames and the trash. Nothing here replaces a file the
    user did not name: a taken name gives a numbered one ("X copy 1"), and a
    folder is never merged into another. Every preset file is written through
    the atomic writer. Each action goes on past a file that fails and says,
    per file, what went wrong, in sentences meant for the user.

    No component: any thread. */
class LibraryFileActions
{
public:
    struct Report
    {
        struct Placed
        {
            juce::File from, to;
        };

        std::vector<Placed> placed;     // what was copied or moved, and where it went
        juce::StringArray problems;     // one sentence per file that could not be placed

        bool anyFailed() const noexcept   { return ! problems.isEmpty(); }

        /** Where a moved file went; `file` itself when it was not moved. */
        juce::File whereIs (const juce::File& file) const;
    };

    /** Copies the files at these paths into `folder` under their own file
        names (numbered when taken). Empty paths are skipped. The table's paste. */
    static Report copyInto (const juce::StringArray& paths, const juce::File& folder);

    /** The same for files dragged in from the file manager. With
        skipFilesInsideFolder, a file that already lies in `folder` (at any
        depth) is left where it is. */
    static Report copyDroppedFiles (const juce::StringArray& paths, const juce::File& folder, bool skipFilesInsideFolder);

    /** Copies bank slots into `folder` as preset files named after their
        presets ("Untitled" for an empty name; characters no file name can
        hold become "-"), numbered when taken. Slots that are no rows of the
        bank, or whose file is missing or holds no preset, copy nothing. */
    static Report copyBankSlots (const std::vector<int>& slots, const HardwareBankSlots& bank, const juce::File& folder);

    /** Moves preset files into `folder` under their own names (numbered when
        taken). A file already there stays where it is. */
    static Report movePresets (const juce::Array<juce::File>& presets, const juce::File& folder);

    /** Gives a preset file category `category` (word 17): read afresh, changed
        and replaced atomically. */
    static juce::Result setCategory (const juce::File& presetFile, int category);

    /** Renames a preset and its file as the user typed it (the name checked
        by PresetFileNames). A file name already taken gives a numbered one. */
    static PresetFileOperations::Outcome renamePreset (const juce::File& presetFile, const juce::String& typedName);

    /** Moves files or folders to the user's trash. */
    static Report moveToTrash (const juce::Array<juce::File>& files);

    /** The trash folder that moveToTrash uses on this system; an empty File
        where the system's own call is used. */
    static juce::File getTrashFolder();
};
