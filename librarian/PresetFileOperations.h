#pragma once

#include <juce_core/juce_core.h>

/** Copies, moves and renames of preset files and library folders that never
    replace what the user did not ask to replace: a taken name gives the
    numbered name of PresetFileNames::firstFreeFile ("X copy 1"), or the
    operation is refused, as the caller chooses. A new file appears whole or
    not at all (written beside its target, then moved into place without
    replacing anything). Every operation says what went wrong in a sentence
    meant for the user. Any thread; none touches a component. */
class PresetFileOperations
{
public:
    enum class IfTaken
    {
        pickNumberedName,   // "X copy 1", "X copy 2", ...
        refuse              // fail with a message naming the existing file
    };

    struct Outcome
    {
        juce::File file;        // where the file or folder is now (or was put)
        juce::String problem;   // empty on success

        bool isOk() const noexcept   { return problem.isEmpty(); }
    };

    /** Copies `source` (any file) to `wanted`, or to a numbered name beside it
        when that is taken. */
    static Outcome copyToNewFile (const juce::File& source, const juce::File& wanted);

    /** Moves `source` (a file) to `wanted`. Moving a file onto itself does
        nothing and succeeds. Across volumes the file is copied, then the
        original removed. */
    static Outcome moveFile (const juce::File& source, const juce::File& wanted, IfTaken ifTaken);

    /** Renames a preset as the user typed it: the name goes into the preset
        (at most 16 characters) and the file becomes name + ".syx" in the same
        folder (the whole typed name). The name inside is replaced first,
        then the file is renamed in one step, so a crash leaves the preset
        under one file name only (the old one, with the new name inside, when
        it strikes between the two). */
    static Outcome renamePreset (const juce::File& presetFile, const juce::String& typedName, IfTaken ifTaken);

    /** Renames a library folder. A name already taken is refused: one folder
        never merges into another. */
    static Outcome renameFolder (const juce::File& folder, const juce::String& typedName);

    /** Makes a new folder inside `parent`; a name already taken is refused. */
    static Outcome createFolder (const juce::File& parent, const juce::String& typedName);

    /** Writes `bytes` as a new file at `wanted`, or at a numbered name beside
        it when that is taken. */
    static Outcome writeNewFile (const juce::File& wanted, const juce::MemoryBlock& bytes);
};
