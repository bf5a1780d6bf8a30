#pragma once

#include "librarian/PresetFileInfo.h"
#include "model/AtomicFileWriter.h"
#include "model/SysexReader.h"

#include "tests/TestSupport.h"

#include <juce_core/juce_core.h>
#include <ostream>
#include <string>
#include <unistd.h>

/** A fresh folder under the system's temporary folder, removed with
    everything in it when the object goes. */
struct LibraryTempFolder
{
    LibraryTempFolder()   { folder.createDirectory(); }
    ~LibraryTempFolder()  { removeEverything (folder); }

    juce::File operator/ (const juce::String& name) const   { return folder.getChildFile (name); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("sorvanta-lib-" + juce::String ((int) ::getpid()), {}, false);
};

/** folder + "/" + name, made without getChildFile, so that a test names the
    file it means even where "~" would be read as a home folder. */
inline juce::File childNamed (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + "/" + name);
}

/** Names beginning with "~" that tests type: "~" alone, a user that exists
    (nobody, whose home is /nonexistent), one that does not, and plain text. */
inline const juce::StringArray& tildeNames()
{
    static const juce::StringArray names { "~", "~nobody", "~sorvanta-nouser", "~Lead" };
    return names;
}

/** Notes whether /nonexistent, the home of the user nobody, exists, and
    removes it at the end when a test made it by reading "~nobody" as a home. */
struct NobodysHome
{
    const bool existed = juce::File ("/nonexistent").exists();
    ~NobodysHome()
    {
        if (! existed)
            removeEverything (juce::File ("/nonexistent"));
    }
    bool untouched() const   { return juce::File ("/nonexistent").exists() == existed; }
};

/** The 381 bytes of a preset with that name and category; `seed` varies
    the sound words so that two presets of the same name still differ. */
inline juce::MemoryBlock presetBytes (const juce::String& name, int category = 0, int seed = 0)
{
    SysexReader record;
    for (int i = 18; i < 83; ++i)
        record.setWord (i, (juce::uint16) ((i * 97 + seed * 1237) % 16384));
    record.setPresetName (name);
    record.setPresetCategory (category);
    record.fillMemoryFromPreset();
    return record.getSysexBlock();
}

inline void writePreset (const juce::File& file, const juce::String& name, int category = 0, int seed = 0)
{
    const auto bytes = presetBytes (name, category, seed);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (bytes.getData(), bytes.getSize());
}

inline juce::String presetNameIn (const juce::File& file)
{
    return SysexReader (file).getPresetName();
}

inline juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

/** Every file and folder name in a folder, hidden ones included, sorted and
    joined by "|". */
inline std::string folderListing (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names.joinIntoString ("|").toStdString();
}

/** Makes the atomic writer's temporaries in a folder more than a minute old,
    so that the next write there sweeps them, as it would those a killed write
    left long ago. */
inline void makeTemporariesStale (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.sorvanta-tmp"))
        entry.getFile().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (2));
}

/** Readable test failures. */
inline void PrintTo (const PresetFileInfo& p, std::ostream* os)
{
    *os << "{" << p.file.getFileName() << ", " << p.size << " bytes, " << p.modified.toMilliseconds() << " ms, \""
        << p.name << "\", category " << p.category << (p.isPresetFile ? ", preset" : ", not a preset")
        << (p.exists ? "" : ", missing") << "}";
}

//==============================================================================
// The preset library's tests.

#include <csignal>
#include <sys/resource.h>

/** Writes past `bytes` fail (rather than stopping the process), whoever
    writes: even root. */
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto tight = saved;
        tight.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &tight);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }
    struct rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};

/** A full disk, as root sees it: the file-size limit stops every write. */
struct ScopedFullDisk : ScopedFileSizeLimit
{
    ScopedFullDisk() : ScopedFileSizeLimit (100) {}
};

/** A category file naming categories 0, 1, 2 ... in order; an entry given
    as nullptr has no Name attribute. */
inline void writeCategories (const juce::File& file, std::initializer_list<const char*> names)
{
    juce::String xml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CATEGORY>\n");
    int tag = 1;
    for (auto name : names)
        xml << "  <" << tag++ << (name != nullptr ? " Name=" + juce::String (name).quoted() : juce::String()) << "/>\n";
    xml << "</CATEGORY>\n";
    file.getParentDirectory().createDirectory();
    file.replaceWithText (xml);
}

/** A file of exactly `size` bytes that is no preset. */
inline void writeJunk (const juce::File& file, size_t size)
{
    juce::MemoryBlock block (size, true);
    file.getParentDirectory().createDirectory();
    file.replaceWithData (block.getData(), block.getSize());
}
