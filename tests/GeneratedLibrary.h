#pragma once

#include "tests/TestSupport.h"
#include "tools/PresetLibraryGenerator.h"

#include <juce_core/juce_core.h>
#include <sys/statvfs.h>
#include <unistd.h>

/** A folder of that many generated presets (tools/PresetLibraryGenerator),
    for tests that need a large library, removed with everything in it at
    the end. It lies in memory (/dev/shm) where there is room: writing and
    removing tens of thousands of files on a disk that other work keeps busy
    took many times longer than the test itself. Elsewhere it lies in the
    temporary folder. */
struct GeneratedLibrary
{
    explicit GeneratedLibrary (int presets)
    {
        folder = placeFor (presets).getNonexistentChildFile ("sorvanta-presets-" + juce::String ((int) ::getpid()), {}, false);
        made = PresetLibraryGenerator::fill (folder, presets);
    }

    ~GeneratedLibrary()   { removeEverything (folder); }

    juce::File folder;
    bool made = false;

private:
    static juce::File placeFor (int presets)
    {
        const juce::File memory ("/dev/shm");
        struct statvfs space {};
        const auto wanted = (juce::uint64) presets * 8192 + (juce::uint64) 256 * 1024 * 1024;
        if (memory.isDirectory() && ::statvfs ("/dev/shm", &space) == 0
             && (juce::uint64) space.f_bavail * space.f_frsize >= wanted && ::access ("/dev/shm", W_OK) == 0)
            return memory;

        return juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    JUCE_DECLARE_NON_COPYABLE (GeneratedLibrary)
};
