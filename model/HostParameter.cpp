#include "model/HostParameter.h"
#include "model/PluginAudioProcessor.h"

#include <cmath>

namespace
{
    /** JUCE's number reader adds up an exponent's digits in an int, which
        overflows past nine digits (undefined behaviour; in practice
        "0.5e-4294967296" reads as 0.5). An exponent of more than eight
        significant digits is beyond any float either way, so its digits are
        read as 99999999, which gives the same zero or infinity. */
    juce::String withBoundedExponent (const juce::String& text)
    {
        constexpr int maximumDigits = 8;
        juce::String result;
        auto p = text.getCharPointer();

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();
            result += juce::String::charToString (c);

            if (c != 'e' && c != 'E')
                continue;

            if (*p == '+' || *p == '-')
                result += juce::String::charToString (p.getAndAdvance());

            while (*p == '0')
                result += juce::String::charToString (p.getAndAdvance());

            juce::String digits;
            while (p.isDigit())
                digits += juce::String::charToString (p.getAndAdvance());

            result += digits.length() > maximumDigits ? juce::String::repeatedString ("9", maximumDigits) : digits;
        }

        return result;
    }
}

HostParameter::HostParameter (PluginAudioProcessor& m, int i) : model (m), index (i) {}

float HostParameter::getValue() const
{
    return model.parameters.getHostValue (index);
}

void HostParameter::setValue (float newValue)
{
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    model.setParameter (index, newValue);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
}

float HostParameter::getDefaultValue() const
{
    // Hosts get no default of ours: the table's defaults belong to the
    // "Default" program.
    return 0.0f;
}

juce::String HostParameter::getName (int maximumStringLength) const
{
    return model.parameters.getParameterName (index).substring (0, maximumStringLength);
}

juce::String HostParameter::getLabel() const
{
    return {};
}

juce::String HostParameter::getText (float value, int maximumStringLength) const
{
    return model.parameters.getTextForHostValue (index, value).substring (0, maximumStringLength);
}

float HostParameter::getValueForText (const juce::String& text) const
{
    // A list parameter is named by its entries; any other shows its 0..1 value.
    if (const auto* row = model.parameters.getRow (index); row != nullptr && row->type != "float" && row->type.isNotEmpty())
    {
        for (int v = row->minimumInt; v <= row->maximumInt; ++v)
        {
            const float hostValue = model.parameters.convertTo01 (index, (float) v);
            if (model.parameters.getTextForHostValue (index, hostValue).trim() == text.trim())
                return hostValue;
        }
    }

    // "nan" reads like any other text that is no number; "inf" saturates.
    const auto value = withBoundedExponent (text).getFloatValue();
    return std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
}
