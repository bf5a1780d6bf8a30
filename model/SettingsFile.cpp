#include "model/SettingsFile.h"

#include "model/Alerts.h"
#include "model/AtomicRename.h"
#include "model/DataLocations.h"
#include "model/RegularFileReader.h"

namespace
{
    /** Whether JUCE may open the path: nothing there yet, or a regular file
        (a link followed to one) of a settings file's size. A pipe, a device
        or a folder is never opened. */
    bool mayBeOpened (const juce::File& file)
    {
        const auto problem = RegularFileReader::read (file, SettingsFile::maximumBytes).problem;
        return problem == RegularFileReader::Problem::none || problem == RegularFileReader::Problem::missing;
    }
}

std::unique_ptr<juce::PropertiesFile> SettingsFile::open (const juce::String& applicationName)
{
    const auto file = DataLocations::getSettingsFile (applicationName);
    auto options = DataLocations::getSettingsOptions (applicationName);

    const bool openable = mayBeOpened (file);
    if (openable)
    {
        auto settings = std::make_unique<juce::PropertiesFile> (file, options);
        if (settings->isValidFile())
            return settings;
    }

    // A file that cannot be read would be replaced by the defaults at the
    // first save, and the user's ports and channel with it: keep it beside
    // the new one, under a name that says when and why, and say so once.
    // Renamed, never copied: copying a pipe would wait for a writer.
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");
    const auto kept = file.getSiblingFile (file.getFileNameWithoutExtension() + " (unreadable " + stamp + ")"
                                           + file.getFileExtension())
                          .getNonexistentSibling (false);

    if (AtomicRename::moveWithoutReplacing (file, kept) == AtomicRename::Outcome::done)
    {
        Alerts::show ("Could not read the settings",
                      "The settings file \"" + file.getFullPathName() + "\" could not be read, so the default settings "
                      "are used. The unreadable file was kept as \"" + kept.getFileName() + "\".");
        return std::make_unique<juce::PropertiesFile> (file, options);
    }

    // It cannot be moved aside either: then it is not written over, nor
    // opened again when it is no file to open.
    options.doNotSave = true;
    Alerts::show ("Could not read the settings",
                  "The settings file \"" + file.getFullPathName() + "\" could not be read, so the default settings "
                  "are used. It is left as it is, and settings changed now will not be saved.");
    return std::make_unique<juce::PropertiesFile> (openable ? file : juce::File(), options);
}

std::unique_ptr<juce::PropertiesFile> SettingsFile::openToRead (const juce::String& applicationName)
{
    const auto file = DataLocations::getSettingsFile (applicationName);
    auto options = DataLocations::getSettingsOptions (applicationName);
    options.doNotSave = true;
    return std::make_unique<juce::PropertiesFile> (mayBeOpened (file) ? file : juce::File(), options);
}
