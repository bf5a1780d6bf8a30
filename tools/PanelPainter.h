#pragma once

#include <juce_graphics/juce_graphics.h>

/** Drawing of the panel's parts, one look across the window: dark brushed
    metal, amber printing, gold highlights, black knobs with light pointers. */
class PanelPainter
{
public:
    PanelPainter (juce::Typeface::Ptr captionFace, juce::Typeface::Ptr displayFace);

    static const juce::Colour amber;        // printed captions
    static const juce::Colour gold;         // titles, highlights
    static const juce::Colour panel;        // brushed metal base
    static const juce::Colour lampOn;       // lit indicators

    enum class KnobStyle { capped, plain };

    /** Brushed dark metal with a soft vignette; deterministic, so builds are
        byte-for-byte repeatable. */
    void drawPanel (juce::Image&, juce::Rectangle<int> area, juce::Colour base, int seed) const;

    void drawScrew (juce::Graphics&, juce::Point<float> centre, float radius, float slotAngle) const;

    /** A continuous knob: scale, value ring and the knob turned to `angle`
        (radians, 0 up, clockwise; the usual sweep is ±0.75 pi). */
    void drawKnob (juce::Graphics&, juce::Point<float> centre, float radius, float angle,
                   float proportion, KnobStyle) const;

    /** A pointer knob with `positions` detents over the sweep, at `position`. */
    void drawPointerKnob (juce::Graphics&, juce::Point<float> centre, float radius,
                          int positions, int position) const;

    void drawLed (juce::Graphics&, juce::Rectangle<float> area, bool lit) const;
    void drawSquareSwitch (juce::Graphics&, juce::Rectangle<float> area, bool on) const;
    void drawPushButton (juce::Graphics&, juce::Rectangle<float> area, bool on) const;
    void drawArrow (juce::Graphics&, juce::Rectangle<float> area, bool up) const;
    void drawSmallButton (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text, bool on) const;

    /** A recessed display window for the digital-face selectors. */
    void drawDisplayWindow (juce::Graphics&, juce::Rectangle<float> area) const;

    void drawCaption (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area,
                      float height, juce::Justification = juce::Justification::centred) const;

    /** A section title centred on a gold rule that spans `area`. */
    void drawSectionTitle (juce::Graphics&, const juce::String& text, juce::Rectangle<float> area) const;

    juce::Font captionFont (float height) const;
    juce::Font displayFont (float height) const;

    static float sweepAngle (float proportion);
    static constexpr float sweepStart = -0.75f * juce::MathConstants<float>::pi;
    static constexpr float sweepEnd = 0.75f * juce::MathConstants<float>::pi;

private:
    static juce::Point<float> polar (juce::Point<float> centre, float radius, float angle);

    juce::Typeface::Ptr captionFace, displayFace;
};
