#include "librarian/CategoryFile.h"

#include "model/AtomicFileWriter.h"

namespace
{
    const juce::Identifier nameAttribute { "Name" };

    std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
    {
        // JUCE's reader takes the digit-only tags ("1" to "32") that a strict
        // XML reader would refuse.
        if (! file.existsAsFile())
            return {};
        return juce::XmlDocument::parse (file);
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
        return e->getTagName();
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
    return document.toString (format);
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
