/*
 * Checks raw byte buffers before they are used: strict UTF-8 without NUL bytes, a buffer holding
 * exactly one complete MIDI message, and a system-exclusive message starting with the instrument's
 * three-byte header. Each check reads only within the given size.
 */
#include "model/InputChecks.h"

bool InputChecks::isValidText (const void* data, size_t size) noexcept
{
    // An empty buffer counts as valid text even when data is null.
    if (size > 0 && data == nullptr)
        return false;

    const auto* p = static_cast<const juce::uint8*> (data);
    const auto* end = p + size;

    auto isContinuation = [] (juce::uint8 b) { return (b & 0xC0) == 0x80; };

    while (p < end)
    {
        const auto lead = *p;

        // A NUL byte fails the check although UTF-8 allows it.
        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++p;
            continue;
        }

        // The well-formed sequences: the lead byte gives the length, and the
        // second byte's range rules out overlong forms, surrogates and code
        // points above U+10FFFF.
        size_t length = 0;
        juce::uint8 secondLow = 0x80, secondHigh = 0xBF;

        // Leads C0, C1 and F5 to FF, and continuation bytes met where a lead should be, reach the
        // final branch and fail.
        if (lead >= 0xC2 && lead <= 0xDF)       { length = 2; }
        else if (lead == 0xE0)                  { length = 3; secondLow = 0xA0; }
        else if (lead >= 0xE1 && lead <= 0xEC)  { length = 3; }
        else if (lead == 0xED)                  { length = 3; secondHigh = 0x9F; }
        else if (lead >= 0xEE && lead <= 0xEF)  { length = 3; }
        else if (lead == 0xF0)                  { length = 4; secondLow = 0x90; }
        else if (lead >= 0xF1 && lead <= 0xF3)  { length = 4; }
        else if (lead == 0xF4)                  { length = 4; secondHigh = 0x8F; }
        else                                    { return false; }

        if ((size_t) (end - p) < length)
            return false;

        // E0 80 80, an overlong form, fails here since after E0 the second byte must be A0 or
        // more; ED A0 80, a surrogate, fails since after ED it must be 9F or less.
        if (p[1] < secondLow || p[1] > secondHigh)
            return false;

        for (size_t i = 2; i < length; ++i)
            if (! isContinuation (p[i]))
                return false;

        p += length;
    }

    return true;
}

bool InputChecks::isCompleteMidiMessage (const void* data, size_t size) noexcept
{
    if (size == 0 || data == nullptr)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    const auto status = bytes[0];

    auto onlyDataBytes = [bytes] (size_t from, size_t to)
    {
        for (auto i = from; i < to; ++i)
            if (bytes[i] >= 0x80)
                return false;
        return true;
    };

    if (status < 0x80)
        return false;   // running status or a stray data byte

    // F0 F7 with nothing between passes; any byte of 80 or more before the final F7 fails.
    if (status == 0xF0)
        return size >= 2 && bytes[size - 1] == 0xF7 && onlyDataBytes (1, size - 1);

    size_t expected = 0;

    switch (status & 0xF0)
    {
        case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0:  expected = 3; break;
        case 0xC0: case 0xD0:                                    expected = 2; break;
        default:
            switch (status)
            {
                case 0xF1: case 0xF3:                            expected = 2; break;
                case 0xF2:                                       expected = 3; break;
                case 0xF6: case 0xF8: case 0xFA: case 0xFB:
                case 0xFC: case 0xFE: case 0xFF:                 expected = 1; break;
                default:                                         return false;   // F4, F5, F7, F9, FD
            }
    }

    // The size must match exactly: 90 3C 40 passes, while 90 3C or two messages in one buffer
    // fail.
    return size == expected && onlyDataBytes (1, size);
}

bool InputChecks::isInstrumentSysex (const void* data, size_t size) noexcept
{
    if (size < 3 || data == nullptr)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    // Only the first three bytes are checked; the rest of the message is not examined.
    return bytes[0] == 0xF0 && bytes[1] == 0x04 && bytes[2] == 0x08;
}

bool InputChecks::isInstrumentSysex (const juce::MidiMessage& message) noexcept
{
    // A negative raw size becomes zero, which the size check then rejects.
    return isInstrumentSysex (message.getRawData(), (size_t) juce::jmax (0, message.getRawDataSize()));
}
