/*
 * Keeps the under-the-hood page's rectangles, captions and section titles in one constexpr table
 * of SoundPageLayout's Control rows, so that the page and the artwork are placed from the same
 * numbers. Names are looked up in this table through SoundPageLayout::find. The static_assert
 * fixes the table at the count of controls that the page builds.
 */
#pragma once

#include "editor/EditorLayout.h"
#include "editor/SoundPageLayout.h"

/** The under-the-hood sound page's 20 controls: shared by the page's
    resized() and by the artwork generator, which prints every caption and
    section title of the page's background around the same rectangles. Page
    coordinates (the page lies at 0, 76 in the window); construction (=
    member) order. */
namespace UnderTheHoodPageLayout
{
    /* Taken from SoundPageLayout, so this page and the sound page are put at the same height in
       the window. */
    inline constexpr int pageY = SoundPageLayout::pageY;

    using Kind = SoundPageLayout::Kind;
    using Control = SoundPageLayout::Control;
    using EditorLayout::makerLink;

    /* Each row is a name, a flag, a kind, x, y, width, height, a caption and a section title; the
       link and the two arrows have empty captions and titles, so no text is printed for them. The
       arrows lie inside the right end of the clock divider box: the box spans x 284 to 472 and y
       412 to 444, and the arrows span x 452 to 464, with up at y 413 and down at 429, each 13
       high. The link row takes its rectangle whole from EditorLayout::makerLink. */
    inline constexpr Control controls[] = {
        { "LFOClockDivider",        true,  Kind::comboBox,     284, 412, 188,  32, "CLOCK DIVIDER", "LFO" },
        { "VCO2BeatFrequency",      true,  Kind::knob,         185,  88, 100, 106, "BEAT FREQ",  "OSCILLATORS" },
        { "LFOMIDISync",            true,  Kind::switchButton, 180, 395,  62,  62, "MIDI SYNC",  "LFO" },
        { "LFOKBTrigger",           true,  Kind::switchButton, 514, 395,  62,  62, "KB TRIGGER", "LFO" },
        { "VCOReset",               true,  Kind::switchButton, 310,  98,  62,  62, "VCO RESET",  "OSCILLATORS" },
        { "LegatoGlide",            true,  Kind::switchButton, 757, 395,  62,  62, "LEGATO",     "GLIDE" },
        { "FilterKBAmount",         true,  Kind::knob,         452,  88, 100, 106, "KB AMOUNT",  "FILTER" },
        { "FilterVelocitySens",     true,  Kind::knob,         593,  88, 100, 106, "VELOCITY",   "FILTER" },
        { "VolumeVelocitySens",     true,  Kind::knob,         745,  88, 100, 106, "VELOCITY",   "VOLUME" },
        { "ExtInputLevel",          true,  Kind::knob,         168, 238, 100, 106, "EXT INPUT",  "MIXER" },
        { "GlideType",              true,  Kind::pointerKnob,  749, 251,  94,  98, "GLIDE TYPE", "GLIDE" },
        { "KeyPriority",            true,  Kind::pointerKnob,  477, 251,  94,  98, "KEY PRIORITY", "KEYBOARD" },
        { "TriggerMode",            true,  Kind::pointerKnob,  317, 251,  94,  98, "TRIGGER",    "KEYBOARD" },
        { "BendUpAmount",           true,  Kind::pointerKnob,  625, 251,  94,  98, "BEND UP",    "PITCH BEND" },
        { "BendDownAmount",         true,  Kind::pointerKnob,  625, 388,  94,  98, "BEND DOWN",  "PITCH BEND" },
        { "midiOutLed",             false, Kind::led,          100, 144,  26,  26, "OUT",        "MIDI" },
        { "midiInLed",              false, Kind::led,           46, 144,  26,  26, "IN",         "MIDI" },
        { "webLinkButton",          false, Kind::linkButton,   makerLink.x, makerLink.y, makerLink.width, makerLink.height, "", "" },
        { "clockDividerDownButton", false, Kind::arrowButton,  452, 429,  12,  13, "",           "" },
        { "clockDividerUpButton",   false, Kind::arrowButton,  452, 413,  12,  13, "",           "" },
    };

    /* The count is taken by sizeof, so it follows the rows; adding or removing a row makes the
       assert below fail until 20 is changed to match. */
    inline constexpr int numControls = (int) (sizeof (controls) / sizeof (controls[0]));
    static_assert (numControls == 20);

    /* The lookup goes through this page's rows only, by way of SoundPageLayout::find. */
    constexpr const Control& control (std::string_view name)
    {
        return SoundPageLayout::find (controls, name);
    }
}
