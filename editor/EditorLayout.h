#pragma once

#include <string_view>

/** Where the editor window puts its children, shared by the window's resized()
    and by the artwork generator, which prints the top bar's captions around
    the same rectangles. Editor coordinates; construction (= member) order. */
namespace EditorLayout
{
    inline constexpr int windowWidth = 880;
    inline constexpr int windowHeight = 620;
    inline constexpr int topBarHeight = 76;

    /** Every page's link to the maker, over the maker's mark printed on the
        page's background: one size and one place on all pages, in page
        coordinates (the pages lie at 0, topBarHeight). */
    struct Area { int x, y, width, height; };
    inline constexpr Area makerLink { 730, 504, 128, 32 };

    struct Child
    {
        /** The component name, or for a child whose component name is empty
            (namedComponent false) the name of its member. */
        std::string_view name;
        bool namedComponent;
        int x, y, width, height;
        /** Printed on the background next to the control; empty for none. */
        std::string_view caption;
    };

    inline constexpr Child children[] = {
        { "categorySelector_k",      true,  291,  39, 139,  17, "CATEGORY" },
        { "categorySelectorLabel_l", true,  291,  39, 139,  17, "" },
        { "presetSelector_k",        true,  497,  39, 139,  17, "PRESET" },
        { "presetSelectorLabel_l",   true,  497,  38, 139,  17, "" },
        { "PanelUnderTheWood",       false,   0,  76, 880, 544, "" },
        { "PanelExtended",           false,   0,  76, 880, 544, "" },
        { "PanelSorvanta",           false,   0,  76, 880, 544, "" },
        { "PanelPreferences",        false,   0,  76, 880, 544, "" },
        { "PanelLibrarian",          false,   0,  76, 880, 544, "" },
        { "popValue",                false, 984, 344,  60,  15, "" },
        { "openPrefs_k",             true,  792,  31,  62,  32, "SETUP" },
        { "openLibrarian_k",         true,  704,  31,  62,  32, "LIBRARY" },
        { "showSorvanta_k",          true,   32,  32,  62,  32, "MAIN" },
        { "showUnderTheWood_k",      true,  115,  31,  62,  32, "UNDER THE HOOD" },
        { "showExtended_k",          true,  198,  31,  62,  32, "EXTENDED" },
        { "categoryIncrement_k",     true,  439,  38,  16,  20, "" },
        { "categoryDecrement_k",     true,  461,  39,  16,  20, "" },
        { "saveButton",              false, 613,  60,  30,  12, "" },
        { "saveAsButton",            false, 645,  60,  42,  12, "" },
        { "presetIncrement_k",       true,  643,  37,  16,  20, "" },
        { "presetDecrement_k",       true,  666,  38,  16,  20, "" },
    };

    inline constexpr int numChildren = (int) (sizeof (children) / sizeof (children[0]));

    /** The child of that name; the table must hold it (checked at compile
        time when called in a constant expression). */
    constexpr const Child& child (std::string_view name)
    {
        for (const auto& c : children)
            if (c.name == name)
                return c;

        throw "no such child";
    }
}
