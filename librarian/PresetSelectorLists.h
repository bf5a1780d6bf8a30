#pragma once

#include "librarian/PresetFileInfo.h"

#include <vector>

/** The lists behind the top bar's category and preset selectors: the presets
    of the selector folder, the category names found among them, and which
    presets a chosen category shows. No component: the editor fills its two
    combo boxes from what this gives.

    Each preset has the item id it keeps in the preset selector whatever
    category is chosen: in a library folder the k-th listed preset has id
    k + 1; in the bank folder a slot's preset has its row + 1, so choosing id
    n always selects slot n - 1, also where an earlier slot has no file. */
class PresetSelectorLists
{
public:
    static constexpr const char* allCategories = "ALL";
    static constexpr const char* noName = "(no name)";

    struct Entry
    {
        int id = 0;
        PresetFileInfo preset;
    };

    struct Item
    {
        int id = 0;
        juce::String text;

        bool operator== (const Item& other) const   { return id == other.id && text == other.text; }
    };

    /** A library folder's listing: proper preset files only, ids 1, 2, 3 ... */
    static std::vector<Entry> fromListing (const std::vector<PresetFileInfo>& presets);

    /** The bank's rows: the rows holding a proper preset, with id row + 1. */
    static std::vector<Entry> fromBankRows (const std::vector<PresetFileInfo>& rows);

    /** A category number's name in the selectors: the name at that position
        of the category file; empty for a number without one. */
    static juce::String categoryName (int category, const juce::StringArray& categoryNames);

    /** How a preset's name shows in the preset selector. */
    static juce::String displayName (const juce::String& presetName);

    void set (std::vector<Entry> entries, juce::StringArray categoryNames);

    const std::vector<Entry>& getEntries() const noexcept         { return entries; }
    const juce::StringArray& getCategoryNames() const noexcept    { return categoryNames; }

    juce::String categoryOf (const PresetFileInfo& preset) const  { return categoryName (preset.category, categoryNames); }

    /** "ALL" (id 1), then each category name found among the presets in the
        order of first occurrence, the k-th found (from 0) with id k + 2. An
        empty name is found like any other but gets no item, and no other name
        takes its id. */
    std::vector<Item> getCategoryItems() const;

    /** The presets whose category name is `category`, or every preset for
        "ALL", with their ids and display names. */
    std::vector<Item> getPresetItems (const juce::String& category) const;

    /** nullptr when no preset has that id. */
    const Entry* findById (int id) const;

    /** The first preset (in listing order) whose category name is `category`. */
    const Entry* findFirstOfCategory (const juce::String& category) const;

private:
    std::vector<Entry> entries;
    juce::StringArray categoryNames;
};
