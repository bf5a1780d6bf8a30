/*
 * Checks that PresetFile::read, a SysexReader built from a file, and
 * PluginAudioProcessor::loadPreset all refuse a set of hostile files that are not presets, and
 * that real preset files, links to them and stored-preset dumps read back unchanged. makeBadFiles
 * builds the hostile set inside a TempFolder and tags each file with the Problem and a phrase the
 * reason must contain. Each test walks that set and runs the call through
 * HostileFiles::returnsInTime, so a pipe or device cannot hang the run. It then checks the
 * outcome, that the message names the path, and that nothing was loaded. Peak-memory checks bound
 * what reading an endless source may cost.
 */
#include <gtest/gtest.h>

#include "model/PluginAudioProcessor.h"
#include "model/PresetFile.h"
#include "model/SysexReader.h"
#include "tests/HostileFiles.h"
#include "tests/TestSupport.h"

#include <functional>
#include <sys/stat.h>

namespace
{
    using Problem = PresetFile::Problem;

    /** A preset whose name and cutoff tell it from the empty one. */
    SysexReader brassPad()
    {
        SysexReader r;
        r.setWord (34, 8191);    // FilterCutoffFreq
        r.setPresetName ("Brass Pad");
        r.fillMemoryFromPreset();
        return r;
    }

    /** Everything a user might hand us as a preset file that is not one. */
    struct BadFile
    {
        const char* what;
        juce::File file;
        // The Problem value the reader must report for this file.
        Problem problem;
        // A phrase the reader's reason and the model's alert must contain; it is matched with
        // contains, so it may sit inside a longer message that also names the path.
        const char* reason;
        // Passed on to HostileFiles::returnsInTime; only the chmod 0 entry sets it.
        bool unreadableByPermission = false;
    };

    // Creates every hostile file inside folder on each call and returns them in a fixed order, so
    // each test works on its own set in its own TempFolder.
    std::vector<BadFile> makeBadFiles (const juce::File& folder)
    {
        // The 381-byte block of a real preset, the base from which every near-miss below is cut or
        // edited.
        const auto good = brassPad().getSysexBlock();
        // create() runs even for an empty block, so empty.syx exists with 0 bytes instead of being
        // missing.
        const auto withBytes = [&folder] (const char* name, const juce::MemoryBlock& bytes)
        {
            const auto f = folder.getChildFile (name);
            f.create();
            if (! bytes.isEmpty())
                f.replaceWithData (bytes.getData(), bytes.getSize());
            return f;
        };
        // Copies the good block and applies one edit, so each near-miss differs from a real preset
        // only in the way its entry names.
        const auto changed = [&good] (std::function<void (juce::MemoryBlock&)> change)
        {
            auto b = good;
            change (b);
            return b;
        };

        // dangling.syx becomes a link to nowhere.syx, which is never created, so following it
        // finds nothing and the reader must call it missing.
        const auto dangling = folder.getChildFile ("dangling.syx");
        folder.getChildFile ("nowhere.syx").createSymbolicLink (dangling, true);
        // Reading /dev/zero never reaches an end, and a pipe may block, which is what the timed
        // call and the memory bound guard against.
        const auto zero = HostileFiles::makeLinkToDevZero (folder.getChildFile ("zero.syx"));
        const auto pipe = HostileFiles::makePipe (folder.getChildFile ("x.syx"));
        // A directory whose name ends in .syx, so the extension alone cannot tell it from a
        // preset.
        const auto aFolder = folder.getChildFile ("folder.syx");
        aFolder.createDirectory();
        // Holds a real preset and then has every permission bit cleared, so its content is fine
        // and only the permissions keep it from being read.
        const auto locked = withBytes ("locked.syx", good);
        ::chmod (locked.getFullPathName().toRawUTF8(), 0);

        // The sizes give worked cases: 0 bytes, 380 (the last byte cut off), 382 (a newline
        // appended). Text of the right size, bytes 1 and 2 changed, or byte 380 overwritten with
        // 0x00 keep 381 bytes and must be refused as not a preset message.
        return {
            { "a missing file",           folder.getChildFile ("gone.syx"), Problem::missing,         "does not exist" },
            { "a dangling link",          dangling,                          Problem::missing,         "does not exist" },
            { "an empty file",            withBytes ("empty.syx", {}),      Problem::wrongSize,       "holds 0 bytes, a preset file holds 381" },
            { "a preset without its F7",  withBytes ("short.syx", juce::MemoryBlock (good.getData(), 380)),
                                                                             Problem::wrongSize,       "holds 380 bytes" },
            { "a preset with a newline",  withBytes ("long.syx", changed ([] (auto& b) { b.append ("\n", 1); })),
                                                                             Problem::wrongSize,       "holds 382 bytes" },
            { "381 bytes of text",        withBytes ("text.syx", juce::MemoryBlock (juce::String::repeatedString ("x", 381).toRawUTF8(), 381)),
                                                                             Problem::notAPreset,      "not a preset message" },
            { "another maker's message",  withBytes ("foreign.syx", changed ([] (auto& b) { b[1] = 0x41; b[2] = 0x10; })),
                                                                             Problem::notAPreset,      "not a preset message" },
            { "a message cut short",      withBytes ("unended.syx", changed ([] (auto& b) { b[380] = 0x00; })),
                                                                             Problem::notAPreset,      "not a preset message" },
            { "a folder",                 aFolder,                           Problem::notARegularFile, "is a folder" },
            { "a pipe",                   pipe,                              Problem::notARegularFile, "is a pipe" },
            { "a link to /dev/zero",      zero,                              Problem::notARegularFile, "is a device" },
            { "a file nobody may read",   locked,                            Problem::unreadable,      "could not be read (Permission denied)", true },
        };
    }

    // Forwards the entry's file and its permission flag, so callers pass only the entry and the
    // call to time.
    bool returnsInTime (const BadFile& bad, std::function<void()> read)
    {
        return HostileFiles::returnsInTime (bad.file, std::move (read), bad.unreadableByPermission);
    }

    using HostileFiles::peakMemoryKilobytes;

    // A fresh folder under the temp directory, made on construction and removed with everything in
    // it on destruction, so no hostile file outlives its test.
    struct TempFolder
    {
        TempFolder()  { folder.createDirectory(); }
        ~TempFolder() { folder.deleteRecursively(); }
        // The process id keeps parallel test processes apart, and getNonexistentChildFile picks
        // another name if this one is taken.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("sorvanta-presetfile-" + juce::String ((int) ::getpid()), {}, false);
    };
}

TEST (PresetFile, RefusesWhatIsNotAPresetFileAndSaysWhy)
{
    TempFolder temp;
    // Taken before any hostile file is read, so the final check bounds only what the reads added
    // to the peak.
    const auto memoryBefore = peakMemoryKilobytes();

    for (const auto& bad : makeBadFiles (temp.folder))
    {
        PresetFile::Contents read;
        ASSERT_TRUE (returnsInTime (bad, [&] { read = PresetFile::read (bad.file); })) << bad.what << " hangs the reader";

        EXPECT_EQ (read.problem, bad.problem) << bad.what << ": " << read.reason;
        EXPECT_TRUE (read.reason.contains (bad.reason)) << bad.what << ": " << read.reason;
        EXPECT_TRUE (read.reason.contains (bad.file.getFullPathName())) << bad.what << ": " << read.reason;
        // A refused file must hand back no bytes at all, not a partial read.
        EXPECT_TRUE (read.bytes.isEmpty()) << bad.what;
    }

    // Peak memory may grow by less than 64 * 1024 kilobytes over the whole loop, so no read may
    // have pulled in an endless source.
    EXPECT_LT (peakMemoryKilobytes() - memoryBefore, 64 * 1024);
}

TEST (PresetFile, ReadsPresetFilesDumpsAndLinksToThem)
{
    TempFolder temp;
    const auto preset = brassPad().getSysexBlock();

    const auto file = temp.folder.getChildFile ("Brass Pad.syx");
    ASSERT_TRUE (brassPad().writePresetToFile (file));
    const auto link = temp.folder.getChildFile ("link.syx");
    ASSERT_TRUE (file.createSymbolicLink (link, true));

    // A stored-preset dump written as it came from the instrument.
    auto dumpBytes = preset;
    // Bytes 3 and 4 are changed from the preset's values to give the stored-preset dump, which
    // must still be accepted with its own bytes returned as written.
    dumpBytes[3] = 0x05;
    dumpBytes[4] = 0x07;
    const auto dump = temp.folder.getChildFile ("007.syx");
    ASSERT_TRUE (dump.replaceWithData (dumpBytes.getData(), dumpBytes.getSize()));

    // The link must yield its target's bytes, and the dump its own edited bytes.
    const std::pair<juce::File, juce::MemoryBlock> cases[] = { { file, preset }, { link, preset }, { dump, dumpBytes } };
    for (const auto& [f, expected] : cases)
    {
        const auto read = PresetFile::read (f);
        EXPECT_TRUE (read.isOk()) << f.getFileName() << ": " << read.reason;
        EXPECT_EQ (read.bytes, expected) << f.getFileName();
        EXPECT_EQ (read.reason, "") << f.getFileName();
    }
}

TEST (PresetFile, ARecordMadeFromAFileThatIsNotAPresetStaysEmpty)
{
    TempFolder temp;
    // The block of a default SysexReader: the empty record every hostile file must leave behind.
    const auto empty = SysexReader().getSysexBlock();

    for (const auto& bad : makeBadFiles (temp.folder))
    {
        // optional, so the constructor runs inside the timed call while the record outlives it for
        // the checks.
        std::optional<SysexReader> record;
        ::testing::internal::CaptureStdout();
        const bool returned = returnsInTime (bad, [&] { record.emplace (bad.file); });
        // Capture is ended before the hang assertion, so stdout is released even when that
        // assertion stops the test.
        const auto printed = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE (returned) << bad.what << " hangs the record";

        // A refused file still leaves a record that remembers the path it was given.
        EXPECT_EQ (record->getSysexBlock(), empty) << bad.what;
        EXPECT_EQ (record->getFile(), bad.file) << bad.what;

        // Silent about a missing file or a folder, as before; what was read
        // and refused is said on standard output.
        EXPECT_EQ (printed, bad.file.existsAsFile() ? "Could not parse sysex file\n" : "") << bad.what;
    }
}

//==============================================================================
namespace
{
    // Members are built in declaration order, so home and alerts exist before the processor is
    // made, and the temp folder is removed first on teardown.
    struct PresetFileIntoTheModel : ::testing::Test
    {
        ScopedTestHome home;
        AlertRecorder alerts;
        PluginAudioProcessor model;
        TempFolder temp;

        // Every parameter's host-facing value by index, so a refused load can be shown to have
        // changed none of them.
        std::vector<float> hostValues()
        {
            std::vector<float> values;
            for (int i = 0; i < model.getNumParameters(); ++i)
                values.push_back (model.getParameter (i));
            return values;
        }
    };
}

TEST_F (PresetFileIntoTheModel, AFileThatIsNotAPresetLeavesTheSoundAloneAndTellsTheUserWhy)
{
    const auto good = temp.folder.getChildFile ("Brass Pad.syx");
    ASSERT_TRUE (brassPad().writePresetToFile (good));
    // A good preset is loaded first without any alert, so each refusal below must leave Brass Pad
    // in place.
    ASSERT_TRUE (model.loadPreset (good, false));
    ASSERT_EQ (model.getCurrentPresetCopy().getPresetName(), "Brass Pad");
    ASSERT_TRUE (alerts.getAlerts().empty());

    const auto soundBefore = model.getCurrentPresetCopy().getSysexBlock();
    const auto valuesBefore = hostValues();
    const auto memoryBefore = peakMemoryKilobytes();

    for (const auto& bad : makeBadFiles (temp.folder))
    {
        const auto alertsBefore = alerts.getAlerts().size();
        // Starts true, so the false check passes only if loadPreset actually returned false.
        bool loaded = true;
        ASSERT_TRUE (returnsInTime (bad, [&] { loaded = model.loadPreset (bad.file, false); })) << bad.what << " hangs the model";

        EXPECT_FALSE (loaded) << bad.what;
        EXPECT_EQ (model.getCurrentPresetCopy().getSysexBlock(), soundBefore) << bad.what;
        EXPECT_EQ (model.getCurrentPresetCopy().getPresetName(), "Brass Pad") << bad.what;
        EXPECT_EQ (hostValues(), valuesBefore) << bad.what;

        const auto said = alerts.getAlerts();
        // Asserted, so that said.back() below is this file's alert and not an earlier one.
        ASSERT_EQ (said.size(), alertsBefore + 1) << bad.what;
        EXPECT_EQ (said.back().title, "Could not load the preset") << bad.what;
        EXPECT_TRUE (said.back().message.contains (bad.file.getFullPathName())) << bad.what << ": " << said.back().message;
        EXPECT_TRUE (said.back().message.contains (bad.reason)) << bad.what << ": " << said.back().message;
    }

    // The same 64 * 1024 kilobyte bound, now covering every load attempt through the model.
    EXPECT_LT (peakMemoryKilobytes() - memoryBefore, 64 * 1024);
}
