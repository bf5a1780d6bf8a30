#pragma once

#include "librarian/PresetFileInfo.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <vector>

/** The librarian's one ordering of names: natural ("Pad 2" before "Pad 10":
    runs of digits by their value), letters without regard to case, and
    stable, so items that compare equal keep the order they came in (also
    when sorting backwards). */
class NaturalSort
{
public:
    /** Negative, zero or positive, as a before b, equal, or after. */
    static int compare (const juce::String& a, const juce::String& b) noexcept   { return a.compareNatural (b, false); }

    /** The positions of `keys` in sorted order. Given up, with no positions,
        soon after `stop` is raised (from any thread): sorting many thousands
        of names takes a while. */
    static std::vector<size_t> order (const std::vector<juce::String>& keys, bool forwards,
                                      const std::atomic<bool>* stop = nullptr)
    {
        struct GivenUp {};

        std::vector<size_t> positions (keys.size());
        std::iota (positions.begin(), positions.end(), (size_t) 0);
        size_t comparisons = 0;
        try
        {
            std::stable_sort (positions.begin(), positions.end(), [&] (size_t a, size_t b)
            {
                if (stop != nullptr && (++comparisons & 1023) == 0 && stop->load (std::memory_order_relaxed))
                    throw GivenUp {};

                const auto c = compare (keys[a], keys[b]);
                return forwards ? c < 0 : c > 0;
            });
        }
        catch (const GivenUp&)
        {
            return {};
        }
        return positions;
    }

    /** Puts items in the order of `positions` (as order() gives it). */
    template <typename Item>
    static void arrange (std::vector<Item>& items, const std::vector<size_t>& positions)
    {
        std::vector<Item> arranged;
        arranged.reserve (items.size());
        for (auto i : positions)
            arranged.push_back (std::move (items[i]));
        items = std::move (arranged);
    }

    /** Sorts items by the text keyOf (item) gives; each key is taken once. */
    template <typename Item, typename KeyFunction>
    static void sort (std::vector<Item>& items, KeyFunction&& keyOf, bool forwards)
    {
        std::vector<juce::String> keys;
        keys.reserve (items.size());
        for (const auto& item : items)
            keys.push_back (keyOf (item));

        arrange (items, order (keys, forwards));
    }

    static void sortByName (std::vector<PresetFileInfo>& presets, bool forwards);

    /** By the name of each preset's category (categoryText). */
    static void sortByCategory (std::vector<PresetFileInfo>& presets, const juce::StringArray& categoryNames, bool forwards);

    /** The category name the preset table shows for a category number: the
        name at that position, the first name when the number lies past the
        last, and empty text when there are no names. */
    static juce::String categoryText (int category, const juce::StringArray& categoryNames);
};
