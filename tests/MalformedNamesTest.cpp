// Names whose bytes are not UTF-8 (a file "Lead" C0 80 "AAA....syx" crashed
// the program at every start): every way the program makes text of them
// stays within its memory. Run these under the AddressSanitizer build too
// (scripts/run-tests.sh asan), where an overrun stops the test.

#include <gtest/gtest.h>

#include "tests/MalformedNames.h"

#include "model/InputChecks.h"

#include <memory>

namespace
{
    bool isWellFormed (const juce::String& s)
    {
        return InputChecks::isValidText (s.toRawUTF8(), s.getNumBytesAsUTF8());
    }

    juce::String utf8 (const char* bytes)   { return juce::String::fromUTF8 (bytes); }

    const juce::String replacement = juce::String::charToString (0xfffd);

    /** Bytes in a block of exactly their size, so that reading one byte past
        them is an error AddressSanitizer reports. */
    struct ExactBytes
    {
        explicit ExactBytes (const std::string& bytes) : size (bytes.size()), data (new char[bytes.size()])
        {
            std::copy (bytes.begin(), bytes.end(), data.get());
        }
        const char* begin() const   { return data.get(); }
        const char* end() const     { return data.get() + size; }

        size_t size;
        std::unique_ptr<char[]> data;
    };
}

TEST (MalformedUtf8, EveryWayToAStringGivesWellFormedTextWithinItsMemory)
{
    for (const auto& shape : MalformedNames::shapes())
    {
        SCOPED_TRACE (shape.what);
        const auto bytes = MalformedNames::nameWith (shape);
        const ExactBytes exact (bytes);
        const auto* text = bytes.c_str();

        juce::String appended;
        appended += text;

        const std::pair<const char*, juce::String> made[] = {
            { "CharPointer_UTF8",          juce::String (juce::CharPointer_UTF8 (text)) },
            { "CharPointer_UTF8, limit",   juce::String (juce::CharPointer_UTF8 (text), 1000) },
            { "CharPointer_UTF8, range",   juce::String (juce::CharPointer_UTF8 (exact.begin()), juce::CharPointer_UTF8 (exact.end())) },
            { "fromUTF8",                  juce::String::fromUTF8 (text) },
            { "fromUTF8, size",            juce::String::fromUTF8 (exact.begin(), (int) exact.size) },
            { "std::string",               juce::String (bytes) },
            { "StringRef",                 juce::String (juce::StringRef (text)) },
            { "appended",                  appended },
            { "added",                     juce::String ("Bass ") + text },
            { "a child file's name",       juce::File ("/tmp").getChildFile (juce::StringRef (text)).getFileName() },
        };

        for (const auto& [how, s] : made)
        {
            EXPECT_TRUE (isWellFormed (s)) << how;
            EXPECT_TRUE (s.contains (replacement)) << how;
            EXPECT_TRUE (s.endsWith (juce::String::repeatedString ("A", 100) + ".syx")) << how << ": " << s;

            // What the program then does with a name reads within it.
            EXPECT_EQ (s.substring (1).length(), s.length() - 1) << how;
            EXPECT_TRUE (isWellFormed (s.toUpperCase().replace ("A", "B") + s.getLastCharacters (5))) << how;
            EXPECT_EQ (juce::File ("/tmp/" + s).getFileName(), s) << how;
        }
    }
}

TEST (MalformedUtf8, EachIllFormedPartBecomesOneReplacementAndWellFormedTextIsKept)
{
    const auto r = replacement;
    struct Case { const char* what; std::string bytes; juce::String expected; };
    const Case cases[] = {
        { "overlong zero",              "a\xC0\x80z",           "a" + r + r + "z" },
        { "cut sequence, then a letter", "a\xE2\x82z",          "a" + r + "z" },
        { "lone lead, then a letter",   "a\xF0z",               "a" + r + "z" },
        { "surrogate",                  "\xED\xA0\x80",         r + r + r },
        { "above U+10FFFF",             "\xF4\x90\x80\x80",     r + r + r + r },
        { "stray continuations",        "\x80\xBF",             r + r },
        { "cut at the very end",        "Pad\xF0\x9F\x8E",      "Pad" + r },
        { "well-formed",                "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9\xEF\xBF\xBD",
                                        utf8 ("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9\xEF\xBF\xBD") },
    };

    for (const auto& c : cases)
    {
        const ExactBytes exact (c.bytes);
        EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (c.bytes.c_str())), c.expected) << c.what;
        EXPECT_EQ (juce::String::fromUTF8 (exact.begin(), (int) exact.size), c.expected) << c.what;
    }

    // Well-formed text is kept byte for byte.
    const std::string wellFormed = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9 ok";
    EXPECT_EQ (juce::String (wellFormed).toStdString(), wellFormed);

    // A sized copy ends where it is told, even inside a sequence that goes on after it.
    const std::string euro = "A\xE2\x82\xAC";
    EXPECT_EQ (juce::String::fromUTF8 (euro.c_str(), 2), "A" + r);

    // A limit counts replacements as characters.
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("\xC0\x80" "AB"), 3), r + r + "A");
}
