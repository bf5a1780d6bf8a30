#include "librarian/DroppedFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if ! JUCE_WINDOWS
 #include <dirent.h>
#endif

namespace
{
    const char* const whatIsLost = " (blanks at the end of a name, and bytes that are not text, are lost on the way from the file manager).";
}

juce::String DroppedFiles::refusalFor (const juce::String& path)
{
   #if JUCE_WINDOWS
    // Windows hands a drop over as UTF-16 names, untrimmed: nothing is lost.
    juce::ignoreUnused (path);
    return {};
   #else
    const auto bytes = path.toStdString();
    std::vector<std::string> parts;
    for (size_t start = 0; start <= bytes.size();)
    {
        const auto end = std::min (bytes.find ('/', start), bytes.size());
        parts.push_back (bytes.substr (start, end - start));
        start = end + 1;
    }

    // The name the user sees: the last part that is not empty.
    juce::String fileName;
    for (const auto& part : parts)
        if (! part.empty())
            fileName = juce::String::fromUTF8 (part.data(), (int) part.size()).quoted();

    std::string folder;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        // An empty last part (a path ending in "/") is checked too: a name
        // of blanks alone would have been cut down to it.
        const auto& part = parts[i];
        const bool last = i + 1 == parts.size();
        if (part.empty() && ! last)
            continue;

        // A name without U+FFFD reads as itself, except the last, which
        // blanks cut from its end could have come from.
        const auto text = juce::String::fromUTF8 (part.data(), (int) part.size());
        if (last || text.containsChar (0xfffd))
        {
            const auto& names = namesIn (folder.empty() ? "/" : folder);
            const auto [from, to] = (last ? names.byTextWithoutEndBlanks : names.byText).equal_range (text);
            bool itself = false, another = false;
            for (auto entry = from; entry != to; ++entry)
                (entry->second == part ? itself : another) = true;

            if (another && itself)
                return last ? fileName + " was not copied: another file in its folder has a name that reads the same,"
                                         " and the one dropped cannot be told from it."
                            : fileName + " was not copied: another folder beside " + text.quoted() + " has a name that reads"
                                         " the same, and the one dropped cannot be told from it.";
            if (another)
                return last ? fileName + " was not copied: its name as dropped cannot be read back" + whatIsLost
                            : fileName + " was not copied: the name of its folder " + text.quoted() + " as dropped"
                                         " cannot be read back" + whatIsLost;
        }

        folder += "/" + part;
    }
    return {};
   #endif
}

const DroppedFiles::Names& DroppedFiles::namesIn (const std::string& folder)
{
    auto [entry, isNew] = listings.try_emplace (folder);
   #if ! JUCE_WINDOWS
    if (isNew)
        if (DIR* dir = ::opendir (folder.c_str()))
        {
            while (const auto* e = ::readdir (dir))
            {
                if (std::strcmp (e->d_name, ".") == 0 || std::strcmp (e->d_name, "..") == 0)
                    continue;
                const auto text = juce::String::fromUTF8 (e->d_name);
                entry->second.byText.emplace (text, e->d_name);
                entry->second.byTextWithoutEndBlanks.emplace (text.trimEnd(), e->d_name);
            }
            ::closedir (dir);
        }
   #else
    juce::ignoreUnused (isNew);
   #endif
    return entry->second;
}
