#include "librarian/CategoryFile.h"

#include "model/AtomicFileWriter.h"

namespace
{
    const juce::Identifier nameAttribute { "Name" };

    // The tags are the category numbers ("1" to "32"), which XML does not
    // allow as names. JUCE's reader takes them, but asserts on every one in
    // a debug build; so in memory each such tag carries a letter prefix,
    // added after reading and taken off again for writing.
    const juce::String digitTagPrefix { "category-" };

    juce::String withPrefixedDigitTags (juce::String text)
    {
        for (char digit = '0'; digit <= '9'; ++digit)
            text = text.replace (juce::String ("<") + digit, "<" + digitTagPrefix + digit)
                       .replace (juce::String ("</") + digit, "</" + digitTagPrefix + digit);
        return text;
    }

    juce::String withDigitTags (const juce::String& text)
    {
        return text.replace ("<" + digitTagPrefix, "<").replace ("</" + digitTagPrefix, "</");
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};
        return juce::XmlDocument::parse (withPrefixedDigitTags (file.loadFileAsString()));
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

int CategoryFile::getNumCategories() const noexcept
{
    return root != nullptr ? root->getNumChildElements() : 0;
}

juce::XmlElement* CategoryFile::element (int position) const
{
    return root != nullptr && position >= 0 ? root->getChildElement (position) : nullptr;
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
