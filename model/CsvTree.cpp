/*
 * Turns a semicolon table held in memory into a ValueTree. The bytes are decoded as UTF-8 and
 * split into lines at each line feed. Every line after the header becomes one child named by its
 * second cell, with one property per header column whose name passes isUsableName.
 */
#include "model/CsvTree.h"

bool CsvTree::isUsableName (const juce::String& name)
{
    if (name.isEmpty())
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        // Only ASCII letters and digits count, so a name with accents or a leading byte-order mark
        // is rejected.
        const bool asciiLetterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (! (asciiLetterOrDigit
               || c == '_' || c == '-' || c == ':' || c == '#' || c == '@' || c == '$' || c == '%'))
            return false;
    }

    return true;
}

// Each end is stripped on its own and the quote kinds may differ: "abc' gives abc, and a lone "
// gives an empty string.
juce::String CsvTree::unquote (const juce::String& cell)
{
    auto s = cell;
    if (s.startsWithChar ('"') || s.startsWithChar ('\''))
        s = s.substring (1);
    if (s.endsWithChar ('"') || s.endsWithChar ('\''))
        s = s.dropLastCharacters (1);
    return s;
}

juce::StringArray CsvTree::splitCells (const juce::String& line)
{
    juce::StringArray cells;
    if (line.isEmpty())
        return cells;

    int start = 0;
    for (;;)
    {
        const int sep = line.indexOfChar (start, ';');
        if (sep < 0)
        {
            cells.add (line.substring (start));
            break;
        }
        cells.add (line.substring (start, sep));
        start = sep + 1;
    }
    return cells;
}

juce::ValueTree CsvTree::parse (const void* data, int sizeInBytes,
                                const juce::Identifier& rootType,
                                bool collapseDoubledQuotes)
{
    juce::ValueTree root (rootType);
    if (data == nullptr || sizeInBytes <= 0)
        return root;

    // A byte-order mark stays a character here: the preference table keeps one
    // inside its first quoted header cell, which makes that column unusable.
    auto text = juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes);
    // Done before splitting, so a cell written "say ""hi""" reads as say "hi" once unquoted.
    if (collapseDoubledQuotes)
        text = text.replace ("\"\"", "\"");

    juce::StringArray lines;
    while (text.isNotEmpty())
    {
        const int lf = text.indexOfChar ('\n');
        if (lf < 0)
        {
            lines.add (text);
            break;
        }
        lines.add (text.substring (0, lf));
        text = text.substring (lf + 1);
    }

    if (lines.isEmpty())
        return root;

    const auto header = splitCells (lines[0]);

    for (int i = 1; i < lines.size(); ++i)
    {
        const auto cells = splitCells (lines[i]);
        // A row with fewer than two cells reads an empty name here and is skipped, like any row
        // whose name fails isUsableName.
        const auto name = unquote (cells[1]);
        if (! isUsableName (name))
            continue;

        juce::ValueTree child { juce::Identifier (name) };
        for (int j = 0; j < header.size(); ++j)
        {
            const auto column = unquote (header[j]);
            if (isUsableName (column))
                child.setProperty (juce::Identifier (column), unquote (cells[j]), nullptr);
        }
        root.appendChild (child, nullptr);
    }

    return root;
}
