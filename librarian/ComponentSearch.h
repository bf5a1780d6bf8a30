#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Finds components inside windows the program does not build itself (the
    file dialogs JUCE draws), by their type. */
struct ComponentSearch
{
    /** The first component of this type in the tree under `c`, `c` included,
        that `wanted` accepts; nullptr when there is none. */
    template <typename Type, typename Wanted>
    static Type* findInside (juce::Component& c, Wanted wanted)
    {
        if (auto* found = dynamic_cast<Type*> (&c); found != nullptr && wanted (*found))
            return found;
        for (auto* child : c.getChildren())
            if (auto* found = findInside<Type> (*child, wanted))
                return found;
        return nullptr;
    }
};
