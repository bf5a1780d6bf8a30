#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** The texts that the librarian's tables hand to drag and drop, and their
    reading. Tokens are separated by single spaces:
    - from the preset table, one token per preset: "PresetsDisplay:" and the
      file's full path, the whole token in double quotes;
    - from the bank table, one token per slot: "HardwareBank" and the slot
      number in decimal (HardwareBank3 HardwareBank10);
    - from the category editor, "CategoriesEditor:" and the category number,
      which no drop target acts on. */
class DragDescription
{
public:
    static constexpr const char* presetPrefix = "PresetsDisplay:";
    static constexpr const char* bankPrefix = "HardwareBank";
    static constexpr const char* categoryPrefix = "CategoriesEditor:";

    enum class Source
    {
        presetTable,
        hardwareBank,
        other
    };

    struct Parsed
    {
        Source source = Source::other;
        juce::Array<juce::File> presetFiles;   // presetTable: the files, in the order of the description
        std::vector<int> bankSlots;            // hardwareBank: the slot numbers, in the order of the description
    };

    /** Reads a description. A preset token whose path is not absolute, and a
        bank token whose number is not a plain decimal number, are left out
        rather than read as some other file or as slot 0. */
    static Parsed parse (const juce::String& description);

    static juce::String forPresetFiles (const juce::Array<juce::File>& files);
    static juce::String forBankSlots (const std::vector<int>& slots);
};
