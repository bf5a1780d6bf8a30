/*
 * Builds the parameter vocabulary from the embedded table: each row's cells are parsed once into a
 * Row, each live value becomes an atomic seeded from the Value column, and a PROGRAMS tree gets
 * one Default program holding SETUPA and SETUPB filled with defaults in 0..1. Host values map
 * linearly between a row's Min and Max. The getters check the index through getRow, while
 * convertTo01 and convertFrom01 take it as given. Display text is On/Off, a list entry picked by
 * the host value, or a number with its unit.
 */
#include "model/ParametersManager.h"
#include "model/CsvTree.h"
#include "model/SaturatingCast.h"

#include <cmath>
#include <cstdio>

namespace
{
    // With '|' present only spaces separate and a |...| stretch keeps its spaces and marks: "Off
    // |Low Mid| High" gives "Off", "|Low Mid|", "High". Two blanks in a row give an empty entry.
    juce::StringArray splitListEntries (const juce::String& type)
    {
        juce::StringArray entries;
        juce::String current;

        if (type.containsChar ('|'))
        {
            // Blanks separate entries, except inside a |...| stretch, which
            // keeps its marks.
            bool insideMarks = false;
            for (auto p = type.getCharPointer(); ! p.isEmpty(); ++p)
            {
                const auto c = *p;
                if (c == '|')
                    insideMarks = ! insideMarks;

                if (c == ' ' && ! insideMarks)
                {
                    entries.add (current);
                    current.clear();
                }
                else
                {
                    current += juce::String::charToString (c);
                }
            }
        }
        else
        {
            // Without marks any whitespace separates, and a "..." stretch keeps its blanks and its
            // quote characters.
            bool insideQuotes = false;
            for (auto p = type.getCharPointer(); ! p.isEmpty(); ++p)
            {
                const auto c = *p;
                if (c == '"')
                    insideQuotes = ! insideQuotes;

                if (! insideQuotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
                {
                    entries.add (current);
                    current.clear();
                }
                else
                {
                    current += juce::String::charToString (c);
                }
            }
        }

        // The last entry is added even when empty, so the result always holds at least one entry
        // and callers may index n - 1.
        entries.add (current);
        return entries;
    }

    double roundHalfAwayFromZero (double v)
    {
        // 2.5 gives 3 and -2.5 gives -3.
        return v < 0 ? -std::floor (-v + 0.5) : std::floor (v + 0.5);
    }
}

ParametersManager::ParametersManager (const void* data, int sizeInBytes)
    : parameterTree (createValueTreeFromCsvBinary (data, sizeInBytes))
{
    rows.reserve ((size_t) parameterTree.getNumChildren());

    for (const auto& child : parameterTree)
    {
        Row r;
        r.name = cell (child, "Name");
        r.description = cell (child, "Description");
        r.type = cell (child, "Type");
        r.unit = cell (child, "Unit");
        r.id = cell (child, "ID").getIntValue();
        r.sysexId = cell (child, "SysexID").getIntValue();
        // A blank cell and a cell holding 0 both read 0 as a number; this flag tells them apart
        // for getRowForWord.
        r.hasStructureId = cell (child, "StructureID").trim().isNotEmpty();
        r.structureId = cell (child, "StructureID").getIntValue();
        r.minimum = readFloat (cell (child, "Min"));
        r.maximum = readFloat (cell (child, "Max"));
        r.minimumInt = cell (child, "Min").getIntValue();
        r.maximumInt = cell (child, "Max").getIntValue();
        r.defaultValue = readFloat (cell (child, "Default"));
        // A row with no Decimal property gets 2; a present but blank cell reads 0.
        r.decimals = child.hasProperty ("Decimal") ? cell (child, "Decimal").getIntValue() : 2;
        r.hasControllerMsb = cell (child, "MidiCCMSB").trim().isNotEmpty();
        r.controllerMsb = cell (child, "MidiCCMSB").getIntValue();
        r.controllerLsb = cell (child, "MidiCCLSB").getIntValue();
        r.stepSize = readFloat (cell (child, "MidiStepSize").replaceCharacter (',', '.'));
        r.stepSizeWhole = cell (child, "MidiStepSize").getIntValue();
        r.stepSizeLeading = cell (child, "MidiStepSize").getFloatValue();
        // Read as a float, then truncated toward zero: "2.7" gives 2.
        r.offset = (int) readFloat (cell (child, "MidiOffset"));
        rows.push_back (r);
    }

    // A fixed array, since atomics can be neither copied nor moved; entry i is row i, as both
    // follow the tree's child order.
    values.reset (new std::atomic<float>[rows.size()]);
    for (size_t i = 0; i < rows.size(); ++i)
        values[i].store (readFloat (parameterTree.getChild ((int) i)["Value"].toString()));

    // The Default node carries the same default properties as its two setups.
    programsTree = juce::ValueTree ("PROGRAMS");
    juce::ValueTree defaultProgram ("Default"), setupA ("SETUPA"), setupB ("SETUPB");
    fillTreeWithDefaultValue (defaultProgram);
    fillTreeWithDefaultValue (setupA);
    fillTreeWithDefaultValue (setupB);
    programsTree.appendChild (defaultProgram, nullptr);
    defaultProgram.appendChild (setupA, nullptr);
    defaultProgram.appendChild (setupB, nullptr);
}

juce::ValueTree ParametersManager::createValueTreeFromCsvBinary (const void* data, int sizeInBytes)
{
    return CsvTree::parse (data, sizeInBytes, "PARAMETERS", false);
}

juce::String ParametersManager::cell (const juce::ValueTree& child, const char* column)
{
    return child[column].toString();
}

float ParametersManager::readFloat (const juce::String& text)
{
    return (float) text.getDoubleValue();
}

void ParametersManager::fillTreeWithDefaultValue (juce::ValueTree tree) const
{
    for (int i = 0; i < getNumParameters(); ++i)
        tree.setProperty (juce::Identifier (getParameterName (i)),
                          convertTo01 (i, getDefaultValue (i)), nullptr);
}

// The first row with that exact name wins, compared before getParameterName's '%' to '/' swap; -1
// when none matches.
int ParametersManager::getParameterIDFromName (const juce::String& name) const
{
    for (const auto& r : rows)
        if (r.name == name)
            return r.id;
    return -1;
}

const ParametersManager::Row* ParametersManager::getRow (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, getNumParameters()) ? &rows[(size_t) index] : nullptr;
}

const ParametersManager::Row* ParametersManager::getRowForWord (int wordIndex) const noexcept
{
    // Rows with a blank StructureID never match, so word 0 finds only a row whose cell holds 0.
    for (const auto& r : rows)
        if (r.hasStructureId && r.structureId == wordIndex)
            return &r;
    return nullptr;
}

const ParametersManager::Row* ParametersManager::getRowForSysexId (int sysexId) const noexcept
{
    // A SysexID of 0, blank included, never matches, so asking for 0 gives nullptr.
    for (const auto& r : rows)
        if (r.sysexId == sysexId && r.sysexId != 0)
            return &r;
    return nullptr;
}

float ParametersManager::convertTo01 (int index, float realValue) const
{
    // The index must be in range here. With Min -12 and Max 12, a real 6 gives 18 / 24 = 0.75.
    const auto& r = rows[(size_t) index];
    return (realValue - r.minimum) / (r.maximum - r.minimum);
}

float ParametersManager::convertFrom01 (int index, float hostValue) const
{
    // The inverse: 0.75 gives 24 × 0.75 - 12 = 6.
    const auto& r = rows[(size_t) index];
    return (r.maximum - r.minimum) * hostValue + r.minimum;
}

float ParametersManager::getDefaultValue (int index) const
{
    const auto* r = getRow (index);
    return r != nullptr ? r->defaultValue : 0.0f;
}

float ParametersManager::getValue (int index) const
{
    return getRow (index) != nullptr ? values[(size_t) index].load() : 0.0f;
}

float ParametersManager::getHostValue (int index) const
{
    return getRow (index) != nullptr ? convertTo01 (index, getValue (index)) : 0.0f;
}

bool ParametersManager::setHostValue (int index, float hostValue)
{
    // NaN is refused here because jlimit would pass it through unchanged; infinities clamp to 0 or
    // 1.
    if (getRow (index) == nullptr || std::isnan (hostValue))
        return false;

    values[(size_t) index].store (convertFrom01 (index, juce::jlimit (0.0f, 1.0f, hostValue)));
    return true;
}

juce::String ParametersManager::getParameterName (int index) const
{
    const auto* r = getRow (index);
    // The swapped name is also the property name used in the programs tree.
    return r != nullptr ? r->name.replaceCharacter ('%', '/') : juce::String();
}

juce::String ParametersManager::formatNumber (double value, int decimals)
{
    if (std::isnan (value))
        return {};

    // %g keeps six significant digits: 0.5 stays "0.5", 1234567 becomes "1.23457e+06".
    if (decimals <= 0)
    {
        char buffer[64];
        std::snprintf (buffer, sizeof (buffer), "%g", value);
        return buffer;
    }

    // Beyond what a long long holds in units of the last digit, the text
    // saturates instead of converting out of range.
    decimals = juce::jmin (decimals, 6);
    const double scale = std::pow (10.0, decimals);
    // Rounds half away from zero in units of the last digit: 3.14159 with 2 decimals gives 314,
    // whole 3, fraction 14, "3.14"; the %0* field pads a fraction of 5 to "05".
    const auto magnitude = SaturatingCast::truncate<long long> (std::floor (std::abs (value) * scale + 0.5));
    const auto whole = magnitude / (long long) scale;
    const auto fraction = magnitude % (long long) scale;

    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%s%lld.%0*lld",
                   (value < 0 && magnitude != 0) ? "-" : "", whole, decimals, fraction);
    return buffer;
}

juce::String ParametersManager::getParameterText (int index) const
{
    return getTextForHostValue (index, getHostValue (index));
}

juce::String ParametersManager::getTextForHostValue (int index, float h) const
{
    const auto* r = getRow (index);
    if (r == nullptr || ! std::isfinite (h))
        return {};   // a host may ask about a value that is no number

    const auto& t = r->type;
    const auto m = r->minimum;
    const auto M = r->maximum;

    // Only a bool row spanning exactly 0..1 shows On/Off, switching at 0.5.
    if (t == "bool" && m == 0.0f && M == 1.0f)
        return h >= 0.5f ? "On" : "Off";

    if (t.containsChar (' ') || t.containsChar ('|'))
    {
        const auto entries = splitListEntries (t);
        const int n = entries.size();
        // The host value picks an entry by rounding: three entries at 0.75 give 1.5, so entry 2;
        // at 0.74, 1.48 gives entry 1. Values outside 0..1 clamp to an end.
        const int k = juce::jlimit (0, n - 1, SaturatingCast::toInt (roundHalfAwayFromZero ((double) h * (n - 1))));
        // '$' shows as '&', '%' as '/', and the '|' marks kept by the split are dropped here.
        return entries[k].replaceCharacter ('$', '&').replaceCharacter ('%', '/').removeCharacters ("|");
    }

    // A range reaching outside 0..1 shows the real value: Min -12, Max 12 at 0.75 gives 6; with 0
    // decimals it is rounded first, so 6.5 shows as 7.
    if (m < 0.0f || M > 1.0f)
    {
        double v = (double) (h * (M - m) + m);
        if (r->decimals == 0)
            v = roundHalfAwayFromZero (v);
        return formatNumber (v, r->decimals) + " " + r->unit;
    }

    // A range within 0..1 shows the host value itself, e.g. 0.5 with 2 decimals as "0.50" and the
    // unit.
    return formatNumber ((double) h, r->decimals) + " " + r->unit;
}
