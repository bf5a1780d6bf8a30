#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where the program keeps the user's files: the data folder with the preset
    library, the bank slot files and the category file, and the settings files
    beside them. */
class DataLocations
{
public:
    /** macOS: ~/Library/Application Support/Zelk Music Inc./Sorvanta.
        Linux: the user's configuration folder (~/.config) + /Zelk Music Inc./Sorvanta.
        Windows: the roaming application-data folder + /Application Support/... */
    static juce::File getDataFolder();

    static juce::File getBankFolder();
    static juce::File getLibraryFolder();
    static juce::File getCategoriesFile();

    static juce::PropertiesFile::Options getSettingsOptions (const juce::String& applicationName);

    /** The settings file of that application; on macOS and Linux it lies in
        the data folder itself. */
    static juce::File getSettingsFile (const juce::String& applicationName);

    static constexpr const char* pluginApplicationName = "Sorvanta Editor";
    static constexpr const char* standaloneApplicationName = "Sorvanta Editor Standalone";
};
