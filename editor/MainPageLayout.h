/*
 * Holds one constexpr table of the main sound page's controls, read by both the page and the
 * artwork generator, so moving a row here moves the control and its printed caption together. Each
 * row gives a name, a flag, a kind, a rectangle in page coordinates, a caption and a section
 * title. The flag is true for the rows named after parameters and false for the LEDs, the two
 * combined decay and release knobs and the link button. Rows are found by name through
 * SoundPageLayout, and the count is checked at build time.
 */
#pragma once

#include "editor/EditorLayout.h"
#include "editor/SoundPageLayout.h"

/** The main sound page's 29 controls: shared by the page's resized() and by
    the artwork generator, which prints every caption and section title of
    the page's background around the same rectangles. Page coordinates (the
    page lies at 0, 76 in the window); construction (= member) order. */
namespace MainPageLayout
{
    /* Taken from SoundPageLayout rather than restated, so every sound page shares one offset
       between page and window. */
    inline constexpr int pageY = SoundPageLayout::pageY;

    using Kind = SoundPageLayout::Kind;
    using Control = SoundPageLayout::Control;
    using EditorLayout::makerLink;

    /* Keep rows in the page's member order. The sizes match the knob looks: 100 x 106 for the
       standard knob, 122 x 132 for the large cutoff knob, 62 x 62 switches, 26 x 26 LEDs. The four
       decay and release parameters have captionless hidden sliders; the DECAY / REL captions
       belong to the two knobs whose flag is false. The link button's rectangle comes from
       EditorLayout's makerLink, so every page puts it in the same place. */
    inline constexpr Control controls[] = {
        { "spareLed",               false, Kind::led,          134, 376,  26,  26, "",           "" },
        { "VCO2Frequency",          true,  Kind::knob,         168,  88, 100, 106, "VCO 2 FREQ", "OSCILLATORS" },
        { "FilterCutoffFreq",       true,  Kind::knob,         317,  81, 122, 132, "CUTOFF",     "FILTER" },
        { "FilterEGAttack",         true,  Kind::knob,         400, 238, 100, 106, "ATTACK",     "FILTER ENVELOPE" },
        { "Glide",                  true,  Kind::switchButton, 773, 409,  62,  62, "GLIDE",      "" },
        { "FilterEGDecay",          true,  Kind::hiddenSlider, 920, 244,  72,  78, "",           "" },
        { "FilterEGSustain",        true,  Kind::knob,         632, 238, 100, 106, "SUSTAIN",    "FILTER ENVELOPE" },
        { "FilterEGRelease",        true,  Kind::hiddenSlider,1000, 241,  72,  78, "",           "" },
        { "VolumeEGAttack",         true,  Kind::knob,         400, 388, 100, 106, "ATTACK",     "VOLUME ENVELOPE" },
        { "VolumeEGDecay",          true,  Kind::hiddenSlider, 928, 385,  72,  78, "",           "" },
        { "VolumeEGSustain",        true,  Kind::knob,         632, 388, 100, 106, "SUSTAIN",    "VOLUME ENVELOPE" },
        { "VolumeEGRelease",        true,  Kind::hiddenSlider,1008, 385,  72,  78, "",           "" },
        { "VCO1Level",              true,  Kind::knob,         168, 238, 100, 106, "VCO 1 LEVEL","MIXER" },
        { "VCO2Level",              true,  Kind::knob,         284, 238, 100, 106, "VCO 2 LEVEL","MIXER" },
        { "FilterResonance",        true,  Kind::knob,         477,  88, 100, 106, "RESONANCE",  "FILTER" },
        { "FilterEGAmount",         true,  Kind::knob,         613,  88, 100, 106, "EG AMOUNT",  "FILTER" },
        { "LFORate",                true,  Kind::knob,          52, 388, 100, 106, "LFO RATE",   "LFO" },
        { "PitchLFOAmount",         true,  Kind::knob,         168, 388, 100, 106, "TO PITCH",   "LFO" },
        { "OutputLevel",            true,  Kind::knob,         749,  88, 100, 106, "VOLUME",     "OUTPUT" },
        { "GlideRate",              true,  Kind::knob,         760, 301, 100, 106, "GLIDE RATE", "" },
        { "Release",                true,  Kind::switchButton, 773, 205,  62,  62, "RELEASE",    "" },
        { "VCO1Waveform",           true,  Kind::switchButton,  74, 205,  62,  62, "VCO 1 SQUARE","OSCILLATORS" },
        { "VCO2Waveform",           true,  Kind::switchButton,  74, 299,  62,  62, "VCO 2 SQUARE","OSCILLATORS" },
        { "FilterLFOAmount",        true,  Kind::knob,         284, 388, 100, 106, "TO FILTER",  "LFO" },
        { "midiOutLed",             false, Kind::led,          100, 144,  26,  26, "OUT",        "MIDI" },
        { "midiInLed",              false, Kind::led,           46, 144,  26,  26, "IN",         "MIDI" },
        { "filterDecayReleaseKnob", false, Kind::knob,         516, 238, 100, 106, "DECAY / REL","FILTER ENVELOPE" },
        { "volumeDecayReleaseKnob", false, Kind::knob,         516, 388, 100, 106, "DECAY / REL","VOLUME ENVELOPE" },
        { "webLinkButton",          false, Kind::linkButton,   makerLink.x, makerLink.y, makerLink.width, makerLink.height, "", "" },
    };

    /* Counted from the array itself, so it follows any row added or removed. */
    inline constexpr int numControls = (int) (sizeof (controls) / sizeof (controls[0]));
    /* Breaks the build when the table no longer has 29 rows, so a change in the number of controls
       must be made on purpose here too. */
    static_assert (numControls == 29);

    /* Returns a reference into the static table, which lives for the whole program; with a
       constant name the lookup can run at compile time. */
    constexpr const Control& control (std::string_view name)
    {
        return SoundPageLayout::find (controls, name);
    }
}
