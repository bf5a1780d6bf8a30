#include "librarian/CategoryFile.h"

#include "model/AtomicFileWriter.h"
#include "model/RegularFileReader.h"

#include <cctype>
#include <cstring>
#include <string>

namespace
{
    const juce::Identifier nameAttribute { "Name" };

    // The tags are the category numbers ("1" to "32"), which XML does not
    // allow as names. JUCE's reader takes them, but asserts on every one in
    // a debug build; so in memory each such tag carries a letter prefix,
    // added after reading and taken off again for writing. A tag that starts
    // with the prefix itself gets it too, so taking one off always gives
    // back the tag as the file had it.
    const juce::String digitTagPrefix { "category-" };

    bool needsTagPrefix (const char* tag)
    {
        return (*tag >= '0' && *tag <= '9')
            || std::strncmp (tag, digitTagPrefix.toRawUTF8(), (size_t) digitTagPrefix.length()) == 0;
    }

    /** The text without processing instructions. JUCE's reader loops for
        ever on one followed by text inside an element ("<R><?x?>y"), and a
        rewrite of the file would drop them anyway. They go wherever they
        are, in comments and quoted values too: in a malformed file JUCE's
        reader and ours may disagree on where a tag, value or comment ends.
        Nothing left behind joins into a new one ("<<?a?>?b?>" goes whole). */
    std::string withoutProcessingInstructions (const char* text)
    {
        std::string out;
        for (const char* p = text; *p != 0;)
        {
            if (*p == '?' && ! out.empty() && out.back() == '<')
            {
                out.pop_back();
                const auto* end = std::strstr (p + 1, "?>");
                p = end != nullptr ? end + 2 : p + std::strlen (p);
                continue;
            }
            out.push_back (*p++);
        }
        return out;
    }

    /** Whether the text after a '&' is a reference that JUCE's reader takes
        whole: one of the five named ones, or a character reference with its
        digits and ';'. */
    bool isCompleteReference (const char* p)
    {
        for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (juce::CharacterFunctions::compareIgnoreCaseUpTo (juce::CharPointer_UTF8 (p), juce::CharPointer_ASCII (name),
                                                                 (int) std::strlen (name)) == 0)
                return true;

        if (*p++ != '#')
            return false;

        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        int digits = 0;
        for (; hex ? std::isxdigit ((unsigned char) *p) : std::isdigit ((unsigned char) *p); ++p)
            ++digits;
        return digits >= 1 && digits <= (hex ? 8 : 12) && *p == ';';
    }

    /** The text with every other '&' written as "&amp;", so it reads as the
        character it is. JUCE's reader steps past the end of its text on a
        character reference cut short ("&#x4" at the end), and reads the name
        of any other entity as XML of its own when it starts with '<'
        ("&<a>&#x;"), past that name's end in the same way. So no entity of a
        document type is expanded either; the file has none. As above, it
        goes for the whole text. */
    std::string withLoneAmpersandsEscaped (const std::string& text)
    {
        std::string out;
        out.reserve (text.size());
        for (const char* p = text.c_str(); *p != 0; ++p)
        {
            out.push_back (*p);
            if (*p == '&' && ! isCompleteReference (p + 1))
                out += "amp;";
        }
        return out;
    }

    /** The file's text as JUCE's reader can take it, in one pass (JUCE's
        String::replace searches from the start for every match, which takes
        minutes on a large file): without processing instructions, with
        lone ampersands escaped, and with the prefix before every tag that
        starts with a digit or with the prefix; text in
        comments, CDATA sections, declarations and attribute values keeps
        its "<1" as it is. */
    juce::String forJucesReader (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        const auto cleaned = withLoneAmpersandsEscaped (withoutProcessingInstructions (text.toRawUTF8()));
        const char* p = cleaned.c_str();

        const auto copyThrough = [&] (const char* end)
        {
            const auto* found = std::strstr (p, end);
            const auto* stop = found != nullptr ? found + std::strlen (end) : p + std::strlen (p);
            out.write (p, (size_t) (stop - p));
            p = stop;
        };

        while (*p != 0)
        {
            if (*p != '<')
            {
                out.writeByte (*p++);
                continue;
            }

            if (std::strncmp (p, "<!--", 4) == 0)           { copyThrough ("-->"); continue; }
            if (std::strncmp (p, "<![CDATA[", 9) == 0)      { copyThrough ("]]>"); continue; }

            if (p[1] == '!')
            {
                // A declaration, with any bracketed part inside it.
                int depth = 0;
                do
                {
                    depth += *p == '<' ? 1 : (*p == '>' ? -1 : 0);
                    out.writeByte (*p++);
                }
                while (*p != 0 && depth > 0);
                continue;
            }

            // A tag, up to its '>', with its quoted attribute values.
            out.writeByte (*p++);
            if (*p == '/')
                out.writeByte (*p++);
            if (needsTagPrefix (p))
                out << digitTagPrefix;

            while (*p != 0 && *p != '>')
            {
                const char c = *p;
                if (c == '"' || c == '\'')
                {
                    out.writeByte (*p++);
                    const auto* close = std::strchr (p, c);
                    const auto* stop = close != nullptr ? close + 1 : p + std::strlen (p);
                    out.write (p, (size_t) (stop - p));
                    p = stop;
                    continue;
                }
                out.writeByte (*p++);
            }
        }

        return out.toUTF8();
    }

    /** Takes the prefix off again; in what JUCE writes, a '<' is markup
        everywhere (text and values have it escaped). */
    juce::String withDigitTags (const juce::String& text)
    {
        const auto prefix = digitTagPrefix.toRawUTF8();
        const auto prefixLength = std::strlen (prefix);

        juce::MemoryOutputStream out;
        for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        {
            out.writeByte (*p);
            if (*p != '<')
                continue;
            if (p[1] == '/')
                out.writeByte (*++p);
            if (std::strncmp (p + 1, prefix, prefixLength) == 0)
                p += prefixLength;
        }
        return out.toUTF8();
    }

    // The file holds a few kilobytes of names; anything larger is not it.
    constexpr size_t maximumFileSize = 1024 * 1024;

    std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
    {
        // Only a regular file: a pipe under its name would hang the page, a
        // link to a device would be read without end.
        const auto read = RegularFileReader::read (file, maximumFileSize);
        if (! read.isOk())
            return {};

        // Decoded as JUCE reads any text file (byte-order marks, UTF-8).
        juce::MemoryInputStream in (read.bytes, false);
        return juce::XmlDocument::parse (forJucesReader (in.readEntireStreamAsString()));
    }
}

CategoryFile::CategoryFile (const juce::File& f) : file (f)
{
    reload();
}

CategoryFile::~CategoryFile() = default;

bool CategoryFile::load (const juce::File& newFile)
{
    file = newFile;
    return reload();
}

bool CategoryFile::reload()
{
    root = parse (file);
    return root != nullptr;
}

// Text between the categories (a stray word, a CDATA section) is kept in the
// document but is no category.

int CategoryFile::getNumCategories() const noexcept
{
    if (root == nullptr)
        return 0;

    int count = 0;
    for (auto* e : root->getChildIterator())
        count += e->isTextElement() ? 0 : 1;
    return count;
}

juce::XmlElement* CategoryFile::element (int position) const
{
    if (root == nullptr || position < 0)
        return nullptr;

    for (auto* e : root->getChildIterator())
        if (! e->isTextElement() && position-- == 0)
            return e;
    return nullptr;
}

juce::String CategoryFile::getName (int number) const
{
    if (auto* e = element (number))
        return e->getStringAttribute (nameAttribute);
    return {};
}

juce::String CategoryFile::getTag (int position) const
{
    if (auto* e = element (position))
    {
        const auto tag = e->getTagName();
        return tag.startsWith (digitTagPrefix) ? tag.substring (digitTagPrefix.length()) : tag;
    }
    return {};
}

juce::StringArray CategoryFile::getNames() const
{
    juce::StringArray names;
    for (int i = 0; i < getNumCategories(); ++i)
        names.add (getName (i));
    return names;
}

juce::String CategoryFile::toFileText (const juce::XmlElement& document)
{
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    return withDigitTags (document.toString (format));
}

CategoryFile::RenameResult CategoryFile::rename (int number, const juce::String& newName)
{
    // Start from the file as it is now; if it cannot be read any more, the
    // document last read is written back rather than losing the rename.
    if (auto fresh = parse (file))
        root = std::move (fresh);

    auto* e = element (number);
    if (e == nullptr)
        return RenameResult::noSuchCategory;

    // Replaces the attribute of exactly this name, or appends it after the others.
    e->setAttribute (nameAttribute, newName);

    if (! AtomicFileWriter::replaceWithText (file, toFileText (*root)))
    {
        reload();
        return RenameResult::writeFailed;
    }
    return RenameResult::renamed;
}
