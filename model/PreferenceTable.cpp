/*
 * Parses the embedded preferences CSV into a "DATA" tree and maps the words of a global-settings
 * dump to settings keys. That map is built once, on the first call, in a function-local static.
 */
#include "model/PreferenceTable.h"
#include "model/CsvTree.h"

#include <BinaryData.h>

juce::ValueTree PreferenceTable::createValueTreeFromCsvBinary (const void* data, int sizeInBytes)
{
    return CsvTree::parse (data, sizeInBytes, "DATA", true);
}

juce::ValueTree PreferenceTable::createEmbeddedTree()
{
    return createValueTreeFromCsvBinary (BinaryData::PREFERENCES_csv, BinaryData::PREFERENCES_csvSize);
}

const std::vector<PreferenceTable::GlobalSettingKey>& PreferenceTable::getGlobalSettingKeys()
{
    static const auto keys = []
    {
        std::vector<GlobalSettingKey> result;
        const auto table = createEmbeddedTree();

        // Words form the outer loop, so keys come out ordered by word and then by row. A
        // StructureID must equal the plain decimal text, so "07" matches no word.
        for (int word = 0; word <= 28; ++word)
            for (const auto& row : table)
                if (row["StructureID"].toString() == juce::String (word))
                    result.push_back ({ word, row["Name"].toString() });

        return result;
    }();

    return keys;
}
