#pragma once

#include <juce_data_structures/juce_data_structures.h>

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
