/*
 * One constant table of the extended sound page's controls, each row holding a name, a kind, a
 * rectangle, a caption and a section title. The page places its children from the rectangles, and
 * the artwork generator prints the words from the same rows, so moving a row's rectangle also
 * moves its printed caption. Lookups by name go through the finder shared with the other sound
 * page layout. The maker link takes its place from the editor-wide makerLink, so it sits where
 * every other page puts it.
 */
#pragma once

#include "editor/EditorLayout.h"
#include "editor/SoundPageLayout.h"

/** The extended sound page's 42 controls: shared by the page's resized() and
    by the artwork generator, which prints every caption and section title of
    the page's background around the same rectangles. Page coordinates (the
    page lies at 0, 76 in the window); construction (= member) order. */
namespace ExtendedPageLayout
{
    /* Taken from SoundPageLayout, so this page cannot drift from the page offset the shared sound
       page code uses. */
    inline constexpr int pageY = SoundPageLayout::pageY;

    using Kind = SoundPageLayout::Kind;
    using Control = SoundPageLayout::Control;
    using EditorLayout::makerLink;

    /* Sizes follow the kind: knobs are 68 x 72, except the two large ones at 110 x 116; pointer
       knobs are 64 x 68, like the small three-position look; switches are 44 x 44. The clock
       divider's arrows sit inside the right end of its box: the box spans x 167 to 295 and y 355
       to 375, the up arrow y 352 to 363 and the down arrow y 365 to 376, both at x 281 to 291. The
       combo box row uses the name that ClockDivider::makeBox gives its box. */
    inline constexpr Control controls[] = {
        { "LFOClockDivider",        true,  Kind::comboBox,     167, 355, 128,  20, "CLOCK DIVIDER", "LFO" },
        { "VolumeVelocitySens",     true,  Kind::knob,         703, 421,  68,  72, "VELOCITY",   "OUTPUT" },
        { "VCO2Frequency",          true,  Kind::knob,          62, 159,  68,  72, "VCO 2 FREQ", "OSCILLATORS" },
        { "VCO2BeatFrequency",      true,  Kind::knob,          62, 248,  68,  72, "BEAT FREQ",  "OSCILLATORS" },
        { "FilterEGAttack",         true,  Kind::knob,         551,  85,  68,  72, "ATTACK",     "FILTER ENVELOPE" },
        { "FilterEGDecay",          true,  Kind::knob,         627,  85,  68,  72, "DECAY",      "FILTER ENVELOPE" },
        { "FilterEGSustain",        true,  Kind::knob,         703,  85,  68,  72, "SUSTAIN",    "FILTER ENVELOPE" },
        { "FilterEGRelease",        true,  Kind::knob,         779,  85,  68,  72, "RELEASE",    "FILTER ENVELOPE" },
        { "VolumeEGAttack",         true,  Kind::knob,         551, 199,  68,  72, "ATTACK",     "VOLUME ENVELOPE" },
        { "VolumeEGDecay",          true,  Kind::knob,         627, 199,  68,  72, "DECAY",      "VOLUME ENVELOPE" },
        { "VolumeEGSustain",        true,  Kind::knob,         703, 199,  68,  72, "SUSTAIN",    "VOLUME ENVELOPE" },
        { "VolumeEGRelease",        true,  Kind::knob,         779, 199,  68,  72, "RELEASE",    "VOLUME ENVELOPE" },
        { "OutputLevel",            true,  Kind::knob,         779, 421,  68,  72, "VOLUME",     "OUTPUT" },
        { "KeyPriority",            true,  Kind::pointerKnob,  588, 427,  64,  68, "PRIORITY",   "KEYBOARD" },
        { "BendUpAmount",           true,  Kind::knob,         462, 424,  68,  72, "BEND UP",    "PITCH BEND" },
        { "BendDownAmount",         true,  Kind::knob,         366, 424,  68,  72, "BEND DOWN",  "PITCH BEND" },
        { "FilterKBAmount",         true,  Kind::knob,         396, 313,  68,  72, "KB AMOUNT",  "FILTER" },
        { "FilterVelocitySens",     true,  Kind::knob,         472, 314,  68,  72, "VELOCITY",   "FILTER" },
        { "FilterResonance",        true,  Kind::knob,         396, 199,  68,  72, "RESONANCE",  "FILTER" },
        { "FilterEGAmount",         true,  Kind::knob,         472, 199,  68,  72, "EG AMOUNT",  "FILTER" },
        { "VCO1Level",              true,  Kind::knob,         316,  85,  68,  72, "VCO 1",      "MIXER" },
        { "VCO2Level",              true,  Kind::knob,         316, 199,  68,  72, "VCO 2",      "MIXER" },
        { "VCO1Waveform",           true,  Kind::switchButton,  43,  89,  44,  44, "VCO 1 SQR",  "OSCILLATORS" },
        { "VCO2Waveform",           true,  Kind::switchButton,  99,  89,  44,  44, "VCO 2 SQR",  "OSCILLATORS" },
        { "VCOReset",               true,  Kind::switchButton,  70, 338,  44,  44, "VCO RESET",  "OSCILLATORS" },
        { "Glide",                  true,  Kind::switchButton,  56, 425,  44,  44, "GLIDE",      "GLIDE" },
        { "LegatoGlide",            true,  Kind::switchButton, 287, 425,  44,  44, "LEGATO",     "GLIDE" },
        { "GlideType",              true,  Kind::pointerKnob,  209, 427,  64,  68, "TYPE",       "GLIDE" },
        { "GlideRate",              true,  Kind::knob,         121, 421,  68,  72, "RATE",       "GLIDE" },
        { "LFOMIDISync",            true,  Kind::switchButton, 170, 280,  44,  44, "MIDI SYNC",  "LFO" },
        { "LFOKBTrigger",           true,  Kind::switchButton, 245, 280,  44,  44, "KB TRIGGER", "LFO" },
        { "clockDividerUpButton",   false, Kind::arrowButton,  281, 352,  10,  11, "",           "" },
        { "clockDividerDownButton", false, Kind::arrowButton,  281, 365,  10,  11, "",           "" },
        { "FilterCutoffFreq",       true,  Kind::knob,         418,  76, 110, 116, "CUTOFF",     "FILTER" },
        { "LFORate",                true,  Kind::knob,         183,  76, 110, 116, "RATE",       "LFO" },
        { "PitchLFOAmount",         true,  Kind::knob,         162, 199,  68,  72, "TO PITCH",   "LFO" },
        { "FilterLFOAmount",        true,  Kind::knob,         237, 199,  68,  72, "TO FILTER",  "LFO" },
        { "ExtInputLevel",          true,  Kind::knob,         316, 313,  68,  72, "EXT INPUT",  "MIXER" },
        { "midiOutLed",             false, Kind::led,          812,  10,  22,  24, "OUT",        "" },
        { "midiInLed",              false, Kind::led,          758,  10,  22,  24, "IN",         "" },
        { "TriggerMode",            true,  Kind::pointerKnob,  588, 316,  64,  68, "TRIGGER",    "KEYBOARD" },
        { "webLinkButton",          false, Kind::linkButton,   makerLink.x, makerLink.y, makerLink.width, makerLink.height, "", "" },
    };

    /* Counted from the table itself, so it always matches the rows. */
    inline constexpr int numControls = (int) (sizeof (controls) / sizeof (controls[0]));
    /* Pins the count the header comment gives; adding or removing a row stops the build until both
       are updated. */
    static_assert (numControls == 42);

    /** Where the linked-envelope overlay is drawn in linked release mode: over
        the decay, sustain and release columns of both envelopes, whole knobs
        and captions inside its frame. */
    using Area = EditorLayout::Area;
    /* The frame runs from x 623 to 851 and from y 57 to 296. The decay column starts at 627 and
       the release knobs end at 779 + 68 = 847, which leaves 4 pixels on each side. The filter
       envelope knobs begin at y 85 and the volume envelope knobs end at 199 + 72 = 271, both
       inside the frame. */
    inline constexpr Area linkedOverlay { 623, 57, 228, 239 };

    /* Looks up one row of this page's table by name, using the finder shared with the other sound
       page layout. */
    constexpr const Control& control (std::string_view name)
    {
        return SoundPageLayout::find (controls, name);
    }
}
