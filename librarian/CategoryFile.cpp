#include "librarian/CategoryFile.h"

#include "model/Alerts.h"
#include "model/AtomicFileWriter.h"
#include "model/RegularFileReader.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

    /** The category files whose refusal the user has been told of, each
        until it is read again: every listing reads the file, on threads of
        its own, and one refusal is told once. Never destroyed, as a listing
        thread may still read after the program's statics are gone. */
    struct RefusalsTold
    {
        std::mutex lock;
        std::set<juce::String> paths;
    };

    RefusalsTold& refusalsTold()
    {
        static auto* told = new RefusalsTold();
        return *told;
    }

    void tellRefusal (const juce::File& file, const juce::String& problem)
    {
        auto& told = refusalsTold();
        {
            const std::lock_guard<std::mutex> guard (told.lock);
            if (! told.paths.insert (file.getFullPathName()).second)
                return;
        }

        Alerts::show (CategoryFile::refusedTitle,
                      "The category file \"" + file.getFullPathName() + "\" could not be read: " + problem
                          + ". Presets show no category names until it can be read. It is left as it is.");
    }

    void forgetRefusal (const juce::File& file)
    {
        auto& told = refusalsTold();
        const std::lock_guard<std::mutex> guard (told.lock);
        told.paths.erase (file.getFullPathName());
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
    {
        // Only a regular file: a pipe under its name would hang the page, a
        // link to a device would be read without end.
        const auto read = RegularFileReader::read (file, maximumFileSize);
        if (read.problem == RegularFileReader::Problem::missing)
            return {};   // the model makes it anew at the next start; nothing to tell

        if (! read.isOk())
        {
            tellRefusal (file, read.describeProblem (juce::String ((int) (maximumFileSize / (1024 * 1024))) + " MB"));
            return {};
        }

        // Decoded as JUCE reads any text file (byte-order marks, UTF-8).
        juce::MemoryInputStream in (read.bytes, false);
        juce::XmlDocument parser (forJucesReader (in.readEntireStreamAsString()));
        auto document = parser.getDocumentElement();
        if (document == nullptr)
        {
            const auto error = parser.getLastParseError();
            tellRefusal (file, error.startsWith ("elements nested more than")
                                   ? "its elements are nested more than " + juce::String (juce::XmlDocument::maximumDepth) + " deep"
                                   : "it is not well-formed XML (" + (error.isNotEmpty() ? error : juce::String ("no document")) + ")");
            return {};
        }

        forgetRefusal (file);
        return document;
    }
}

namespace
{
    /** Where the attribute Name of one category lies in the file's own bytes. */
    struct NameInText
    {
        bool present = false;
        size_t valueStart = 0, valueEnd = 0;   // between its quotes, when present
        char quote = '"';
        size_t insertAt = 0;                   // after the element's last attribute, when not
    };

    struct StartTag
    {
        size_t end = 0;            // past its '>'
        bool empty = false;        // "<x/>"
        NameInText name;
    };

    bool isSpace (char c)   { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    /** The start tag at `at` (a '<'): its attributes and where it ends. */
    std::optional<StartTag> readStartTag (const std::string& text, size_t at)
    {
        const auto n = text.size();
        auto i = at + 1;
        const auto nameStart = i;
        while (i < n && ! isSpace (text[i]) && text[i] != '>' && text[i] != '/')
            ++i;
        if (i == nameStart)
            return {};

        StartTag tag;
        tag.name.insertAt = i;
        for (;;)
        {
            while (i < n && isSpace (text[i]))
                ++i;
            if (i >= n)
                return {};
            if (text[i] == '>' || (text[i] == '/' && i + 1 < n && text[i + 1] == '>'))
            {
                tag.empty = text[i] == '/';
                tag.end = i + (tag.empty ? 2 : 1);
                return tag;
            }

            const auto attributeStart = i;
            while (i < n && ! isSpace (text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/')
                ++i;
            const auto attribute = text.substr (attributeStart, i - attributeStart);
            while (i < n && isSpace (text[i]))
                ++i;
            if (attribute.empty() || i >= n || text[i] != '=')
                return {};
            ++i;
            while (i < n && isSpace (text[i]))
                ++i;
            if (i >= n || (text[i] != '"' && text[i] != '\''))
                return {};

            const auto quote = text[i++];
            const auto close = text.find (quote, i);
            if (close == std::string::npos)
                return {};
            if (attribute == "Name" && ! tag.name.present)
                tag.name = { true, i, close, quote, 0 };
            i = close + 1;
            if (! tag.name.present)
                tag.name.insertAt = i;
        }
    }

    /** Walks the document as a reader does (declarations, comments, CDATA
        sections and processing instructions passed over) to the start tag of
        the root's child element at `position`. */
    std::optional<NameInText> findName (const std::string& text, int position)
    {
        size_t i = text.compare (0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        const auto at = [&] (const char* start) { return text.compare (i, std::strlen (start), start) == 0; };
        const auto skipPast = [&] (const char* end)
        {
            const auto found = text.find (end, i);
            i = found == std::string::npos ? text.size() : found + std::strlen (end);
            return found != std::string::npos;
        };

        int depth = 0, children = 0;
        for (;;)
        {
            i = text.find ('<', i);
            if (i == std::string::npos)
                return {};

            if (at ("<!--"))                                { if (! skipPast ("-->")) return {}; continue; }
            if (at ("<![CDATA["))                           { if (! skipPast ("]]>")) return {}; continue; }
            if (at ("<?"))                                  { if (! skipPast ("?>")) return {}; continue; }
            if (at ("</"))
            {
                if (--depth <= 0 || ! skipPast (">"))
                    return {};
                continue;
            }
            if (at ("<!"))
            {
                // A declaration, with any bracketed part inside it.
                int nesting = 0;
                do
                    nesting += text[i] == '<' ? 1 : (text[i] == '>' ? -1 : 0);
                while (++i < text.size() && nesting > 0);
                if (nesting > 0)
                    return {};
                continue;
            }

            const auto tag = readStartTag (text, i);
            if (! tag)
                return {};
            if (depth == 1 && children++ == position)
                return tag->name;
            if (depth == 0 && tag->empty)
                return {};   // a root without children
            if (! tag->empty)
                ++depth;
            i = tag->end;
        }
    }

    /** The name as an attribute value in these quotes. Everything but
        printable ASCII goes as a character reference, so the value reads the
        same whatever the rest of the file makes the reader take its bytes
        for. */
    std::string attributeValue (const juce::String& name, char quote)
    {
        std::string out;
        for (const auto c : name)
        {
            if (c == '&')                    out += "&amp;";
            else if (c == '<')               out += "&lt;";
            else if (c == '>')               out += "&gt;";
            else if (c == '"' && quote == '"')    out += "&quot;";
            else if (c == '\'' && quote == '\'') out += "&apos;";
            else if (c < 0x20 || c >= 0x7f)  out += "&#" + std::to_string ((juce::uint32) c) + ";";
            else                             out += (char) c;
        }
        return out;
    }

    /** Whether two documents hold the same categories, but for the name of
        category `renamed`, which `after` must hold as `newName`. */
    bool sameButTheRename (const juce::XmlElement& before, const juce::XmlElement& after, int renamed, const juce::String& newName)
    {
        std::vector<const juce::XmlElement*> was, is;
        for (auto* e : before.getChildIterator())
            if (! e->isTextElement())
                was.push_back (e);
        for (auto* e : after.getChildIterator())
            if (! e->isTextElement())
                is.push_back (e);
        if (was.size() != is.size() || ! juce::isPositiveAndBelow (renamed, (int) was.size()))
            return false;

        for (size_t p = 0; p < was.size(); ++p)
        {
            const auto& a = *was[p];
            const auto& b = *is[p];
            if (a.getTagName() != b.getTagName())
                return false;

            const bool isRenamed = (int) p == renamed;
            if (isRenamed && (! b.hasAttribute (nameAttribute) || b.getStringAttribute (nameAttribute) != newName))
                return false;

            for (const auto* e : { &a, &b })
                for (int k = 0; k < e->getNumAttributes(); ++k)
                {
                    const auto attribute = e->getAttributeName (k);
                    if (isRenamed && attribute == nameAttribute.toString())
                        continue;
                    if (a.hasAttribute (attribute) != b.hasAttribute (attribute)
                        || a.getStringAttribute (attribute) != b.getStringAttribute (attribute))
                        return false;
                }
        }
        return true;
    }

    std::unique_ptr<juce::XmlElement> parseText (const std::string& text)
    {
        return juce::XmlDocument::parse (forJucesReader (juce::String::fromUTF8 (text.data(), (int) text.size())));
    }

    /** The file's bytes with only the name of category `number` changed
        (or its attribute Name added after the others), so every other byte,
        the other names' among them, stays as it was, whatever encoding they
        are in. Nothing when the file cannot be edited so: when the document
        a reader then finds would differ elsewhere (in a malformed file the
        walk above and the reader may part ways), or the file is UTF-16. */
    std::optional<std::string> withOneNameChanged (const juce::File& file, int number, const juce::String& newName)
    {
        const auto read = RegularFileReader::read (file, maximumFileSize);
        if (! read.isOk())
            return {};

        const std::string text (static_cast<const char*> (read.bytes.getData()), read.bytes.getSize());
        if (text.compare (0, 2, "\xFF\xFE") == 0 || text.compare (0, 2, "\xFE\xFF") == 0)
            return {};

        const auto name = findName (text, number);
        if (! name)
            return {};

        const auto changed = name->present
            ? text.substr (0, name->valueStart) + attributeValue (newName, name->quote) + text.substr (name->valueEnd)
            : text.substr (0, name->insertAt) + " Name=\"" + attributeValue (newName, '"') + "\"" + text.substr (name->insertAt);

        const auto before = parseText (text), after = parseText (changed);
        if (before == nullptr || after == nullptr || ! sameButTheRename (*before, *after, number, newName))
            return {};
        return changed;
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

CategoryFile::RenameResult CategoryFile::rename (int number, const juce::String& newName, juce::String* writeProblem)
{
    const auto failedWith = [this, writeProblem] (const juce::Result& written)
    {
        if (writeProblem != nullptr)
            *writeProblem = written.getErrorMessage();
        reload();
        return RenameResult::writeFailed;
    };

    // Start from the file as it is now; if it cannot be read any more, the
    // document last read is written back rather than losing the rename.
    auto fresh = parse (file);
    const bool readable = fresh != nullptr;
    if (readable)
        root = std::move (fresh);

    auto* e = element (number);
    if (e == nullptr)
        return RenameResult::noSuchCategory;

    // Only this name changes in the file; the other names keep their bytes,
    // which a document written anew would give in another form (and, where
    // a name is not UTF-8, as other characters).
    if (const auto changed = readable ? withOneNameChanged (file, number, newName) : std::nullopt)
    {
        if (const auto written = AtomicFileWriter::replace (file, changed->data(), changed->size()); written.failed())
            return failedWith (written);
        reload();
        return RenameResult::renamed;
    }

    // Replaces the attribute of exactly this name, or appends it after the others.
    e->setAttribute (nameAttribute, newName);

    const auto text = toFileText (*root).toStdString();
    if (const auto written = AtomicFileWriter::replace (file, text.data(), text.size()); written.failed())
        return failedWith (written);
    return RenameResult::renamed;
}
