#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The category file, "PresetCategories.xml": the names of the preset
    categories. Its root CATEGORY holds one element per category in number
    order (category 0 first), tagged "1", "2", ... with the name in the
    attribute `Name` (exact case). A preset stores only its category number;
    everything that shows a category name reads it through this class.

    Holds the document as last read; nothing here is shared between threads. */
class CategoryFile
{
public:
    /** Reads the file at once. */
    explicit CategoryFile (const juce::File& file);
    ~CategoryFile();

    /** Reads the file again; false (and no categories) when it is missing or
        is not a readable XML document. A file there that cannot be read is
        told to the user, with the reason, once until it is read again. */
    bool reload();

    static constexpr const char* refusedTitle = "Could not read the categories";

    /** Makes `newFile` the category file and reads it, as reload(). */
    bool load (const juce::File& newFile);

    const juce::File& getFile() const noexcept { return file; }
    bool isLoaded() const noexcept { return root != nullptr; }

    /** How many categories the file holds (its root's child elements). */
    int getNumCategories() const noexcept;

    /** The name of category number `number` (its element's position); empty
        when there is no such category or its element has no `Name`. */
    juce::String getName (int number) const;

    /** The tag of the element at `position` (normally position + 1 as text). */
    juce::String getTag (int position) const;

    /** Every category name in number order (empty names included). */
    juce::StringArray getNames() const;

    enum class RenameResult { renamed, noSuchCategory, writeFailed };

    /** Gives category `number` the new name and replaces the file with the
        result. The file is read again first, so a rename made meanwhile by
        another editor window is kept; every other attribute and element stays
        as it is. Text that XML must escape is written escaped. On a failed
        write the file keeps its old content, the document here is the file's
        and *writeProblem (when given) says why, with the system's reason. */
    RenameResult rename (int number, const juce::String& newName, juce::String* writeProblem = nullptr);

private:
    /** The document as written to disk: no DTD, UTF-8, lines wrapped at 60. */
    static juce::String toFileText (const juce::XmlElement& root);

    juce::XmlElement* element (int position) const;

    juce::File file;
    std::unique_ptr<juce::XmlElement> root;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoryFile)
};
