/*
 * Tests ParametersManager, which parses a semicolon-separated table (the embedded one or one built
 * in a test) into a PARAMETERS tree, a PROGRAMS tree holding the default sound, and a host value
 * per row. The EmbeddedTable fixture builds a fresh table for each test, so host values set in one
 * test never reach the next. The tests cover exact name lookup, clamping and conversion between
 * host 0..1 values and real units, display text for numbers, lists and switches, and the number
 * formatter's rounding.
 */
#include <gtest/gtest.h>
#include <BinaryData.h>

#include "model/ParametersManager.h"

namespace
{
    struct EmbeddedTable : ::testing::Test
    {
        ParametersManager table { BinaryData::PARAMETERS_csv, BinaryData::PARAMETERS_csvSize };
    };

    const juce::String blank (" ");
}

TEST_F (EmbeddedTable, Has44RowsKeyedByIDInRowOrder)
{
    const auto& tree = table.getParameterTree();
    EXPECT_EQ (tree.getType().toString(), "PARAMETERS");
    ASSERT_EQ (table.getNumParameters(), 44);

    for (int i = 0; i < 44; ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child["ID"].toString().getIntValue(), i);
        EXPECT_EQ (child.getType().toString(), child["Name"].toString());
        // Every row carries the same 16 properties; empty cells are kept as empty strings rather
        // than left out.
        EXPECT_EQ (child.getNumProperties(), 16);
    }

    // Cells keep their raw text: a blank Min stays one space, and a decimal comma is not turned
    // into a number.
    EXPECT_EQ (tree.getChild (28)["Min"].toString(), " ");
    EXPECT_EQ (tree.getChild (27)["MidiStepSize"].toString(), "6,095");
    EXPECT_EQ (tree.getChild (22)["Type"].toString(), "|single trigger| |multi-trigger| |EG reset|");
    EXPECT_EQ (tree.getChild (41)["Type"].toString(), "");
}

TEST_F (EmbeddedTable, LooksUpNamesExactly)
{
    // Matching is exact, so a change of case, a trailing space or an empty name all give -1.
    const std::pair<const char*, int> cases[] = {
        { "LFORate", 26 }, { "lforate", -1 }, { "RESERVED", 41 }, { "VolumeEGAttack", 0 },
        { "ModWheel", 40 }, { "", -1 }, { "LFORate ", -1 },
    };
    for (const auto& [name, id] : cases)
        EXPECT_EQ (table.getParameterIDFromName (name), id) << name;
}

TEST_F (EmbeddedTable, HostValuesClampAndConvertToRealUnits)
{
    EXPECT_TRUE (table.setHostValue (27, 0.5f));
    EXPECT_FLOAT_EQ (table.getValue (27), 10.0f);
    EXPECT_FLOAT_EQ (table.getHostValue (27), 0.5f);
    EXPECT_EQ (table.getParameterText (27), "1/4");

    // Host values are clamped to 0..1 before conversion: 1.7 gives row 0's top value 1 and -0.2
    // its bottom value 0.
    EXPECT_TRUE (table.setHostValue (0, 1.7f));
    EXPECT_FLOAT_EQ (table.getValue (0), 1.0f);
    EXPECT_TRUE (table.setHostValue (0, -0.2f));
    EXPECT_FLOAT_EQ (table.getValue (0), 0.0f);

    // Indices outside 0..43 are refused by setHostValue, and the getters return 0 or an empty name
    // for them instead of failing.
    EXPECT_FALSE (table.setHostValue (44, 0.3f));
    EXPECT_FALSE (table.setHostValue (-1, 0.3f));
    EXPECT_EQ (table.getValue (44), 0.0f);
    EXPECT_EQ (table.getHostValue (-1), 0.0f);
    EXPECT_EQ (table.getDefaultValue (44), 0.0f);
    EXPECT_EQ (table.getParameterName (44), "");

    EXPECT_FLOAT_EQ (table.convertFrom01 (22, 0.5f), 1.0f);
    // Row 25 spans 0..5, so 3 converts to 3 / 5 = 0.6.
    EXPECT_FLOAT_EQ (table.convertTo01 (25, 3.0f), 0.6f);
}

TEST_F (EmbeddedTable, ValuesStartAtZeroWhateverTheDefault)
{
    // Every host value starts at 0, whatever the row's default; defaults are only reported.
    for (int i = 0; i < 44; ++i)
        EXPECT_EQ (table.getHostValue (i), 0.0f) << i;

    EXPECT_EQ (table.getDefaultValue (27), 10.0f);
    EXPECT_EQ (table.getDefaultValue (29), 1.0f);
    EXPECT_EQ (table.getDefaultValue (40), 0.0f);   // ModWheel's empty cell
}

TEST_F (EmbeddedTable, DisplayTexts)
{
    struct Case { int index; float host; const char* text; };
    // Number texts are the formatted value, a space and the unit, so rows without a unit end in a
    // space.
    const Case cases[] = {
        { 25, 0.5f, "Ramp" },                    // round (2.5) = 3, halves away from zero
        { 10, 0.49f, "Saw" },
        { 10, 0.5f, "Square" },
        { 16, 0.25f, "0.250 " },
        { 16, 1.0f / 3.0f, "0.333 " },
        { 16, 1.0f, "1.000 " },
        { 28, 0.0f, "Off" },                     // LFOMIDISync reads Min 0 from its blank
        { 28, 1.0f, "On" },
        { 27, 0.0f, "4 Bars" },
        { 27, 1.0f, "1/64T" },
        { 27, 3.0f / 20.0f, "1 Bar +1/2" },
        { 22, 0.5f, "multi-trigger" },
        { 25, 0.9f, "Sample & Hold" },
        { 32, 1.0f, "24 semi" },
        { 37, 0.0f, "Linear Constant Rate" },
        { 41, 0.0f, "0 " },
        { 41, 0.5f, "0.5 " },
        { 43, 0.125f, "0.125 " },
    };

    for (const auto& c : cases)
    {
        // One table serves all cases; each case sets its own row before reading its text.
        table.setHostValue (c.index, c.host);
        EXPECT_EQ (table.getParameterText (c.index), juce::String (c.text)) << c.index << " at " << c.host;
    }
}

// With decimals above 0 the value gets exactly that many digits, rounded half away from zero
// (0.0625 → "0.063", -0.0625 → "-0.063"); with 0 it gets a short general form, which for 1234567
// switches to an exponent with six significant digits.
TEST (ParametersManagerFormat, NumbersFormatHalfUpWithFixedDecimals)
{
    struct Case { double value; int decimals; const char* text; };
    const Case cases[] = {
        { 0.5, 3, "0.500" }, { 0.0625, 3, "0.063" }, { -0.0625, 3, "-0.063" }, { 0.0, 1, "0.0" },
        { 12.0, 0, "12" }, { 0.5, 0, "0.5" }, { 0.0, 0, "0" }, { 1234567.0, 0, "1.23457e+06" },
        { 2.0 / 3.0, 6, "0.666667" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ParametersManager::formatNumber (c.value, c.decimals), juce::String (c.text)) << c.value;
}

TEST (ParametersManagerTable, StepsAndWideRangesFromAHandMadeTable)
{
    // A "float" row whose range is wider than 0..1, a whitespace list without
    // marks, a "bool" row and a '%' in a name.
    const juce::String csv =
        "\"ID\";\"Name\";\"Min\";\"Max\";\"Default\";\"Unit\";\"Decimal\";\"Type\";\"Value\"\n"
        "0;\"Tune%Fine\";-12;12;0;\"st\";0;\"float\";\n"
        "1;\"Words\";0;2;0;;;\"one two \"three four\"\";\n"
        "2;\"Flag\";0;1;0;;;\"bool\";\n"
        "3;\"bad name\";0;1;0;;;\"float\";\n"
        "4;\"Cost$\";0;1;0;;;\"|a$b| |c%d|\";\n";

    ParametersManager t (csv.toRawUTF8(), (int) csv.getNumBytesAsUTF8());
    // The "bad name" row is not loaded, so five rows give four parameters and the "Cost$" row is
    // reached at index 3.
    ASSERT_EQ (t.getNumParameters(), 4);

    // A '%' in a name reads as '/', here and as the property name in the programs tree.
    EXPECT_EQ (t.getParameterName (0), "Tune/Fine");
    t.setHostValue (0, 0.52f);          // 0.48 semitones rounds to 0
    EXPECT_EQ (t.getParameterText (0), "0 st");
    t.setHostValue (0, 0.0f);
    EXPECT_EQ (t.getParameterText (0), "-12 st");

    // Without bars the list splits at spaces, but a quoted pair stays one item with its quotes:
    // three items span 0..2, so host 1 picks the third.
    t.setHostValue (1, 1.0f);
    EXPECT_EQ (t.getParameterText (1), "\"three four\"");

    // A "bool" row reads On at 0.5.
    t.setHostValue (2, 0.5f);
    EXPECT_EQ (t.getParameterText (2), "On");

    t.setHostValue (3, 1.0f);
    // In list items '%' reads as '/' and '$' as '&'.
    EXPECT_EQ (t.getParameterText (3), "c/d");
    t.setHostValue (3, 0.0f);
    EXPECT_EQ (t.getParameterText (3), "a&b");

    EXPECT_TRUE (t.getProgramsTree().getChild (0).hasProperty ("Tune/Fine"));
}

TEST_F (EmbeddedTable, ProgramsTreeHoldsTheDefaultSound)
{
    const auto& programs = table.getProgramsTree();
    EXPECT_EQ (programs.getType().toString(), "PROGRAMS");
    ASSERT_EQ (programs.getNumChildren(), 1);

    const auto defaultProgram = programs.getChild (0);
    EXPECT_EQ (defaultProgram.getType().toString(), "Default");
    ASSERT_EQ (defaultProgram.getNumChildren(), 2);
    EXPECT_EQ (defaultProgram.getChild (0).getType().toString(), "SETUPA");
    EXPECT_EQ (defaultProgram.getChild (1).getType().toString(), "SETUPB");

    // The default program and both of its setups must hold the same values.
    for (const auto& tree : { defaultProgram, defaultProgram.getChild (0), defaultProgram.getChild (1) })
    {
        EXPECT_EQ (tree.getNumProperties(), 42);   // the three reserved rows share one
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i).toString();
            // Every value is 0 except LFOClockDivider at 0.5 and LFOKBTrigger at 1.
            const double expected = name == "LFOClockDivider" ? 0.5 : name == "LFOKBTrigger" ? 1.0 : 0.0;
            EXPECT_EQ ((double) tree[tree.getPropertyName (i)], expected) << name;
        }
    }
}
