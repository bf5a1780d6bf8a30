#include "model/AtomicFileWriter.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <set>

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

    juce::Result writeTemporary (const juce::File& temporary, const void* data, size_t numBytes)
    {
        {
            juce::FileOutputStream out (temporary, 32768);
            if (out.failedToOpen())
                return juce::Result::fail ("Could not create a file in " + quoted (temporary.getParentDirectory())
                                           + ": " + out.getStatus().getErrorMessage());

            if (numBytes > 0)
                out.write (data, numBytes);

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
        if (const auto written = writeTemporary (temporaries.back(), item.data, item.numBytes); written.failed())
        {
            removeTemporaries();
            return written;
        }
    }

    for (size_t i = 0; i < items.size(); ++i)
    {
        if (const auto renamed = renameOver (temporaries[i], items[i].target); renamed.failed())
        {
            // The targets renamed so far keep their new content; the rest are untouched.
            temporaries.erase (temporaries.begin(), temporaries.begin() + (std::ptrdiff_t) i);
            removeTemporaries();
            return renamed;
        }
    }

    return juce::Result::ok();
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
