/*
 * Turns the librarian's drag descriptions into preset files or bank slot numbers, and builds them
 * back; the two builders write the same token forms that parse reads.
 */
#include "librarian/DragDescription.h"

DragDescription::Parsed DragDescription::parse (const juce::String& description)
{
    // Double quotes group a token, so a quoted preset path containing spaces stays one token.
    auto tokens = juce::StringArray::fromTokens (description, " \t\r\n", "\"");
    tokens.removeEmptyStrings();
    const auto joined = tokens.joinIntoString (" ");

    Parsed parsed;

    // A preset token anywhere in the text makes this a preset drag, while a bank drag must start
    // with the bank prefix.
    if (joined.contains (presetPrefix))
    {
        parsed.source = Source::presetTable;
        for (const auto& token : tokens)
        {
            const auto unquoted = token.unquoted();
            if (! unquoted.containsIgnoreCase (presetPrefix))
                continue;

            const auto path = unquoted.fromFirstOccurrenceOf (presetPrefix, false, true);
            if (juce::File::isAbsolutePath (path))
                parsed.presetFiles.add (juce::File (path));
        }
    }
    else if (joined.startsWith (bankPrefix))
    {
        parsed.source = Source::hardwareBank;
        for (const auto& token : tokens)
        {
            const auto number = token.fromFirstOccurrenceOf (bankPrefix, false, true);
            // At most six digits keeps getIntValue within an int; "HardwareBank3 HardwareBank10"
            // gives slots 3 and 10, while "HardwareBankx" is skipped.
            if (number.isNotEmpty() && number.length() <= 6 && number.containsOnly ("0123456789"))
                parsed.bankSlots.push_back (number.getIntValue());
        }
    }

    return parsed;
}

juce::String DragDescription::forPresetFiles (const juce::Array<juce::File>& files)
{
    juce::StringArray tokens;
    for (const auto& f : files)
        tokens.add ((presetPrefix + f.getFullPathName()).quoted());
    return tokens.joinIntoString (" ");
}

juce::String DragDescription::forBankSlots (const std::vector<int>& slots)
{
    juce::StringArray tokens;
    for (auto slot : slots)
        tokens.add (bankPrefix + juce::String (slot));
    return tokens.joinIntoString (" ");
}
