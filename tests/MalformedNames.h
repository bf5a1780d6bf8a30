#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

/** File and folder names whose bytes are not UTF-8, as another program or
    a copy from an old disk leaves them, made and read byte for byte: a
    juce::String cannot name them. */
namespace MalformedNames
{
    struct Shape
    {
        const char* what;
        std::string bytes;
    };

    /** The ways bytes fail to be UTF-8 (RFC 3629). */
    inline const std::vector<Shape>& shapes()
    {
        static const std::vector<Shape> all {
            { "overlong zero",                 "\xC0\x80" },
            { "overlong slash",                "\xC0\xAF" },
            { "overlong DEL",                  "\xC1\xBF" },
            { "overlong zero in three bytes",  "\xE0\x80\x80" },
            { "overlong zero in four bytes",   "\xF0\x80\x80\x80" },
            { "stray continuation byte",       "\x80" },
            { "stray continuation bytes",      "\xBF\xBF\xBF" },
            { "three-byte sequence cut short", "\xE2\x82" },
            { "four-byte sequence cut short",  "\xF0\x9F\x8E" },
            { "lone lead byte",                "\xE2" },
            { "surrogate",                     "\xED\xA0\x80" },
            { "surrogate pair (CESU-8)",       "\xED\xA0\xBD\xED\xB8\x80" },
            { "above U+10FFFF",                "\xF4\x90\x80\x80" },
            { "five-byte form",                "\xF8\x88\x80\x80\x80" },
            { "FE and FF",                     "\xFE\xFF" },
            { "Latin-1",                       "Caf\xE9" },
        };
        return all;
    }

    /** The name of the attack that was found: "Lead", the shape, 100 "A"s
        and the extension. */
    inline std::string nameWith (const Shape& shape, const std::string& extension = ".syx")
    {
        return "Lead" + shape.bytes + std::string (100, 'A') + extension;
    }

    inline std::string pathOf (const juce::File& folder, const std::string& name)
    {
        return folder.getFullPathName().toStdString() + "/" + name;
    }

    inline bool makeFile (const juce::File& folder, const std::string& name, const juce::MemoryBlock& content = {})
    {
        const int fd = ::open (pathOf (folder, name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const bool written = content.getSize() == 0
                          || ::write (fd, content.getData(), content.getSize()) == (ssize_t) content.getSize();
        return ::close (fd) == 0 && written;
    }

    inline bool makeFolder (const juce::File& folder, const std::string& name)
    {
        return ::mkdir (pathOf (folder, name).c_str(), 0755) == 0;
    }

    /** A path as JUCE's drop hands it over on Linux: the file manager sends
        its bytes percent-encoded in a file:// URI, and JUCE decodes that line
        into a String and trims it. FileDropOnScreen holds this to what a real
        drop through the X server hands over. */
    inline juce::String droppedPath (const std::string& rawPath)
    {
        juce::String line ("file://");
        for (const auto c : rawPath)
            if (c == '/')
                line << "/";
            else
                line << "%" << juce::String::toHexString ((int) (unsigned char) c).paddedLeft ('0', 2);
        return juce::URL::removeEscapeChars (line.replace ("+", "%2B").replace ("file://", juce::String(), true)).trim();
    }

    /** Every name in a folder, as the file system holds it, sorted. */
    inline std::vector<std::string> rawNames (const juce::File& folder)
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
        {
            while (const auto* e = ::readdir (dir))
                if (std::string (e->d_name) != "." && std::string (e->d_name) != "..")
                    names.emplace_back (e->d_name);
            ::closedir (dir);
        }
        std::sort (names.begin(), names.end());
        return names;
    }
}
