// Any bytes as text and as a file name: every way JUCE makes a String of
// UTF-8 gives well-formed text within its memory (the same text whichever
// way), and a file of that name is listed exactly when the name is UTF-8,
// under that name, by JUCE's listing and by the library's folder scan alike.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzEnvironment.h"
#include "librarian/PresetFolderScanner.h"
#include "model/InputChecks.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
    bool isWellFormed (const juce::String& s)
    {
        return InputChecks::isValidText (s.toRawUTF8(), s.getNumBytesAsUTF8());
    }

    void checkText (const juce::uint8* data, size_t size)
    {
        // The bytes up to the first zero, in a block of exactly their size.
        std::string text (reinterpret_cast<const char*> (data), size);
        text.resize (std::char_traits<char>::length (text.c_str()));
        const std::unique_ptr<char[]> exact (new char[text.size() + 1]);
        std::copy (text.begin(), text.end(), exact.get());
        exact[text.size()] = 0;
        const auto* begin = exact.get();
        const auto* end = begin + text.size();

        const juce::String reference { juce::CharPointer_UTF8 (begin) };
        juce::String appended;
        appended += begin;

        const juce::String made[] = {
            juce::String (juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (end)),
            juce::String::fromUTF8 (begin, (int) text.size()),
            juce::String::fromUTF8 (begin),
            juce::String (text),
            juce::String (juce::StringRef (begin)),
            appended,
        };

        SORVANTA_FUZZ_CHECK (isWellFormed (reference), "a String made from UTF-8 is well-formed");
        for (const auto& s : made)
            SORVANTA_FUZZ_CHECK (s == reference, "every way gives the same String");

        const bool valid = InputChecks::isValidText (begin, text.size());
        SORVANTA_FUZZ_CHECK (valid == (reference.toStdString() == text), "well-formed text is kept, and only that");

        const auto limit = (size_t) data[0] % 8;
        const juce::String limited (juce::CharPointer_UTF8 (begin), limit);
        SORVANTA_FUZZ_CHECK ((size_t) limited.length() == juce::jmin (limit, (size_t) reference.length())
                                 && reference.startsWith (limited),
                             "a limit counts characters");

        // What the program does with a name reads within it.
        SORVANTA_FUZZ_CHECK (isWellFormed (reference.substring (1) + reference.toUpperCase()), "operations stay well-formed");
    }

    void checkFileName (const juce::uint8* data, size_t size)
    {
        // A name the file system takes: no separator, no zero, within its length.
        std::string name;
        for (size_t i = 0; i < size && name.size() < 200; ++i)
            if (data[i] != '/' && data[i] != 0)
                name.push_back ((char) data[i]);
        if (name.empty() || name[0] == '.')
            return;
        name += ".syx";

        static const auto folder = [] { auto f = FuzzEnvironment::get().getHome().getChildFile ("names"); f.createDirectory(); return f; }();
        static PresetFolderScanner scanner;
        const auto path = folder.getFullPathName().toStdString() + "/" + name;

        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        SORVANTA_FUZZ_CHECK (fd >= 0, "the file is made");
        ::close (fd);

        const bool valid = InputChecks::isValidText (name.data(), name.size());

        juce::StringArray listed;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
            listed.add (entry.getFile().getFileName());
        const auto scanned = scanner.scan (folder, { false, false, PresetFolderScanner::Accept::anySyxFile }).files;

        ::unlink (path.c_str());

        const auto expected = juce::String::fromUTF8 (name.data(), (int) name.size());
        SORVANTA_FUZZ_CHECK (listed.size() == (valid ? 1 : 0), "JUCE lists a name exactly when it is UTF-8");
        SORVANTA_FUZZ_CHECK (scanned.size() == (valid ? 1u : 0u), "the scan lists a name exactly when it is UTF-8");
        if (valid)
        {
            SORVANTA_FUZZ_CHECK (listed[0] == expected && scanned[0].file.getFileName() == expected, "listed under its own name");
            SORVANTA_FUZZ_CHECK (folder.getChildFile (expected) == juce::File (folder.getFullPathName() + "/" + expected),
                                 "a name is a child of its folder, \"~\" or not");
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzEnvironment::get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const juce::uint8* data, size_t size)
{
    if (size == 0)
        return 0;

    checkText (data, size);
    checkFileName (data, size);
    return 0;
}
