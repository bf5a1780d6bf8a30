#pragma once

#include <string_view>

/** Where the librarian page puts its children, shared by the page's
    resized() and by the artwork generator, which prints the captions, the
    list headings and the frames of the page's pictures around the same
    rectangles. Page coordinates (the page lies at 0, 76 in the window; its
    pictures cover the whole 880 x 620 window and are drawn 76 pixels up);
    construction (= member) order. */
namespace LibrarianPageLayout
{
    inline constexpr int pageY = 76;
    inline constexpr int pageWidth = 880, pageHeight = 544;
    inline constexpr int pictureWidth = 880, pictureHeight = 620;

    enum class Kind
    {
        list,           // one of the three lists: framed, its caption is its heading
        overlay,        // lies over a list when shown (the category editor)
        pushButton,     // 62 x 32 picture button, caption above
        checkBox,       // the auto-send box: a printed square, caption above
        searchField,    // printed well, caption above
        clearButton,    // the search field's clear mark, inside its well
        sortArrow,      // a column's sort arrow; its caption is the column heading left of it
        hidden          // below the page: never seen
    };

    struct Child
    {
        std::string_view name;      // the page's member
        Kind kind;
        int x, y, width, height;
        std::string_view caption;   // printed on the page's pictures; empty for none
    };

    inline constexpr Child children[] = {
        { "presetsDisplay",         Kind::list,        290,  89, 320, 444, "PRESETS" },
        { "categoriesEditor",       Kind::overlay,     290,  89, 320, 444, "" },
        { "autoSendToggle",         Kind::checkBox,    815,  37,  15,  15, "AUTO SEND" },
        { "presetsBrowser",         Kind::list,         23,  88, 266, 446, "LIBRARY" },
        { "hardwareBank",           Kind::list,        621,  89, 241, 444, "HARDWARE BANK" },
        { "searchEditor",           Kind::searchField, 441,  35, 151,  19, "SEARCH" },
        { "searchSubfoldersToggle", Kind::hidden,      336, 568,  11,  11, "" },
        { "clearSearchButton",      Kind::clearButton, 596,  39,  11,  11, "" },
        { "sortByCategoryToggle",   Kind::sortArrow,   424,  80,  10,   8, "CATEGORY" },
        { "sortByNameToggle",       Kind::sortArrow,   576,  78,  10,   8, "NAME" },
        { "importBankButton",       Kind::pushButton,   33,  28,  62,  32, "IMPORT BANK" },
        { "exportBankButton",       Kind::pushButton,  116,  28,  62,  32, "EXPORT BANK" },
        { "newFolderButton",        Kind::pushButton,  199,  28,  62,  32, "NEW FOLDER" },
        { "editCategoriesToggle",   Kind::pushButton,  283,  28,  62,  32, "EDIT CATEGORIES" },
        { "shareButton",            Kind::pushButton,  366,  28,  62,  32, "SHARE PRESETS" },
        { "getBankButton",          Kind::pushButton,  632,  28,  62,  32, "GET BANK" },
        { "sendModifiedButton",     Kind::pushButton,  704,  28,  62,  32, "SEND CHANGES" },
    };

    inline constexpr int numChildren = (int) (sizeof (children) / sizeof (children[0]));
    static_assert (numChildren == 17);

    /** The child of that member name; the table must hold it (checked at
        compile time when called in a constant expression). */
    constexpr const Child& child (std::string_view name)
    {
        for (const auto& c : children)
            if (c.name == name)
                return c;

        throw "no such child";
    }

    /** The bank's first column (the slot number) is this wide. */
    inline constexpr int bankSlotColumnWidth = 58;
}
