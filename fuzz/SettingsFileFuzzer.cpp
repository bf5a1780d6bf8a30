// The settings file as a broken disk, a sync tool or an attacker may leave
// it: any bytes as the plug-ins' settings file, opened as the program opens
// it at every start. A file that cannot be read must be kept aside byte for
// byte with nothing read from it; a file that is read must read back the same
// once the program has written it, and the program must never write a file
// that its next start refuses.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzEnvironment.h"
#include "model/DataLocations.h"
#include "model/SettingsFile.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::get();
    return 0;
}

namespace
{
    /** Whether a value reads back as it may after a save: JUCE writes a value
        that parses as XML as an element (unless that would nest too deep),
        and reads that element back as its text. */
    bool readsBackAs (const juce::String& value, const juce::String& readBack)
    {
        if (readBack == value)
            return true;
        if (auto xml = juce::parseXML (value))
            return readBack == xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        return false;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    static const juce::String name (DataLocations::pluginApplicationName);
    static const auto folder = DataLocations::getDataFolder();
    static const auto file = DataLocations::getSettingsFile (name);

    // A data folder as a start finds it: the file alone.
    folder.deleteRecursively();
    folder.createDirectory();
    if (size > 0 && ! file.replaceWithData (data, size))
        return 0;

    const auto problem = SettingsFile::problemWithFile (file);
    auto settings = SettingsFile::open (name);
    const auto kept = folder.findChildFiles (juce::File::findFiles, false, name + " (unreadable *).prefs");

    if (! kept.isEmpty())
    {
        SORVANTA_FUZZ_CHECK (kept.size() == 1, "an unreadable settings file was kept twice");
        juce::MemoryBlock keptBytes;
        kept[0].loadFileAsData (keptBytes);
        SORVANTA_FUZZ_CHECK (keptBytes == juce::MemoryBlock (data, size), "a settings file kept aside was changed");
        SORVANTA_FUZZ_CHECK (settings->getAllProperties().size() == 0, "settings were taken from a file kept aside");
        SORVANTA_FUZZ_CHECK (! file.exists(), "an unreadable settings file was kept aside and is still there");
        return 0;
    }
    SORVANTA_FUZZ_CHECK (problem.isEmpty(), "a settings file with a problem was read");

    // Read: the program saves what it read, and the next start reads it
    // again. A file at the bounds may leave no room for one more setting:
    // then nothing is written, and the file stays as it was.
    const auto before = settings->getAllProperties();
    settings->setValue ("FuzzMark", "1");
    const bool saved = settings->save();
    settings.reset();

    SORVANTA_FUZZ_CHECK (SettingsFile::problemWithFile (file).isEmpty(), "the program wrote a settings file that its next start refuses");
    if (! saved)
    {
        juce::MemoryBlock now;
        file.loadFileAsData (now);
        SORVANTA_FUZZ_CHECK (now == juce::MemoryBlock (data, size), "settings that could not be saved changed the file");
        return 0;
    }

    auto again = SettingsFile::open (name);
    SORVANTA_FUZZ_CHECK (folder.findChildFiles (juce::File::findFiles, false, "* (unreadable *).prefs").isEmpty(),
                         "a settings file the program wrote could not be read back");
    SORVANTA_FUZZ_CHECK (again->getValue ("FuzzMark") == "1", "a setting the program saved was lost");

    for (const auto& key : before.getAllKeys())
        if (key != "FuzzMark")
            SORVANTA_FUZZ_CHECK (readsBackAs (before[key], again->getValue (key)), "a setting changed on its way through the file");
    return 0;
}
