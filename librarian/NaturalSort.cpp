/*
 * Sorts preset lists by name or by category name through NaturalSort::sort, which takes each key
 * once. categoryText turns a category number into the name shown: number 5 with three names gives
 * the first name, and so does -1.
 */
#include "librarian/NaturalSort.h"

void NaturalSort::sortByName (std::vector<PresetFileInfo>& presets, bool forwards)
{
    sort (presets, [] (const PresetFileInfo& p) { return p.name; }, forwards);
}

void NaturalSort::sortByCategory (std::vector<PresetFileInfo>& presets, const juce::StringArray& categoryNames, bool forwards)
{
    sort (presets, [&] (const PresetFileInfo& p) { return categoryText (p.category, categoryNames); }, forwards);
}

juce::String NaturalSort::categoryText (int category, const juce::StringArray& categoryNames)
{
    if (categoryNames.isEmpty())
        return {};

    return juce::isPositiveAndBelow (category, categoryNames.size()) ? categoryNames[category] : categoryNames[0];
}
