#include "model/SettingsFile.h"

#include "model/Alerts.h"
#include "model/AtomicRename.h"
#include "model/DataLocations.h"
#include "model/PreferenceTable.h"
#include "model/RegularFileReader.h"

#include <cstring>

namespace
{
    const juce::String kilobytes = juce::String ((int) (SettingsFile::maximumBytes / 1024)) + " KB";

    /** Bytes already read, handed to XmlDocument as a file's content: it then
        decodes them exactly as it decodes the file for PropertiesFile. */
    struct BytesSource : juce::InputSource
    {
        explicit BytesSource (const juce::MemoryBlock& b) : bytes (b) {}

        juce::InputStream* createInputStream() override                      { return new juce::MemoryInputStream (bytes, false); }
        juce::InputStream* createInputStreamFor (const juce::String&) override { return nullptr; }
        juce::int64 hashCode() const override                                { return 0; }

        const juce::MemoryBlock& bytes;
    };

    bool beginsWith (const juce::MemoryBlock& bytes, const char* text)
    {
        const auto length = std::strlen (text);
        return bytes.getSize() >= length && std::memcmp (bytes.getData(), text, length) == 0;
    }

    /** Settings read from nothing and never saved: JUCE would read whatever
        is at the path again. */
    std::unique_ptr<juce::PropertiesFile> emptySettings (juce::PropertiesFile::Options options)
    {
        options.doNotSave = true;
        return std::make_unique<juce::PropertiesFile> (juce::File(), options);
    }

    /** The file's own problem or, once JUCE has read it, the problem of what
        it read; the settings when there is none. */
    std::unique_ptr<juce::PropertiesFile> read (const juce::File& file, const juce::PropertiesFile::Options& options,
                                                juce::String& problem)
    {
        problem = SettingsFile::problemWithFile (file);
        if (problem.isNotEmpty())
            return {};

        auto settings = std::make_unique<juce::PropertiesFile> (file, options);
        if (! settings->isValidFile())
        {
            // Changed since it was looked at.
            problem = "it is not a settings file that can be read";
            return {};
        }

        // What is read is written back in JUCE's own way (escapes, an element
        // for every value that is XML, one line for each): a file that would
        // then be refused would lose every setting at the next start.
        if (! settings->canBeSaved())
        {
            problem = "it would be larger than " + kilobytes + " once saved again";
            return {};
        }
        return settings;
    }
}

const juce::StringArray& SettingsFile::getOwnSettingNames()
{
    static const auto names = []
    {
        juce::StringArray n { "KnobBehavior", "MIDI_CH_IN", "TooltipsActive", "MidiPortWarnings",
                              "DelayFilterControlInSendAll", "PreferencesShouldFade", "PresetSelectorFolder",
                              "SearchSubfolders", "expandView", "RELEASE_MODE", "HardwareIsConnected",
                              "FirmwareVersion", "DefaultMidiInput", "DefaultMidiOutput", "EchoMIDIFromHost", "AutoSend" };
        for (const auto& key : PreferenceTable::getGlobalSettingKeys())
            n.addIfNotAlreadyThere (key.name);
        return n;
    }();
    return names;
}

juce::String SettingsFile::problemWithDocument (const juce::XmlElement& document, size_t numBytes)
{
    if (! document.hasTagName ("PROPERTIES"))
        return "it is XML, but not a settings file";

    if (numBytes > maximumBytes)
        return "it is larger than " + kilobytes;

    // Counted as JUCE reads them, each time it meets one: a value with a name.
    const auto tooMany = "it holds more settings than the program reads (" + juce::String (maximumSettings)
                       + ", its own among them)";
    juce::StringArray names;
    for (auto* value : document.getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");
        if (name.isEmpty())
            continue;
        if (name.length() > maximumNameLength)
            return "the name of a setting in it is longer than " + juce::String (maximumNameLength) + " characters";
        names.add (name);
    }

    // Room for the program's own settings, which it adds as it goes.
    auto settings = names.size();
    for (const auto& own : getOwnSettingNames())
        settings += names.contains (own) ? 0 : 1;
    return settings > maximumSettings ? tooMany : juce::String();
}

juce::String SettingsFile::problemWithFile (const juce::File& file)
{
    const auto contents = RegularFileReader::read (file, maximumBytes);
    if (! contents.isOk())
        return contents.describeProblem (kilobytes);

    // JUCE also reads two binary forms, which unpack to any size; the
    // program writes XML only.
    if (beginsWith (contents.bytes, "PROP") || beginsWith (contents.bytes, "CPRP"))
        return "it is in a binary form, not in the XML the program writes";

    juce::XmlDocument parser { juce::String() };
    parser.setInputSource (new BytesSource (contents.bytes));
    const auto document = parser.getDocumentElement();
    if (document == nullptr)
    {
        const auto error = parser.getLastParseError();
        if (error.startsWith ("elements nested more than"))
            return "its elements are nested more than " + juce::String (juce::XmlDocument::maximumDepth) + " deep";
        return "it is not well-formed XML (" + (error.isNotEmpty() ? error : juce::String ("no document")) + ")";
    }

    return problemWithDocument (*document, contents.bytes.getSize());
}

std::unique_ptr<juce::PropertiesFile> SettingsFile::open (const juce::String& applicationName)
{
    const auto file = DataLocations::getSettingsFile (applicationName);
    const auto options = DataLocations::getSettingsOptions (applicationName);

    juce::String problem;
    if (auto settings = read (file, options, problem))
        return settings;

    // A file that cannot be read would be replaced by the defaults at the
    // first save, and the user's ports and channel with it: keep it beside
    // the new one, under a name that says when and why, and say so once.
    // Renamed, never copied: copying a pipe would wait for a writer.
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");
    const auto kept = file.getSiblingFile (file.getFileNameWithoutExtension() + " (unreadable " + stamp + ")"
                                           + file.getFileExtension())
                          .getNonexistentSibling (false);
    const auto told = "The settings file \"" + file.getFullPathName() + "\" could not be read: " + problem
                    + ". The default settings are used. ";

    if (AtomicRename::moveWithoutReplacing (file, kept) == AtomicRename::Outcome::done)
    {
        Alerts::show ("Could not read the settings", told + "The unreadable file was kept as \"" + kept.getFileName() + "\".");
        return std::make_unique<juce::PropertiesFile> (file, options);
    }

    // It cannot be moved aside either: then it is not written over, nor read
    // again (it may be a pipe, or hold what was refused).
    Alerts::show ("Could not read the settings", told + "It is left as it is, and settings changed now will not be saved.");
    return emptySettings (options);
}

std::unique_ptr<juce::PropertiesFile> SettingsFile::openToRead (const juce::String& applicationName)
{
    const auto file = DataLocations::getSettingsFile (applicationName);
    auto options = DataLocations::getSettingsOptions (applicationName);
    options.doNotSave = true;

    juce::String problem;
    if (auto settings = read (file, options, problem))
        return settings;
    return emptySettings (options);
}
