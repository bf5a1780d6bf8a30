#include "librarian/PresetShareMail.h"

juce::String PresetShareMail::body (const juce::StringArray& downloadLinks)
{
    juce::String text ("To download the presets, right-click on each link, and select \"save as\" or similar.\n\n");

    for (const auto& link : downloadLinks)
        text << link << "\n\n";

    return text;
}

juce::URL PresetShareMail::link (const juce::String& body)
{
    // Built from parameters, not parsed from one string, so that a "%", "&"
    // or "+" in a link reaches the mail program unchanged.
    return juce::URL ("mailto:").withParameter ("subject", subject).withParameter ("body", body);
}
