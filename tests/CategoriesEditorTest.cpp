/*
 * Tests the category file reader and writer, and the editor that shows and renames categories,
 * against a fresh temporary folder per test. The fixture copies the shipped category file from
 * BinaryData into that folder before each test and deletes the folder afterwards; `write` swaps in
 * hand-made elements under a CATEGORY root. `editRow` and `shownName` reach the editor's name
 * cells the way a user's edit would. The tests cover reading, renames that keep every other byte,
 * concurrent renames, failed writes, drag descriptions, files that are refused with one alert, and
 * inputs on which JUCE's own XML reader hangs or reads past its text.
 */
#include <gtest/gtest.h>
#include <BinaryData.h>

#include "librarian/CategoriesEditor.h"
#include "tests/HostileFiles.h"
#include "tests/LibraryTestSupport.h"
#include "tests/TestSupport.h"

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
    // Each test runs with its own folder and its own copy of the category file, so no test sees
    // another's renames.
    struct CategoryFolder : ::testing::Test
    {
        // createTempFile only yields an unused path; the constructor turns it into a directory.
        juce::File folder = juce::File::createTempFile ("categories");
        // Depends on `folder`, which is declared first and so is initialised first.
        juce::File file = folder.getChildFile ("PresetCategories.xml");

        CategoryFolder()
        {
            folder.createDirectory();
            // Every test starts from the shipped 32 categories unless it calls `write` or replaces
            // the file itself.
            file.replaceWithData (BinaryData::PresetCategories_xml, (size_t) BinaryData::PresetCategories_xmlSize);
        }

        // Recursive, so it also removes pipes, links and any temporary a failed write could leave.
        ~CategoryFolder() override { folder.deleteRecursively(); }

        // The head and tail match the ones ARenameLeavesEveryOtherByteOfTheFileAsItWas builds by
        // hand, so both kinds of test see the same layout around the elements.
        void write (const juce::String& elements)
        {
            file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CATEGORY>\r\n" + elements
                                  + "\r\n</CATEGORY>\r\n");
        }

        // Uses JUCE's parser rather than CategoryFile, so what a rename wrote is checked by a
        // second reader; a null result means the file did not parse.
        std::unique_ptr<juce::XmlElement> parsedFile() const { return juce::XmlDocument::parse (file); }
    };


    /** What the user's Return in a row's name editor ends in: the label takes
        the text and tells its listeners when the text changed. */
    void editRow (CategoriesEditor& editor, int row, const juce::String& text)
    {
        // Column 1 is the name column. The cast gives null for a row without a cell, and ASSERT_NE
        // then returns from this helper, failing the test.
        auto* cell = dynamic_cast<CategoriesEditor::LabelCustomComponent*> (editor.table.getCellComponent (1, row));
        ASSERT_NE (cell, nullptr) << "row " << row << " has no cell";
        // sendNotificationSync makes the label call its listeners before setText returns, so the
        // editor has already reacted when the test checks the file. Setting the same text sends
        // nothing, as the unchanged-text check relies on.
        cell->label.setText (text, juce::sendNotificationSync);
    }

    juce::String shownName (CategoriesEditor& editor, int row)
    {
        // Gives a readable placeholder rather than a crash when a row has no cell.
        if (auto* cell = dynamic_cast<CategoriesEditor::LabelCustomComponent*> (editor.table.getCellComponent (1, row)))
            return cell->label.getText();
        return "(no cell)";
    }
}

//==============================================================================
TEST_F (CategoryFolder, TheShippedFileReadsAsThirtyTwoNamedCategoriesWithDigitTags)
{
    const CategoryFile categories (file);
    ASSERT_TRUE (categories.isLoaded());
    ASSERT_EQ (categories.getNumCategories(), 32);

    // Numbers are indexes from 0: 31 is the last of the 32, and 32, 200 and -1 fall outside and
    // give the empty name.
    const struct { int number; const char* name; } names[] = {
        { 0, "Keys" }, { 4, "Soft Lead" }, { 17, "FX" }, { 31, "User14" }, { 32, "" }, { 200, "" }, { -1, "" },
    };
    for (const auto& n : names)
        EXPECT_EQ (categories.getName (n.number), n.name) << n.number;

    // Tags are the 1-based digit element names: index 0 has tag "1", index 31 has tag "32".
    EXPECT_EQ (categories.getTag (0), "1");
    EXPECT_EQ (categories.getTag (31), "32");
    EXPECT_EQ (categories.getNames().size(), 32);
}

TEST_F (CategoryFolder, ANameIsReadOnlyFromAnAttributeSpelledExactlyName)
{
    // Element 1 has both a lower-case and an exact Name, and only the exact one counts; NAME, a
    // missing attribute and an empty Name all read as the empty text.
    write ("  <1 name=\"lower\" Name=\"Upper\"/>\r\n  <2 NAME=\"Shouting\"/>\r\n  <3/>\r\n  <4 Name=\"\"/>");
    const CategoryFile categories (file);
    ASSERT_EQ (categories.getNumCategories(), 4);
    EXPECT_EQ (categories.getName (0), "Upper");
    EXPECT_EQ (categories.getName (1), "");
    EXPECT_EQ (categories.getName (2), "");
    EXPECT_EQ (categories.getName (3), "");
}

TEST_F (CategoryFolder, AMissingOrUnreadableFileHasNoCategories)
{
    // Empty text, text that is not XML and a root cut short all give an unloaded file and no rows,
    // as does a missing file below.
    for (auto content : { "", "not xml at all", "<CATEGORY><1 Name=\"Keys\"" })
    {
        SCOPED_TRACE (content);
        file.replaceWithText (content);
        CategoriesEditor editor (file);
        EXPECT_FALSE (editor.categories.isLoaded());
        EXPECT_EQ (editor.getNumRows(), 0);
    }

    file.deleteFile();
    CategoriesEditor editor (file);
    EXPECT_EQ (editor.getNumRows(), 0);
}

TEST_F (CategoryFolder, ARenameChangesOnlyThatNameAndKeepsEveryOtherAttributeAndElement)
{
    write ("  <1 Name=\"Keys\"/>\r\n  <2 Colour=\"red\" Name=\"Organs\" Id=\"x\"/>\r\n  <3 Colour=\"blue\"/>\r\n  <4 name=\"kept\"/>");
    CategoryFile categories (file);

    // Index 1 has a Name between other attributes and is changed in place; index 2 has none and
    // gets one; index 3 has only a lower-case `name`, so a separate Name is added. Index 4 is past
    // the last element and -1 is below the first.
    ASSERT_EQ (categories.rename (1, "Pipes"), CategoryFile::RenameResult::renamed);
    ASSERT_EQ (categories.rename (2, "Blue"), CategoryFile::RenameResult::renamed);
    ASSERT_EQ (categories.rename (3, "Added"), CategoryFile::RenameResult::renamed);
    EXPECT_EQ (categories.rename (4, "Nowhere"), CategoryFile::RenameResult::noSuchCategory);
    EXPECT_EQ (categories.rename (-1, "Nowhere"), CategoryFile::RenameResult::noSuchCategory);

    const auto root = parsedFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "CATEGORY");
    ASSERT_EQ (root->getNumChildElements(), 4);

    // Attribute names and values as pairs, in the order they stand in the file.
    const struct { const char* tag; juce::StringArray attributes; } expected[] = {
        { "1", { "Name", "Keys" } },
        { "2", { "Colour", "red", "Name", "Pipes", "Id", "x" } },
        { "3", { "Colour", "blue", "Name", "Blue" } },           // added after the others
        { "4", { "name", "kept", "Name", "Added" } },
    };
    for (int i = 0; i < 4; ++i)
    {
        const auto* e = root->getChildElement (i);
        EXPECT_EQ (e->getTagName(), expected[i].tag);
        juce::StringArray attributes;
        for (int a = 0; a < e->getNumAttributes(); ++a)
            attributes.add (e->getAttributeName (a)), attributes.add (e->getAttributeValue (a));
        EXPECT_EQ (attributes, expected[i].attributes) << "element " << i;
    }

    // The shipped file: one rename leaves the other 31 names as they were.
    file.replaceWithData (BinaryData::PresetCategories_xml, (size_t) BinaryData::PresetCategories_xmlSize);
    // `shipped` reads the names before `renamer` writes, so `names` holds the state before the
    // rename; only entry 9 is then expected to differ on a fresh read.
    const CategoryFile shipped (file);
    auto names = shipped.getNames();
    CategoryFile renamer (file);
    ASSERT_EQ (renamer.rename (9, "Growl"), CategoryFile::RenameResult::renamed);
    names.set (9, "Growl");
    EXPECT_EQ (CategoryFile (file).getNames(), names);
}

TEST_F (CategoryFolder, NamesWithCharactersXmlMustEscapeAreWrittenEscapedAndReadBackUnchanged)
{
    const juce::String names[] = {
        "Drums & Bass", "<Lead>", "\"Quoted\"", "It's", "a &amp; b", "50% > 40%",
        juce::String::fromUTF8 ("Ünïcødé Pad ♪"), "Tab\there", "Two\nlines", "  spaced  ", "",
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        // A new reader each time, over the file as the previous name left it; index 5 is always
        // the element tagged 6.
        CategoryFile categories (file);
        ASSERT_EQ (categories.rename (5, name), CategoryFile::RenameResult::renamed);
        EXPECT_EQ (CategoryFile (file).getName (5), name);
        EXPECT_EQ (CategoryFile (file).getNumCategories(), 32);

        // Inside the attribute nothing is left raw that would end or break it:
        // every ampersand begins an entity.
        const auto text = file.loadFileAsString();
        // The search is on the raw text, not on a parse, so it sees the escaping exactly as
        // written.
        const auto start = text.indexOf ("<6 ");
        const auto element = text.substring (start, text.indexOf (start, "/>"));
        // The value runs from after `Name="` to the element's last quote, so quotes escaped inside
        // it stay in the value being checked.
        auto value = element.fromFirstOccurrenceOf ("Name=\"", false, false).upToLastOccurrenceOf ("\"", false, false);
        // With the named entities and then every numeric reference removed, any `&`, quote, angle
        // bracket, tab or newline still left would be raw in the attribute.
        for (auto entity : { "&amp;", "&lt;", "&gt;", "&quot;" })
            value = value.replace (entity, "");
        while (value.contains ("&#"))
            value = value.upToFirstOccurrenceOf ("&#", false, false) + value.fromFirstOccurrenceOf ("&#", false, false)
                                                                          .fromFirstOccurrenceOf (";", false, false);
        EXPECT_FALSE (value.containsAnyOf ("<>\"&\n\t"))
            << element;
    }
}

TEST_F (CategoryFolder, ARenameLeavesEveryOtherByteOfTheFileAsItWas)
{
    // Names another program wrote in another encoding, or not as UTF-8 at
    // all, and names in UTF-8 beside them: only the renamed one changes.
    struct Case { const char* what; std::string elements; int number; juce::String name; std::string expected; };
    // Each case gives the elements, the index to rename, the new name and the exact elements
    // expected afterwards; the cases' own labels say what each byte sequence is meant to be.
    const Case cases[] = {
        { "a Latin-1 name beside UTF-8 ones",
          "  <1 Name=\"Caf\xE9\"/>\r\n  <2 Name=\"Bass\"/>\r\n  <3 Name=\"Cr\xC3\xA8me\"/>", 1, "Sub",
          "  <1 Name=\"Caf\xE9\"/>\r\n  <2 Name=\"Sub\"/>\r\n  <3 Name=\"Cr\xC3\xA8me\"/>" },
        { "an overlong zero, renamed to a name beyond ASCII",
          "  <1 Name=\"Lead\xC0\x80\"/>\n  <2 Name=\"Bass\"/>\n  <3 Name=\"Pad\"/>", 2, juce::String::fromUTF8 ("Cr\xC3\xA8me \xE2\x99\xAA"),
          "  <1 Name=\"Lead\xC0\x80\"/>\n  <2 Name=\"Bass\"/>\n  <3 Name=\"Cr&#232;me &#9834;\"/>" },
        { "UTF-8 and references, renamed to the empty text",
          "<1 Name=\"\xC3\x9Cn\xC3\xAF\"/><2 Name=\"Bass\"/><3 Name=\"&#233;t&#xE9;\"/>", 1, "",
          "<1 Name=\"\xC3\x9Cn\xC3\xAF\"/><2 Name=\"\"/><3 Name=\"&#233;t&#xE9;\"/>" },
        { "no Name yet: added after the other attributes",
          "<1 Name=\"K\xE9ys\"/>\n<2 Colour='red'  />\n<3 Name=\"Pad\"/>", 1, "Added",
          "<1 Name=\"K\xE9ys\"/>\n<2 Colour='red' Name=\"Added\"  />\n<3 Name=\"Pad\"/>" },
        { "single quotes, a comment and a child element",
          "<1 Name=\"K\xE9ys\"/><!-- <2 Name='x'/> --><2 Id='7' Name='Say \"hi\"'><sub Name='inner'/></2><3 Name='Pad'/>", 1, "It's",
          "<1 Name=\"K\xE9ys\"/><!-- <2 Name='x'/> --><2 Id='7' Name='It&apos;s'><sub Name='inner'/></2><3 Name='Pad'/>" },
    };

    // Built as std::string and written with replaceWithData, so the bytes reach the file exactly
    // as given, including those that are not UTF-8.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CATEGORY>\r\n", tail = "\r\n</CATEGORY>\r\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = head + c.elements + tail;
        ASSERT_TRUE (file.replaceWithData (before.data(), before.size()));

        CategoryFile categories (file);
        // All three elements must be read whatever their encoding before the rename is tried.
        ASSERT_EQ (categories.getNumCategories(), 3);
        // Names before the rename: afterwards only entry `c.number` may differ, both on a fresh
        // read and in the object that renamed.
        const auto others = categories.getNames();
        ASSERT_EQ (categories.rename (c.number, c.name), CategoryFile::RenameResult::renamed);

        juce::MemoryBlock after;
        file.loadFileAsData (after);
        // Compares the whole file byte for byte, so any rewriting of the untouched elements or of
        // the head fails here.
        EXPECT_EQ (std::string (static_cast<const char*> (after.getData()), after.getSize()), head + c.expected + tail);

        const CategoryFile reread (file);
        auto expectedNames = others;
        expectedNames.set (c.number, c.name);
        EXPECT_EQ (reread.getNames(), expectedNames);
        EXPECT_EQ (categories.getNames(), expectedNames);
    }
}

TEST_F (CategoryFolder, ARenameKeepsARenameMadeMeanwhileByAnotherWindow)
{
    // Both readers load before either writes, so `mine` still holds the old name 0 when it renames
    // 1; the test expects its write to keep the other reader's change.
    CategoryFile mine (file);
    CategoryFile theirs (file);
    ASSERT_EQ (theirs.rename (0, "Pianos"), CategoryFile::RenameResult::renamed);
    ASSERT_EQ (mine.rename (1, "Pipes"), CategoryFile::RenameResult::renamed);

    const CategoryFile now (file);
    EXPECT_EQ (now.getName (0), "Pianos");
    EXPECT_EQ (now.getName (1), "Pipes");
}

//==============================================================================
TEST_F (CategoryFolder, EditingARowRenamesItsCategoryInTheFileAndTellsTheOwner)
{
    CategoriesEditor editor (file);
    int changes = 0;
    editor.onCategoriesChanged = [&] { ++changes; };
    // Sized before cells are looked up, so the rows this test touches are laid out and have name
    // cells.
    editor.setBounds (290, 89, 320, 444);
    ASSERT_EQ (editor.getNumRows(), 32);
    EXPECT_EQ (shownName (editor, 3), "Bells");

    // One edit gives one change notification, the new name in the file and in the row, and leaves
    // the next row as it was.
    editRow (editor, 3, "Chimes & Bells");

    EXPECT_EQ (changes, 1);
    EXPECT_EQ (CategoryFile (file).getName (3), "Chimes & Bells");
    EXPECT_EQ (shownName (editor, 3), "Chimes & Bells");
    EXPECT_EQ (shownName (editor, 4), "Soft Lead");

    // Unchanged text: the label reports no edit, so nothing is written.
    const auto written = file.getLastModificationTime();
    editRow (editor, 4, "Soft Lead");
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (file.getLastModificationTime(), written);

    // An emptied field names the category with the empty text: stored as an
    // empty Name, not as no Name at all.
    AlertRecorder alerts;
    editRow (editor, 4, {});
    // The message is streamed only when the expectation fails, that is when there is an alert, so
    // index 0 exists then.
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts()[0].message;
    EXPECT_EQ (changes, 2);
    EXPECT_EQ (CategoryFile (file).getName (4), "");
    const auto root = parsedFile();
    ASSERT_NE (root, nullptr);
    // The emptied category must still carry a Name attribute, as the comment above requires.
    ASSERT_NE (root->getChildElement (4), nullptr);
    EXPECT_TRUE (root->getChildElement (4)->hasAttribute ("Name"));
    EXPECT_EQ (shownName (editor, 4), "");
    EXPECT_EQ (shownName (editor, 5), "Bright Lead");
}

TEST_F (CategoryFolder, ARowWhoseTagNamesNoCategoryChangesNothingButStillRereads)
{
    // Row 1's tag "abc" is not a number, and row 2's tag 9 would be index 8 of a file with three
    // categories.
    write ("  <1 Name=\"Keys\"/>\r\n  <abc Name=\"Odd\"/>\r\n  <9 Name=\"Far\"/>");
    const auto before = file.loadFileAsString();

    CategoriesEditor editor (file);
    int changes = 0;
    editor.onCategoriesChanged = [&] { ++changes; };
    editor.setBounds (0, 0, 320, 444);
    ASSERT_EQ (editor.getNumRows(), 3);
    EXPECT_EQ (editor.table.getCellComponent (2, 0), nullptr);   // one column only

    editRow (editor, 1, "Renamed");   // tag "abc" is no number
    editRow (editor, 2, "Renamed");   // tag 9 is past the last category
    // Neither edit writes, yet each still notifies the owner and each row goes back to the name
    // stored for it.
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (changes, 2);
    EXPECT_EQ (shownName (editor, 1), "Odd");
    EXPECT_EQ (shownName (editor, 2), "Far");
}

TEST_F (CategoryFolder, AFailedWriteIsReportedAndTheRowShowsTheStoredNameAgain)
{
    juce::MemoryBlock before;
    file.loadFileAsData (before);

    CategoriesEditor editor (file);
    int changes = 0;
    editor.onCategoriesChanged = [&] { ++changes; };
    editor.setBounds (0, 0, 320, 444);

    AlertRecorder alerts;
    {
        // The full disk lasts only for this edit; the scope ends before the file is checked.
        ScopedFullDisk full;
        editRow (editor, 2, "Violins");
    }

    // Exactly one alert, titled for the failed save and naming the file's path.
    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    EXPECT_EQ (alerts.getAlerts()[0].title, "Couldn't save the category name");
    EXPECT_TRUE (alerts.getAlerts()[0].message.contains (file.getFullPathName()));

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
    // The folder must hold only the category file afterwards.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1);   // no temporary left behind
    // The owner is still told once, and the row shows its stored name rather than the text typed.
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (shownName (editor, 2), "Strings");
}

TEST_F (CategoryFolder, DraggedRowsAreDescribedByTheirCategoryNumbersFromOne)
{
    CategoriesEditor editor (file);
    juce::SparseSet<int> rows;
    // Ranges exclude their end: {0, 1} is row 0 and {2, 5} is rows 2 to 4, so the numbers from one
    // are 1, 3, 4 and 5.
    rows.addRange ({ 0, 1 });
    rows.addRange ({ 2, 5 });
    EXPECT_EQ (editor.getDragSourceDescription (rows).toString(),
               "CategoriesEditor:1 CategoriesEditor:3 CategoriesEditor:4 CategoriesEditor:5");
    // No rows give an empty description.
    EXPECT_EQ (editor.getDragSourceDescription ({}).toString(), "");
}

TEST_F (CategoryFolder, OnlyARegularFileOfAtMostAMegabyteIsRead)
{
    // Well-formed category files of about the given size.
    const auto categoriesOfSize = [this] (int bytes)
    {
        const juce::String element ("  <1 Name=\"Keys\"/>\r\n");
        // Each element is 20 characters, so `bytes / 20` elements give about `bytes` of elements:
        // 2 MB gives 104857, a million gives 50000.
        write (juce::String::repeatedString (element, bytes / element.length()));
    };

    struct Case { const char* what; std::function<void()> make; bool loaded; };
    const Case cases[] = {
        { "a pipe",                  [this] { HostileFiles::makePipe (file); },          false },
        { "a link to /dev/zero",     [this] { HostileFiles::makeLinkToDevZero (file); }, false },
        { "a file of 2 MB",          [&] { categoriesOfSize (2 * 1024 * 1024); },       false },
        { "a file just under 1 MB",  [&] { categoriesOfSize (1000 * 1000); },           true },
    };

    // Peak memory is taken before any case, so the check at the end bounds the growth over all of
    // them.
    const auto memoryBefore = HostileFiles::peakMemoryKilobytes();
    for (const auto& c : cases)
    {
        // Removed first so a pipe or link can be made at the path.
        file.deleteFile();
        c.make();

        // Held in an optional so the reader is built inside the timed call; the ASSERT ends the
        // test before `categories` is used if that call does not return in time.
        std::optional<CategoryFile> categories;
        ASSERT_TRUE (HostileFiles::returnsInTime (file, [&] { categories.emplace (file); })) << c.what << " hangs the reader";
        EXPECT_EQ (categories->isLoaded(), c.loaded) << c.what;
    }
    // 64 * 1024 kilobytes is 64 MB of growth at most over the four cases.
    EXPECT_LT (HostileFiles::peakMemoryKilobytes() - memoryBefore, 64 * 1024);
}

TEST_F (CategoryFolder, ARefusedFileIsToldOnceWithItsReasonUntilItIsReadAgain)
{
    struct Case { const char* what; std::function<void()> make; const char* reason; };
    // Each case makes a refused file and gives the reason the alert must end with.
    const Case cases[] = {
        { "a pipe",            [this] { HostileFiles::makePipe (file); },     "it is a pipe, not a file" },
        { "a file of 2 MB",    [this] { write (juce::String::repeatedString ("  <1 Name=\"Keys\"/>\r\n", 110000)); },
                                                                                "it is larger than 1 MB" },
        { "nested 300 deep",   [this] { write (juce::String::repeatedString ("<1>", 300) + juce::String::repeatedString ("</1>", 300)); },
                                                                                "its elements are nested more than 256 deep" },
        { "cut short",         [this] { file.replaceWithText ("<CATEGORY><1 Name=\"Keys\""); },
                                                                                "it is not well-formed XML" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        AlertRecorder alerts;
        file.deleteFile();
        c.make();

        // Read by every reader there is, several at once on threads of their own.
        std::vector<std::thread> readers;
        // Four threads read the broken file at the same time, then the editor and an explicit
        // reload read it too; across all of them there must be one alert.
        for (int i = 0; i < 4; ++i)
            readers.emplace_back ([this] { EXPECT_FALSE (CategoryFile (file).isLoaded()); });
        for (auto& reader : readers)
            reader.join();
        CategoriesEditor editor (file);
        EXPECT_FALSE (CategoryFile (file).reload());

        ASSERT_EQ (alerts.getAlerts().size(), 1u);
        const auto alert = alerts.getAlerts()[0];
        EXPECT_EQ (alert.title, CategoryFile::refusedTitle);
        // The path appears in double quotes, and the reason follows a colon and a space.
        EXPECT_TRUE (alert.message.contains ("\"" + file.getFullPathName() + "\"")) << alert.message;
        EXPECT_TRUE (alert.message.contains (": " + juce::String (c.reason))) << alert.message;

        // Mended, it reads with nothing to tell; broken again, it is told again.
        file.deleteFile();
        file.replaceWithData (BinaryData::PresetCategories_xml, (size_t) BinaryData::PresetCategories_xmlSize);
        // A successful read resets the refusal, so breaking the file again gives a second alert,
        // not a silent refusal.
        EXPECT_TRUE (CategoryFile (file).isLoaded());
        file.deleteFile();
        c.make();
        EXPECT_FALSE (CategoryFile (file).isLoaded());
        EXPECT_EQ (alerts.getAlerts().size(), 2u);

        file.deleteFile();
        // The shipped file is restored so the next case starts from a file that reads.
        file.replaceWithData (BinaryData::PresetCategories_xml, (size_t) BinaryData::PresetCategories_xmlSize);
        EXPECT_TRUE (CategoryFile (file).isLoaded());
    }

    // A missing file is made anew at the next start: nothing to tell.
    AlertRecorder alerts;
    // A missing file is refused without any alert.
    file.deleteFile();
    EXPECT_FALSE (CategoryFile (file).isLoaded());
    EXPECT_TRUE (alerts.getAlerts().empty());
}

TEST_F (CategoryFolder, OnlyElementsAreCategoriesAndOnlyTheirTagsAreRetagged)
{
    // A hand-edited file: stray text, a comment and a CDATA section between
    // the categories, and names with an unescaped "<1" in them, in double
    // and in single quotes (with a ">" before it, which ends no tag there).
    write ("  <1 Name=\"Keys\"/>stray words\r\n  <!-- <2 Name=\"Old\"/> -->\r\n  <![CDATA[<3>]]>\r\n"
           "  <2 Name=\"Bass <1 more\"/>\r\n  <3 Name='Lead'></3>\r\n  <4 Name='Up > <1 octave'/>");

    CategoryFile categories (file);
    ASSERT_TRUE (categories.isLoaded());
    // Only elements count: stray text, the comment and the CDATA give no categories, and an
    // unescaped `<1` inside a quoted value stays part of the name.
    EXPECT_EQ (categories.getNames().joinIntoString ("|"), "Keys|Bass <1 more|Lead|Up > <1 octave");
    // Index 2 keeps its tag "3" though it is written with a closing tag.
    EXPECT_EQ (categories.getTag (2), "3");

    ASSERT_EQ (categories.rename (1, "Sub"), CategoryFile::RenameResult::renamed);
    ASSERT_EQ (categories.rename (2, "Pad"), CategoryFile::RenameResult::renamed);

    const CategoryFile reread (file);
    EXPECT_EQ (reread.getNames().joinIntoString ("|"), "Keys|Sub|Pad|Up > <1 octave");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("stray words")) << text;
    EXPECT_TRUE (text.contains ("<![CDATA[<3>]]>")) << text;   // kept as it was
    // The renames must not leave in the file the prefix that
    // TagsThatStartLikeTheInternalPrefixKeepItThroughRenames says the reader adds in memory.
    EXPECT_FALSE (text.contains (juce::String ("category-"))) << text;
}

TEST_F (CategoryFolder, TagsThatStartLikeTheInternalPrefixKeepItThroughRenames)
{
    // Tags of a hand-edited file that begin with the text the reader puts
    // before digit tags in memory.
    write ("  <1 Name=\"Keys\"/>\r\n  <category-drums Name=\"Drums\"/>\r\n"
           "  <category-5 Name=\"Five\"></category-5>\r\n  <category-category-x Name=\"X\"/>");

    CategoryFile categories (file);
    ASSERT_TRUE (categories.isLoaded());
    const juce::StringArray tags { "1", "category-drums", "category-5", "category-category-x" };
    // Round 0 renames the digit tag, round 1 the first tag that already starts with the prefix;
    // after each write every tag must still be in the file as written, and a reload follows.
    for (int round = 0; round < 2; ++round)
    {
        for (int i = 0; i < tags.size(); ++i)
            EXPECT_EQ (categories.getTag (i), tags[i]) << "round " << round;

        ASSERT_EQ (categories.rename (round, "Renamed " + juce::String (round)), CategoryFile::RenameResult::renamed);
        const auto text = file.loadFileAsString();
        for (const auto& tag : tags)
            EXPECT_TRUE (text.contains ("<" + tag + " ")) << tag << " in\n" << text;
        categories.reload();
    }
    EXPECT_EQ (categories.getNames().joinIntoString ("|"), "Renamed 0|Renamed 1|Five|X");
}

TEST_F (CategoryFolder, ProcessingInstructionsAreLeftOutAndNeverHangTheReader)
{
    // JUCE's reader loops for ever on an instruction followed by text inside
    // an element; found by fuzzing. In a malformed file JUCE's reader can see
    // such an instruction where a careful reader sees a tag, a quoted value
    // or a comment.
    struct Case { const char* what; const char* elements; const char* names; };
    // Cases with null names only have to return; those with names also have to leave the
    // instructions out of the result.
    const Case cases[] = {
        { "between and inside elements",
          "  <?editor keep-open?>stray\r\n  <1 Name=\"Keys\"/>\r\n  <2 Name=\"Bass\"><?x?>text</2>", "Keys|Bass" },
        { "after a tag cut short by a declaration",
          "<1 Name=\"Keys\"/><2 N<!DOCTYPE <?x?>\x01\x01\n <3 Name=\"Lead\"/>", nullptr },
        { "in a value of a tag cut short",
          "<1 Name=\"Keys\"/><2 N<3 Name=\"<?x?>y\"/>", nullptr },
        { "in a comment that starts inside a value",
          "<1 Name=\"Keys\"/><2 'q <3 Name=\"'> <!-- \"> <?x?>z -->", nullptr },
        { "one that is left when another inside it goes",
          "<1 Name=\"Keys\"/><2 Name=\"Bass\"><<?a?>?b?>y</2>", "Keys|Bass" },
    };

    for (const auto& c : cases)
    {
        write (c.elements);

        std::optional<CategoryFile> categories;
        // A reader that hangs fails the test at once, before `categories` is used.
        ASSERT_TRUE (HostileFiles::returnsInTime (file, [&] { categories.emplace (file); })) << c.what << ": the reader hangs";
        if (c.names != nullptr)
            EXPECT_EQ (categories->getNames().joinIntoString ("|"), c.names) << c.what;
    }
}

TEST_F (CategoryFolder, AmpersandsThatStartNoReferenceAreTextAndNeverReadPastTheEnd)
{
    // JUCE's reader steps past the end of its text on a character reference
    // cut short, also inside an entity's text it reads as XML (found by
    // fuzzing; the AddressSanitizer build shows the read).
    struct Case { const char* what; const char* text; const char* names; };
    // Cases with null names only have to return in time; the others also give the names the reader
    // must find.
    const Case cases[] = {
        { "a character reference cut short by the end of the file",
          "<CATEGORY><1 Name=\"Keys\"/>&#x4", nullptr },
        { "an entity whose name is markup",
          "<CATEGORY><1 Name=\"Keys\"/><2 Name=\"Bass\">&<a>&#x;</a></2></CATEGORY>", "Keys|Bass" },
        { "an entity of the document type",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE CATEGORY [<!ENTITY e \"<a>&#x\">]>\n"
          "<CATEGORY><1 Name=\"Keys\"/><2 Name=\"Bass\">&e;</2></CATEGORY>", "Keys|Bass" },
        { "names with lone ampersands and with references",
          "<CATEGORY><1 Name=\"R&B\"/><2 Name=\"Keys &amp; Bass &AMP; &#233;t&#xE9;\"/><3 Name=\"&e; &#; &#x110000000;\"/></CATEGORY>",
          "R&B|Keys & Bass & \xc3\xa9t\xc3\xa9|&e; &#; &#x110000000;" },
        { "every named reference, as a hand-edited file may use them",
          "<CATEGORY><1 Name=\"Rock &apos;n&apos; Roll\"/><2 Name='&quot;Live&quot; &lt;2&gt; &amp; &APOS;'/></CATEGORY>",
          "Rock 'n' Roll|\"Live\" <2> & '" },
    };

    for (const auto& c : cases)
    {
        file.replaceWithText (c.text);

        std::optional<CategoryFile> categories;
        ASSERT_TRUE (HostileFiles::returnsInTime (file, [&] { categories.emplace (file); })) << c.what << ": the reader hangs";
        if (c.names != nullptr)
            EXPECT_EQ (categories->getNames().joinIntoString ("|"), juce::String::fromUTF8 (c.names)) << c.what;
    }
}
