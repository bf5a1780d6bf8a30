#pragma once

#include "librarian/PresetFileInfo.h"
#include "librarian/PresetFolderScanner.h"

#include <memory>
#include <vector>

/** What the preset table shows, without painting anything: the presets of one
    listed folder (each with its fileId, its position in the listing), the rows
    that the search leaves, in listing or sorted order, and the category names
    the rows show.

    A row action always goes from the row to its fileId and from there to the
    file, because sorting reorders the rows and the search leaves presets
    without rows.

    The listing itself (list()) reads the disk and may run on any thread; the
    rest belongs to the thread that owns the object (the message thread). */
class PresetTableRows
{
public:
    /** A folder as the table lists it. */
    struct Listing
    {
        juce::File folder;
        bool folderFound = false;                 // false: nothing changes when it is shown
        bool stopped = false;                     // given up: never to be shown
        std::vector<PresetFileInfo> presets;      // proper preset files, natural order of their paths
        juce::StringArray categoryNames;          // empty when the category file is missing or unreadable
        int placesColumn = 0;                     // the column `places` holds the order of (0: none)
        std::vector<int> places;                  // as placesIn() finds them
    };

    /** Lists a folder (and its subfolders when asked) through the scanner's
        cache, with the category names of `categoriesFile`, and finds each
        preset's place in the order of `sortColumn` (1 or 2; none for any
        other), so rows sorted by it cost the owning thread next to nothing.
        Gives up soon after `stop` is raised. Any thread. */
    static Listing list (PresetFolderScanner& scanner, const juce::File& folder, bool includeSubfolders,
                         const juce::File& categoriesFile, int sortColumn = 0, const std::atomic<bool>* stop = nullptr);

    /** What list() does for `sortColumn`, for a listing made without it. */
    static void findPlacesFor (Listing& listing, int sortColumn, const std::atomic<bool>* stop);

    /** Takes a listing: every preset gets the fileId of its position, and the
        presets whose name contains searchText (without regard to case; all of
        them when it is empty) get a row, in listing order, so any earlier sort
        is gone. A listing whose folder was not found changes nothing. Returns
        whether the rows were replaced. */
    bool show (Listing listing, const juce::String& searchText);

    /** Filters the presets held again by this searchText, as show() would
        have, without a new listing (rows in listing order, any sort gone). */
    void filter (const juce::String& searchText);

    /** Whether this listing holds the presets and category names held now.
        Reads only what it is given: any thread may ask, with getPresets()
        taken on the owning thread. */
    static bool holdsSame (const Listing& listing, const std::vector<PresetFileInfo>& presets,
                           const juce::StringArray& categoryNames);

    const juce::File& getFolder() const noexcept   { return folder; }
    int getNumRows() const noexcept                { return (int) rows.size(); }
    int getNumPresets() const noexcept             { return (int) presets->size(); }

    /** The presets held, shared and never changed in place, so another
        thread may read them while this object goes on. */
    std::shared_ptr<const std::vector<PresetFileInfo>> getPresets() const noexcept   { return presets; }

    /** The fileId shown in a row; -1 for a row that does not exist. */
    int getFileId (int row) const noexcept;

    /** The preset of a fileId; nullptr for one outside the listing. */
    const PresetFileInfo* getPreset (int fileId) const noexcept;

    juce::File getFile (int fileId) const;
    juce::String getPresetName (int fileId) const;   // empty when there is no such preset
    int getCategoryId (int fileId) const;            // 0 when there is no such preset

    /** The category name a preset shows: the name at its category number, the
        first name for a number past the last, empty without category names. */
    juce::String getCategoryText (int fileId) const;

    const juce::StringArray& getCategoryNames() const noexcept   { return categoryNames; }

    /** Sorts the rows naturally ("Pad 2" before "Pad 10", letters without
        regard to case) by column 1 (the category text) or 2 (the name; an
        empty one sorts as "(empty)"), forwards or backwards; rows that
        compare equal keep their order. Column 0, and any other, does nothing. */
    void sort (int columnId, bool forwards);

    /** The files of these rows, in ascending row order; rows that do not
        exist are left out. */
    juce::Array<juce::File> getFilesOfRows (const juce::SparseSet<int>& selectedRows) const;

private:
    juce::File folder;
    std::shared_ptr<const std::vector<PresetFileInfo>> presets
        = std::make_shared<const std::vector<PresetFileInfo>>();   // indexed by fileId; replaced whole
    std::vector<int> rows;                 // fileIds, in row order
    juce::StringArray categoryNames;

    /** Each preset's place (by fileId) in the order of a column, equal texts
        sharing one: made once per listing and column (by the listing itself
        for the column it was asked for), so the rows of every later search
        are put in that order without comparing texts again. */
    const std::vector<int>& placesIn (int columnId);

    /** Empty when given up. */
    static std::vector<int> findPlaces (const std::vector<PresetFileInfo>& presets, const juce::StringArray& categoryNames,
                                        int columnId, const std::atomic<bool>* stop);
    std::vector<int> places;
    int placesColumn = 0;                  // the column `places` are for; 0: none yet
};
