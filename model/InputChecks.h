#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>

/** Checks made on bytes from outside (the port handler's pipe, a MIDI port)
    before anything reads them. Each is a pure function of the bytes, so the
    port handler, the model, the librarian page and fuzz targets all call the
    same code. */
class InputChecks
{
public:
    /** Well-formed UTF-8 text with no zero byte: every sequence in its
        shortest form, no surrogate, nothing above U+10FFFF. Stricter than
        JUCE's CharPointer_UTF8::isValidString, which accepts overlong forms
        such as C0 80 (our patched JUCE makes such text into a String with
        U+FFFD in their place: cmake/juce-patches). The empty text is valid. */
    static bool isValidText (const void* data, size_t size) noexcept;

    /** One complete MIDI message whose length fits its status byte: a
        channel message or system-common message of exactly its length with
        data bytes below 80, a lone real-time byte, or a SysEx from F0 to F7
        with only data bytes between. Running status (no status byte), an
        undefined status (F4, F5, F9, FD), a lone F7 and anything short or
        long are not. */
    static bool isCompleteMidiMessage (const void* data, size_t size) noexcept;

    /** A SysEx of the instrument's own: it starts F0 04 08 (manufacturer,
        then device). Everything the model acts on among SysEx starts so;
        another maker's message of the same length and command does not. */
    static bool isInstrumentSysex (const void* data, size_t size) noexcept;
    static bool isInstrumentSysex (const juce::MidiMessage& message) noexcept;
};
