#include "model/PipeLocation.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <cstdlib>
 #include <sys/stat.h>
 #include <unistd.h>

namespace
{
    /** A folder that only this user can enter or change. */
    bool isPrivateFolder (const char* path, bool followLinks)
    {
        struct stat info {};
        if ((followLinks ? ::stat (path, &info) : ::lstat (path, &info)) != 0)
            return false;

        return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    }

    juce::String getPrivateFolder()
    {
        // The session's own folder, when it is what it should be.
        if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"))
            if (juce::File::isAbsolutePath (runtime) && isPrivateFolder (runtime, true))
                return juce::String::fromUTF8 (runtime);

        // Otherwise one of our own in the temporary folder, which somebody else
        // may have made first: a folder or link of another user's, or one that
        // others may enter, is never used.
        const char* tmp = std::getenv ("TMPDIR");
        const auto base = tmp != nullptr && juce::File::isAbsolutePath (tmp) ? juce::String::fromUTF8 (tmp) : juce::String ("/tmp");
        const auto folder = base.trimCharactersAtEnd ("/") + "/zelk-sorvanta-" + juce::String ((juce::int64) ::geteuid());
        if (::mkdir (folder.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return {};

        return isPrivateFolder (folder.toRawUTF8(), false) ? folder : juce::String();
    }

    bool isFifo (const juce::String& path)
    {
        struct stat info {};
        return ::lstat (path.toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
    }
}

juce::String PipeLocation::getPath (const juce::String& pipeName)
{
    const auto folder = getPrivateFolder();
    if (folder.isEmpty())
        return {};

    return folder + "/" + juce::File::createLegalFileName (pipeName);
}

bool PipeLocation::fifosExist (const juce::String& path)
{
    return path.isNotEmpty() && isFifo (path + "_in") && isFifo (path + "_out");
}

#else

juce::String PipeLocation::getPath (const juce::String& pipeName)
{
    return pipeName;
}

bool PipeLocation::fifosExist (const juce::String&)
{
    return true;
}

#endif
