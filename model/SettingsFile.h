#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The settings files of the plug-ins and the standalone, through JUCE's
    PropertiesFile. JUCE opens the file itself and would wait for ever on a
    pipe of that name, so the path is looked at first: only a regular file of
    a settings file's size is handed to it. */
namespace SettingsFile
{
    /** Far more than any settings file of ours holds (a few kilobytes), and
        little enough that reading one is quick whatever it holds: JUCE looks
        up every setting it reads among those read before. */
    constexpr size_t maximumBytes = 256 * 1024;

    /** The settings of an application, to read and write. A file that cannot
        be read (not a regular file, too large, not a settings document) is
        moved aside under a name that says when and why, the defaults are
        used and the user is told once; if it cannot be moved either, it is
        never written over in this session. */
    std::unique_ptr<juce::PropertiesFile> open (const juce::String& applicationName);

    /** The settings of an application, only to read: a file that cannot be
        read gives empty settings, and nothing is ever written. */
    std::unique_ptr<juce::PropertiesFile> openToRead (const juce::String& applicationName);
}
