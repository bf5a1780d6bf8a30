#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The settings files of the plug-ins and the standalone, through JUCE's
    PropertiesFile. JUCE opens the file itself and would wait for ever on a
    pipe of that name, so the path is looked at first, and its bytes read
    here: only a regular file of a settings file's size, in the XML form the
    program writes and within the bounds below, is handed to it. The same
    bounds hold for every file written (DataLocations::getSettingsOptions
    gives them to JUCE), so the program never writes a file that it will
    refuse at its next start. */
namespace SettingsFile
{
    /** Far more than any settings file of ours holds (a few kilobytes), and
        little enough that reading one is quick whatever it holds. */
    constexpr size_t maximumBytes = 256 * 1024;

    /** JUCE looks up every setting it reads among those read before, by
        comparing names: reading costs the square of the number of settings
        times the length of their names. The program writes a few dozen
        settings with names of a few dozen characters; these bounds keep a
        file at them read within milliseconds. The program's own settings
        count as held whether a file holds them yet or not, so that the
        program can always add them to a file it has read. */
    constexpr int maximumSettings = 512;
    constexpr int maximumNameLength = 128;

    /** The names of every setting the program writes. */
    const juce::StringArray& getOwnSettingNames();

    /** Why a settings document that takes `numBytes` as a file is refused,
        as a clause for the user ("it is larger than 256 KB"); empty
        when it is read. What is written is held to the same rule. */
    juce::String problemWithDocument (const juce::XmlElement& document, size_t numBytes);

    /** Why the file at that path is refused; empty when it is read (or when
        there is nothing there). Reads at most maximumBytes, and never waits
        for a writer. */
    juce::String problemWithFile (const juce::File& file);

    /** The settings of an application, to read and write. A file that cannot
        be read (not a regular file, too large, not a settings document, or
        one that could not be written back as it was read) is moved aside
        under a name that says when and why, the defaults are used and the
        user is told once, with the reason; if it cannot be moved either, it
        is never read nor written over in this session. */
    std::unique_ptr<juce::PropertiesFile> open (const juce::String& applicationName);

    /** The settings of an application, only to read: a file that cannot be
        read gives empty settings, and nothing is ever written. */
    std::unique_ptr<juce::PropertiesFile> openToRead (const juce::String& applicationName);
}
