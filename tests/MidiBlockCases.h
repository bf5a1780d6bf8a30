#pragma once

/** MIDI blocks as they may come over the pipe, whole or not: the model and
    the port handler must pass on exactly the complete ones. */
struct MidiBlockCase
{
    const char* hex;
    bool complete;
};

inline constexpr MidiBlockCase midiBlockCases[] = {
    { "90 3C 64",            true },
    { "B0 13 7F",            true },
    { "C0 05",               true },
    { "E0 00 40",            true },
    { "F8",                  true },
    { "F2 10 20",            true },
    { "F0 04 08 1D F7",      true },
    { "F0 F7",               true },
    { "C0",                  false },   // a program change without its number
    { "90 3C",               false },
    { "B0 13 7F 00",         false },   // a byte too many
    { "90 3C 64 80 3C 00",   false },   // two messages in one block
    { "3C 64",               false },   // running status
    { "90 BC 64",            false },   // a data byte with the top bit set
    { "F0 04 08 07",         false },   // SysEx without its end
    { "F0 04 90 07 F7",      false },   // a status byte inside a SysEx
    { "F7",                  false },
    { "F4",                  false },   // undefined
    { "F2 10",               false },
};
