#include <gtest/gtest.h>

#include "model/AtomicFileWriter.h"
#include "tests/LibraryTestSupport.h"

#include <functional>

namespace
{
    juce::MemoryBlock textBlock (const juce::String& text)   { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); }

    juce::Result writeAll (const juce::File& folder, const std::vector<juce::String>& names, const juce::String& version)
    {
        std::vector<juce::MemoryBlock> contents;
        std::vector<AtomicFileWriter::Item> items;
        for (const auto& n : names)
            contents.push_back (textBlock (version + " of " + n));
        for (size_t i = 0; i < names.size(); ++i)
            items.push_back ({ folder.getChildFile (names[i]), contents[i].getData(), contents[i].getSize() });
        return AtomicFileWriter::replaceAllKeepingPrevious (items);
    }

    juce::String textOf (const juce::File& f)   { return f.existsAsFile() ? f.loadFileAsString() : juce::String ("(missing)"); }
}

TEST (AtomicFileWriterCompanions, TargetsGetTheNewBytesAndCompanionsThePrevious)
{
    LibraryTempFolder t;
    (t / "a.syx").replaceWithText ("old of a.syx");
    const std::vector<juce::String> names { "a.syx", "b.syx" };

    ASSERT_TRUE (writeAll (t.folder, names, "one").wasOk());
    EXPECT_EQ (textOf (t / "a.syx"), "one of a.syx");
    EXPECT_EQ (textOf (t / "b.syx"), "one of b.syx");
    EXPECT_EQ (textOf (AtomicFileWriter::previousCopyOf (t / "a.syx")), "old of a.syx");
    EXPECT_EQ (folderListing (t.folder), ".a.syx.previous|a.syx|b.syx") << "a new target takes its companion's place";

    ASSERT_TRUE (writeAll (t.folder, names, "two").wasOk());
    EXPECT_EQ (textOf (t / "a.syx"), "two of a.syx");
    EXPECT_EQ (textOf (t / "b.syx"), "two of b.syx");
    EXPECT_EQ (textOf (AtomicFileWriter::previousCopyOf (t / "a.syx")), "one of a.syx");
    EXPECT_EQ (textOf (AtomicFileWriter::previousCopyOf (t / "b.syx")), "one of b.syx");
    EXPECT_EQ (folderListing (t.folder), ".a.syx.previous|.b.syx.previous|a.syx|b.syx");

    // A companion left longer than the new bytes is cut to them.
    AtomicFileWriter::previousCopyOf (t / "a.syx").replaceWithText (juce::String::repeatedString ("x", 1000));
    ASSERT_TRUE (writeAll (t.folder, names, "three").wasOk());
    EXPECT_EQ (textOf (t / "a.syx"), "three of a.syx");
}

TEST (AtomicFileWriterCompanions, ACompanionNameTakenByAnythingElseIsNeverWrittenThrough)
{
    LibraryTempFolder t;
    (t / "victim.txt").replaceWithText ("keep me");
    (t / "other.txt").replaceWithText ("keep me too");
    for (auto name : { "a.syx", "b.syx", "c.syx" })
        (t / name).replaceWithText ("old of " + juce::String (name));

    (t / "victim.txt").createSymbolicLink (AtomicFileWriter::previousCopyOf (t / "a.syx"), true);
    AtomicFileWriter::previousCopyOf (t / "b.syx").createDirectory();
    ASSERT_EQ (::link ((t / "other.txt").getFullPathName().toRawUTF8(),
                       AtomicFileWriter::previousCopyOf (t / "c.syx").getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (writeAll (t.folder, { "a.syx", "b.syx", "c.syx" }, "new").wasOk());
    for (auto name : { "a.syx", "b.syx", "c.syx" })
        EXPECT_EQ (textOf (t / name), "new of " + juce::String (name));
    EXPECT_EQ (textOf (t / "victim.txt"), "keep me");
    EXPECT_EQ (textOf (t / "other.txt"), "keep me too");
    EXPECT_TRUE (AtomicFileWriter::previousCopyOf (t / "b.syx").isDirectory());
}

TEST (AtomicFileWriterCompanions, AFolderAsATargetChangesNothing)
{
    LibraryTempFolder t;
    (t / "a.syx").replaceWithText ("old of a.syx");
    (t / "b.syx").createDirectory();

    EXPECT_FALSE (writeAll (t.folder, { "a.syx", "b.syx" }, "new").wasOk());
    EXPECT_EQ (textOf (t / "a.syx"), "old of a.syx");
    EXPECT_TRUE ((t / "b.syx").isDirectory());
    EXPECT_EQ (folderListing (t.folder), "a.syx|b.syx");
}

TEST (AtomicFileWriterNewFiles, ANewFileNeverReplacesOneThatExists)
{
    LibraryTempFolder t;
    (t / "taken.syx").replaceWithText ("the user's");
    (t / "source.syx").replaceWithText ("copied bytes");

    struct Case { const char* what; std::function<juce::Result (const juce::File&, bool*)> create; const char* content; };
    const Case cases[] = {
        { "from bytes", [] (const juce::File& f, bool* taken) { return AtomicFileWriter::createNew (f, "new bytes", 9, taken); }, "new bytes" },
        { "as a copy",  [&] (const juce::File& f, bool* taken) { return AtomicFileWriter::createCopy (f, t / "source.syx", taken); }, "copied bytes" },
    };

    for (const auto& c : cases)
    {
        bool taken = false;
        EXPECT_FALSE (c.create (t / "taken.syx", &taken).wasOk()) << c.what;
        EXPECT_TRUE (taken) << c.what;
        EXPECT_EQ (textOf (t / "taken.syx"), "the user's") << c.what;

        const auto name = juce::String ("new ") + c.what + ".syx";
        EXPECT_TRUE (c.create (t / name, &taken).wasOk()) << c.what;
        EXPECT_FALSE (taken) << c.what;
        EXPECT_EQ (textOf (t / name), c.content) << c.what;
    }

    bool taken = false;
    EXPECT_FALSE (AtomicFileWriter::createCopy (t / "x.syx", t / "missing.syx", &taken).wasOk());
    EXPECT_FALSE (taken);
    EXPECT_EQ (folderListing (t.folder), "new as a copy.syx|new from bytes.syx|source.syx|taken.syx") << "no temporaries left behind";
}
