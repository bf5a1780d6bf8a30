#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <atomic>
#include <memory>
#include <vector>

/** The vocabulary of the instrument's sound parameters, read from the
    embedded parameter table.

    The table's cells stay in the PARAMETERS tree as text; the numbers that
    every control change needs are read once into an immutable row cache, and
    the live value of each parameter is an atomic, so that the message, MIDI,
    host and pipe threads can read and write values without a lock.
*/
class ParametersManager
{
public:
    ParametersManager (const void* data, int sizeInBytes);

    static juce::ValueTree createValueTreeFromCsvBinary (const void* data, int sizeInBytes);

    /** Sets, on the given tree, one property per parameter to its default
        converted to 0..1. */
    void fillTreeWithDefaultValue (juce::ValueTree tree) const;

    int getNumParameters() const noexcept        { return (int) rows.size(); }
    int getParameterIDFromName (const juce::String& name) const;

    float convertTo01 (int index, float realValue) const;
    float convertFrom01 (int index, float hostValue) const;

    float getDefaultValue (int index) const;
    float getValue (int index) const;
    float getHostValue (int index) const;

    /** Stores the value clamped to 0..1; false and nothing stored for an
        index outside the table or a NaN. */
    bool setHostValue (int index, float hostValue);

    juce::String getParameterName (int index) const;
    juce::String getParameterText (int index) const;

    /** The display text the parameter would show at that host value; empty
        for a value that is not finite. */
    juce::String getTextForHostValue (int index, float hostValue) const;

    /** Formats like the parameter display: exactly `decimals` digits after
        the point for 1 to 6, the shortest form of up to six significant
        digits for 0. NaN gives an empty text; a value too large for the
        fixed form saturates. */
    static juce::String formatNumber (double value, int decimals);

    /** What the encoders and decoders need of one row, parsed once. Numbers
        follow the table's lenient reading: an empty cell is 0. */
    struct Row
    {
        juce::String name, description, type, unit;
        int id = 0;
        int sysexId = 0;
        bool hasStructureId = false;
        int structureId = 0;
        float minimum = 0, maximum = 1, defaultValue = 0;
        int minimumInt = 0, maximumInt = 1;
        int decimals = 0;
        int controllerMsb = 0, controllerLsb = 0;
        bool hasControllerMsb = false;
        float stepSize = 0;        // comma read as a point ("6,095" is 6.095)
        int stepSizeWhole = 0;     // read as a whole number ("6,095" is 6)
        float stepSizeLeading = 0; // read as far as a number goes ("6,095" is 6)
        int offset = 0;
    };

    const Row* getRow (int index) const noexcept;
    /** The row whose StructureID cell is this word index, or nullptr. */
    const Row* getRowForWord (int wordIndex) const noexcept;
    /** The row whose SysexID is this number, or nullptr. */
    const Row* getRowForSysexId (int sysexId) const noexcept;

    const juce::ValueTree& getParameterTree() const noexcept   { return parameterTree; }
    const juce::ValueTree& getProgramsTree() const noexcept    { return programsTree; }

private:
    static juce::String cell (const juce::ValueTree& child, const char* column);
    static float readFloat (const juce::String& text);

    juce::ValueTree parameterTree;
    juce::ValueTree programsTree;
    std::vector<Row> rows;
    std::unique_ptr<std::atomic<float>[]> values;

    JUCE_DECLARE_NON_COPYABLE (ParametersManager)
};
