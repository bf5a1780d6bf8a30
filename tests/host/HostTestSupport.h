/*
 * Shared helpers for the host tests. PreparedHome points HOME at a fresh temporary folder holding
 * the plug-ins' settings file and puts HOME back when it is destroyed, so it must be created
 * before a plug-in is loaded and destroyed after it is closed. readSimulatorLog and
 * clearSimulatorLog work on the file named by the log variable that the test main sets.
 * makePresetFile and wordOfBlock write and read the 381-byte preset layout: 32 header bytes, 116
 * words of three bytes each, and one closing byte.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <cstdlib>
#include <unistd.h>
#include <functional>

/** A fresh HOME with the plug-ins' settings file prepared, for one test. */
class PreparedHome
{
public:
    explicit PreparedHome (const juce::StringPairArray& settings)
    {
        /* Kept as an empty string when HOME is unset, and written back by the destructor. */
        previous = std::getenv ("HOME") != nullptr ? juce::String (std::getenv ("HOME")) : juce::String();
        /* The process id keeps apart the test processes that ctest runs at once, and
           getNonexistentChildFile picks another name if a folder is left over. */
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getNonexistentChildFile ("sorvanta-host-home-" + juce::String ((int) ::getpid()), {}, false);
        const auto folder = home.getChildFile (".config/Zelk Music Inc./Sorvanta");
        /* Creating the settings folder also creates the new home above it, since missing parent
           folders are made too. */
        folder.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        juce::PropertiesFile::Options options;
        options.applicationName = "Sorvanta Editor";
        options.filenameSuffix = "prefs";
        juce::PropertiesFile file (folder.getChildFile ("Sorvanta Editor.prefs"), options);
        /* Each key of settings becomes one value in the file, and save writes it to disk before
           the plug-in is loaded. */
        for (const auto& key : settings.getAllKeys())
            file.setValue (key, settings[key]);
        file.save();
    }

    ~PreparedHome()
    {
        ::setenv ("HOME", previous.toRawUTF8(), 1);
        /* Removes the home and its settings file, so the next test starts from its own. */
        home.deleteRecursively();
    }

private:
    juce::File home;
    juce::String previous;
};

/** The lines the simulated instrument logged: one message each, as upper-case
    hexadecimal bytes separated by blanks. */
inline juce::StringArray readSimulatorLog()
{
    juce::StringArray lines;
    /* A missing log file loads as empty text and so gives no lines. */
    lines.addLines (juce::File (juce::SystemStats::getEnvironmentVariable ("SORVANTA_SIMULATOR_LOG", {})).loadFileAsString());
    /* Dropping blank lines means that size counts logged messages only. */
    lines.removeEmptyStrings();
    return lines;
}

inline void clearSimulatorLog()
{
    /* The file is deleted rather than emptied; a read before anything new is logged then finds no
       file and no lines. */
    juce::File (juce::SystemStats::getEnvironmentVariable ("SORVANTA_SIMULATOR_LOG", {})).deleteFile();
}

/** The 44 parameter names, in index order. */
inline const juce::StringArray& parameterNames()
{
    /* Built once, on the first call; the last three entries share one name. */
    static const juce::StringArray names {
        "VolumeEGAttack", "VolumeEGDecay", "VolumeEGSustain", "VolumeEGRelease",
        "FilterEGAttack", "FilterEGDecay", "FilterEGSustain", "FilterEGRelease",
        "VCO1Level", "VCO2Level", "VCO1Waveform", "VCO2Waveform", "VCO2Frequency",
        "VCO2BeatFrequency", "VCO2hardSync", "VCOReset", "FilterCutoffFreq",
        "FilterResonance", "FilterEGAmount", "FilterKBAmount", "FilterVelocitySens",
        "VolumeVelocitySens", "TriggerMode", "Release", "KeyPriority", "LfoShape",
        "LFORate", "LFOClockDivider", "LFOMIDISync", "LFOKBTrigger", "FilterLFOAmount",
        "PitchLFOAmount", "BendUpAmount", "BendDownAmount", "Glide", "LegatoGlide",
        "GlideRate", "GlideType", "OutputLevel", "ExtInputLevel", "ModWheel",
        "RESERVED", "RESERVED", "RESERVED" };
    return names;
}

/** A 381-byte preset file with recognisable sound words and a good checksum. */
inline juce::MemoryBlock makePresetFile (const std::function<juce::uint16 (int)>& wordAt)
{
    const juce::uint8 header[32] = { 0xF0, 0x04, 0x08, 0x04, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x60,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01 };
    /* The 116th word is kept for the checksum, and wordAt is asked only for the first 115. */
    juce::uint16 words[116] {};
    juce::uint16 sum = 0;
    for (int i = 0; i < 115; ++i)
    {
        words[i] = wordAt (i);
        sum = (juce::uint16) (sum + words[i]);
    }
    /* Makes all 116 words sum to 0 modulo 65536. With words 18 to 82 at 5000, the sum is 325000,
       which wraps to 62856, so the checksum is 2680. A zero sum gives 65536, which wraps to 0. */
    words[115] = (juce::uint16) (0x10000 - sum);

    juce::MemoryBlock block (header, sizeof (header));
    for (auto w : words)
    {
        /* Each word takes three bytes: 0x40 plus its top four bits, then two groups of six bits.
           For example, 16383 becomes 43 3F 3F. */
        const juce::uint8 group[] = { (juce::uint8) (0x40 | (w >> 12)), (juce::uint8) ((w >> 6) & 0x3F), (juce::uint8) (w & 0x3F) };
        block.append (group, 3);
    }
    block.append ("\xF7", 1);
    return block;
}

inline juce::uint16 wordOfBlock (const juce::MemoryBlock& block, int i)
{
    /* Reverses the packing at byte 32 + 3 i and drops the 0x40 flag: 43 3F 3F gives 3 × 4096 + 63
       × 64 + 63 = 16383. The block must hold at least 35 + 3 i bytes. */
    const auto* b = static_cast<const juce::uint8*> (block.getData()) + 32 + 3 * i;
    return (juce::uint16) ((b[0] & 0x0F) * 4096 + b[1] * 64 + b[2]);
}
