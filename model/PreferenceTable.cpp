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
