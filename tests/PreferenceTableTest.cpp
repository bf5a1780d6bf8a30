/*
 * Checks how PreferenceTable turns semicolon-separated, quoted text into a juce::ValueTree. The
 * embedded table must give a "DATA" tree with one child per row, in table order, each typed and
 * named by its Name cell and carrying no ID property. Selected cells must read back as the table
 * states them. Small hand-written texts then pin down the parser's rules for line ends, quotes,
 * bad names, short rows and extra cells.
 */
#include <gtest/gtest.h>
#include <BinaryData.h>

#include "model/PreferenceTable.h"

TEST (PreferenceTable, EmbeddedTableGives17RowsInTableOrderWithoutID)
{
    const auto tree = PreferenceTable::createEmbeddedTree();
    EXPECT_EQ (tree.getType().toString(), "DATA");
    // ASSERT rather than EXPECT, so the loop below never asks for a child past the end.
    ASSERT_EQ (tree.getNumChildren(), 17);

    const char* names[] = { "RELEASE_MODE", "KB_PRIORITY", "PolyVoiceMax", "PolyVoiceNumber", "KNOB_MODE",
                            "LOAD_PRESET_VOL", "LOAD_PRESET_MWHL", "MIDI_CH_IN", "MIDI_CH_OUT", "SYSEX_ID",
                            "TRIPLETS_ENABLE", "Program_Change_Send", "Program_Change_Receive", "14BIT_OUTPUT",
                            "Echo_DIN_USB", "MIDI_IN_TRANSPOSE", "MIDI_CC_Filter" };

    for (int i = 0; i < 17; ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), names[i]);
        EXPECT_EQ (child["Name"].toString(), names[i]);
        EXPECT_FALSE (child.hasProperty ("ID"));
        // Every row carries the same eleven properties, so adding or removing a column in the
        // embedded table fails here.
        EXPECT_EQ (child.getNumProperties(), 11);
        EXPECT_EQ (child["JuceControl"].toString(), "ComboBox");
        EXPECT_EQ (child["Field"].toString(), "Hardware");
    }
}

TEST (PreferenceTable, RowCellsReadAsTheTableStatesThem)
{
    const auto tree = PreferenceTable::createEmbeddedTree();

    struct Case { const char* name; const char* structureId; const char* sysexId; const char* tooltip; int items; };
    const Case cases[] = {
        { "RELEASE_MODE",      "2",  "0",  "Release Mode",       2 },
        { "PolyVoiceMax",      "13", "6",  "Poly Voice Max",     17 },
        { "MIDI_CH_IN",        "5",  "2",  "MIDI IN Channel",    16 },
        { "Program_Change_Send", "17", "10", "PGM_CHG_RX_TX",    2 },
        { "Echo_DIN_USB",      "22", "15", "Midi Input",         2 },
        { "MIDI_IN_TRANSPOSE", "8",  "18", "MIDI_IN_TRANSPOSE",  49 },
    };

    for (const auto& c : cases)
    {
        const auto row = tree.getChildWithName (c.name);
        ASSERT_TRUE (row.isValid()) << c.name;
        EXPECT_EQ (row["StructureID"].toString(), c.structureId) << c.name;
        EXPECT_EQ (row["SysexID"].toString(), c.sysexId) << c.name;
        EXPECT_EQ (row["Tooltip"].toString(), c.tooltip) << c.name;

        // Items stand in single quotes once the doubled quotes are collapsed.
        juce::StringArray items;
        // With " " as separator and the double quote as quote character, a quoted item that
        // contains spaces stays one token, so the RELEASE_MODE label below counts 2 items, not 4.
        items.addTokens (row["Label"].toString(), " ", "\"");
        EXPECT_EQ (items.size(), c.items) << c.name;
    }

    // The first child is RELEASE_MODE, whose label keeps its inner double quotes after parsing.
    EXPECT_EQ (tree.getChild (0)["Label"].toString(), "\"linked decay/release\" \"independent decay/release\"");
}

TEST (PreferenceTable, ParsingRulesForHandMadeTables)
{
    const auto parse = [] (const juce::String& text)
    {
        // The length passed is the UTF-8 byte count, which is what a raw byte buffer needs, not
        // the character count.
        return PreferenceTable::createValueTreeFromCsvBinary (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    };

    const juce::String header = "\"ID\";\"Name\";\"Label\"\n";

    // A missing final line feed changes nothing; a doubled quote collapses
    // before the cell loses its own quotes.
    const auto withLf = parse (header + "1;\"A\";\"x\"\"y\"\n");
    // isEquivalentTo compares types, properties and children, so the two parses must agree in
    // every cell.
    EXPECT_TRUE (withLf.isEquivalentTo (parse (header + "1;\"A\";\"x\"\"y\"")));
    EXPECT_EQ (withLf.getChild (0)["Label"].toString(), "x\"y");
    EXPECT_EQ (withLf.getChild (0)["ID"].toString(), "1");   // a plain ID header is kept

    // Unusable names are skipped, short rows get empty cells, extra cells and
    // empty lines are ignored, single quotes unquote too.
    const auto tree = parse (header + "2;\"bad name\";\"a\"\n3;\"B\"\n\n4;'C';z;extra\n");
    ASSERT_EQ (tree.getNumChildren(), 2);
    EXPECT_EQ (tree.getChild (0).getType().toString(), "B");
    // hasProperty tells a present but empty cell apart from a missing one.
    EXPECT_TRUE (tree.getChild (0).hasProperty ("Label"));
    EXPECT_EQ (tree.getChild (0)["Label"].toString(), "");
    EXPECT_EQ (tree.getChild (1).getType().toString(), "C");
    EXPECT_EQ (tree.getChild (1)["Label"].toString(), "z");
}
