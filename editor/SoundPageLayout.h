#pragma once

#include <cstddef>
#include <string_view>

/** The shape of the sound pages' layout tables. Each page keeps one table of
    its controls, read both by the page's resized() and by the artwork
    generator, which prints every caption and section title of the page's
    background around the same rectangles. */
namespace SoundPageLayout
{
    /** The pages lie below the window's top bar. */
    inline constexpr int pageY = 76;

    enum class Kind { knob, hiddenSlider, pointerKnob, switchButton, comboBox, arrowButton, led, linkButton };

    struct Control
    {
        /** The component name (a parameter's Name), or for a control whose
            component name is empty (namedComponent false) its member's name. */
        std::string_view name;
        bool namedComponent;
        Kind kind;
        int x, y, width, height;
        /** Printed on the background; empty for none. */
        std::string_view caption;
        /** The panel section the control belongs to; empty for none. */
        std::string_view section;
    };

    /** The control of that name; the table must hold it (checked at compile
        time when called in a constant expression). */
    template <std::size_t N>
    constexpr const Control& find (const Control (&table)[N], std::string_view name)
    {
        for (const auto& c : table)
            if (c.name == name)
                return c;

        throw "no such control";
    }
}
