/*
 * Writes count presets into a folder on four worker threads. Each preset's words, name and
 * category are derived from its index alone, and each file's modification time is set an hour
 * back.
 */
#include "tools/PresetLibraryGenerator.h"

#include "model/ParallelWork.h"
#include "model/SysexReader.h"

#include <atomic>

bool PresetLibraryGenerator::fill (const juce::File& folder, int count)
{
    if (! folder.createDirectory())
        return false;

    const char* words[] = { "Pad", "Bass", "Lead", "Brass", "Keys", "Pluck", "Drone", "Sweep" };
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    std::atomic<bool> failed { false };

    // Written in place (the files are new) on a few threads: tests make
    // libraries of 50,000 presets, and a temporary per file took seconds.
    ParallelWork::forEach ((size_t) juce::jmax (0, count), 4, [&] (size_t index)
    {
        const auto i = (int) index;
        SysexReader record;
        // Words 18 to 82 are set to (w * 97 + i * 31) % 16384, which keeps each value below 16384.
        // For preset 1, word 18 is (1746 + 31) % 16384 = 1777.
        for (int w = 18; w < 83; ++w)
            record.setWord (w, (juce::uint16) ((w * 97 + i * 31) % 16384));
        // Names run "Pad 0", "Bass 1" and so on. The appended index keeps every name, and so every
        // file name, distinct.
        record.setPresetName (juce::String (words[i % 8]) + " " + juce::String (i));
        record.setPresetCategory (i % 32);
        record.fillMemoryFromPreset();

        const auto file = folder.getChildFile (record.getPresetName() + ".syx");
        bool written = false;
        {
            juce::FileOutputStream out (file);
            // setPosition (0) and truncate empty any file already there, so an older, longer file
            // cannot leave a tail behind.
            written = out.openedOk() && out.setPosition (0) && out.truncate().wasOk()
                   && out.write (record.getSysexBlock().getData(), record.getSysexBlock().getSize());
            out.flush();
            written = written && out.getStatus().wasOk();
        }
        // Any failure sets the shared atomic flag; the other presets are still written.
        if (! written || ! file.setLastModificationTime (anHourAgo))
            failed = true;
    });
    return ! failed;
}
