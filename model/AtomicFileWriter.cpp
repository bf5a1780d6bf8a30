#include "model/AtomicFileWriter.h"

bool AtomicFileWriter::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.isDirectory())
        return false;

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile(), 32768);
        if (! out.openedOk())
            return false;

        // flush() also syncs the file to disk, so a crash after the move
        // cannot leave an empty target behind.
        if (! out.write (data, numBytes))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    if (temp.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temp.getFile().moveFileTo (target);
}

bool AtomicFileWriter::replaceWithText (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toRawUTF8();
    return replaceWithData (target, utf8, std::strlen (utf8));
}
