#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The LFO clock divider's entries, item id 1 first; item id N stands for the
    parameter value N - 1. Both sound pages with a divider box list these. */
inline constexpr const char* clockDividerChoices[] = {
    "4 Bars", "3 Bars", "2 Bars", "1 Bar +1/2", "1 Bar", "1/2 D", "1T",
    "1/2", "1/4D", "1/2T", "1/4", "1/8D", "1/4T", "1/8",
    "1/16D", "1/8T", "1/16", "1/16T", "1/32", "1/32T", "1/64T",
};

inline constexpr int numClockDividerChoices = (int) (sizeof (clockDividerChoices) / sizeof (clockDividerChoices[0]));
static_assert (numClockDividerChoices == 21);

namespace ClockDivider
{
    /** A read-only, centred list of the divider's entries, blank until the
        poll selects one. */
    inline std::unique_ptr<juce::ComboBox> makeBox (juce::ComboBox::Listener* listener)
    {
        auto box = std::make_unique<juce::ComboBox> ("LFOClockDivider");
        box->setEditableText (false);
        box->setJustificationType (juce::Justification::centred);
        box->setTextWhenNothingSelected ({});
        box->setTextWhenNoChoicesAvailable ("no choice");
        for (int i = 0; i < numClockDividerChoices; ++i)
            box->addItem (clockDividerChoices[i], i + 1);
        box->addListener (listener);
        return box;
    }

    /** The id an arrow selects: up goes toward the first entry, down toward
        the last, each stopping at its end; with nothing selected (id 0) both
        land on the first entry. */
    inline int steppedId (int selectedId, int numItems, bool up)
    {
        if (up)
            return juce::jlimit (1, numItems, selectedId - 1);
        return selectedId < 0 ? 1 : juce::jmin (selectedId + 1, numItems);
    }

    /** Moves the box one entry; its listeners, the editor among them, hear of
        it only when the selection really changed. */
    inline void step (juce::ComboBox& box, bool up)
    {
        box.setSelectedId (steppedId (box.getSelectedId(), box.getNumItems(), up), juce::sendNotificationAsync);
    }

    /** An arrow drawn with the same picture in all states, lit yellow under
        the mouse and while pressed. */
    inline std::unique_ptr<juce::ImageButton> makeArrow (const juce::Image& picture, juce::uint8 downAlpha,
                                                         juce::Button::Listener* listener)
    {
        auto arrow = std::make_unique<juce::ImageButton> ("");
        arrow->setButtonText ("new button");
        arrow->addListener (listener);
        const auto lit = [] (juce::uint8 alpha) { return juce::Colour (255, 255, 0).withAlpha (alpha); };
        arrow->setImages (false, true, true,
                          picture, 1.0f, juce::Colours::transparentBlack,
                          {}, 1.0f, lit (0x25),
                          picture, 1.0f, lit (downAlpha),
                          0.0f);
        return arrow;
    }
}
