#pragma once

#include <juce_core/juce_core.h>

/** Turns names into files. Every name the user types for a preset or a folder
    goes through checkName or fileForName, which refuse what could reach
    outside the folder or what one of the file systems we ship on (Windows,
    macOS, Linux) rejects, with a sentence saying what is wrong. Every new
    file that must not replace an existing one gets its name from
    firstFreeFile: "X.syx", then "X copy 1.syx", "X copy 2.syx", ...

    A name may begin with "~" ("~Lead"): every one of those file systems takes
    it, and a child file is never read as a home folder (JUCE's getChildFile
    is patched so: cmake/juce-patches). */
class PresetFileNames
{
public:
    static constexpr const char* presetExtension = ".syx";

    /** The longest file name, in bytes of UTF-8, that every one of those
        file systems takes (ext4, APFS, NTFS: 255; UTF-8 never takes fewer
        bytes than UTF-16 units). */
    static constexpr size_t maximumNameBytes = 255;

    struct Checked
    {
        juce::String name;      // the typed text without surrounding blanks
        juce::String problem;   // why it cannot be a name; empty when it can

        bool isOk() const noexcept   { return problem.isEmpty(); }
    };

    /** Whether the typed text (blanks at both ends removed) can name a file or
        folder once `extension` is added to it. */
    static Checked checkName (const juce::String& typed, const juce::String& extension = {});

    struct Target
    {
        juce::File file;        // folder + name + extension; empty when refused
        juce::String name;      // the checked name, as the preset should carry it
        juce::String problem;

        bool isOk() const noexcept   { return problem.isEmpty(); }
    };

    /** The file a typed name stands for in `folder`: the name with the
        extension added (a dot in the name stays: "Pad 1.2" gives
        "Pad 1.2.syx"). Whether that file exists is not looked at. */
    static Target fileForName (const juce::File& folder, const juce::String& typed,
                               const juce::String& extension = presetExtension);

    /** `wanted` when nothing of that name exists; otherwise the first free
        numbered name beside it: the name without extension, cut before its
        last " copy" (found without regard to case), + " copy " + n, with n
        counting 1, 2, 3 ... from the first clash, and wanted's extension.
        Where that would be longer than a file name can be, the name is cut
        short before " copy " (whole characters), so a file whose name is
        already as long as can be still gets a numbered copy. An empty File
        when no free name is found. */
    static juce::File firstFreeFile (const juce::File& wanted);

    /** `stem` with as many characters taken off its end as it needs for
        stem + tail to be at most maximumBytes of UTF-8; empty when the tail
        alone is longer. */
    static juce::String shortenedToFit (const juce::String& stem, const juce::String& tail,
                                        size_t maximumBytes = maximumNameBytes);

    /** A file name (without extension) for a preset's own name, which nobody
        typed for a file: characters a file name cannot hold become "-", and a
        name that is empty or still unusable becomes "Untitled". */
    static juce::String fileNameForPreset (const juce::String& presetName);
};
