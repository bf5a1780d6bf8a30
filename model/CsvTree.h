#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reads the embedded semicolon-separated tables into value trees.

    Both tables follow the same rules: lines end at a line feed, cells are
    split at every ';' with no quote handling, the first line names the
    columns, cell 1 of each row names its child, and a cell loses one leading
    and one trailing quote (double or single) when it has them.
*/
class CsvTree
{
public:
    /** Builds a tree of type rootType with one child per usable row. When
        collapseDoubledQuotes is set, every "" in the text becomes " first. */
    static juce::ValueTree parse (const void* data, int sizeInBytes,
                                  const juce::Identifier& rootType,
                                  bool collapseDoubledQuotes);

    /** Letters, digits and _-:#@$% only, and not empty. */
    static bool isUsableName (const juce::String& name);

    static juce::String unquote (const juce::String& cell);

    /** Splits at every separator; consecutive separators give empty cells, an
        empty line gives no cells. */
    static juce::StringArray splitCells (const juce::String& line);
};
