/*
 * Checks the three input checks in InputChecks against byte sequences written as hex. Each case
 * table pairs the bytes with the expected verdict. The MIDI test adds a sweep over every status
 * byte, and the sysex test runs both the raw-byte and the juce::MidiMessage overloads on the same
 * cases.
 */
#include <gtest/gtest.h>

#include "model/InputChecks.h"
#include "tests/MidiBlockCases.h"
#include "tests/TestSupport.h"


TEST (InputChecks, TextMustBeWellFormedUtf8WithoutZeroBytes)
{
    // Each case carries its own description, which goes into the failure message with the hex so a
    // failing row can be told apart without a line number.
    struct Case { const char* hex; bool valid; const char* what; };
    const Case cases[] = {
        { "",                  true,  "empty" },
        { "53 79 6E 74 68",    true,  "ASCII" },
        { "53 C3 BF 6E",       true,  "two-byte sequence" },
        { "E2 82 AC",          true,  "three-byte sequence" },
        { "ED 9F BF",          true,  "last code point before the surrogates" },
        { "EE 80 80",          true,  "first code point after them" },
        { "F0 9F 8E B9",       true,  "four-byte sequence" },
        { "F4 8F BF BF",       true,  "U+10FFFF" },
        { "C0 41",             false, "lead byte followed by no continuation" },
        { "C0 80",             false, "overlong zero, which JUCE's own check lets through" },
        { "C1 BF",             false, "overlong two-byte form" },
        { "E0 9F BF",          false, "overlong three-byte form" },
        { "F0 8F BF BF",       false, "overlong four-byte form" },
        { "ED A0 80",          false, "surrogate" },
        { "F4 90 80 80",       false, "above U+10FFFF" },
        { "F5 80 80 80",       false, "lead byte of nothing" },
        { "F8 80 80 80 80",    false, "five-byte form" },
        { "80",                false, "stray continuation" },
        { "41 E2 82",          false, "cut short at the end" },
        { "E2 41 AC",          false, "interrupted" },
        { "41 00 42",          false, "zero byte" },
        { "FF",                false, "never in UTF-8" },
    };

    for (const auto& c : cases)
    {
        const auto bytes = bytesFromHex (c.hex);
        // The empty case reaches isValidText with a size of zero, so an empty text counts as
        // valid.
        EXPECT_EQ (InputChecks::isValidText (bytes.getData(), bytes.getSize()), c.valid) << c.what << ": " << c.hex;
    }
}

TEST (InputChecks, MidiMessagesMustBeCompleteForTheirStatusByte)
{
    for (const auto& c : midiBlockCases)
    {
        const auto bytes = bytesFromHex (c.hex);
        EXPECT_EQ (InputChecks::isCompleteMidiMessage (bytes.getData(), bytes.getSize()), c.complete) << c.hex;
    }

    // A null pointer with no bytes must be rejected, not read.
    EXPECT_FALSE (InputChecks::isCompleteMidiMessage (nullptr, 0));

    // Every status byte, alone and with one and two data bytes: exactly one
    // length fits each defined status, none fits an undefined one.
    for (int status = 0x80; status <= 0xFF; ++status)
    {
        // 0xF0 opens a system exclusive message, whose length is not fixed by its status, so the
        // one-length-fits rule does not apply to it.
        if (status == 0xF0)
            continue;

        int fitting = 0;
        for (size_t length = 1; length <= 3; ++length)
        {
            // 0x01 and 0x02 are below 0x80, so they are data bytes. For example 0x90 should fit
            // only at length 3, 0xC0 only at length 2 and 0xF8 only at length 1, giving fitting ==
            // 1 each time.
            const juce::uint8 bytes[] = { (juce::uint8) status, 0x01, 0x02 };
            fitting += InputChecks::isCompleteMidiMessage (bytes, length) ? 1 : 0;
        }

        const bool undefined = status == 0xF4 || status == 0xF5 || status == 0xF7 || status == 0xF9 || status == 0xFD;
        EXPECT_EQ (fitting, undefined ? 0 : 1) << std::hex << status;
    }
}

TEST (InputChecks, InstrumentSysexStartsWithItsMakerAndDevice)
{
    struct Case { const char* hex; bool instrument; };
    const Case cases[] = {
        { "F0 04 08 07 00 F7", true },
        { "F0 04 08",          true },
        { "F0 41 10 04 00 F7", false },   // another maker
        { "F0 04 09 07 00 F7", false },   // another device of the maker
        { "F0 00 08 07 00 F7", false },
        { "B0 04 08",          false },
        { "F0 04",             false },
        { "",                  false },
    };

    for (const auto& c : cases)
    {
        const auto bytes = bytesFromHex (c.hex);
        EXPECT_EQ (InputChecks::isInstrumentSysex (bytes.getData(), bytes.getSize()), c.instrument) << c.hex;

        // The juce::MidiMessage overload is tried only on non-empty cases, so it is never built
        // from zero bytes.
        if (bytes.getSize() > 0)
            EXPECT_EQ (InputChecks::isInstrumentSysex (juce::MidiMessage (bytes.getData(), (int) bytes.getSize())), c.instrument) << c.hex;
    }
}
