/*
 * Performs the two renames declared in AtomicRename with the platform's one-step calls and turns
 * each failure into an Outcome plus an optional error text. On Linux and macOS an answer of
 * unsupported falls back to moveByLink, other POSIX systems use moveByLink only, and Windows uses
 * MoveFileExW. exchange has no fallback here, so its callers must handle unsupported themselves.
 */
#include "model/AtomicRename.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    // Sorts errno into the few outcomes callers act on; EINVAL counts as unsupported because a
    // file system that rejects the no-replace flag can answer with it.
    AtomicRename::Outcome fromErrno (int code, juce::String* error)
    {
        if (error != nullptr)
            *error = std::strerror (code);

        switch (code)
        {
            case EEXIST:
            // A rename over a folder that is not empty answers ENOTEMPTY, which also means the
            // name is taken.
            case ENOTEMPTY: return AtomicRename::Outcome::targetExists;
            case EXDEV:     return AtomicRename::Outcome::acrossVolumes;
            case EINVAL:
            case ENOSYS:
            case ENOTSUP:   return AtomicRename::Outcome::unsupported;
            default:        return AtomicRename::Outcome::failed;
        }
    }

   #if ! JUCE_WINDOWS
    /** For file systems without an exclusive rename: a hard link fails when
        the name is taken, so a file still moves in one step. A folder cannot
        be linked; it is moved after a look at the target, which leaves only a
        moment in which another program could create that name. */
    AtomicRename::Outcome moveByLink (const char* from, const char* to, juce::String* error)
    {
        struct stat st {};
        if (::stat (from, &st) != 0)
            return fromErrno (errno, error);

        if (! S_ISDIR (st.st_mode))
        {
            if (::link (from, to) == 0)
            {
                ::unlink (from);
                return AtomicRename::Outcome::done;
            }
            // EPERM and the not-supported codes mean the file system refuses hard links, so the
            // look-then-rename path follows; any other failure, EEXIST included, is returned.
            if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
                return fromErrno (errno, error);
        }

        struct stat existing {};
        // lstat rather than stat, so a dangling symbolic link at the target still counts as a
        // taken name.
        if (::lstat (to, &existing) == 0)
            return fromErrno (EEXIST, error);

        return ::rename (from, to) == 0 ? AtomicRename::Outcome::done : fromErrno (errno, error);
    }
   #endif
}

AtomicRename::Outcome AtomicRename::moveWithoutReplacing (const juce::File& source, const juce::File& target, juce::String* error)
{
    const auto from = source.getFullPathName();
    const auto to = target.getFullPathName();

   #if JUCE_LINUX
    if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return Outcome::done;

    const auto result = fromErrno (errno, error);
    // Only unsupported falls back; targetExists, acrossVolumes and failed are returned unchanged.
    return result == Outcome::unsupported ? moveByLink (from.toRawUTF8(), to.toRawUTF8(), error) : result;
   #elif JUCE_MAC || JUCE_IOS
    if (::renamex_np (from.toRawUTF8(), to.toRawUTF8(), RENAME_EXCL) == 0)
        return Outcome::done;

    const auto result = fromErrno (errno, error);
    return result == Outcome::unsupported ? moveByLink (from.toRawUTF8(), to.toRawUTF8(), error) : result;
   #elif JUCE_WINDOWS
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (MoveFileExW (from.toWideCharPointer(), to.toWideCharPointer(), 0))
        return Outcome::done;

    const auto code = GetLastError();
    if (error != nullptr)
        *error = "error " + juce::String ((int) code);
    // Windows error codes are mapped here by hand because fromErrno only knows errno values.
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return Outcome::targetExists;
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy.
    if (code == ERROR_NOT_SAME_DEVICE)
        return Outcome::acrossVolumes;
    return Outcome::failed;
   #else
    return moveByLink (from.toRawUTF8(), to.toRawUTF8(), error);
   #endif
}

AtomicRename::Outcome AtomicRename::exchange (const juce::File& a, const juce::File& b, juce::String* error)
{
   #if JUCE_LINUX
    if (::renameat2 (AT_FDCWD, a.getFullPathName().toRawUTF8(), AT_FDCWD, b.getFullPathName().toRawUTF8(), RENAME_EXCHANGE) == 0)
        return Outcome::done;
    return fromErrno (errno, error);
   #elif JUCE_MAC || JUCE_IOS
    if (::renamex_np (a.getFullPathName().toRawUTF8(), b.getFullPathName().toRawUTF8(), RENAME_SWAP) == 0)
        return Outcome::done;
    return fromErrno (errno, error);
   #else
    // No exchange call exists on this branch, so the result is always unsupported.
    juce::ignoreUnused (a, b);
    if (error != nullptr)
        *error = "no exchange on this system";
    return Outcome::unsupported;
   #endif
}
