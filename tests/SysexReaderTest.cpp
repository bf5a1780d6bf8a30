/*
 * Tests the preset record's encoding: a 381-byte block of a 32-byte header, 116 words of three
 * bytes each and a closing F7, where word 115 carries a checksum that brings the sum of all words
 * to zero. The cases cover the empty form, word packing, name and category limits, and decoding of
 * damaged, short, overlong and restarted blocks. They also cover the globals area and file
 * writing, with failures reported through the alert recorder and a printed message for a missing
 * file.
 */
#include <gtest/gtest.h>

#include "model/SysexReader.h"
#include "simulator/SimulatedSorvanta.h"
#include "tests/TestSupport.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
    // The 32 header bytes expected in front of a record in its file form, both for an empty record
    // and in a file written by writePresetToFile.
    const juce::String fileHeaderHex = "F0 04 08 04 01 00 00 00 00 00 00 00 00 00 60 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01";

    // Sums every preset word modulo 65536 through the uint16 cast; the tests expect zero wherever
    // the checksum word is current.
    juce::uint16 wordSum (const SysexReader& r)
    {
        juce::uint16 sum = 0;
        for (int i = 0; i < SysexReader::numPresetWords; ++i)
            sum = (juce::uint16) (sum + r.getWord (i));
        return sum;
    }

    const juce::uint8* bytesOf (const juce::MemoryBlock& b) { return static_cast<const juce::uint8*> (b.getData()); }

    /** A record with recognisable words, as the instrument would send it. */
    SysexReader makePreset()
    {
        SysexReader r;
        // Words 18 to 82 get i * 100, so word 60 reads 6000, the value later tests use to see that
        // the sound survived.
        for (int i = 18; i < 83; ++i)
            r.setWord (i, (juce::uint16) (i * 100));
        r.setPresetName ("Fat Bass");
        r.setPresetCategory (9);
        // Encodes the words into the block, so getSysexBlock returns a dump carrying these values.
        r.fillMemoryFromPreset();
        return r;
    }

    struct TempFolder
    {
        TempFolder()  { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }
        // A not-yet-existing folder under the temp folder, named with the process id so separate
        // test processes do not share it; the destructor removes everything written into it.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sorvanta-syx-" + juce::String ((int) ::getpid()), {}, false);
    };
}

TEST (SysexReader, EmptyPresetHasTheFileFormByteForByte)
{
    SysexReader r;
    const auto& block = r.getSysexBlock();
    // 32 header bytes + 116 words × 3 bytes + one F7 = 381.
    ASSERT_EQ (block.getSize(), 381u);
    EXPECT_EQ (hexFromBytes (block.getData(), 32), fileHeaderHex);

    for (int i = 0; i < 116; ++i)
    {
        // Every zero word of the empty record is encoded as 40 00 00 at offset 32 + 3i.
        EXPECT_EQ (bytesOf (block)[32 + 3 * i], 0x40);
        EXPECT_EQ (bytesOf (block)[33 + 3 * i], 0x00);
        EXPECT_EQ (bytesOf (block)[34 + 3 * i], 0x00);
    }
    EXPECT_EQ (bytesOf (block)[380], 0xF7);
    EXPECT_EQ (r.getPresetName(), "");
    EXPECT_EQ (r.getPresetCategory(), 0);
    EXPECT_EQ (r.getWord (115), 0);
}

TEST (SysexReader, WordsPackIntoThreeSevenBitBytesAndBack)
{
    struct Case { juce::uint16 word; const char* bytes; };
    const Case cases[] = {
        { 0x0000, "40 00 00" }, { 0xFFFF, "4F 3F 3F" }, { 0x1234, "41 08 34" },
        { 16383, "43 3F 3F" }, { 0x8001, "48 00 01" },
    };

    for (const auto& c : cases)
    {
        SysexReader r;
        // Word 40 lands at offset 32 + 3 × 40 = 152; the three bytes there are compared with the
        // case, then a second record decodes the block and must get the same word.
        r.setWord (40, c.word);
        r.fillMemoryFromPreset();
        EXPECT_EQ (hexFromBytes (bytesOf (r.getSysexBlock()) + 32 + 3 * 40, 3), c.bytes) << c.word;

        SysexReader back;
        back.fillPresetFromMemory (r.getSysexBlock());
        EXPECT_EQ (back.getWord (40), c.word);
    }
}

TEST (SysexReader, NamesKeepSixteenCharactersAndTheChecksumFollows)
{
    SysexReader r;
    // Twenty letters are cut to the first sixteen, held in words 1 to 16, and the checksum word
    // changes with them so the sum stays zero.
    r.setPresetName ("ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ (r.getPresetName(), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ (wordSum (r), 0);

    r.setPresetName ("AB");
    EXPECT_EQ (r.getWord (1), 65);
    EXPECT_EQ (r.getWord (2), 66);
    // After a shorter name, the remaining name words are cleared to zero.
    for (int i = 3; i <= 16; ++i)
        EXPECT_EQ (r.getWord (i), 0);
    EXPECT_EQ (wordSum (r), 0);

    // A zero in the middle adds nothing and does not end the name.
    r.setWord (1, 0);
    r.setWord (3, 'C');
    EXPECT_EQ (r.getPresetName(), "BC");

    // A character beyond what a word holds is kept as "?"; the others as typed.
    r.setPresetName (juce::String::fromUTF8 ("Keys \xf0\x9f\x8e\xb9 \xc3\xa9t\xc3\xa9"));
    EXPECT_EQ (r.getPresetName(), juce::String::fromUTF8 ("Keys ? \xc3\xa9t\xc3\xa9"));
    EXPECT_EQ (wordSum (r), 0);
}

TEST (SysexReader, CategoryAbove127ReadsAs128)
{
    // Pairs of stored and read values: values up to 128 read back as stored, 1000 reads as 128,
    // and the checksum follows each store.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 31, 31 }, { 127, 127 }, { 128, 128 }, { 1000, 128 } };
    for (const auto& [stored, read] : cases)
    {
        SysexReader r;
        r.setPresetCategory (stored);
        EXPECT_EQ (r.getPresetCategory(), read);
        EXPECT_EQ (wordSum (r), 0);
    }
}

TEST (SysexReader, ANewNameOrCategoryIsInTheBytesAnInstrumentReads)
{
    // Read by a simulated instrument, which shares no decoding with the record.
    const auto asTheInstrumentReads = [] (const juce::MemoryBlock& block)
    {
        // The simulator starts from words all 0x0AAA, so words the block failed to carry would
        // stand out.
        SimulatedSorvanta reader;
        SimulatedSorvanta::PresetWords untouched;
        untouched.fill (0x0AAA);
        reader.setEditBuffer (untouched);
        auto message = block;
        static_cast<juce::uint8*> (message.getData())[3] = 0x04;   // an edit-buffer send
        reader.receive (juce::MidiMessage (message.getData(), (int) message.getSize()));
        EXPECT_TRUE (reader.waitUntilIdle());
        return reader.getEditBuffer();
    };

    struct Case { const char* what; std::function<void (SysexReader&)> change; const char* name; int category; };
    const Case cases[] = {
        { "renamed",            [] (SysexReader& r) { r.setPresetName ("Warm"); },   "Warm",     9 },
        { "named nothing",      [] (SysexReader& r) { r.setPresetName ({}); },       "",         9 },
        { "recategorised",      [] (SysexReader& r) { r.setPresetCategory (4); },   "Fat Bass", 4 },
    };

    for (const auto& c : cases)
    {
        // As received from the instrument: a stored-preset dump.
        auto dump = makePreset().getSysexBlock();
        static_cast<juce::uint8*> (dump.getData())[3] = 0x05;
        SysexReader r;
        r.fillPresetFromMemory (dump);

        c.change (r);

        // The name is read from words 1 to 16 up to the first zero and the category from word 17.
        // The sum of all words must be zero, so the record must have re-encoded its bytes after
        // the change.
        const auto words = asTheInstrumentReads (r.getSysexBlock());
        juce::String name;
        for (int i = 1; i <= 16 && words[(size_t) i] != 0; ++i)
            name += juce::String::charToString ((juce::juce_wchar) words[(size_t) i]);
        EXPECT_EQ (name, c.name) << c.what;
        EXPECT_EQ (words[17], c.category) << c.what;
        EXPECT_EQ (words[60], 6000) << c.what << ": the sound stays";
        juce::uint16 sum = 0;
        for (auto w : words)
            sum = (juce::uint16) (sum + w);
        EXPECT_EQ (sum, 0) << c.what << ": the checksum in the bytes";
    }
}

TEST (SysexReader, DecodingRecomputesAWrongChecksumAndIgnoresTheHeader)
{
    auto block = makePreset().getSysexBlock();
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    // Offset 32 + 3 × 115 + 2 = 379 is the last byte of word 115, just before the F7.
    bytes[32 + 3 * 115 + 2] ^= 0x15;          // damage the carried checksum
    bytes[3] = 0x05;                           // a stored-preset dump header
    bytes[4] = 0x07;

    SysexReader r;
    r.fillPresetFromMemory (block);
    EXPECT_EQ (r.getPresetName(), "Fat Bass");
    EXPECT_EQ (r.getPresetCategory(), 9);
    EXPECT_EQ (r.getWord (60), 6000);
    EXPECT_EQ (wordSum (r), 0);
    // The block keeps the bytes as received, damaged checksum and changed header included, while
    // the decoded words carry a recomputed checksum.
    EXPECT_EQ (r.getSysexBlock(), block);      // the block as received
}

TEST (SysexReader, ShortLongAndMalformedBlocksDecodeOnlyWhatIsThere)
{
    const auto full = makePreset().getSysexBlock();

    auto prepared = []
    {
        SysexReader r;
        // Words 0 to 114 are set to 7, so any word a block does not reach still shows 7
        // afterwards.
        for (int i = 0; i < 115; ++i)
            r.setWord (i, 7);
        return r;
    };

    {   // 100 bytes without F7: offsets 32..97 give words 0..21
        auto r = prepared();
        // 22 whole groups fit between offsets 32 and 98. Bytes 98 and 99 make an incomplete group,
        // so word 22 keeps 7, yet the checksum is still recomputed.
        r.fillPresetFromMemory (juce::MemoryBlock (full.getData(), 100));
        EXPECT_EQ (r.getWord (21), makePreset().getWord (21));
        EXPECT_EQ (r.getWord (20), makePreset().getWord (20));
        EXPECT_EQ (r.getWord (22), 7);
        EXPECT_EQ (wordSum (r), 0);
    }
    {   // an F7 in the data stops decoding there
        auto block = full;
        // Offset 32 + 3 × 30 = 122 is word 30's first byte, so words up to 29 are decoded and word
        // 30 keeps 7.
        static_cast<juce::uint8*> (block.getData())[32 + 3 * 30] = 0xF7;
        auto r = prepared();
        r.fillPresetFromMemory (block);
        EXPECT_EQ (r.getWord (29), makePreset().getWord (29));
        EXPECT_EQ (r.getWord (30), 7);
    }
    {   // trailing bytes after 116 words are never read
        auto block = full;
        // Drops the F7 at offset 380 and appends 30 extra groups after the 116 words.
        block.removeSection (380, 1);
        for (int i = 0; i < 30; ++i)
            block.append ("\x41\x01\x01", 3);
        auto r = prepared();
        r.fillPresetFromMemory (block);
        EXPECT_EQ (r.getWord (114), makePreset().getWord (114));
        EXPECT_EQ (wordSum (r), 0);
    }
    {   // an F0 restarts the group count
        // Two bytes of a group, then F0 and a full group: the partial group is dropped, the full
        // one becomes word 0 (0x1234), and word 1 keeps 7.
        auto block = bytesFromHex (fileHeaderHex + " 41 08 F0 41 08 34 F7");
        auto r = prepared();
        r.fillPresetFromMemory (block);
        EXPECT_EQ (r.getWord (0), 0x1234);
        EXPECT_EQ (r.getWord (1), 7);
    }
    {   // an empty block changes nothing
        auto r = prepared();
        // An empty block holds no group, so every word keeps its value.
        r.fillPresetFromMemory ({});
        EXPECT_EQ (r.getWord (5), 7);
    }
}

TEST (SysexReader, GlobalsAreaTakesFiftyWordsPlusByteFour)
{
    struct Case { juce::uint8 byte4; int words; };
    const Case cases[] = { { 0, 50 }, { 1, 51 }, { 5, 52 } };

    for (const auto& c : cases)
    {
        // A zeroed 32-byte header with byte 3 set to 0x07 and byte 4 taken from the case, followed
        // by 60 groups whose word k holds k + 1.
        juce::MemoryBlock dump (32, true);
        auto* header = static_cast<juce::uint8*> (dump.getData());
        header[0] = 0xF0; header[1] = 0x04; header[2] = 0x08; header[3] = 0x07; header[4] = c.byte4;
        for (int k = 0; k < 60; ++k)
        {
            const juce::uint8 group[] = { 0x40, 0x00, (juce::uint8) (k + 1) };
            dump.append (group, 3);
        }
        dump.append ("\xF7", 1);

        SysexReader r;
        r.fillGlobalsFromMemory (dump);
        // Words below the case's count hold k + 1 and the rest read zero: byte 4 of 0 gives 50, 1
        // gives 51, and 5 gives 52. The preset words stay all zero.
        for (int k = 0; k < 52; ++k)
            EXPECT_EQ (r.getGlobalWord (k), k < c.words ? k + 1 : 0) << "byte 4 = " << (int) c.byte4 << ", word " << k;
        EXPECT_EQ (r.getWord (0), 0);
        EXPECT_EQ (wordSum (r), 0);
    }
}

TEST (SysexReader, FilesRoundTripAndEmptyFilesAreCreated)
{
    TempFolder temp;
    AlertRecorder alerts;

    const auto target = temp.folder.getChildFile ("Fat Bass.syx");
    auto preset = makePreset();
    // Word 18 changes after encoding. The file read back must still show 123, a zero word sum and
    // the record's own word 115.
    preset.setWord (18, 123);                  // a parameter write leaves the checksum stale
    ASSERT_TRUE (preset.writePresetToFile (target));

    juce::MemoryBlock written;
    target.loadFileAsData (written);
    ASSERT_EQ (written.getSize(), 381u);
    EXPECT_EQ (hexFromBytes (written.getData(), 32), fileHeaderHex);

    // The constructor that takes a file reads it into the record.
    SysexReader back (target);
    EXPECT_EQ (back.getPresetName(), "Fat Bass");
    EXPECT_EQ (back.getWord (18), 123);
    EXPECT_EQ (back.getWord (115), preset.getWord (115));
    EXPECT_EQ (wordSum (back), 0);

    // A missing file becomes the empty preset.
    const auto missing = temp.folder.getChildFile ("000.syx");
    SysexReader::createEmptySysexFile (missing);
    juce::MemoryBlock empty;
    missing.loadFileAsData (empty);
    EXPECT_EQ (empty, SysexReader().getSysexBlock());

    // An existing dump with another header is rewritten in the file form.
    auto dump = preset.getSysexBlock();
    static_cast<juce::uint8*> (dump.getData())[4] = 0x05;
    const auto slot = temp.folder.getChildFile ("005.syx");
    slot.replaceWithData (dump.getData(), dump.getSize());
    // The slot already holds a dump whose byte 4 differs; afterwards it must match the file
    // written above byte for byte.
    SysexReader::createEmptySysexFile (slot);
    juce::MemoryBlock rewritten;
    slot.loadFileAsData (rewritten);
    EXPECT_EQ (rewritten, written);

    // None of these file operations raised an alert.
    EXPECT_TRUE (alerts.getAlerts().empty());
}

TEST (SysexReader, MissingFileStaysEmptyAndSaysSoOnlyWhenAskedToRead)
{
    const auto missing = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-preset.syx");

    ::testing::internal::CaptureStdout();
    // Constructing from a missing file prints nothing and leaves the empty block; only
    // fillPresetFromFile prints the failure.
    SysexReader r (missing);
    EXPECT_EQ (::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ (r.getSysexBlock(), SysexReader().getSysexBlock());

    ::testing::internal::CaptureStdout();
    r.fillPresetFromFile();
    EXPECT_EQ (::testing::internal::GetCapturedStdout(), "Could not parse sysex file\n");
}

TEST (SysexReader, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("Keep me.syx");
    auto old = makePreset();
    ASSERT_TRUE (old.writePresetToFile (target));
    juce::MemoryBlock before;
    target.loadFileAsData (before);

    SysexReader replacement;
    replacement.setPresetName ("New");

    {   // a full disk, as root sees it: the file-size limit stops the write
        AlertRecorder alerts;
        struct rlimit saved {};
        // The current limit and handler are saved so both are restored right after the write,
        // before any assertion can return early.
        getrlimit (RLIMIT_FSIZE, &saved);
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        struct rlimit tight = saved;
        // 100 bytes is below the 381 the record needs, so the write cannot complete.
        tight.rlim_cur = 100;
        setrlimit (RLIMIT_FSIZE, &tight);

        const bool ok = replacement.writePresetToFile (target);

        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);

        EXPECT_FALSE (ok);
        ASSERT_EQ (alerts.getAlerts().size(), 1u);
        EXPECT_EQ (alerts.getAlerts()[0].title, "Couldn't write to sysex to file");
        EXPECT_TRUE (alerts.getAlerts()[0].message.contains (target.getFullPathName().quoted())) << alerts.getAlerts()[0].message;
        EXPECT_TRUE (alerts.getAlerts()[0].message.contains ("(is the disk full?)")) << alerts.getAlerts()[0].message;
    }

    juce::MemoryBlock after;
    target.loadFileAsData (after);
    // The target still holds the old preset's bytes.
    EXPECT_EQ (after, before);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    // The counts with and without hidden files both come to one, so no hidden temporary file was
    // left in the folder.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);   // no temporary left

    {   // a folder that does not exist, and a folder where the file should be
        AlertRecorder alerts;
        // The parent folder "gone" does not exist, so this alert must carry the system's message
        // for ENOENT.
        EXPECT_FALSE (replacement.writePresetToFile (temp.folder.getChildFile ("gone/x.syx")));
        const auto folderInTheWay = temp.folder.getChildFile ("In the way.syx");
        folderInTheWay.createDirectory();
        EXPECT_FALSE (replacement.writePresetToFile (folderInTheWay));
        // The failed write leaves the folder in the way as it was.
        EXPECT_TRUE (folderInTheWay.isDirectory());
        ASSERT_EQ (alerts.getAlerts().size(), 2u);

        // Each names the file and what stood in the way.
        const std::pair<juce::File, juce::String> told[] = { { temp.folder.getChildFile ("gone/x.syx"), std::strerror (ENOENT) },
                                                             { folderInTheWay, "is a folder" } };
        const auto shown = alerts.getAlerts();
        for (size_t i = 0; i < 2; ++i)
        {
            const auto& message = shown[i].message;
            EXPECT_EQ (shown[i].title, "Couldn't write to sysex to file");
            EXPECT_TRUE (message.contains (told[i].first.getFullPathName().quoted())) << message;
            EXPECT_TRUE (message.contains (told[i].second)) << message;
        }
    }
}
