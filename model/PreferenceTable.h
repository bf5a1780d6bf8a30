#pragma once

#include <juce_data_structures/juce_data_structures.h>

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
};
