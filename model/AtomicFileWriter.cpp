#include "model/AtomicFileWriter.h"
#include "model/AtomicRename.h"
#include "model/ParallelWork.h"

#include <cstdio>
#include <cstring>
#include <atomic>
#include <optional>
#include <random>
#include <set>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    const juce::String temporarySuffix (".sorvanta-tmp");
    constexpr int randomDigits = 8;

    /** A name no other write is using: random per thread, so two processes or
        threads writing the same file never share a temporary. */
    juce::File newTemporaryFor (const juce::File& target)
    {
        thread_local std::mt19937 generator { std::random_device{}() };

        // A long target name is shortened so that the temporary's name stays
        // within the 255 bytes a file system allows.
        auto stem = target.getFileName();
        while (stem.getNumBytesAsUTF8() > 200)
            stem = stem.dropLastCharacters (1);

        for (;;)
        {
            const auto digits = juce::String::toHexString ((juce::uint32) generator()).paddedLeft ('0', randomDigits);
            const auto temporary = target.getSiblingFile ("." + stem + "." + digits + temporarySuffix);
            if (! temporary.exists())
                return temporary;
        }
    }

    juce::String quoted (const juce::File& f)
    {
        return "\"" + f.getFullPathName() + "\"";
    }

   #if ! JUCE_WINDOWS
    /** The permission bits of the file there now, if any: the replacement
        keeps them, so a file the user made private stays private. */
    std::optional<mode_t> permissionsOf (const juce::File& target)
    {
        struct stat info {};
        if (::stat (target.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return std::nullopt;
        return info.st_mode & 0777;
    }

    /** A rename lives in the folder's entries: until the folder is synced, a
        power cut may bring back the old name, or neither. */
    void syncFolder (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return;
        while (::fsync (fd) != 0 && errno == EINTR) {}
        ::close (fd);
    }
   #endif

    /** Writes and syncs the temporary, with the target's permissions when
        it has any. */
    juce::Result writeTemporary (const juce::File& temporary, const juce::File& target, const void* data, size_t numBytes)
    {
       #if ! JUCE_WINDOWS
        const auto permissions = permissionsOf (target);
       #else
        juce::ignoreUnused (target);
       #endif

        {
            juce::FileOutputStream out (temporary, 32768);
            if (out.failedToOpen())
                return juce::Result::fail ("Could not create a file in " + quoted (temporary.getParentDirectory())
                                           + ": " + out.getStatus().getErrorMessage());

            if (numBytes > 0)
                out.write (data, numBytes);

           #if ! JUCE_WINDOWS
            // Set before the sync below, which then covers it too.
            if (permissions)
                ::chmod (temporary.getFullPathName().toRawUTF8(), *permissions);
           #endif

            // flush() also syncs the file to disk, so after the rename a crash
            // of the machine cannot leave an empty target behind.
            out.flush();
            if (out.getStatus().failed())
                return juce::Result::fail ("Could not write in " + quoted (temporary.getParentDirectory())
                                           + ": " + out.getStatus().getErrorMessage());
        }

        if (temporary.getSize() != (juce::int64) numBytes)
            return juce::Result::fail ("Could not write all of the data in " + quoted (temporary.getParentDirectory())
                                       + " (is the disk full?)");

        return juce::Result::ok();
    }

   #if ! JUCE_WINDOWS
    /** Syncs every file and gives the first error (0: none). Several files are
        synced from a few threads at once: the disk then merges their cache
        flushes, where one after the other each waits for its own. */
    int syncAll (const std::vector<int>& descriptors)
    {
        const auto syncOne = [] (int fd)
        {
           #if JUCE_LINUX
            return ::fdatasync (fd) == 0 ? 0 : errno;
           #else
            return ::fsync (fd) == 0 ? 0 : errno;
           #endif
        };

        std::atomic<int> firstError { 0 };
        ParallelWork::forEach (descriptors.size(), descriptors.size() / 8, [&] (size_t i)
        {
            if (const auto error = syncOne (descriptors[i]); error != 0)
            {
                int none = 0;
                firstError.compare_exchange_strong (none, error);
            }
        });

        return firstError.load();
    }
   #endif


    /** One rename over the target, which must be in the same folder. */
    juce::Result renameOver (const juce::File& temporary, const juce::File& target)
    {
       #if JUCE_WINDOWS
        // ReplaceFile over an existing target, MoveFile when there is none.
        if (temporary.replaceFileIn (target))
            return juce::Result::ok();
        return juce::Result::fail ("Could not replace " + quoted (target));
       #else
        // JUCE's replaceFileIn falls back to deleting the target and copying
        // when the rename fails, which could lose the file: rename only.
        if (std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return juce::Result::ok();
        return juce::Result::fail ("Could not replace " + quoted (target) + ": " + juce::String (std::strerror (errno)));
       #endif
    }

    juce::Result checkTarget (const juce::File& target)
    {
        if (target == juce::File())
            return juce::Result::fail ("No file was given to write");
        if (target.isDirectory())
            return juce::Result::fail (quoted (target) + " is a folder");
        return juce::Result::ok();
    }
}

bool AtomicFileWriter::isTemporaryFileName (const juce::String& name)
{
    // "." + stem + "." + 8 hex digits + suffix
    const int minimumLength = 1 + 1 + randomDigits + temporarySuffix.length();
    if (! name.startsWithChar ('.') || ! name.endsWith (temporarySuffix) || name.length() <= minimumLength)
        return false;

    const int digitsStart = name.length() - temporarySuffix.length() - randomDigits;
    return name[digitsStart - 1] == '.'
        && name.substring (digitsStart, digitsStart + randomDigits).containsOnly ("0123456789abcdef");
}

void AtomicFileWriter::removeStaleTemporaries (const juce::File& folder)
{
    const auto now = juce::Time::getCurrentTime();

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*" + temporarySuffix, juce::File::findFiles))
    {
        if (! isTemporaryFileName (entry.getFile().getFileName()))
            continue;

        if ((now - entry.getModificationTime()).inMilliseconds() > staleTemporaryAgeMs)
            entry.getFile().deleteFile();
    }
}

juce::Result AtomicFileWriter::replace (const juce::File& target, const void* data, size_t numBytes)
{
    return replaceAll ({ { target, data, numBytes } });
}

juce::Result AtomicFileWriter::replaceAll (const std::vector<Item>& items)
{
    for (const auto& item : items)
        if (const auto check = checkTarget (item.target); check.failed())
            return check;

    std::set<juce::File> folders;
    for (const auto& item : items)
        folders.insert (item.target.getParentDirectory());
    for (const auto& folder : folders)
        removeStaleTemporaries (folder);

    std::vector<juce::File> temporaries;
    temporaries.reserve (items.size());

    const auto removeTemporaries = [&temporaries]
    {
        for (const auto& t : temporaries)
            t.deleteFile();
    };

    for (const auto& item : items)
    {
        temporaries.push_back (newTemporaryFor (item.target));
        if (const auto written = writeTemporary (temporaries.back(), item.target, item.data, item.numBytes); written.failed())
        {
            removeTemporaries();
            return written;
        }
    }

    auto result = juce::Result::ok();

    for (size_t i = 0; i < items.size(); ++i)
    {
        if (const auto renamed = renameOver (temporaries[i], items[i].target); renamed.failed())
        {
            // The targets renamed so far keep their new content; the rest are untouched.
            temporaries.erase (temporaries.begin(), temporaries.begin() + (std::ptrdiff_t) i);
            removeTemporaries();
            result = renamed;
            break;
        }
    }

   #if ! JUCE_WINDOWS
    for (const auto& folder : folders)
        syncFolder (folder);
   #endif

    return result;
}

bool AtomicFileWriter::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    return replace (target, data, numBytes).wasOk();
}

bool AtomicFileWriter::replaceWithText (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return replaceWithData (target, utf8, std::strlen (utf8));
}

namespace
{
    /** Gives a written temporary the target's name unless it is taken. */
    juce::Result placeWithoutReplacing (const juce::File& temporary, const juce::File& target, bool* nameTaken)
    {
        juce::String error;
        const auto outcome = AtomicRename::moveWithoutReplacing (temporary, target, &error);
        if (outcome == AtomicRename::Outcome::done)
        {
           #if ! JUCE_WINDOWS
            syncFolder (target.getParentDirectory());
           #endif
            return juce::Result::ok();
        }

        temporary.deleteFile();
        if (outcome == AtomicRename::Outcome::targetExists)
        {
            if (nameTaken != nullptr)
                *nameTaken = true;
            return juce::Result::fail (quoted (target) + " already exists");
        }
        return juce::Result::fail ("Could not create " + quoted (target) + ": " + error);
    }
}

juce::Result AtomicFileWriter::createNew (const juce::File& target, const void* data, size_t numBytes, bool* nameTaken)
{
    if (nameTaken != nullptr)
        *nameTaken = false;
    if (target == juce::File())
        return juce::Result::fail ("No file was given to write");

    removeStaleTemporaries (target.getParentDirectory());

    const auto temporary = newTemporaryFor (target);
    if (const auto written = writeTemporary (temporary, target, data, numBytes); written.failed())
    {
        temporary.deleteFile();
        return written;
    }

    return placeWithoutReplacing (temporary, target, nameTaken);
}

juce::Result AtomicFileWriter::createCopy (const juce::File& target, const juce::File& source, bool* nameTaken)
{
    if (nameTaken != nullptr)
        *nameTaken = false;
    if (target == juce::File())
        return juce::Result::fail ("No file was given to write");

    juce::FileInputStream in (source);
    if (in.failedToOpen())
        return juce::Result::fail ("Could not read " + quoted (source) + ": " + in.getStatus().getErrorMessage());

    removeStaleTemporaries (target.getParentDirectory());

    const auto temporary = newTemporaryFor (target);
    {
        juce::FileOutputStream out (temporary, 32768);
        if (out.failedToOpen())
            return juce::Result::fail ("Could not create a file in " + quoted (target.getParentDirectory())
                                       + ": " + out.getStatus().getErrorMessage());

        const auto copied = out.writeFromInputStream (in, -1);
        out.flush();   // synced before it takes its name
        if (out.getStatus().failed())
        {
            const auto reason = out.getStatus().getErrorMessage();
            temporary.deleteFile();
            return juce::Result::fail ("Could not copy " + quoted (source) + ": " + reason);
        }
        if (copied != in.getTotalLength())
        {
            temporary.deleteFile();
            return juce::Result::fail ("Could not copy " + quoted (source) + " (is the disk full?)");
        }
    }

    return placeWithoutReplacing (temporary, target, nameTaken);
}

juce::File AtomicFileWriter::previousCopyOf (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + ".previous");
}

juce::Result AtomicFileWriter::replaceAllKeepingPrevious (const std::vector<Item>& items)
{
   #if JUCE_WINDOWS
    return replaceAll (items);
   #else
    for (const auto& item : items)
        if (const auto check = checkTarget (item.target); check.failed())
            return check;

    // 1. The new bytes over the companions (made the first time), all handed
    //    to the disk before the first wait.
    std::vector<int> descriptors;
    const auto closeAll = [&descriptors]
    {
        for (const int fd : descriptors)
            ::close (fd);
        descriptors.clear();
    };

    for (const auto& item : items)
    {
        const auto companion = previousCopyOf (item.target);
        const int fd = ::open (companion.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);

        // Written in place, so it must be a file of its own: not reached
        // through a link, not another name of some other file.
        struct stat info {};
        if (fd < 0 || ::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_nlink != 1)
        {
            if (fd >= 0)
                ::close (fd);
            closeAll();
            return replaceAll (items);   // a companion we cannot use: the usual way
        }
        descriptors.push_back (fd);

        // It becomes the target: with the target's permissions.
        if (const auto permissions = permissionsOf (item.target))
            ::fchmod (fd, *permissions);

        const auto* bytes = static_cast<const char*> (item.data);
        for (size_t done = 0; done < item.numBytes;)
        {
            const auto n = ::pwrite (fd, bytes + done, item.numBytes - done, (off_t) done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                const auto error = juce::String (n < 0 ? std::strerror (errno) : "nothing was written");
                closeAll();
                return juce::Result::fail ("Could not write all of the data in " + quoted (companion.getParentDirectory())
                                           + " (is the disk full?): " + error);
            }
            done += (size_t) n;
        }

        if (::ftruncate (fd, (off_t) item.numBytes) != 0)
        {
            const auto error = juce::String (std::strerror (errno));
            closeAll();
            return juce::Result::fail ("Could not write in " + quoted (companion.getParentDirectory()) + ": " + error);
        }

       #if JUCE_LINUX
        ::sync_file_range (fd, 0, 0, SYNC_FILE_RANGE_WRITE);   // start writing it out now
       #endif
    }

    if (const auto error = syncAll (descriptors); error != 0)
    {
        closeAll();
        return juce::Result::fail ("Could not write all of the data in " + quoted (items.front().target.getParentDirectory())
                                   + " (is the disk full?): " + juce::String (std::strerror (error)));
    }
    closeAll();

    // 2. Each companion takes its target's place in one step; a target that
    //    does not exist yet simply gets the companion's name. Where the file
    //    system cannot exchange names (NFS, vfat, some FUSE), the companion,
    //    already synced, is renamed over its target instead: still one step,
    //    only the previous content is not kept.
    std::set<juce::File> folders;
    bool canExchange = true;
    for (const auto& item : items)
    {
        const auto& target = item.target;
        const auto companion = previousCopyOf (target);
        folders.insert (target.getParentDirectory());

        juce::String error;
        auto outcome = AtomicRename::Outcome::unsupported;
        if (! target.existsAsFile())
            outcome = AtomicRename::moveWithoutReplacing (companion, target, &error);
        else if (canExchange)
            outcome = AtomicRename::exchange (companion, target, &error);

        if (outcome == AtomicRename::Outcome::unsupported)
        {
            canExchange = false;
            if (const auto renamed = renameOver (companion, target); renamed.failed())
                return renamed;
            continue;
        }

        if (outcome != AtomicRename::Outcome::done)
            return juce::Result::fail ("Could not replace " + quoted (target) + ": " + error);
    }

    for (const auto& folder : folders)
        syncFolder (folder);

    return juce::Result::ok();
   #endif
}
