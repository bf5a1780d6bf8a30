// The settings file as SettingsFile reads and writes it: a file is read only
// in the XML form the program writes and within bounds that keep the read
// quick; any other is kept aside with the reason told; what the program
// writes is always a file that its next start reads.

#include <gtest/gtest.h>

#include "model/DataLocations.h"
#include "model/SettingsFile.h"
#include "tests/HostileFiles.h"
#include "tests/TestSupport.h"

#include <chrono>
#include <cstring>
#include <iostream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
    // The same name builds the settings path, is passed to SettingsFile::open and openToRead, and
    // forms the pattern for kept-aside files.
    const char* const application = "Sorvanta Editor";

    std::string repeated (const std::string& piece, int times)
    {
        std::string text;
        // A negative count reserves nothing and skips the loop, so the result is empty.
        text.reserve (piece.size() * (size_t) juce::jmax (0, times));
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    }

    /** A settings document as the program writes it, with the caller's
        elements inside (each a line). */
    std::string settingsDocument (const std::string& values)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
    }

    std::string value (const std::string& name, const std::string& text)
    {
        // The name and the text go in exactly as given, without escaping. A caller that passes
        // quotes or angle brackets is changing the markup itself, which some refused files below
        // depend on.
        return "  <VALUE name=\"" + name + "\" val=\"" + text + "\"/>\n";
    }

    // Every refused file below includes this readable setting. When the test then finds no
    // properties at all, that shows the whole file was refused, not just its bad part.
    const std::string knobIsRotary = value ("KnobBehavior", "Rotary");

    /** `count` settings named by the number with `padding` before it. */
    std::string numberedValues (int count, const std::string& padding = "Setting")
    {
        std::string values;
        for (int i = 0; i < count; ++i)
            values += value (padding + std::to_string (i), "1");
        return values;
    }

    std::string nestedElements (int levels, const std::string& inner)
    {
        // For example, nestedElements(3, "t") gives "<a><a><a>t</a></a></a>". The depth cases
        // count these levels.
        return repeated ("<a>", levels) + inner + repeated ("</a>", levels);
    }

    /** One of JUCE's two binary forms, holding these settings. */
    juce::MemoryBlock binaryForm (bool compressed, const std::vector<std::pair<const char*, const char*>>& values)
    {
        juce::MemoryOutputStream pairs;
        // The body is a count followed by a key string and a value string for each pair. The same
        // bytes go into either form.
        pairs.writeInt ((int) values.size());
        for (const auto& [key, text] : values)
        {
            pairs.writeString (key);
            pairs.writeString (text);
        }

        juce::MemoryOutputStream file;
        // A four-byte tag comes first and is never compressed. Only the body after it goes through
        // GZIP.
        file.write (compressed ? "CPRP" : "PROP", 4);
        if (compressed)
        {
            // The compressor sits in its own block, so its destructor finishes the compressed
            // stream into file before the memory block is taken at the end.
            juce::GZIPCompressorOutputStream zipped (file, 9);
            zipped.write (pairs.getData(), pairs.getDataSize());
        }
        else
        {
            file.write (pairs.getData(), pairs.getDataSize());
        }
        return file.getMemoryBlock();
    }

    struct SettingsFileTest : ::testing::Test
    {
        // Declared before data and file, which are set up in declaration order, so both paths are
        // worked out only after the scoped home exists.
        ScopedTestHome home;
        juce::File data = home.getDataFolder();
        juce::File file = DataLocations::getSettingsFile (application);

        // The data folder must exist before a test writes the settings file or looks in the folder
        // for kept-aside files.
        SettingsFileTest()  { data.createDirectory(); }

        void write (const std::string& text) const
        {
            ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        }

        juce::Array<juce::File> keptAside() const
        {
            // Matches both files and folders, because a refused folder is kept aside as a folder.
            // The search covers the data folder only, not its subfolders.
            return data.findChildFiles (juce::File::findFiles | juce::File::findDirectories, false,
                                        juce::String (application) + " (unreadable *).prefs");
        }
    };

    /** A file that is refused, and the reason the user is told. */
    struct Refused
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* reason;
    };

    const std::vector<Refused>& refusedFiles()
    {
        // Built once and shared by both refusal tests.
        // AFileThatCannotBeMovedAsideIsNeitherReadNorWrittenOver picks entries 0, 3, 5 and 9 by
        // position, so reordering or inserting entries changes which files that test uses.
        static const std::vector<Refused> files = {
            { "a pipe", [] (const juce::File& f) { HostileFiles::makePipe (f); }, "it is a pipe, not a file" },
            { "a folder", [] (const juce::File& f) { f.createDirectory(); }, "it is a folder, not a file" },
            { "a link to /dev/zero", [] (const juce::File& f) { HostileFiles::makeLinkToDevZero (f); }, "it is a device, not a file" },
            { "XML of 300 KB", [] (const juce::File& f)
              {
                  // 300 × 1024 bytes of padding alone is already past the 256 KB the reason names.
                  const auto text = settingsDocument (knobIsRotary + value ("Padding", std::string (300 * 1024, 'x')));
                  f.replaceWithData (text.data(), text.size());
              }, "it is larger than 256 KB" },
            { "elements nested 300 deep", [] (const juce::File& f)
              {
                  // The 300 levels sit inside a VALUE element, inside PROPERTIES, so the depth is
                  // past 256 even before those two extra levels.
                  f.replaceWithText (settingsDocument (knobIsRotary + "  <VALUE name=\"x\">" + nestedElements (300, "") + "</VALUE>\n"));
              }, "its elements are nested more than 256 deep" },
            { "the compressed binary form", [] (const juce::File& f)
              {
                  const auto bytes = binaryForm (true, { { "KnobBehavior", "Rotary" } });
                  f.replaceWithData (bytes.getData(), bytes.getSize());
              }, "it is in a binary form, not in the XML the program writes" },
            { "the binary form", [] (const juce::File& f)
              {
                  const auto bytes = binaryForm (false, { { "KnobBehavior", "Rotary" } });
                  f.replaceWithData (bytes.getData(), bytes.getSize());
              }, "it is in a binary form, not in the XML the program writes" },
            { "XML cut short", [] (const juce::File& f)
              {
                  // The last attribute value is never closed, so parsing stops partway through.
                  f.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n" + knobIsRotary + "  <VALUE name=\"DefaultMidiOutput\" val=\"Syn");
              }, "it is not well-formed XML" },
            { "another kind of XML", [] (const juce::File& f)
              {
                  f.replaceWithText ("<SETTINGS>" + knobIsRotary + "</SETTINGS>");
              }, "it is XML, but not a settings file" },
            { "one setting more than the most", [] (const juce::File& f)
              {
                  // The readable setting plus maximumSettings numbered ones makes exactly one
                  // setting more than the limit.
                  f.replaceWithText (settingsDocument (knobIsRotary + numberedValues (SettingsFile::maximumSettings)));
              }, "it holds more settings than the program reads (512, its own among them)" },
            { "a name one character longer than the longest", [] (const juce::File& f)
              {
                  // The name is one character longer than the longest accepted, and its value is
                  // harmless, so the name's length alone is what gets it refused.
                  f.replaceWithText (settingsDocument (knobIsRotary + value (std::string ((size_t) SettingsFile::maximumNameLength + 1, 'n'), "1")));
              }, "the name of a setting in it is longer than 128 characters" },
            { "quotes that JUCE writes six times as long", [] (const juce::File& f)
              {
                  // 45 KB in single quotes; written back, each is "&quot;".
                  f.replaceWithText (settingsDocument (knobIsRotary + "  <VALUE name=\"Quotes\" val='" + std::string (45 * 1024, '"') + "'/>\n"));
              }, "it would be larger than 256 KB once saved again" },
            { "values of nested elements that JUCE writes indented", [] (const juce::File& f)
              {
                  // 12 KB here; written back, every level on a line of its own, indented.
                  std::string values = knobIsRotary;
                  // Eight values of 200 levels each: every level is only a short tag here, but
                  // gains its own line and indentation when written back.
                  for (int i = 0; i < 8; ++i)
                      values += "  <VALUE name=\"Tree" + std::to_string (i) + "\">" + nestedElements (200, "") + "</VALUE>\n";
                  f.replaceWithText (settingsDocument (values));
              }, "it would be larger than 256 KB once saved again" },
        };
        return files;
    }

    bool isPipe (const juce::File& f)
    {
        struct stat info {};
        // Uses lstat so a link is judged as itself rather than by its target.
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
    }

    /** Whether the path holds what `make` made: the same bytes, or the same
        kind of thing when it is no regular file. */
    ::testing::AssertionResult holdsAsMade (const juce::File& path, const Refused& refused, const juce::File& scratch)
    {
        // Builds a fresh copy of what make made and compares against that copy, so make must give
        // the same result each time it is called.
        scratch.deleteRecursively();
        refused.make (scratch);
        // The pipe check comes before any read, because reading a pipe that has no writer would
        // wait.
        if (isPipe (scratch))
            return isPipe (path) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no longer a pipe";
        // A link is compared by its target and never read through. Reading through the link to
        // /dev/zero would never reach an end.
        if (scratch.isSymbolicLink())
            return path.getLinkedTarget() == scratch.getLinkedTarget() ? ::testing::AssertionSuccess()
                                                                         : ::testing::AssertionFailure() << "no longer the link";
        // Checked only after the link case, so a link is not taken for the kind of thing it points
        // to.
        if (scratch.isDirectory())
            return path.isDirectory() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no longer a folder";

        juce::MemoryBlock made, now;
        scratch.loadFileAsData (made);
        path.loadFileAsData (now);
        return made == now ? ::testing::AssertionSuccess()
                           : ::testing::AssertionFailure() << "changed: " << (int) now.getSize() << " bytes, " << (int) made.getSize() << " made";
    }
}

TEST_F (SettingsFileTest, AFileThatIsRefusedIsKeptAsideAndTheUserToldWhy)
{
    const auto scratch = home.getHome().getChildFile ("as made");

    for (const auto& refused : refusedFiles())
    {
        SCOPED_TRACE (refused.what);
        // Clears out what the previous entry kept aside, so exactly one kept-aside item is
        // expected each time.
        for (const auto& f : keptAside())
            removeEverything (f);
        removeEverything (file);
        refused.make (file);

        AlertRecorder alerts;
        // The result goes in shared storage that the lambda holds a copy of. If the open hangs and
        // returnsInTime gives up, the late write still has somewhere valid to land.
        auto opened = std::make_shared<std::unique_ptr<juce::PropertiesFile>>();
        ASSERT_TRUE (HostileFiles::returnsInTime (file, [opened] { *opened = SettingsFile::open (application); }));
        auto& settings = *opened;

        // Nothing was taken from it, and it is no longer where settings are written.
        EXPECT_EQ (settings->getAllProperties().size(), 0);
        // The refused file has been moved: nothing is left at the path, not even a dangling link.
        EXPECT_FALSE (file.exists() || file.isSymbolicLink());

        const auto kept = keptAside();
        const auto told = alerts.getAlerts();
        // Without exactly one of each, kept[0] and told[0] would be out of range. The remaining
        // checks for this entry are skipped.
        if (kept.size() != 1 || told.size() != 1)
        {
            ADD_FAILURE() << kept.size() << " files kept aside, " << told.size() << " alerts";
            continue;
        }
        EXPECT_TRUE (holdsAsMade (kept[0], refused, scratch));

        const auto alert = told[0];
        EXPECT_EQ (alert.title, "Could not read the settings");
        // The leading ": " ties the reason to its place after the colon in the message, so a stray
        // match elsewhere in the text does not count.
        EXPECT_TRUE (alert.message.contains (": " + juce::String (refused.reason))) << alert.message;
        EXPECT_TRUE (alert.message.contains (kept[0].getFileName())) << alert.message;

        // What the program then saves, its next start reads.
        settings->setValue ("KnobBehavior", "Horizontal");
        EXPECT_TRUE (settings->save());
        // An empty answer from problemWithFile means the next start would accept the file as
        // saved.
        EXPECT_EQ (SettingsFile::problemWithFile (file), "");
    }
}

TEST_F (SettingsFileTest, ARefusedFileReadOnlyToReadGivesNoSettingsAndStaysAsItIs)
{
    // As the port handler reads the plug-ins' settings: it shows nothing and
    // never writes.
    const auto scratch = home.getHome().getChildFile ("as made");

    for (const auto& refused : refusedFiles())
    {
        SCOPED_TRACE (refused.what);
        removeEverything (file);
        refused.make (file);

        AlertRecorder alerts;
        auto opened = std::make_shared<std::unique_ptr<juce::PropertiesFile>>();
        // Unlike open, openToRead is expected to give no alert, keep nothing aside and leave the
        // file as made. The checks below test each of these.
        const bool returned = HostileFiles::returnsInTime (file, [opened] { *opened = SettingsFile::openToRead (application); });
        EXPECT_TRUE (returned) << "the read waits on it";
        // A hung read or a null result leaves nothing to check, so the entry is skipped.
        if (! returned || *opened == nullptr)
            continue;

        EXPECT_EQ ((*opened)->getAllProperties().size(), 0);
        // A read-only opening must refuse to save, even when there is nothing to write.
        EXPECT_FALSE ((*opened)->save());
        EXPECT_TRUE (alerts.getAlerts().empty());
        EXPECT_TRUE (keptAside().isEmpty());
        EXPECT_TRUE (holdsAsMade (file, refused, scratch));
    }

    // Finally confirms that openToRead does read a well-formed file, so the refusals above are not
    // just a read that never works.
    removeEverything (file);
    write (settingsDocument (knobIsRotary));
    EXPECT_EQ (SettingsFile::openToRead (application)->getValue ("KnobBehavior"), "Rotary");
}

TEST_F (SettingsFileTest, JucesOwnReadOfAnXmlSettingsFileTakesNoBinaryForm)
{
    for (const bool compressed : { true, false })
    {
        const auto bytes = binaryForm (compressed, { { "KnobBehavior", "Rotary" }, { "MIDI_CH_IN", "3" } });
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        // Builds a juce::PropertiesFile directly with the program's options, without SettingsFile,
        // to show that JUCE's own reader already takes neither binary form.
        juce::PropertiesFile settings (file, DataLocations::getSettingsOptions (application));
        EXPECT_FALSE (settings.isValidFile()) << compressed;
        EXPECT_EQ (settings.getAllProperties().size(), 0) << compressed;
    }
}

TEST_F (SettingsFileTest, AFileThatCannotBeMovedAsideIsNeitherReadNorWrittenOver)
{
    // Files that JUCE would wait on or read: each in a data folder that this
    // reader (an ordinary user, root too) cannot write in.
    const std::vector<Refused> files = {
        refusedFiles()[0],    // a pipe
        refusedFiles()[3],    // 300 KB of XML that holds a setting
        refusedFiles()[5],    // the compressed binary form
        refusedFiles()[9],    // too many settings
        { "text", [] (const juce::File& f) { f.replaceWithText ("this is not xml"); }, "it is not well-formed XML" },
    };
    const auto scratch = home.getHome().getChildFile ("as made");

    for (const auto& refused : files)
    {
        SCOPED_TRACE (refused.what);
        removeEverything (file);
        refused.make (file);
        // A pipe is left with its own mode. Every other file is set to 0644.
        if (! isPipe (file))
            ::chmod (file.getFullPathName().toRawUTF8(), 0644);

        // Held apart from this loop: a reader that waits for ever keeps it.
        AlertRecorder alerts;
        auto opened = std::make_shared<std::unique_ptr<juce::PropertiesFile>>();
        // The extra true argument is the only change from the call in the first test. The
        // returned/null check below then skips an entry that hangs or fails to open.
        const bool returned = HostileFiles::returnsInTime (file, [opened] { *opened = SettingsFile::open (application); }, true);
        EXPECT_TRUE (returned) << "the start waits on it";
        if (! returned || *opened == nullptr)
            continue;
        auto& settings = *opened;

        // No setting is read from the file, including the readable KnobBehavior that the 300 KB
        // and too-many-settings files hold.
        EXPECT_EQ (settings->getValue ("KnobBehavior"), "");
        EXPECT_EQ (settings->getAllProperties().size(), 0);
        const auto told = alerts.getAlerts();
        EXPECT_EQ (told.size(), 1u);
        for (const auto& alert : told)
        {
            EXPECT_TRUE (alert.message.contains (refused.reason)) << alert.message;
            EXPECT_TRUE (alert.message.contains ("left as it is")) << alert.message;
        }
        // The file could not be moved, so nothing may appear under a kept-aside name either.
        EXPECT_TRUE (keptAside().isEmpty());

        // Writable again, still never written over.
        settings->setValue ("KnobBehavior", "Horizontal");
        // The save is refused even with a change pending, which keeps the refused file from being
        // written over.
        EXPECT_FALSE (settings->save());
        // Destroying the settings object before the comparison makes sure anything its destructor
        // might write is also covered by the check.
        settings.reset();
        EXPECT_TRUE (holdsAsMade (file, refused, scratch));
    }
}

TEST_F (SettingsFileTest, NothingIsWrittenThatTheNextStartWouldRefuse)
{
    // JUCE's own nesting limit. The three depth cases sit at it and at one and two levels below
    // it.
    const auto deepest = juce::XmlDocument::maximumDepth;
    // Exactly maximumNameLength characters, the longest name accepted.
    const juce::String longestName = juce::String::repeatedString ("n", SettingsFile::maximumNameLength);

    struct Case
    {
        const char* what;
        std::function<void (juce::PropertiesFile&)> change;
        bool saved;
        // Left empty in cases that are not saved, since there is then nothing new to read back.
        std::function<void (juce::PropertiesFile&)> check;   // on the settings read back at the next start
    };

    const auto xmlOfDepth = [] (int levels) { return juce::String (nestedElements (levels, "t")); };

    const Case cases[] = {
        { "a value that takes the file past 256 KB",
          [] (juce::PropertiesFile& s) { s.setValue ("Big", juce::String::repeatedString ("x", 300 * 1024)); }, false, {} },
        { "quotes that take the file past 256 KB once escaped",
          [] (juce::PropertiesFile& s) { s.setValue ("Quotes", juce::String::repeatedString ("\"", 50 * 1024)); }, false, {} },
        { "one setting more than the most",
          [] (juce::PropertiesFile& s)
          {
              for (const auto& own : SettingsFile::getOwnSettingNames())
                  s.setValue (own, 1);
              // Starts at the current count so the total ends at maximumSettings + 1. For example,
              // if 10 settings exist, i runs from 10 to maximumSettings, adding maximumSettings −
              // 9.
              for (int i = s.getAllProperties().size(); i <= SettingsFile::maximumSettings; ++i)
                  s.setValue ("Setting" + juce::String (i), i);
          }, false, {} },
        { "the most settings, but none of the program's own",
          [] (juce::PropertiesFile& s)
          {
              // This reaches exactly maximumSettings, "Before" included, and is still not saved,
              // because none of the program's own settings are among them.
              for (int i = s.getAllProperties().size(); i < SettingsFile::maximumSettings; ++i)
                  s.setValue ("Setting" + juce::String (i), i);
          }, false, {} },
        { "a name one character longer than the longest",
          [&] (juce::PropertiesFile& s) { s.setValue (longestName + "n", 1); }, false, {} },
        { "the most settings, with the longest names",
          [&] (juce::PropertiesFile& s)
          {
              for (const auto& own : SettingsFile::getOwnSettingNames())
                  s.setValue (own, 1);
              for (int i = s.getAllProperties().size(); i < SettingsFile::maximumSettings; ++i)
                  s.setValue (longestName.dropLastCharacters (4) + juce::String (i).paddedLeft ('0', 4), i);
          },
          true, [] (juce::PropertiesFile& s) { EXPECT_EQ (s.getAllProperties().size(), SettingsFile::maximumSettings); } },
        { "a value of XML as deep as the reader reads",
          [&] (juce::PropertiesFile& s) { s.setValue ("Deep", xmlOfDepth (deepest)); },
          true, [&] (juce::PropertiesFile& s) { EXPECT_EQ (s.getValue ("Deep"), xmlOfDepth (deepest)); } },
        { "a value of XML that the file's two levels take past it",
          [&] (juce::PropertiesFile& s) { s.setValue ("Deep", xmlOfDepth (deepest - 1)); },
          true, [&] (juce::PropertiesFile& s) { EXPECT_EQ (s.getValue ("Deep"), xmlOfDepth (deepest - 1)); } },
        { "a value of XML that leaves the file at the depth",
          [&] (juce::PropertiesFile& s) { s.setValue ("Deep", xmlOfDepth (deepest - 2)); },
          true, [&] (juce::PropertiesFile& s) { EXPECT_EQ (s.getValue ("Deep"), xmlOfDepth (deepest - 2)); } },
    };

    // Each case first saves a file holding "Before", so a refused save can be shown to have left
    // that earlier file in place.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Deleting the file makes every case start from nothing and open without an alert.
        removeEverything (file);

        AlertRecorder alerts;
        {
            auto settings = SettingsFile::open (application);
            settings->setValue ("Before", "kept");
            ASSERT_TRUE (settings->save());

            c.change (*settings);
            // All three answers must agree. A refused save leaves the change pending, so
            // needsToBeSaved stays true.
            EXPECT_EQ (settings->canBeSaved(), c.saved);
            EXPECT_EQ (settings->save(), c.saved);
            EXPECT_EQ (settings->needsToBeSaved(), ! c.saved);
        }

        // The next start reads what is there: the change, or the file as it
        // was before the change.
        EXPECT_EQ (SettingsFile::problemWithFile (file), "");
        const auto again = SettingsFile::open (application);
        EXPECT_TRUE (alerts.getAlerts().empty());
        EXPECT_EQ (again->getValue ("Before"), "kept");
        // An unsaved case must leave only "Before" on disk. Every change made by that case is gone
        // at the next start.
        if (c.saved)
            c.check (*again);
        else
            EXPECT_EQ (again->getAllProperties().size(), 1);
    }
}

TEST_F (SettingsFileTest, TheSlowestFilesToReadThatAreAcceptedAreReadQuickly)
{
    // JUCE compares each name read with every name before it: the most
    // settings, all but the program's own with the longest names, alike but
    // for their last characters, and as much else as the file may hold. A
    // character of three bytes takes longer to compare than one of one, but
    // JUCE writes it back as a reference of seven: names of them are shorter
    // in a file that can be written back.
    struct Case { std::string character; int length; };
    // The second case uses a three-byte character at 72 characters a name, shorter than the
    // longest name for the reason given above.
    for (const auto& [character, length] : { Case { "k", SettingsFile::maximumNameLength }, Case { "\xe2\x84\xb5", 72 } })
    {
        std::string values;
        for (const auto& own : SettingsFile::getOwnSettingNames())
            values += value (own.toStdString(), "1");
        for (int i = SettingsFile::getOwnSettingNames().size(); i < SettingsFile::maximumSettings; ++i)
        {
            const auto number = std::to_string (i);
            // Each name is the character repeated length − 4 times, followed by its number padded
            // to four digits. The names differ only in their last characters, which is the slowest
            // case for the comparison described above.
            values += value (repeated (character, length - 4) + std::string (4 - number.size(), '0') + number, "1");
        }
        // Checked before subtracting, because room is unsigned and would wrap around if the
        // document were already too large.
        ASSERT_LE (settingsDocument (values).size() + std::strlen ("<!---->"), SettingsFile::maximumBytes);
        // The seven bytes of "<!---->" are the comment's own markers. For example, a document 1000
        // bytes short of the limit gets a comment holding 993 x's.
        const auto room = SettingsFile::maximumBytes - settingsDocument (values).size() - std::strlen ("<!---->");
        values += "<!--" + std::string (room, 'x') + "-->";
        write (settingsDocument (values));
        // Confirms the file is exactly at the size limit, the largest file still accepted.
        ASSERT_EQ (file.getSize(), (juce::int64) SettingsFile::maximumBytes);

        AlertRecorder alerts;
        const auto start = std::chrono::steady_clock::now();
        const auto settings = SettingsFile::open (application);
        const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();

        for (const auto& alert : alerts.getAlerts())
            ADD_FAILURE() << alert.message;
        // The slow file must still be read in full, not refused.
        EXPECT_EQ (settings->getAllProperties().size(), SettingsFile::maximumSettings);
        std::cout << "[ MEASURED ] the slowest accepted settings file, names of " << length << " characters of " << character.size()
                  << " bytes (" << SettingsFile::maximumBytes << " bytes), read in " << took << " ms" << std::endl;
        EXPECT_LT (took, 5000.0);   // tens of milliseconds here; the unbounded reader took minutes
    }
}
