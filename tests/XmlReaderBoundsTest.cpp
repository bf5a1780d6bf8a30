// JUCE's XML reader as the program's copy of it reads every settings and
// category file: nested elements within a fixed depth, processing
// instructions inside text skipped whole, and a character reference cut
// short by the end of the text never read past that end; and its writer,
// whose text reads back as it was.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstring>
#include <string>

namespace
{
    std::string repeated (const std::string& piece, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    }

    /** `levels` elements, each inside the one before, the innermost holding
        `inner`. */
    std::string nestedElements (int levels, const std::string& inner)
    {
        return repeated ("<a>", levels) + inner + repeated ("</a>", levels);
    }
}

TEST (XmlReaderBounds, ElementsNestUpToTheMaximumDepthAndNoDeeper)
{
    constexpr int deepest = juce::XmlDocument::maximumDepth;
    ASSERT_EQ (deepest, 256);   // the settings writer leaves two of these levels to the file's own elements

    // The levels counted are those with content: an empty tag opens none.
    struct Case { const char* what; std::string text; bool read; };
    const Case cases[] = {
        { "at the depth, empty",                 nestedElements (deepest, ""),                     true },
        { "at the depth, with text",             nestedElements (deepest, "t"),                    true },
        { "at the depth, an empty tag inside",   nestedElements (deepest, "<b/>"),                 true },
        { "one deeper, empty",                   nestedElements (deepest + 1, ""),                 false },
        { "one deeper, with text",               nestedElements (deepest + 1, "t"),                false },
        { "one deeper, among siblings",          "<r><x/>" + nestedElements (deepest, "") + "<y/></r>", false },
        { "far deeper, left open",               repeated ("<a>", 100000),                          false },
    };

    for (const auto& c : cases)
    {
        juce::XmlDocument document (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()));
        const auto root = document.getDocumentElement();
        EXPECT_EQ (root != nullptr, c.read) << c.what << ": " << document.getLastParseError();
        if (! c.read)
            EXPECT_TRUE (document.getLastParseError().startsWith ("elements nested more than")) << c.what << ": " << document.getLastParseError();
    }
}

TEST (XmlReaderBounds, AProcessingInstructionInTextIsSkippedWhole)
{
    struct Case { const char* text; const char* subText; };
    const Case cases[] = {
        { "<R><?x?>y</R>",               "y" },
        { "<R>a<?x?>b</R>",              "ab" },
        { "<R>a<?x y=\"?\"?>b</R>",      "ab" },
        { "<R>a<?x?><?y?>b</R>",         "ab" },
        { "<R>a<?x?></R>",               "a" },
        { "<R><?x?>y<?z?></R>",          "y" },
    };

    for (const auto& c : cases)
    {
        const auto root = juce::parseXML (c.text);
        ASSERT_NE (root, nullptr) << c.text;
        EXPECT_EQ (root->getAllSubText(), c.subText) << c.text;
    }

    EXPECT_EQ (juce::parseXML ("<R>a<?x</R>"), nullptr);   // never closed
}

TEST (XmlReaderBounds, ACharacterReferenceCutShortEndsTheText)
{
    // The text ends right after the cut reference, and the string's own
    // memory goes on behind its end with what would complete the document:
    // a reader that stepped past the end read it and took the document.
    struct Case { const char* what; const char* text; const char* behindTheEnd; };
    const Case cases[] = {
        { "in text, hexadecimal",              "<R>&#x4",         "</R>" },
        { "in text, hexadecimal, no digits",   "<R>&#x",          "</R>" },
        { "in a value, hexadecimal",           "<R a=\"&#x4",     "\"/>" },
        { "in a value, no digits",             "<R a=\"&#x",      "\"/>" },
        { "in text, decimal",                  "<R>&#5",          "</R>" },
        { "in a value, decimal",               "<R a=\"&#5",      "\"/>" },
    };

    for (const auto& c : cases)
    {
        juce::String text (c.text);
        const auto length = std::strlen (c.text);
        text.preallocateBytes (length + 1 + std::strlen (c.behindTheEnd) + 1);
        auto* memory = const_cast<char*> (text.toRawUTF8());
        ASSERT_EQ (std::strlen (memory), length);
        std::memcpy (memory + length + 1, c.behindTheEnd, std::strlen (c.behindTheEnd) + 1);

        juce::XmlDocument document (text);
        EXPECT_TRUE (document.getDocumentElement() == nullptr) << c.what << ": read past the end of the text";
    }
}

TEST (XmlReaderBounds, TextWrittenReadsBackAsItWas)
{
    // A raw carriage return in text reads as a line feed, as XML wants.
    for (const char* text : { "x\ry", "x\r\ny", "x\ny", "x\r", "a & b < c > d \" e" })
    {
        juce::XmlElement element ("a");
        element.addTextElement (text);
        for (const auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine() })
        {
            const auto read = juce::parseXML (element.toString (format));
            ASSERT_NE (read, nullptr) << text;
            EXPECT_EQ (read->getAllSubText(), juce::String (text)) << juce::String (text).replace ("\r", "\\r").replace ("\n", "\\n");
        }
    }
}
