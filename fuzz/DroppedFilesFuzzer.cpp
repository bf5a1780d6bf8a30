// A drop from the file manager of any file among any names: the path JUCE
// hands over (decoded, trimmed, U+FFFD for each ill-formed part) is taken
// only when it names the very file dropped, and a path that lost nothing on
// the way and has no namesake is always taken.
//
// The input: a flag byte (bit 0: the file lies in a folder of its own
// beside other folders, each holding a file of the same name), then names
// separated by zero bytes: the file dropped, then (with bit 0) its folder,
// then the other names beside it.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzEnvironment.h"
#include "librarian/DroppedFiles.h"
#include "model/InputChecks.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    /** A name the file system takes: no separator, not "." or "..", within its length. */
    std::string asName (const std::string& bytes)
    {
        std::string name;
        for (const auto c : bytes)
            if (c != '/' && name.size() < 100)
                name.push_back (c);
        return name == "." || name == ".." ? std::string() : name;
    }

    juce::String text (const std::string& bytes)   { return juce::String::fromUTF8 (bytes.data(), (int) bytes.size()); }

    /** The path as JUCE's drop on Linux hands it over: the file manager
        percent-encodes the bytes in a file:// URI, JUCE decodes the line
        into a String and trims it. */
    juce::String handedOver (const std::string& path)
    {
        juce::String line ("file://");
        for (const auto c : path)
            if (c == '/')
                line << "/";
            else
                line << "%" << juce::String::toHexString ((int) (unsigned char) c).paddedLeft ('0', 2);
        return juce::URL::removeEscapeChars (line.replace ("+", "%2B").replace ("file://", juce::String(), true)).trim();
    }

    bool makeFile (const std::string& path)
    {
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT, 0644);
        return fd >= 0 && ::close (fd) == 0;
    }

    bool sameFile (const std::string& a, const std::string& b)
    {
        struct stat sa {}, sb {};
        return ::stat (a.c_str(), &sa) == 0 && ::stat (b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size < 2)
        return 0;

    const bool inAFolder = (data[0] & 1) != 0;
    std::vector<std::string> names;
    std::string current;
    for (size_t i = 1; i <= size && names.size() < 6; ++i)
    {
        if (i == size || data[i] == 0)
        {
            names.push_back (asName (current));
            current.clear();
        }
        else
        {
            current.push_back ((char) data[i]);
        }
    }

    const auto dropped = names[0];
    const auto folderName = inAFolder && names.size() > 1 ? names[1] : std::string();
    if (dropped.empty() || (inAFolder && folderName.empty()))
        return 0;
    std::vector<std::string> others (names.begin() + (inAFolder ? 2 : 1), names.end());

    static const auto root = FuzzEnvironment::get().getHome().getChildFile ("drops").getFullPathName().toStdString();
    std::filesystem::remove_all (root);
    std::filesystem::create_directory (root);

    // The folders and files: beside the file dropped, the other names (as
    // folders holding a file of its name when it lies in a folder).
    std::string folder = root;
    if (inAFolder)
    {
        for (const auto& other : others)
            if (! other.empty() && ::mkdir ((root + "/" + other).c_str(), 0755) == 0)
                makeFile (root + "/" + other + "/" + dropped);
        ::mkdir ((root + "/" + folderName).c_str(), 0755);
        folder = root + "/" + folderName;
    }
    else
    {
        for (const auto& other : others)
            if (! other.empty())
                makeFile (root + "/" + other);
    }
    const auto path = folder + "/" + dropped;
    SORVANTA_FUZZ_CHECK (makeFile (path), "the file dropped is made");

    const auto handed = handedOver (path);
    const auto refusal = DroppedFiles().refusalFor (handed);

    SORVANTA_FUZZ_CHECK (InputChecks::isValidText (refusal.toRawUTF8(), refusal.getNumBytesAsUTF8()), "the refusal is well-formed text");

    // Taken: the path names the file dropped, or none (reading it then says so).
    const auto handedBytes = handed.toStdString();
    struct stat st {};
    if (refusal.isEmpty() && ::stat (handedBytes.c_str(), &st) == 0)
        SORVANTA_FUZZ_CHECK (sameFile (handedBytes, path), "a path taken names the very file dropped");

    // Nothing lost and no name beside it reads the same: taken.
    if (handedBytes == path)
    {
        bool namesake = false;
        std::vector<std::string> besideIt;
        for (const auto& entry : std::filesystem::directory_iterator (folder))
            besideIt.push_back (entry.path().filename().string());
        for (const auto& other : besideIt)
            namesake = namesake || (other != dropped && text (other).trimEnd() == text (dropped));
        if (inAFolder)
            for (const auto& other : others)
                namesake = namesake || (other != folderName && ! other.empty() && text (other) == text (folderName));
        if (! namesake)
            SORVANTA_FUZZ_CHECK (refusal.isEmpty(), "a path that lost nothing and has no namesake is taken");
    }
    return 0;
}
