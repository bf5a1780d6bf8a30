/*
 * Builds the selector entries from a library listing or the bank's rows, then answers the top
 * bar's selectors from the entries and category names last given to set(). Every query reads the
 * entries in their stored order and keeps each entry's own id.
 */
#include "librarian/PresetSelectorLists.h"

std::vector<PresetSelectorLists::Entry> PresetSelectorLists::fromListing (const std::vector<PresetFileInfo>& presets)
{
    std::vector<Entry> result;
    result.reserve (presets.size());
    for (const auto& p : presets)
        if (p.isPresetFile)
            result.push_back ({ (int) result.size() + 1, p });
    return result;
}

std::vector<PresetSelectorLists::Entry> PresetSelectorLists::fromBankRows (const std::vector<PresetFileInfo>& rows)
{
    std::vector<Entry> result;
    for (size_t row = 0; row < rows.size(); ++row)
        if (rows[row].exists && rows[row].isPresetFile)
            result.push_back ({ (int) row + 1, rows[row] });
    return result;
}

juce::String PresetSelectorLists::categoryName (int category, const juce::StringArray& categoryNames)
{
    // Only positions 0 to size - 1 have a name; -1 or size gives an empty string.
    return juce::isPositiveAndBelow (category, categoryNames.size()) ? categoryNames[category] : juce::String();
}

juce::String PresetSelectorLists::displayName (const juce::String& presetName)
{
    return presetName.isEmpty() ? juce::String (noName) : presetName;
}

void PresetSelectorLists::set (std::vector<Entry> newEntries, juce::StringArray newCategoryNames)
{
    entries = std::move (newEntries);
    categoryNames = std::move (newCategoryNames);
}

std::vector<PresetSelectorLists::Item> PresetSelectorLists::getCategoryItems() const
{
    juce::StringArray found;
    for (const auto& e : entries)
        found.addIfNotAlreadyThere (categoryOf (e.preset));

    std::vector<Item> items { { 1, allCategories } };
    for (int k = 0; k < found.size(); ++k)
        if (found[k].isNotEmpty())
            items.push_back ({ k + 2, found[k] });
    return items;
}

std::vector<PresetSelectorLists::Item> PresetSelectorLists::getPresetItems (const juce::String& category) const
{
    std::vector<Item> items;
    for (const auto& e : entries)
        if (category == allCategories || categoryOf (e.preset) == category)
            items.push_back ({ e.id, displayName (e.preset.name) });
    return items;
}

const PresetSelectorLists::Entry* PresetSelectorLists::findById (int id) const
{
    for (const auto& e : entries)
        if (e.id == id)
            return &e;
    return nullptr;
}

const PresetSelectorLists::Entry* PresetSelectorLists::findFirstOfCategory (const juce::String& category) const
{
    for (const auto& e : entries)
        if (categoryOf (e.preset) == category)
            return &e;
    return nullptr;
}
