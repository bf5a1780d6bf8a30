#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The maker's web site: the target and tooltip of every page's link button. */
inline constexpr const char* makerWebSiteAddress = "https://www.zelk.example";

/** The address to link to: the settings file's "MakerWebSite" when set, so
    the address can change without a new build; otherwise the built-in one. */
inline juce::String makerWebSite (const juce::PropertySet* settings)
{
    const juce::String fallback (makerWebSiteAddress);
    if (settings == nullptr)
        return fallback;

    const auto address = settings->getValue ("MakerWebSite").trim();
    return address.isNotEmpty() ? address : fallback;
}

/** Every page's link button: no visible text of its own (the background
    shows the maker's mark under it), the address as its tooltip. */
inline std::unique_ptr<juce::HyperlinkButton> makeMakerLinkButton (const juce::PropertySet* settings)
{
    const auto site = makerWebSite (settings);
    auto link = std::make_unique<juce::HyperlinkButton> (juce::String(), juce::URL (site));
    link->setTooltip (site);
    link->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xFFE6B95C));
    return link;
}
