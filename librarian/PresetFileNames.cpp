/*
 * Checks typed names against the rules of Windows, macOS and Linux file systems, and builds file
 * names from them. checkName trims the text and tries each rule in turn, keeping only the first
 * problem it finds, so the order of the tests decides which sentence the user sees. fileForName
 * and fileNameForPreset both rely on checkName. firstFreeFile probes the disk for a free numbered
 * name and uses shortenedToFit to keep each attempt within maximumNameBytes.
 */
#include "librarian/PresetFileNames.h"

namespace
{
    // Windows refuses these in any name; macOS shows ':' as '/' in its Finder.
    const juce::String forbiddenCharacters ("<>:\"|?*");

    // Control characters here are C0, DEL and the C1 range 0x80 to 0x9F. They are refused in typed
    // names and become "-" in names taken from presets.
    bool isControl (juce::juce_wchar c) noexcept   { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

    bool containsControl (const juce::String& s)
    {
        for (const auto c : s)
            if (isControl (c))
                return true;
        return false;
    }

    /** Device names that Windows keeps for itself whatever extension follows. */
    bool isReservedOnWindows (const juce::String& name)
    {
        // The stem is the text before the first dot, with trailing blanks dropped and upper-cased,
        // so "con .syx", "Aux.txt" and "nul" are all caught.
        const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
        if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
            return true;

        // Only COM1 to COM9 and LPT1 to LPT9 match: "COM0" and "COM10" pass, because the length
        // must be 4 and the last character a digit from 1 to 9.
        return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
            && stem.getLastCharacter() >= '1' && stem.getLastCharacter() <= '9';
    }
}

PresetFileNames::Checked PresetFileNames::checkName (const juce::String& typed, const juce::String& extension)
{
    Checked checked;
    // The name is stored before any test, so a refused name still comes back trimmed. The
    // reference below always reads this trimmed text.
    checked.name = typed.trim();
    const auto& name = checked.name;

    // The chain stops at the first rule that fails, so at most one problem is reported. The final
    // length test counts UTF-8 bytes of name plus extension, so "é" counts as two bytes toward the
    // limit of 255.
    if (name.isEmpty())
        checked.problem = "Please type a name.";
    else if (name == "." || name == "..")
        checked.problem = "\"" + name + "\" cannot be used as a name: it stands for a folder.";
    else if (name.containsAnyOf ("/\\"))
        checked.problem = "A name cannot contain \"/\" or \"\\\": they separate folders.";
    else if (containsControl (name))
        checked.problem = "A name cannot contain control characters such as tabs or line breaks.";
    else if (const auto bad = name.indexOfAnyOf (forbiddenCharacters); bad >= 0)
    {
        // Only the first forbidden character is named. A double quote is spelled out in words,
        // because quoting it would print three quote marks in a row.
        const auto c = name.substring (bad, bad + 1);
        checked.problem = "A name cannot contain " + (c == "\"" ? juce::String ("a double quote") : "\"" + c + "\"")
                        + ". None of < > : \" | ? * may stand in a file name.";
    }
    else if (name.startsWithChar ('.'))
        checked.problem = "A name cannot start with a dot: the file would be hidden.";
    else if (name.endsWithChar ('.'))
        checked.problem = "A name cannot end with a dot.";
    else if (isReservedOnWindows (name))
        checked.problem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().quoted()
                        + " cannot be used as a name: Windows keeps it for a device.";
    else if (strlen ((name + extension).toRawUTF8()) > maximumNameBytes)
        checked.problem = "The name is too long for a file name.";

    return checked;
}

PresetFileNames::Target PresetFileNames::fileForName (const juce::File& folder, const juce::String& typed,
                                                      const juce::String& extension)
{
    const auto checked = checkName (typed, extension);

    Target target;
    target.name = checked.name;
    target.problem = checked.problem;

    if (checked.isOk())
        target.file = folder.getChildFile (checked.name + extension);

    return target;
}

juce::File PresetFileNames::firstFreeFile (const juce::File& wanted)
{
    const auto folder = wanted.getParentDirectory();
    const auto extension = wanted.getFileExtension();
    auto target = wanted;

    // Each pass builds the next name from the previous target. With "Pad.syx" taken, n=1 gives
    // "Pad copy 1.syx". If that is taken too, its stem is cut back to "Pad" and n=2 gives "Pad
    // copy 2.syx".
    for (int n = 1; target.exists(); ++n)
    {
        if (n > 100000)
            return {};

        auto stem = target.getFileNameWithoutExtension();
        // Case is ignored, so "Pad COPY 3" is also cut back to "Pad". "Photocopy" is not cut,
        // because the search includes the leading space.
        const auto cut = stem.lastIndexOfIgnoreCase (" copy");
        if (cut >= 0)
            stem = stem.substring (0, cut);

        const auto tail = " copy " + juce::String (n) + extension;
        target = folder.getChildFile (shortenedToFit (stem, tail) + tail);
    }

    return target;
}

juce::String PresetFileNames::shortenedToFit (const juce::String& stem, const juce::String& tail, size_t maximumBytes)
{
    const auto tailBytes = tail.getNumBytesAsUTF8();
    if (tailBytes > maximumBytes)
        return {};
    if (stem.getNumBytesAsUTF8() + tailBytes <= maximumBytes)
        return stem;

    // Whole characters only, so what is left is still well-formed UTF-8.
    size_t bytes = tailBytes;
    // Walks the stem one code point at a time, adding each character's UTF-8 byte count to the
    // tail's, and stops before the first character that would pass the limit. Example: a 250-byte
    // ASCII stem with " copy 1.syx" (11 bytes) keeps 244 bytes.
    auto end = stem.getCharPointer();
    while (! end.isEmpty())
    {
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (*end);
        if (bytes > maximumBytes)
            break;
        ++end;
    }
    return juce::String (stem.getCharPointer(), end);
}

juce::String PresetFileNames::fileNameForPreset (const juce::String& presetName)
{
    juce::String cleaned;
    // Every character a typed name would be refused for becomes "-", so "Lead/Pad" gives
    // "Lead-Pad". Dots at either end and device names are handled below.
    for (const auto c : presetName)
        cleaned += (isControl (c) || forbiddenCharacters.containsChar (c) || c == '/' || c == '\\')
                       ? juce::String ("-") : juce::String::charToString (c);

    cleaned = cleaned.trim();
    // Dots at the ends are removed rather than replaced, and the blanks they expose are trimmed.
    // Example: ". Pad ." gives "Pad".
    while (cleaned.startsWithChar ('.'))
        cleaned = cleaned.substring (1).trimStart();
    while (cleaned.endsWithChar ('.'))
        cleaned = cleaned.dropLastCharacters (1).trimEnd();

    // Anything checkName still refuses, such as an empty result, a device name or a name that is
    // too long, becomes "Untitled".
    return checkName (cleaned, presetExtension).isOk() ? cleaned : juce::String ("Untitled");
}
