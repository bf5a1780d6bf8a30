#pragma once

#include <juce_core/juce_core.h>

/** The e-mail that hands shared presets on: a short introduction, then one
    download link per preset, each followed by an empty line. */
class PresetShareMail
{
public:
    static constexpr const char* subject = "Zelk Sorvanta - Share preset";

    static juce::String body (const juce::StringArray& downloadLinks);

    /** A "mailto:" link without a recipient: the user's mail program opens a
        new message with the subject and the body filled in. URL escapes both
        when the link is opened. */
    static juce::URL link (const juce::String& body);
};
