/*
 * Builds and holds the rows of the preset table. list() scans a folder through the scanner and,
 * when given a sort column, finds each preset's rank for it. show() takes a listing, keeping the
 * presets behind a shared pointer that is replaced whole, and filter() rebuilds the rows of
 * fileIds from the search text. sort() reorders those fileIds by the ranks from placesIn(), which
 * reuses the ranks found with the listing when their column matches and otherwise computes them
 * once and keeps them.
 */
#include "librarian/PresetTableRows.h"
#include "librarian/CategoryFile.h"
#include "librarian/NaturalSort.h"

PresetTableRows::Listing PresetTableRows::list (PresetFolderScanner& scanner, const juce::File& folder,
                                                bool includeSubfolders, const juce::File& categoriesFile,
                                                int sortColumn, const std::atomic<bool>* stop)
{
    Listing listing;
    listing.folder = folder;

    // The category file is read anew for every listing.
    const CategoryFile categories (categoriesFile);
    listing.categoryNames = categories.getNames();

    PresetFolderScanner::Options options;
    options.includeSubfolders = includeSubfolders;
    options.orderByFileName = true;
    options.accept = PresetFolderScanner::Accept::presetFiles;
    options.stop = stop;

    auto scanned = scanner.scan (folder, options);
    listing.folderFound = scanned.folderFound;
    listing.stopped = scanned.stopped;
    listing.presets = std::move (scanned.files);

    findPlacesFor (listing, sortColumn, stop);
    return listing;
}

void PresetTableRows::findPlacesFor (Listing& listing, int sortColumn, const std::atomic<bool>* stop)
{
    // A stopped listing is never shown, so it gets no places; only columns 1 and 2 have them.
    if (listing.stopped || (sortColumn != 1 && sortColumn != 2))
        return;

    listing.places = findPlaces (listing.presets, listing.categoryNames, sortColumn, stop);
    // Read after findPlaces, so a stop raised while it ran marks the listing stopped.
    listing.stopped = stop != nullptr && stop->load();
    // findPlaces returns empty when it gave up; placesColumn then stays 0 and sort() finds the
    // places on the owning thread.
    listing.placesColumn = listing.places.size() == listing.presets.size() ? sortColumn : 0;
}

bool PresetTableRows::show (Listing listing, const juce::String& searchText)
{
    // The folder is taken even when it was not found, while the presets and rows held stay as they
    // were.
    folder = listing.folder;
    if (! listing.folderFound)
        return false;

    presets = std::make_shared<const std::vector<PresetFileInfo>> (std::move (listing.presets));
    categoryNames = std::move (listing.categoryNames);
    places = std::move (listing.places);
    // Places are used only when they cover every preset, so sort() never indexes past their end.
    placesColumn = places.size() == presets->size() ? listing.placesColumn : 0;
    filter (searchText);
    return true;
}

void PresetTableRows::filter (const juce::String& searchText)
{
    rows = PresetFolderScanner::filterByName (*presets, searchText);
}

bool PresetTableRows::holdsSame (const Listing& listing, const std::vector<PresetFileInfo>& heldPresets,
                                 const juce::StringArray& heldCategoryNames)
{
    return listing.folderFound && listing.categoryNames == heldCategoryNames && listing.presets == heldPresets;
}

int PresetTableRows::getFileId (int row) const noexcept
{
    return juce::isPositiveAndBelow (row, (int) rows.size()) ? rows[(size_t) row] : -1;
}

const PresetFileInfo* PresetTableRows::getPreset (int fileId) const noexcept
{
    // presets is never null: it starts as an empty vector and show() only replaces it with a new
    // one.
    return juce::isPositiveAndBelow (fileId, (int) presets->size()) ? &(*presets)[(size_t) fileId] : nullptr;
}

juce::File PresetTableRows::getFile (int fileId) const
{
    const auto* preset = getPreset (fileId);
    return preset != nullptr ? preset->file : juce::File();
}

juce::String PresetTableRows::getPresetName (int fileId) const
{
    const auto* preset = getPreset (fileId);
    return preset != nullptr ? preset->name : juce::String();
}

int PresetTableRows::getCategoryId (int fileId) const
{
    const auto* preset = getPreset (fileId);
    return preset != nullptr ? preset->category : 0;
}

juce::String PresetTableRows::getCategoryText (int fileId) const
{
    return NaturalSort::categoryText (getCategoryId (fileId), categoryNames);
}

void PresetTableRows::sort (int columnId, bool forwards)
{
    if (columnId != 1 && columnId != 2)
        return;

    // Stable: rows of one place keep the order they have.
    const auto& place = placesIn (columnId);
    std::stable_sort (rows.begin(), rows.end(), [&] (int a, int b)
    {
        // Ranks are compared, so presets with equal texts tie and the stable sort keeps their row
        // order.
        return forwards ? place[(size_t) a] < place[(size_t) b] : place[(size_t) a] > place[(size_t) b];
    });
}

const std::vector<int>& PresetTableRows::placesIn (int columnId)
{
    if (placesColumn == columnId)
        return places;

    // Found on this thread without a stop, replacing the places kept for the other column.
    places = findPlaces (*presets, categoryNames, columnId, nullptr);
    placesColumn = columnId;
    return places;
}

std::vector<int> PresetTableRows::findPlaces (const std::vector<PresetFileInfo>& presets, const juce::StringArray& categoryNames,
                                              int columnId, const std::atomic<bool>* stop)
{
    std::vector<juce::String> keys;
    keys.reserve (presets.size());
    for (const auto& preset : presets)
        keys.push_back (columnId == 1 ? NaturalSort::categoryText (preset.category, categoryNames)
                                      : preset.name.isEmpty() ? juce::String ("(empty)") : preset.name);

    // order holds the indices of keys in sorted order; a shorter one means the sort gave up.
    const auto order = NaturalSort::order (keys, true, stop);
    if (order.size() != keys.size())
        return {};

    std::vector<int> found (keys.size(), 0);
    int place = 0;
    for (size_t i = 0; i < order.size(); ++i)
    {
        // A rank rises only where a key differs from the one before it. E.g. keys "Pad 10",
        // "Bass", "Pad 2" give the order 1, 2, 0 and found = [2, 0, 1].
        if (i > 0 && NaturalSort::compare (keys[order[i - 1]], keys[order[i]]) != 0)
            ++place;
        found[order[i]] = place;
    }
    return found;
}

juce::Array<juce::File> PresetTableRows::getFilesOfRows (const juce::SparseSet<int>& selectedRows) const
{
    juce::Array<juce::File> files;
    for (int i = 0; i < selectedRows.size(); ++i)
        if (const auto* preset = getPreset (getFileId (selectedRows[i])))
            files.add (preset->file);
    return files;
}
