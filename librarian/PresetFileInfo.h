#pragma once

#include <juce_core/juce_core.h>

/** What the librarian knows of one file in a folder of presets: where it is,
    its size and modification time as last seen, and, for a proper preset file
    (a regular ".syx" file that PresetFile::read accepts), the preset's name and
    category number. A plain value: lists of these cross threads by copy. */
struct PresetFileInfo
{
    juce::File file;
    juce::int64 size = 0;
    juce::Time modified;

    juce::String name;       // words 1 to 16; empty for a file that is not a proper preset
    int category = 0;        // word 17 as SysexReader::getPresetCategory reads it (at most 128)

    bool isPresetFile = false;
    bool exists = true;      // false only for a bank slot whose slot file is missing

    bool operator== (const PresetFileInfo& other) const
    {
        return file == other.file && size == other.size && modified == other.modified && name == other.name
            && category == other.category && isPresetFile == other.isPresetFile && exists == other.exists;
    }
    bool operator!= (const PresetFileInfo& other) const   { return ! operator== (other); }
};
