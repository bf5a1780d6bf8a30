/*
 * Checks the resources embedded through BinaryData against fixed expectations, without going
 * through the program's own parsers. The checks cover byte sizes, line endings and the byte layout
 * of the first bytes, plus a few fixed rows and cells of the parameter, preference and category
 * tables. If a resource is edited, its expected size and sampled text here must be updated
 * together.
 */
#include <gtest/gtest.h>
#include <BinaryData.h>
#include <juce_core/juce_core.h>

namespace
{
    // Decodes exactly `size` bytes as UTF-8, because the embedded data has an explicit size and is
    // not relied on to end in a zero.
    juce::String text (const char* data, int size) { return juce::String::fromUTF8 (data, size); }
}

TEST (EmbeddedResources, SizesMatchTheLayoutOfEachTable)
{
    // Any edit to these two files, even one byte, changes their size and fails this test.
    EXPECT_EQ (BinaryData::PREFERENCES_csvSize, 2791);
    EXPECT_EQ (BinaryData::PresetCategories_xmlSize, 810);
}

TEST (EmbeddedResources, ParameterTableHas45LineFeedLinesOf16Cells)
{
    const juce::String csv (text (BinaryData::PARAMETERS_csv, BinaryData::PARAMETERS_csvSize));
    EXPECT_FALSE (csv.containsChar ('\r'));
    EXPECT_TRUE (csv.endsWithChar ('\n'));
    // The cast makes the first byte compare as an unsigned value, so a leading mark byte above
    // 0x7F cannot pass as a quote.
    EXPECT_EQ ((juce::uint8) BinaryData::PARAMETERS_csv[0], '"');   // no byte-order mark

    auto lines = juce::StringArray::fromLines (csv);
    // Passing false removes only truly empty entries, such as the one after the final line feed,
    // and keeps any whitespace-only line so that it is counted.
    lines.removeEmptyStrings (false);
    ASSERT_EQ (lines.size(), 45);

    // Splitting on ";" with no quote characters means 16 cells is exactly 15 semicolons per line,
    // including those inside quoted text.
    for (const auto& line : lines)
        EXPECT_EQ (juce::StringArray::fromTokens (line, ";", {}).size(), 16) << line;

    EXPECT_TRUE (lines[0].startsWith ("\"ID\";\"Name\";\"Description\";"));
    // Row 1 is the first data row after the header, with ID 0.
    EXPECT_TRUE (lines[1].startsWith ("0;\"VolumeEGAttack\";\"Volume EG Attack\";1;18;0;1;0;;3;\"float\";;28;60;;"));
    EXPECT_TRUE (lines[28].contains (";86;;6,095;1"));
    EXPECT_TRUE (lines[29].contains ("\"LFOMIDISync\";\"LFO MIDI Sync\";29;46;\" \";1;0;"));
}

TEST (EmbeddedResources, PreferenceTableKeepsItsByteOrderMarkInsideTheFirstQuote)
{
    // The mark sits between the opening quote and the first letter rather than at offset zero, so
    // it is checked on the raw bytes.
    const auto* bytes = reinterpret_cast<const juce::uint8*> (BinaryData::PREFERENCES_csv);
    EXPECT_EQ (bytes[0], '"');
    EXPECT_EQ (bytes[1], 0xEF);
    EXPECT_EQ (bytes[2], 0xBB);
    EXPECT_EQ (bytes[3], 0xBF);
    EXPECT_EQ (bytes[4], 'I');

    const juce::String csv (text (BinaryData::PREFERENCES_csv, BinaryData::PREFERENCES_csvSize));
    EXPECT_FALSE (csv.containsChar ('\r'));
    EXPECT_TRUE (csv.contains ("\"\"\"linked decay/release\"\" \"\"independent decay/release\"\"\""));
}

TEST (EmbeddedResources, CategoryListUsesCarriageReturnLineFeed)
{
    const juce::String xml (text (BinaryData::PresetCategories_xml, BinaryData::PresetCategories_xmlSize));
    EXPECT_TRUE (xml.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<CATEGORY>\r\n  <1 Name=\"Keys\"/>\r\n"));
    EXPECT_TRUE (xml.endsWith ("  <32 Name=\"User14\"/>\r\n</CATEGORY>\r\n"));
    // With every CR LF pair removed, no line feed may remain, so each line feed in the file
    // follows a carriage return.
    EXPECT_EQ (xml.replace ("\r\n", "").indexOfChar ('\n'), -1);
}
