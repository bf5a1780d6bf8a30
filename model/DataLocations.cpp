/*
 * Works out the program's per-user folder from the platform's application-data location and
 * derives the bank, library, category and settings paths from it. The settings options carry a
 * check that accepts a document only when SettingsFile::problemWithDocument finds nothing wrong
 * with it.
 */
#include "model/DataLocations.h"
#include "model/SettingsFile.h"

juce::File DataLocations::getDataFolder()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

   #if JUCE_LINUX || JUCE_BSD
    // Linux has no "Application Support": the configuration folder plays its part.
    return appData.getChildFile ("Zelk Music Inc.").getChildFile ("Sorvanta");
   #else
    // The path is built as text, with the "Application Support" level inserted by hand on macOS
    // and Windows alike.
    return juce::File (appData.getFullPathName() + "/Application Support/Zelk Music Inc./Sorvanta");
   #endif
}

juce::File DataLocations::getBankFolder()       { return getDataFolder().getChildFile ("Hardware bank"); }
juce::File DataLocations::getLibraryFolder()    { return getDataFolder().getChildFile ("Presets Library"); }
juce::File DataLocations::getCategoriesFile()   { return getDataFolder().getChildFile ("PresetCategories.xml"); }

juce::PropertiesFile::Options DataLocations::getSettingsOptions (const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = "prefs";
    options.folderName = "Zelk Music Inc./Sorvanta/";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;

    // Nothing is written that the next start would refuse to read.
    options.acceptsXmlFile = [] (const juce::XmlElement& document, size_t numBytes)
    {
        return SettingsFile::problemWithDocument (document, numBytes).isEmpty();
    };
    return options;
}

juce::File DataLocations::getSettingsFile (const juce::String& applicationName)
{
   #if JUCE_WINDOWS
    return getSettingsOptions (applicationName).getDefaultFile();
   #else
    // Outside Windows the path is built directly inside the data folder rather than asked of the
    // settings options.
    return getDataFolder().getChildFile (applicationName + ".prefs");
   #endif
}
