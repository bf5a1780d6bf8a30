// The category file as a user's editor, a sync tool or a broken disk may
// leave it: any bytes are read as the file, and a rename written into a
// file that was read must read back.

#include "fuzz/FuzzEnvironment.h"
#include "librarian/CategoryFile.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    static const auto file = FuzzEnvironment::get().getHome().getChildFile ("PresetCategories.xml");
    if (! file.replaceWithData (data, size))
        return 0;

    CategoryFile categories (file);
    const auto names = categories.getNames();
    for (int i = 0; i < categories.getNumCategories(); ++i)
        categories.getTag (i);

    if (! categories.isLoaded() || names.isEmpty())
        return 0;

    // A name with text XML must escape, at a position the input chooses.
    const int number = data[size / 2] % names.size();
    const auto newName = juce::String::fromUTF8 ("<Bass & \"Lead\" \xc3\xa9>");
    if (categories.rename (number, newName) != CategoryFile::RenameResult::renamed)
        return 0;

    const CategoryFile reread (file);
    SORVANTA_FUZZ_CHECK (reread.isLoaded(), "a renamed category file no longer reads");
    SORVANTA_FUZZ_CHECK (reread.getName (number) == newName, "a renamed category does not read back");
    SORVANTA_FUZZ_CHECK (reread.getNumCategories() == names.size(), "a rename changed the number of categories");
    return 0;
}
