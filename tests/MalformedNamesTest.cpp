// Names whose bytes are not UTF-8 (a file "Lead" C0 80 "AAA....syx" crashed
// the program at every start): every way the program makes text of them
// stays within its memory, and every folder it lists leaves them out,
// untouched on disk. Run these under the AddressSanitizer build too
// (scripts/run-tests.sh asan), where an overrun stops the test.

#include <gtest/gtest.h>

#include "tests/EditorFixture.h"
#include "tests/LibrarianFixture.h"
#include "tests/LibraryTestSupport.h"
#include "tests/MalformedNames.h"
#include "tests/TestSupport.h"

#include "editor/PluginAudioProcessorEditor.h"
#include "librarian/HardwareBank.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/LibraryFileActions.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/PresetFolderScanner.h"
#include "librarian/PresetsDisplay.h"
#include "librarian/Presetsbrowser.h"
#include "model/AtomicFileWriter.h"
#include "model/DataLocations.h"
#include "model/InputChecks.h"
#include "simulator/SimulatorPortProvider.h"
#include "standalone/MainComponent.h"

#include <map>
#include <memory>
#include <sys/time.h>

using namespace editor_test;

namespace
{
    // Hands the string's UTF-8 form and its byte count to InputChecks::isValidText; the count
    // comes from getNumBytesAsUTF8, so the terminating zero is not part of what is checked.
    bool isWellFormed (const juce::String& s)
    {
        return InputChecks::isValidText (s.toRawUTF8(), s.getNumBytesAsUTF8());
    }

    // Builds expected values through the same fromUTF8 decoding that the tested Strings go
    // through, so well-formed multi-byte text is compared character for character.
    juce::String utf8 (const char* bytes)   { return juce::String::fromUTF8 (bytes); }

    // U+FFFD, the Unicode replacement character, which every decoded malformed name is expected to
    // contain in place of its bad bytes.
    const juce::String replacement = juce::String::charToString (0xfffd);

    /** Bytes in a block of exactly their size, so that reading one byte past
        them is an error AddressSanitizer reports. */
    struct ExactBytes
    {
        // Copies the bytes without a terminating zero into a heap block of exactly bytes.size()
        // chars, so any decoder that keeps reading until it finds a zero runs off the block; an
        // empty input gives a zero-length block with begin equal to end.
        explicit ExactBytes (const std::string& bytes) : size (bytes.size()), data (new char[bytes.size()])
        {
            std::copy (bytes.begin(), bytes.end(), data.get());
        }
        // begin and end bound the block for the range constructor and the sized fromUTF8, the two
        // ways of reading that must stop at the end without a terminator.
        const char* begin() const   { return data.get(); }
        const char* end() const     { return data.get() + size; }

        // The byte count, without any terminator; data owns the block and frees it with the
        // struct.
        size_t size;
        std::unique_ptr<char[]> data;
    };

    /** The files of a bank's rows that exist (a row stands for every slot). */
    std::vector<std::string> filesOf (const HardwareBankSlots& slots)
    {
        // Row order is kept as getRows gives it, not sorted, so the expected vectors in the tests
        // list names in that order.
        std::vector<std::string> names;
        // Only rows whose file exists count, so empty slots drop out and the result holds just the
        // files the bank found on disk.
        for (const auto& row : slots.getRows())
            if (row.exists)
                names.push_back (row.file.getFileName().toStdString());
        return names;
    }

    // Relative paths from root, sorted, so a listing compares equal whatever order the scan
    // returned and files in subfolders read as "Sub/Inner.syx".
    std::vector<std::string> namesOf (const std::vector<PresetFileInfo>& files, const juce::File& root)
    {
        std::vector<std::string> names;
        for (const auto& f : files)
            names.push_back (f.file.getRelativePathFrom (root).toStdString());
        std::sort (names.begin(), names.end());
        return names;
    }
}

// For every shape, ten ways of making a String from the same 110-byte name must each give
// well-formed text that holds a replacement and still ends in the 100 "A"s and ".syx", so the
// decoder neither swallowed the tail nor read past it.
TEST (MalformedUtf8, EveryWayToAStringGivesWellFormedTextWithinItsMemory)
{
    for (const auto& shape : MalformedNames::shapes())
    {
        SCOPED_TRACE (shape.what);
        // For the "overlong zero" shape the name is "Lead", C0 80, 100 "A"s and ".syx": 4 + 2 +
        // 100 + 4 = 110 bytes.
        const auto bytes = MalformedNames::nameWith (shape);
        const ExactBytes exact (bytes);
        // The zero-terminated copy, for the constructors that read until a terminator; the
        // ExactBytes copy serves the sized ones.
        const auto* text = bytes.c_str();

        juce::String appended;
        // Built through operator+= on an empty String, a path distinct from construction.
        appended += text;

        // The limit of 1000 is larger than the 110-byte name, so there it is the terminator, not
        // the limit, that must stop the reading.
        const std::pair<const char*, juce::String> made[] = {
            { "CharPointer_UTF8",          juce::String (juce::CharPointer_UTF8 (text)) },
            { "CharPointer_UTF8, limit",   juce::String (juce::CharPointer_UTF8 (text), 1000) },
            { "CharPointer_UTF8, range",   juce::String (juce::CharPointer_UTF8 (exact.begin()), juce::CharPointer_UTF8 (exact.end())) },
            { "fromUTF8",                  juce::String::fromUTF8 (text) },
            { "fromUTF8, size",            juce::String::fromUTF8 (exact.begin(), (int) exact.size) },
            { "std::string",               juce::String (bytes) },
            { "StringRef",                 juce::String (juce::StringRef (text)) },
            { "appended",                  appended },
            { "added",                     juce::String ("Bass ") + text },
            { "a child file's name",       juce::File ("/tmp").getChildFile (juce::StringRef (text)).getFileName() },
        };

        // Each made String is checked the same way; the label says which way of making it failed.
        for (const auto& [how, s] : made)
        {
            // Ill-formed input must come out as well-formed UTF-8, so later code that re-reads the
            // String's bytes meets only valid sequences.
            EXPECT_TRUE (isWellFormed (s)) << how;
            // The bad bytes are replaced, not silently dropped.
            EXPECT_TRUE (s.contains (replacement)) << how;
            // The whole tail survives, so replacement did not eat the letters after the bad bytes.
            EXPECT_TRUE (s.endsWith (juce::String::repeatedString ("A", 100) + ".syx")) << how << ": " << s;

            // What the program then does with a name reads within it.
            EXPECT_EQ (s.substring (1).length(), s.length() - 1) << how;
            // toUpperCase and replace walk every character, and getLastCharacters (5) takes
            // "A.syx"; the joined result must still be well formed.
            EXPECT_TRUE (isWellFormed (s.toUpperCase().replace ("A", "B") + s.getLastCharacters (5))) << how;
            // A path made from the name and split again gives the same name back.
            EXPECT_EQ (juce::File ("/tmp/" + s).getFileName(), s) << how;
        }
    }
}

// Pins how many replacements each kind of bad part becomes: "a" C0 80 "z" gives a, two
// replacements, z (one per byte of the overlong pair), while a cut sequence or a lone lead byte
// before a letter gives one, and the letter after it is kept.
TEST (MalformedUtf8, EachIllFormedPartBecomesOneReplacementAndWellFormedTextIsKept)
{
    // Short alias so the expected values in the table stay on one line each.
    const auto r = replacement;
    // The raw bytes to decode and the String they must decode to.
    struct Case { const char* what; std::string bytes; juce::String expected; };
    // A surrogate gives three replacements and a value above U+10FFFF gives four, one per byte,
    // while a sequence cut short at the very end gives one.
    const Case cases[] = {
        { "overlong zero",              "a\xC0\x80z",           "a" + r + r + "z" },
        { "cut sequence, then a letter", "a\xE2\x82z",          "a" + r + "z" },
        { "lone lead, then a letter",   "a\xF0z",               "a" + r + "z" },
        { "surrogate",                  "\xED\xA0\x80",         r + r + r },
        { "above U+10FFFF",             "\xF4\x90\x80\x80",     r + r + r + r },
        { "stray continuations",        "\x80\xBF",             r + r },
        { "cut at the very end",        "Pad\xF0\x9F\x8E",      "Pad" + r },
        { "well-formed",                "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9\xEF\xBF\xBD",
                                        utf8 ("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9\xEF\xBF\xBD") },
    };

    // Both the zero-terminated and the sized decoder must give the same expected String for each
    // case.
    for (const auto& c : cases)
    {
        // An exact-size block, so the sized decode cannot lean on a terminator that is not there.
        const ExactBytes exact (c.bytes);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (c.bytes.c_str())), c.expected) << c.what;
        // The size is the block's length, so this decode must stop at the block's end without a
        // terminator to find.
        EXPECT_EQ (juce::String::fromUTF8 (exact.begin(), (int) exact.size), c.expected) << c.what;
    }

    // Well-formed text is kept byte for byte.
    const std::string wellFormed = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9 ok";
    // The round trip from std::string to String and back to std::string must give every byte
    // unchanged.
    EXPECT_EQ (juce::String (wellFormed).toStdString(), wellFormed);

    // A sized copy ends where it is told, even inside a sequence that goes on after it.
    const std::string euro = "A\xE2\x82\xAC";
    // A size of 2 takes "A" and only the first byte of the three-byte sequence; that lone byte
    // becomes one replacement, giving "A" and a replacement, and nothing past the second byte is
    // read.
    EXPECT_EQ (juce::String::fromUTF8 (euro.c_str(), 2), "A" + r);

    // A limit counts replacements as characters.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("\xC0\x80" "AB"), 3), r + r + "A");
}

//==============================================================================
namespace
{
    /** A folder holding, for every shape, a preset file and a folder (with a
        preset in it) named with it, beside well-named ones. */
    struct FolderOfMalformedNames
    {
        // Makes the folder and, through the program's writePreset, the well-named Good.syx and
        // Sub/Inner.syx, then every shape with an empty tag; after this, before holds the folder's
        // raw listing.
        explicit FolderOfMalformedNames (const juce::File& where) : folder (where)
        {
            folder.createDirectory();
            writePreset (folder.getChildFile ("Good.syx"), "Good");
            writePreset (folder.getChildFile ("Sub/Inner.syx"), "Inner");
            // An empty tag gives names ending plainly in ".syx" for the files, and no extension
            // for the folders.
            add ("");
        }

        /** A file and a folder of each shape (of the first `count`), their
            names ending in `tag`. */
        void add (const std::string& tag, size_t count = MalformedNames::shapes().size())
        {
            // Every malformed file holds the same "Hidden" preset, so any of them showing up in a
            // listing would show up by that name.
            const auto preset = presetBytes ("Hidden");
            // Copies the first count shapes; count must not exceed shapes().size(). With a count
            // of 2, only "overlong zero" and "overlong slash" are added.
            for (const auto& shape : std::vector<MalformedNames::Shape> (MalformedNames::shapes().begin(),
                                                                         MalformedNames::shapes().begin() + (long) count))
            {
                // With tag " first" the file is "Lead", the shape, 100 "A"s and " first.syx";
                // written by raw path because a juce::File cannot name it.
                EXPECT_TRUE (MalformedNames::makeFile (folder, MalformedNames::nameWith (shape, tag + ".syx"), preset)) << shape.what;
                const auto subfolder = MalformedNames::nameWith (shape, tag);
                // mkdir fails on a name that already exists, so each call of add needs a tag not
                // used before in this folder.
                EXPECT_TRUE (MalformedNames::makeFolder (folder, subfolder)) << shape.what;
                // The preset inside the malformed folder is reached by its raw path, the folder's
                // name not being one a juce::File can hold.
                EXPECT_TRUE (MalformedNames::makeFile (folder, subfolder + "/Inside.syx", preset)) << shape.what;
            }
            // Read again after each add, so untouched compares with the latest listing rather than
            // the first.
            before = MalformedNames::rawNames (folder);
        }

        // Compares the sorted raw listing byte for byte: any renamed, removed or new entry at the
        // top level fails it; what is inside the subfolders is not compared.
        bool untouched() const   { return MalformedNames::rawNames (folder) == before; }

        // The folder as a juce::File; its own path is well formed, only the entries made by add
        // are not.
        juce::File folder;
        // The sorted raw names after the last add, which untouched compares against.
        std::vector<std::string> before;
    };
}

// The library and the bank folder each hold every shape beside well-named files; the bank also
// holds 000.syx. In both scanner modes, scans before and after more names appear must list only
// the well-named files.
TEST (MalformedNames, TheFolderScanListsTheRestAndLeavesSuchNamesOut)
{
    LibraryTempFolder t;
    writePreset (t / "Bank/000.syx", "Slot 0");
    FolderOfMalformedNames library (t / "Library");
    // Bank already exists from the writePreset above; createDirectory on it leaves 000.syx in
    // place.
    FolderOfMalformedNames bank (t / "Bank");

    // The scanner is built once per mode, and both passes through the tags reuse it, so the second
    // scan in each mode follows the first.
    for (const bool watched : { true, false })
    {
        SCOPED_TRACE (watched ? "changes reported" : "stamps compared");
        PresetFolderScanner scanner (juce::RelativeTime::seconds (2.0), watched);
        // The bank slots share the scanner with the library scans.
        HardwareBankSlots slots (bank.folder, scanner);

        // Scanned again after a few more such names appear: a watched folder
        // then looks only at the names reported.
        for (const auto* tag : { " first", " then" })
        {
            // Without subfolders only "Good.syx" is expected; with them, "Sub/Inner.syx" as well,
            // while the malformed folders' "Inside.syx" files stay out.
            for (const bool subfolders : { false, true })
            {
                PresetFolderScanner::Options options;
                options.includeSubfolders = subfolders;
                const auto listing = scanner.scan (library.folder, options);
                const std::vector<std::string> expected { "Good.syx", "Sub/Inner.syx" };
                EXPECT_EQ (namesOf (listing.files, library.folder),
                           (std::vector<std::string> (expected.begin(), expected.begin() + (subfolders ? 2 : 1))));
            }

            // Reloaded after each round of new names, so the bank's listing is checked again after
            // they appear.
            slots.reload();
            EXPECT_EQ (filesOf (slots), (std::vector<std::string> { "000.syx", "Good.syx" }));

            // Adds two shapes per round; the unwatched pass gets a " unwatched" suffix because
            // mkdir would fail on the folder names the watched pass already made.
            library.add (watched ? tag : std::string (tag) + " unwatched", 2);
            bank.add (watched ? tag : std::string (tag) + " unwatched", 2);
        }
    }

    // Checked once both modes have run: no scan renamed, removed or created anything beside the
    // malformed names.
    EXPECT_TRUE (library.untouched());
    EXPECT_TRUE (bank.untouched());
}

// JUCE's own iteration, searching and file browser must list only the well-named entries:
// non-recursively "Good.syx" and "Sub", recursively three entries, the third being Sub/Inner.syx.
TEST (MalformedNames, JucesOwnListingsAndFileDialogLeaveSuchNamesOut)
{
    LibraryTempFolder t;
    const FolderOfMalformedNames shown (t / "Shown");

    juce::StringArray iterated;
    // Non-recursive, files and folders, every name.
    for (const auto& entry : juce::RangedDirectoryIterator (shown.folder, false, "*", juce::File::findFilesAndDirectories))
        iterated.add (entry.getFile().getFileName());
    // Case-sensitive sort so the joined result compares exactly.
    iterated.sort (false);
    EXPECT_EQ (iterated.joinIntoString ("|"), "Good.syx|Sub");
    // Recursive: Good.syx, Sub and Sub/Inner.syx; none of the malformed entries or their
    // "Inside.syx" files.
    EXPECT_EQ (shown.folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), 3);

    // JUCE's own file dialog lists the folder through its browser; it is
    // painted, as the dialog would, to read every name it shows.
    juce::WildcardFileFilter presets ("*.syx", "*", "Presets");
    // Filtered to "*.syx" files; folders are still listed, so Good.syx and Sub make two rows.
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        shown.folder, &presets, nullptr);
    browser.setSize (600, 400);
    // The row reads below need the browser's display as a ListBox; the assertion stops the test
    // before a null is used.
    auto* list = dynamic_cast<juce::ListBox*> (browser.getDisplayComponent());
    ASSERT_NE (list, nullptr);
    // Waits until the list has two rows; on a timeout the failure reports the count reached.
    ASSERT_TRUE (waitFor ([&] { return list->getModel()->getNumRows() == 2; }))
        << list->getModel()->getNumRows() << " rows";
    // Runs the loop further and checks again, so a row that comes late still fails the test.
    runLoop (200);
    EXPECT_EQ (list->getModel()->getNumRows(), 2) << "Good.syx and Sub";
    // Painting draws every row, reading each name the dialog shows.
    browser.createComponentSnapshot (browser.getLocalBounds());

    EXPECT_TRUE (shown.untouched());
}

// Writing Bass.syx may remove a stale temporary named for Bass.syx, but must leave every
// temporary-looking file whose embedded name is malformed, however old.
TEST (MalformedNames, AWriteBesideSuchNamesSweepsOnlyItsOwnTemporaries)
{
    LibraryTempFolder t;
    // Makes an empty file by raw name and sets both its access and modification times two minutes
    // back through utimes, as juce::File cannot name these files.
    const auto stale = [&] (const std::string& name)
    {
        EXPECT_TRUE (MalformedNames::makeFile (t.folder, name));
        const auto twoMinutesAgo = (std::time (nullptr) - 120);
        const struct timeval times[2] { { twoMinutesAgo, 0 }, { twoMinutesAgo, 0 } };
        ::utimes (MalformedNames::pathOf (t.folder, name).c_str(), times);
    };

    // Named as a temporary of ours, left long ago, but not by us: its name was never one of ours.
    for (const auto& shape : MalformedNames::shapes())
        stale ("." + MalformedNames::nameWith (shape) + ".0123abcd.sorvanta-tmp");
    // The one stale temporary whose name matches the file being written; it is expected to be
    // removed.
    stale (".Bass.syx.0123abcd.sorvanta-tmp");
    const auto before = MalformedNames::rawNames (t.folder);

    // Must succeed beside all the malformed names.
    ASSERT_TRUE (AtomicFileWriter::replaceWithText (t / "Bass.syx", "new"));

    auto expected = before;
    // The matching temporary is the only entry expected to go.
    expected.erase (std::find (expected.begin(), expected.end(), ".Bass.syx.0123abcd.sorvanta-tmp"));
    // upper_bound keeps the expected list in the same sorted order rawNames gives.
    expected.insert (std::upper_bound (expected.begin(), expected.end(), "Bass.syx"), "Bass.syx");
    // Every malformed temporary is still there, byte for byte.
    EXPECT_EQ (MalformedNames::rawNames (t.folder), expected);
}

// Every top-level entry of the dropped folder is offered: Good.syx, Sub and a file and a folder
// for each of the 16 shapes, 34 paths; only Good.syx may be copied, and each of the other 33 gets
// its own problem.
TEST (MalformedNames, AFileOfSuchANameDroppedFromTheFileManagerIsNotCopied)
{
    ScopedTestHome home;
    AlertRecorder alerts;
    LibraryTempFolder desktop;
    const FolderOfMalformedNames dropped (desktop / "Dropped");
    const auto library = DataLocations::getLibraryFolder();
    library.createDirectory();

    // The file manager sends each path as a URI, its bytes percent-encoded;
    // JUCE's drop turns each line back into a path so.
    juce::StringArray paths;
    // before already holds the raw names, so no listing through JUCE takes part in building the
    // paths.
    for (const auto& name : dropped.before)
    {
        juce::String line ("file://" + dropped.folder.getFullPathName() + "/");
        for (const auto c : name)
            line << "%" << juce::String::toHexString ((int) (unsigned char) c).paddedLeft ('0', 2);
        // The plus is encoded first because removeEscapeChars reads a plus as a blank; unlike
        // droppedPath, no trim follows.
        paths.add (juce::URL::removeEscapeChars (line.replace ("+", "%2B").replace ("file://", juce::String(), true)));
    }

    const auto report = LibraryFileActions::copyDroppedFiles (paths, library, false);
    // The library holds Good.syx and nothing else.
    EXPECT_EQ (MalformedNames::rawNames (library), (std::vector<std::string> { "Good.syx" }));
    EXPECT_EQ ((int) report.placed.size(), 1);
    // Each refused path is named in its own problem.
    EXPECT_EQ (report.problems.size(), paths.size() - 1) << "each refused file is named";
    // Nothing in the dropped folder was moved or renamed.
    EXPECT_TRUE (dropped.untouched());
}

TEST (MalformedNames, ADroppedPathThatReadsLikeAnotherFilesNameCopiesNeitherFile)
{
    // JUCE's drop gives "Lead" C0 80 "AAAA.syx" as the path of its namesake
    // "Lead" EF BF BD EF BF BD "AAAA.syx", and cuts the blank off "Pad.syx ".
    const std::string illFormed = "Lead\xC0\x80" "AAAA.syx", namesake = "Lead\xEF\xBF\xBD\xEF\xBF\xBD" "AAAA.syx";
    // The same pairing for a folder name, so a path through an ill-formed folder can read like a
    // path through its namesake.
    const std::string illFolder = "Dir\xC0\x80", namesakeFolder = "Dir\xEF\xBF\xBD\xEF\xBF\xBD";

    // Why a file is refused: the path may name either of two files, or it
    // names none, the file dropped having a name that cannot be read back.
    const char* const twoFiles = "reads the same";
    // Expected in a refusal when the decoded path cannot be opened back to the dropped file.
    const char* const lost = "cannot be read back";

    // A file to create on the desktop by raw name, holding the named preset.
    struct Preset { std::string name; const char* preset; };
    struct Case
    {
        const char* what;
        std::vector<Preset> files;
        std::vector<std::string> dropped;
        // Compared sorted; the copied files' own names are not compared, only the presets in them.
        std::vector<std::string> copied;   // preset names now in the library
        // nullptr where every dropped file is copied and no refusal is expected.
        const char* why;                   // what each refusal says
    };
    // The ill-formed name decodes to two replacements, so its String equals the namesake's, which
    // holds two real U+FFFD characters.
    const std::vector<Preset> pair { { illFormed, "Invalid" }, { namesake, "RealFFFD" } };
    // droppedPath trims, so "Pad.syx " arrives as "Pad.syx" and reads like its plain neighbour.
    const std::vector<Preset> blanks { { "Pad.syx ", "Blank" }, { "Pad.syx", "Plain" } };
    // A path that could stand for two files is refused whichever of the two was dropped, and a
    // path whose file can no longer be reached by it is refused as lost; only names that read back
    // to themselves are copied.
    const Case cases[] = {
        { "the ill-formed name, beside its namesake",     pair,   { illFormed },             {}, twoFiles },
        { "both",                                         pair,   { illFormed, namesake },   {}, twoFiles },
        { "the namesake, beside the ill-formed name",     pair,   { namesake },              {}, twoFiles },
        { "the ill-formed name alone",                    { { illFormed, "Invalid" } }, { illFormed }, {}, lost },
        { "a real U+FFFD name with no ill-formed one",    { { namesake, "RealFFFD" } }, { namesake },  { "RealFFFD" }, nullptr },
        { "in a folder whose name is ill-formed, beside its namesake",
          { { illFolder + "/x.syx", "Invalid" }, { namesakeFolder + "/x.syx", "RealFFFD" } }, { illFolder + "/x.syx" }, {}, twoFiles },
        { "in a folder whose name is ill-formed, alone",
          { { illFolder + "/x.syx", "Invalid" } }, { illFolder + "/x.syx" }, {}, lost },
        { "in a folder with a real U+FFFD name alone",
          { { namesakeFolder + "/x.syx", "RealFFFD" } }, { namesakeFolder + "/x.syx" }, { "RealFFFD" }, nullptr },
        { "a name ending in a blank, beside the name without it", blanks, { "Pad.syx " }, {}, twoFiles },
        { "the name without the blank, beside it",        blanks, { "Pad.syx" },             {}, twoFiles },
        { "a name ending in a blank alone",               { { "Pad.syx ", "Blank" } }, { "Pad.syx " }, {}, lost },
        { "a name of blanks alone",                       { { " ", "Blank" } }, { " " }, {}, lost },
        { "well-formed names",                            { { "Good.syx", "Good" }, { "Pad.syx", "Plain" } },
                                                          { "Good.syx", "Pad.syx" }, { "Good", "Plain" }, nullptr },
    };

    // Each case runs in fresh folders, so nothing from an earlier case remains.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LibraryTempFolder t;
        const auto desktop = t / "Desktop", library = t / "Library";
        ASSERT_TRUE (desktop.createDirectory() && library.createDirectory());
        for (const auto& f : c.files)
        {
            // Makes the one folder level first, as makeFile does not create folders.
            if (const auto slash = f.name.find ('/'); slash != std::string::npos)
                MalformedNames::makeFolder (desktop, f.name.substr (0, slash));
            // Written by raw name, so ill-formed and blank-ending names exist on disk exactly as
            // given.
            ASSERT_TRUE (MalformedNames::makeFile (desktop, f.name, presetBytes (f.preset)));
        }
        const auto before = MalformedNames::rawNames (desktop);

        juce::StringArray paths;
        // droppedPath encodes the whole raw path and decodes it as JUCE's drop does, trimming the
        // end.
        for (const auto& name : c.dropped)
            paths.add (MalformedNames::droppedPath (MalformedNames::pathOf (desktop, name)));

        // Only the paths as decoded reach the program, never the raw bytes.
        const auto report = LibraryFileActions::copyDroppedFiles (paths, library, false);

        std::vector<std::string> copied;
        // Names in the library are read through fromUTF8 to open each file and take its preset.
        for (const auto& name : MalformedNames::rawNames (library))
            copied.push_back (presetNameIn (library.getChildFile (juce::String::fromUTF8 (name.c_str()))).toStdString());
        std::sort (copied.begin(), copied.end());
        EXPECT_EQ (copied, c.copied);
        EXPECT_EQ (report.placed.size(), c.copied.size());
        // A refusal for every dropped path that was not copied, and no others.
        EXPECT_EQ ((size_t) report.problems.size(), c.dropped.size() - c.copied.size()) << "each refused file is named";
        for (const auto& problem : report.problems)
            EXPECT_TRUE (c.why != nullptr && problem.contains (c.why)) << problem;
        // The desktop stays as it was: refused and copied files alike are left in place.
        EXPECT_EQ (MalformedNames::rawNames (desktop), before);
    }
}

namespace
{
    /** The librarian page on ports that record what is sent, AUTO SEND on,
        its bank folder holding 128 slot files ("Slot 0" ... "Slot 127"). */
    struct DropsOnThePage : librarian_test::LibrarianOnFakePorts
    {
        // Fills all 128 bank slot files before build, so the page starts on a full bank and a drop
        // overwrites rather than fills.
        void SetUp() override
        {
            LibrarianOnFakePorts::SetUp();
            for (int slot = 0; slot < 128; ++slot)
                writePreset (HardwareBankSlots::slotFile (model->bankFolder, slot), "Slot " + juce::String (slot), 0, slot);
            build();
            // Set without a notification; the stores after a drop then show what AUTO SEND sends.
            page->autoSendToggle->setToggleState (true, juce::dontSendNotification);
        }

        /** The preset in each file of the library, at any depth, after its
            folder: "User/Pad". */
        static std::vector<std::string> libraryContent()
        {
            // The library's preset names, for comparing what a drop added.
            std::vector<std::string> content;
            // Recursive, files only, so presets in subfolders count and folders do not.
            for (const auto& f : DataLocations::getLibraryFolder().findChildFiles (juce::File::findFiles, true))
                content.push_back (inLibrary (f.getParentDirectory(), presetNameIn (f)));
            // Sorted, so the comparison ignores listing order.
            std::sort (content.begin(), content.end());
            return content;
        }

        static std::string inLibrary (const juce::File& folder, const juce::String& preset)
        {
            // The folder's path relative to the library, a slash, then the preset name.
            return (folder.getRelativePathFrom (DataLocations::getLibraryFolder()) + "/" + preset).toStdString();
        }
    };
}

// Each place that takes files from the file manager: a path that may stand
// for another file than the one dropped is refused, with the reason, and the
// files beside it are taken. The bank table once wrote the namesake into its
// slot, marked it and stored it on the instrument.
TEST_F (DropsOnThePage, EveryDropTargetRefusesAPathThatMayNameAnotherFileAndSaysWhy)
{
    // The same pair of names as above: the ill-formed one decodes to its namesake's text.
    const std::string illFormed = "Lead\xC0\x80" "AAAA.syx", namesake = "Lead\xEF\xBF\xBD\xEF\xBF\xBD" "AAAA.syx";
    const char* const twoFiles = "reads the same";
    const char* const lost = "cannot be read back";

    struct Preset { std::string name; const char* preset; };
    // why is the text the refusal must contain; nullptr means the file is taken.
    struct Dropped { std::string name; const char* why; };   // why nullptr: taken
    struct Case
    {
        const char* what;
        std::vector<Preset> files;
        std::vector<Dropped> dropped;
    };
    // The last case has one refused file between two taken ones, so a refusal must not stop the
    // files after it.
    const Case cases[] = {
        { "a name ending in a blank, beside the name without it",
          { { "Pad.syx ", "Blank" }, { "Pad.syx", "Plain" } }, { { "Pad.syx ", twoFiles } } },
        { "a name ending in a blank alone",    { { "Pad.syx ", "Blank" } }, { { "Pad.syx ", lost } } },
        { "an ill-formed name, beside its namesake",
          { { illFormed, "Invalid" }, { namesake, "RealFFFD" } }, { { illFormed, twoFiles } } },
        { "an ill-formed name alone",          { { illFormed, "Invalid" } }, { { illFormed, lost } } },
        { "a well-formed name",                { { "Good.syx", "Good" } }, { { "Good.syx", nullptr } } },
        { "one refused between two taken",
          { { "A.syx", "First" }, { "Pad.syx ", "Blank" }, { "Pad.syx", "Plain" }, { "B.syx", "Third" } },
          { { "A.syx", nullptr }, { "Pad.syx ", twoFiles }, { "B.syx", nullptr } } },
    };

    // The three places on the page that accept a drop from the file manager.
    enum class Target { bankTable, presetTable, folderTree };
    for (const auto target : { Target::bankTable, Target::presetTable, Target::folderTree })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (target == Target::bankTable ? "bank table: " : target == Target::presetTable ? "preset table: "
                                                                                                                     : "folder tree: ") + c.what);
            // A fresh desktop folder per case, so earlier files cannot match later names.
            LibraryTempFolder desktop;
            std::map<std::string, juce::String> presetOf;
            for (const auto& f : c.files)
            {
                ASSERT_TRUE (MalformedNames::makeFile (desktop.folder, f.name, presetBytes (f.preset, 0, 500)));
                // Maps each raw name to its preset, to check what lands in a slot or the library.
                presetOf[f.name] = f.preset;
            }
            // Compared after the drop to show that nothing on the desktop moved.
            const auto desktopBefore = MalformedNames::rawNames (desktop.folder);

            juce::StringArray paths;
            for (const auto& d : c.dropped)
                paths.add (MalformedNames::droppedPath (MalformedNames::pathOf (desktop.folder, d.name)));

            auto& bank = *page->hardwareBank;
            // Drops land on row 10, and the i-th dropped file belongs to slot 10 + i, refused or
            // not.
            constexpr int firstRow = 10;
            std::vector<juce::MemoryBlock> slotsBefore;
            // One slot per dropped file, so a refused file's slot can be checked as unchanged.
            for (size_t i = 0; i < c.dropped.size(); ++i)
                slotsBefore.push_back (contentOf (HardwareBankSlots::slotFile (model->bankFolder, firstRow + (int) i)));
            const auto libraryBefore = libraryContent();
            // Alerts already shown, so only this drop's alert is counted.
            const auto alertsBefore = alerts.getAlerts().size();
            // Cleared so that only what this drop sends is compared.
            midi.provider->clearSent();

            juce::File folder;
            if (target == Target::bankTable)
            {
                // The y of 10 row heights plus 3 lies inside row 10.
                bank.table.filesDropped (paths, 30, firstRow * bank.table.getRowHeight() + 3);
            }
            else if (target == Target::presetTable)
            {
                // Read before the drop: the table adds files to the folder it currently shows.
                folder = page->presetsDisplay->getCurrentFolder();
                page->presetsDisplay->table.filesDropped (paths, 10, 10);
            }
            else
            {
                auto& tree = *page->presetsBrowser->tree;
                // Dropped two pixels above the tree's bottom; the folder it took is asked for
                // afterwards.
                tree.filesDropped (paths, 20, tree.getHeight() - 2);
                folder = tree.getDropFolder();
            }

            // What was taken, and where.
            auto expectedLibrary = libraryBefore;
            std::vector<juce::String> expectedStores;
            // In "one refused between two taken" on the bank table, A.syx goes to slot 10, the
            // blank-ending name is refused and slot 11 keeps its preset, and B.syx goes to slot
            // 12, stored as "0C".
            for (size_t i = 0; i < c.dropped.size(); ++i)
            {
                const auto& d = c.dropped[i];
                const auto slot = HardwareBankSlots::slotFile (model->bankFolder, firstRow + (int) i);
                if (target == Target::bankTable)
                {
                    if (d.why == nullptr)
                    {
                        EXPECT_EQ (presetNameIn (slot), presetOf[d.name]) << "slot " << firstRow + (int) i;
                        // The slot number goes in as two upper-case hex digits after the fixed
                        // prefix; slot 10 gives "0A".
                        expectedStores.push_back ("F0 04 08 05 01 " + juce::String::toHexString (firstRow + (int) i).paddedLeft ('0', 2).toUpperCase());
                    }
                    else
                    {
                        // A refused file leaves its slot's bytes exactly as before.
                        EXPECT_EQ (contentOf (slot), slotsBefore[i]) << "slot " << firstRow + (int) i << " now holds " << presetNameIn (slot);
                    }
                }
                else if (d.why == nullptr)
                {
                    // The other targets add each taken preset under the folder they dropped into.
                    expectedLibrary.push_back (inLibrary (folder, presetOf[d.name]));
                }
            }
            std::sort (expectedLibrary.begin(), expectedLibrary.end());
            EXPECT_EQ (libraryContent(), expectedLibrary);

            std::vector<juce::String> stores;
            // "F0 04 08 05 01 " is 15 characters and the slot adds 2, so the first 17 characters
            // identify each store.
            for (const auto& m : sent())
                stores.push_back (m.substring (0, 17));
            EXPECT_EQ (stores, expectedStores) << "what AUTO SEND stored on the instrument";
            // No slot is left marked modified after the drop.
            EXPECT_TRUE (bank.slots.getModifiedSlots().empty());

            // One alert: a line for each refused file, by the name the drop
            // gave it, saying why.
            const auto shown = alerts.getAlerts();
            // Built from the path as the drop gave it, after trimming: the file "Pad.syx " is
            // named as "Pad.syx" in quotes.
            std::vector<std::pair<juce::String, const char*>> refusals;   // the name as dropped, why
            for (size_t i = 0; i < c.dropped.size(); ++i)
                if (c.dropped[i].why != nullptr)
                    refusals.emplace_back (juce::File (paths[(int) i]).getFileName().quoted(), c.dropped[i].why);
            // With nothing refused, no alert appears at all.
            if (refusals.empty())
            {
                EXPECT_EQ (shown.size(), alertsBefore);
            }
            else
            {
                ASSERT_EQ (shown.size(), alertsBefore + 1);
                // The bank table and the other two targets use different titles.
                EXPECT_EQ (shown.back().title, target == Target::bankTable ? juce::String (HardwareBank::copyFailedTitle)
                                                                          : juce::String (PresetsDisplay::problemTitle));
                const auto lines = juce::StringArray::fromLines (shown.back().message);
                // One line per refused file, in drop order.
                ASSERT_EQ ((size_t) lines.size(), refusals.size()) << shown.back().message;
                for (int i = 0; i < lines.size(); ++i)
                {
                    const auto& [name, why] = refusals[(size_t) i];
                    // Each line starts with the quoted name and " was not copied: " and holds the
                    // reason.
                    EXPECT_TRUE (lines[i].startsWith (name + " was not copied: ") && lines[i].contains (why)) << lines[i];
                }
            }
            EXPECT_EQ (MalformedNames::rawNames (desktop.folder), desktopBefore);

            // Waits for the table's listing to finish, so it does not cross into the next case.
            ASSERT_TRUE (waitFor ([&] { return ! page->presetsDisplay->isListing(); }));
        }
    }
}

// The program starts on a library and bank folder that hold every shape, lists only the well-named
// entries in its tree, table, selector and bank, and leaves both folders as they were.
TEST (MalformedNames, TheProgramStartsOnALibraryAndBankHoldingSuchNamesAndListsTheRest)
{
    ScopedPrivateInstancePipe pipe;
    ScopedTestHome home;
    AlertRecorder alerts;
    auto simulator = std::make_shared<SimulatorPortProvider>();
    MidiDevices::ScopedProviders installed { { simulator } };

    {
        // A run before this one stores the library as the selector's folder and saves it, so the
        // start reads that setting.
        PluginAudioProcessor earlierRun (PluginAudioProcessor::Flavour::standalone);
        earlierRun.properties->setValue ("PresetSelectorFolder", DataLocations::getLibraryFolder().getFullPathName());
        earlierRun.properties->saveIfNeeded();
    }
    writePreset (DataLocations::getBankFolder().getChildFile ("000.syx"), "Slot 0");
    // The malformed names are on disk before the program starts, so its first listing meets them.
    const FolderOfMalformedNames library (DataLocations::getLibraryFolder());
    const FolderOfMalformedNames bankFolder (DataLocations::getBankFolder());

    // The whole standalone content is built, so the listings come from the program's own start.
    auto content = std::make_unique<MainComponent> (true);
    auto* editor = dynamic_cast<PluginAudioProcessorEditor*> (content->getEditor());
    ASSERT_NE (editor, nullptr);
    // A 1 by 1 snapshot stands for the window's first frame, after which the library is listed.
    content->createComponentSnapshot ({ 1, 1 });   // its window's first frame: the library is listed after it
    auto& page = *editor->getLibrarianPage();
    auto& tree = *page.presetsBrowser->tree;
    auto& table = *page.presetsDisplay;
    auto& selector = *findChild<juce::ComboBox> (*editor, "presetSelector_k");

    // Tree rows by their unique name, taken as a path relative to the library, sorted
    // case-sensitively and joined with "|".
    const auto treeRows = [&]
    {
        juce::StringArray names;
        for (int row = 0; row < tree.getNumRowsInTree(); ++row)
            names.add (juce::File (tree.getItemOnRow (row)->getUniqueName()).getRelativePathFrom (library.folder));
        names.sort (false);
        return names.joinIntoString ("|");
    };

    // Waits up to ten seconds for the tree, table, selector and bank to settle on the expected
    // counts; on a timeout the failure shows what they reached.
    EXPECT_TRUE (waitFor ([&] { return treeRows() == "Factory Presets|Sub|User" && ! page.presetsBrowser->isLoading()
                                       && ! table.isListing() && selector.getNumItems() == 1
                                       && filesOf (page.hardwareBank->slots).size() == 2; }, 10000))
        << treeRows() << ", " << selector.getNumItems() << " in the selector, "
        << filesOf (page.hardwareBank->slots).size() << " bank files";

    // Checks again after the timers have run, so a late listing that adds a malformed name still
    // fails.
    runLoop (300);   // the window has been drawn, its timers have run
    EXPECT_EQ (treeRows(), "Factory Presets|Sub|User");
    juce::StringArray listed;
    for (int row = 0; row < table.getRows().getNumRows(); ++row)
        listed.add (table.getRows().getPresetName (table.getRows().getFileId (row)));
    listed.sort (false);
    // Inner is listed only when the table searches subfolders.
    EXPECT_EQ (listed.joinIntoString ("|"), table.searchSubfolders ? "Good|Inner" : "Good");
    EXPECT_EQ (selector.getItemText (0), "Good");
    EXPECT_EQ (filesOf (page.hardwareBank->slots), (std::vector<std::string> { "000.syx", "Good.syx" }));
    // Painting the whole window reads every name it shows.
    content->createComponentSnapshot (content->getLocalBounds());
    // Destroyed before the untouched checks, so anything written while shutting down is seen.
    content.reset();

    EXPECT_TRUE (library.untouched());
    EXPECT_TRUE (bankFolder.untouched());
}

TEST (MalformedNames, AFolderHoldingSuchNamesGoesToTheTrashWhole)
{
    ScopedTestHome home;
    ::unsetenv ("XDG_DATA_HOME");   // the trash in the test's home
    const FolderOfMalformedNames folder (DataLocations::getLibraryFolder().getChildFile ("Old"));

    // The whole folder, with every malformed entry in it, is moved at once.
    const auto report = LibraryFileActions::moveToTrash ({ folder.folder });
    EXPECT_FALSE (report.anyFailed()) << report.problems.joinIntoString ("\n");
    EXPECT_FALSE (folder.folder.exists());
    // The trashed folder's top level holds exactly the raw names it held before, none renamed or
    // left behind.
    EXPECT_EQ (MalformedNames::rawNames (LibraryFileActions::getTrashFolder().getChildFile ("files/Old")), folder.before);
}
