#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** The embedded table of the instrument's global settings. Its parser lives
    here so that the model can name the words of a global-settings dump
    without the preferences page. */
class PreferenceTable
{
public:
    /** Builds a "DATA" tree, one child per row, typed by its Name. */
    static juce::ValueTree createValueTreeFromCsvBinary (const void* data, int sizeInBytes);

    /** The tree of the embedded table. */
    static juce::ValueTree createEmbeddedTree();

    /** A word of the global-settings dump and the settings key it is stored
        under. */
    struct GlobalSettingKey
    {
        int word;
        juce::String name;
    };

    /** Every word from 0 to 28 that a row of the embedded table names by its
        StructureID (compared as decimal text), with that row's Name, ordered
        by word and then by row. Read from the table once per process, not
        at every dump. */
    static const std::vector<GlobalSettingKey>& getGlobalSettingKeys();
};
