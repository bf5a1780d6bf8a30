/*
 * Draws the panel's surfaces and controls: a brushed panel ground written straight into image
 * pixels, and screws, rotary and pointer knobs, LEDs, square switches, push buttons, arrows, small
 * buttons, display windows, captions and section titles painted through a juce Graphics. The two
 * typefaces given at construction back captionFont and displayFont, and the static colours are
 * shared by every routine here and by the page printers. Each drawing routine paints its shadow or
 * dark layers first and its lit layers last, so the order of calls inside a routine decides what
 * shows. Knob angles come from sweepAngle, and pointer knob positions use a spread formula that
 * PagePrinter::printPositions repeats.
 */
#include "tools/PanelPainter.h"

using namespace juce;

// Shared palette: amber for captions, ticks and small-button print, gold for titles and the lit
// value ring, lampOn for every lit lamp, LED and switch window.
const Colour PanelPainter::amber { 200, 150, 50 };
const Colour PanelPainter::gold { 230, 185, 92 };
const Colour PanelPainter::panel { 34, 32, 30 };
const Colour PanelPainter::lampOn { 255, 168, 48 };

// The faces are moved in and kept; each font call below builds a new Font from them.
PanelPainter::PanelPainter (Typeface::Ptr caption, Typeface::Ptr display)
    : captionFace (std::move (caption)), displayFace (std::move (display))
{
}

// Returns a new Font at the given height each call, so callers can add kerning to their copy
// without touching anyone else's.
Font PanelPainter::captionFont (float height) const { return Font (captionFace).withHeight (height); }
Font PanelPainter::displayFont (float height) const { return Font (displayFace).withHeight (height); }

// Linear map of a proportion onto the knob sweep: 0 gives sweepStart, 1 gives sweepEnd, 0.5 the
// midpoint; nothing clamps it, so values outside 0..1 land past the ends.
float PanelPainter::sweepAngle (float proportion)
{
    return sweepStart + (sweepEnd - sweepStart) * proportion;
}

// JUCE measures the angle clockwise from straight up, so 0 is twelve o'clock and positive angles
// turn right.
Point<float> PanelPainter::polar (Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

// Writes pixels directly, so the Graphics clip, transform and opacity play no part, and the area
// must lie inside the image. The same seed always yields the same grain.
void PanelPainter::drawPanel (Image& image, Rectangle<int> area, Colour base, int seed) const
{
    Random random (seed);
    Image::BitmapData pixels (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                              Image::BitmapData::writeOnly);

    // Centre in area-local coordinates, since the bitmap data starts at the area's top-left; reach
    // is its distance to a corner, so every corner has distance 1. For 880 x 620 the centre is
    // (440, 310) and reach is about 538.
    const auto centre = area.toFloat().getCentre() - area.getPosition().toFloat();
    const auto reach = centre.getDistanceFromOrigin();

    // Brushing runs along rows: each row gets its own slight tone, each pixel
    // a little grain on top, and a soft fall-off towards the corners.
    std::vector<float> rowTone ((size_t) area.getHeight());
    // All row tones are drawn before any grain, and grain is drawn row by row; changing either
    // order changes the pattern a given seed produces.
    for (auto& t : rowTone)
        t = (random.nextFloat() - 0.5f) * 0.05f;

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // Grain spans plus or minus 0.0175 and row tone plus or minus 0.025; the vignette is 0
            // at the centre and -0.22 at the corners, so a corner pixel sits near 0.78 of the base
            // colour.
            const auto grain = (random.nextFloat() - 0.5f) * 0.035f;
            const auto distance = Point<float> ((float) x, (float) y).getDistanceFrom (centre) / reach;
            const auto vignette = -0.22f * distance * distance;
            const auto light = 1.0f + rowTone[(size_t) y] + grain + vignette;
            // The clamp matters where tone and grain push light above 1 on a bright base.
            pixels.setPixelColour (x, y, Colour::fromFloatRGBA (jlimit (0.0f, 1.0f, base.getFloatRed() * light),
                                                                jlimit (0.0f, 1.0f, base.getFloatGreen() * light),
                                                                jlimit (0.0f, 1.0f, base.getFloatBlue() * light),
                                                                1.0f));
        }
    }
}

void PanelPainter::drawScrew (Graphics& g, Point<float> centre, float radius, float slotAngle) const
{
    const auto r = Rectangle<float> (radius * 2, radius * 2).withCentre (centre);
    g.setColour (Colours::black.withAlpha (0.5f));
    // The shadow is offset down-right and slightly enlarged so it shows past the lower-right edge.
    g.fillEllipse (r.translated (0.6f, 0.8f).expanded (0.6f));
    g.setGradientFill (ColourGradient (Colour (190, 186, 178), r.getX(), r.getY(),
                                       Colour (70, 68, 64), r.getRight(), r.getBottom(), false));
    g.fillEllipse (r);
    g.setColour (Colour (40, 38, 36));
    Path slot;
    // The slot is built centred on the origin so the rotation spins it about its own middle before
    // it moves to the screw's centre.
    slot.addRectangle (-radius * 0.75f, -radius * 0.14f, radius * 1.5f, radius * 0.28f);
    g.fillPath (slot, AffineTransform::rotation (slotAngle).translated (centre));
}

void PanelPainter::drawKnob (Graphics& g, Point<float> c, float radius, float angle,
                             float proportion, KnobStyle style) const
{
    // Ticks span 1.16 to 1.34 times the radius, outside the value ring at 1.07.
    const auto scaleInner = radius * 1.16f;
    const auto scaleOuter = radius * 1.34f;

    // Scale: eleven ticks, the ends and the centre longer.
    for (int i = 0; i <= 10; ++i)
    {
        // i / 10 for i from 0 to 10 gives eleven ticks including both sweep ends; the minor ones
        // start 0.06 radius further out, so they are shorter.
        const auto a = sweepAngle ((float) i / 10.0f);
        const auto major = (i == 0 || i == 5 || i == 10);
        g.setColour (amber.withAlpha (major ? 0.95f : 0.6f));
        g.drawLine (Line<float> (polar (c, scaleInner + (major ? 0.0f : radius * 0.06f), a),
                                 polar (c, scaleOuter, a)),
                    major ? 1.6f : 1.1f);
    }

    // Value ring: a dim groove with the set part lit, read at a glance.
    const auto ringRadius = radius * 1.07f;
    // Width never falls below 1.5 px; the groove is one pixel wider so a dark edge shows around
    // the lit part.
    const auto ringWidth = jmax (1.5f, radius * 0.06f);
    Path groove;
    groove.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, sweepStart, sweepEnd, true);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.strokePath (groove, PathStrokeType (ringWidth + 1.0f, PathStrokeType::curved, PathStrokeType::rounded));
    // The lit arc runs from sweepStart to angle, while proportion only decides whether it is drawn
    // at all, so callers must pass an angle that matches the proportion.
    if (proportion > 0.0f)
    {
        Path lit;
        lit.addCentredArc (c.x, c.y, ringRadius, ringRadius, 0.0f, sweepStart, angle, true);
        g.setColour (gold.withAlpha (0.9f));
        g.strokePath (lit, PathStrokeType (ringWidth, PathStrokeType::curved, PathStrokeType::rounded));
    }

    // Drop shadow, fixed light from the upper left.
    const auto body = Rectangle<float> (radius * 2, radius * 2).withCentre (c);
    // A radial gradient centred slightly below-right of the knob fades to nothing about 1.2 radii
    // away, filled over an offset, enlarged body.
    g.setGradientFill (ColourGradient (Colours::black.withAlpha (0.6f), c.translated (radius * 0.12f, radius * 0.2f),
                                       Colours::transparentBlack, c.translated (radius * 1.2f, radius * 1.3f), true));
    g.fillEllipse (body.translated (radius * 0.08f, radius * 0.14f).expanded (radius * 0.1f));

    // Skirt with knurling that turns with the knob.
    g.setGradientFill (ColourGradient (Colour (62, 60, 58), body.getX(), body.getY(),
                                       Colour (8, 8, 8), body.getRight(), body.getBottom(), false));
    g.fillEllipse (body);
    // Ridges are placed relative to angle so they turn with the knob, but each one's shade depends
    // on its absolute direction, so the lighting stays fixed as it turns.
    const int ridges = 36;
    for (int i = 0; i < ridges; ++i)
    {
        const auto a = angle + MathConstants<float>::twoPi * (float) i / (float) ridges;
        const auto shade = 0.5f + 0.5f * std::cos (a + MathConstants<float>::pi * 0.75f);
        g.setColour (Colour::greyLevel (0.08f + 0.22f * shade).withAlpha (0.9f));
        g.drawLine (Line<float> (polar (c, radius * 0.8f, a), polar (c, radius * 0.98f, a)), jmax (1.0f, radius * 0.045f));
    }
    g.setColour (Colours::black);
    g.drawEllipse (body, 1.0f);

    // Cap: brushed aluminium on the capped style, satin black on the plain one.
    const auto capRadius = radius * (style == KnobStyle::capped ? 0.72f : 0.76f);
    const auto cap = Rectangle<float> (capRadius * 2, capRadius * 2).withCentre (c);
    if (style == KnobStyle::capped)
    {
        ColourGradient metal (Colour (222, 218, 208), cap.getX(), cap.getY(),
                              Colour (96, 92, 86), cap.getRight(), cap.getBottom(), false);
        metal.addColour (0.45, Colour (176, 172, 164));
        g.setGradientFill (metal);
        g.fillEllipse (cap);
        // Concentric turning marks.
        for (float r = capRadius * 0.15f; r < capRadius * 0.95f; r += jmax (1.5f, capRadius * 0.09f))
        {
            g.setColour (Colours::white.withAlpha (0.07f));
            g.drawEllipse (Rectangle<float> (r * 2, r * 2).withCentre (c), 0.6f);
        }
        g.setColour (Colours::black.withAlpha (0.6f));
        g.drawEllipse (cap, 1.0f);
    }
    else
    {
        g.setGradientFill (ColourGradient (Colour (70, 68, 66), cap.getX(), cap.getY(),
                                           Colour (14, 14, 14), cap.getRight(), cap.getBottom(), false));
        g.fillEllipse (cap);
        // A second, slightly smaller fill from near the top towards the centre puts a soft sheen
        // over the upper half.
        g.setGradientFill (ColourGradient (Colours::white.withAlpha (0.22f), cap.getX() + capRadius * 0.5f, cap.getY(),
                                           Colours::transparentWhite, c.x, c.y, false));
        g.fillEllipse (cap.reduced (capRadius * 0.08f));
        g.setColour (Colours::black.withAlpha (0.8f));
        g.drawEllipse (cap, 1.0f);
    }

    // Pointer: a bright line with a dark edge, from near the centre to the rim.
    const auto from = polar (c, radius * 0.28f, angle);
    const auto to = polar (c, radius * 0.94f, angle);
    const auto width = jmax (2.0f, radius * 0.1f);
    g.setColour (Colours::black.withAlpha (0.7f));
    g.drawLine (Line<float> (from, to), width + 1.5f);
    g.setColour (style == KnobStyle::capped ? Colour (40, 36, 30) : Colour (250, 236, 200));
    g.drawLine (Line<float> (from, to), width);
    // On the capped style the dark pointer gets an amber tip from 0.76 radius outwards, where it
    // crosses the knurled skirt.
    if (style == KnobStyle::capped)
    {
        g.setColour (amber.brighter (0.3f));
        g.drawLine (Line<float> (polar (c, radius * 0.76f, angle), to), width);
    }
}

void PanelPainter::drawPointerKnob (Graphics& g, Point<float> c, float radius, int positions, int position) const
{
    // Up to three positions spread over plus or minus 60 degrees, more over plus or minus 135;
    // three positions sit at -pi/3, 0 and pi/3, a single one points straight up.
    // PagePrinter::printPositions uses the same formula, so the two must change together.
    const auto spread = positions <= 3 ? MathConstants<float>::pi / 3.0f : MathConstants<float>::pi * 0.75f;
    auto angleOf = [&] (int p) { return positions > 1 ? -spread + 2.0f * spread * (float) p / (float) (positions - 1) : 0.0f; };
    const auto angle = angleOf (position);

    // Detent marks: the chosen one lit.
    for (int p = 0; p < positions; ++p)
    {
        // Detents sit at 1.22 radius, outside the lever's tip at 1.04; a position outside
        // 0..positions-1 lights none of them, though the lever still turns to the extrapolated
        // angle.
        const auto at = polar (c, radius * 1.22f, angleOf (p));
        const auto dot = radius * 0.09f + 1.0f;
        g.setColour (p == position ? lampOn : amber.withAlpha (0.45f));
        g.fillEllipse (Rectangle<float> (dot * 2, dot * 2).withCentre (at));
    }

    // Round base.
    const auto base = Rectangle<float> (radius * 1.6f, radius * 1.6f).withCentre (c);
    g.setColour (Colours::black.withAlpha (0.5f));
    g.fillEllipse (base.translated (radius * 0.06f, radius * 0.1f).expanded (radius * 0.06f));
    g.setGradientFill (ColourGradient (Colour (66, 64, 62), base.getX(), base.getY(),
                                       Colour (10, 10, 10), base.getRight(), base.getBottom(), false));
    g.fillEllipse (base);

    // The lever: a tapered head pointing at the position, a short tail behind.
    Path lever;
    // The lever is built pointing up around the origin, tip at -1.04 radius and tail at 0.72, as
    // four mirrored curves; rotating before translating turns it about the knob's centre.
    lever.startNewSubPath (0.0f, -radius * 1.04f);
    lever.cubicTo (radius * 0.2f, -radius * 0.8f, radius * 0.34f, -radius * 0.2f, radius * 0.3f, radius * 0.25f);
    lever.cubicTo (radius * 0.26f, radius * 0.6f, radius * 0.12f, radius * 0.72f, 0.0f, radius * 0.72f);
    lever.cubicTo (-radius * 0.12f, radius * 0.72f, -radius * 0.26f, radius * 0.6f, -radius * 0.3f, radius * 0.25f);
    lever.cubicTo (-radius * 0.34f, -radius * 0.2f, -radius * 0.2f, -radius * 0.8f, 0.0f, -radius * 1.04f);
    lever.closeSubPath();
    const auto turn = AffineTransform::rotation (angle).translated (c);

    g.setColour (Colours::black.withAlpha (0.55f));
    // The shadow is the same path, turned alike but shifted down-right, drawn before the body.
    g.fillPath (lever, AffineTransform::rotation (angle).translated (c.translated (radius * 0.07f, radius * 0.12f)));
    // The gradient is in unturned window coordinates, so the lever's shading stays lit from the
    // upper left whatever its angle.
    g.setGradientFill (ColourGradient (Colour (84, 80, 76), c.x - radius * 0.4f, c.y - radius * 0.6f,
                                       Colour (12, 12, 12), c.x + radius * 0.4f, c.y + radius * 0.6f, false));
    g.fillPath (lever, turn);
    g.setColour (Colours::black);
    g.strokePath (lever, PathStrokeType (1.0f), turn);

    // Cream index line on the head.
    g.setColour (Colour (250, 236, 200));
    g.drawLine (Line<float> (polar (c, radius * 0.15f, angle), polar (c, radius * 0.92f, angle)), jmax (1.6f, radius * 0.07f));
}

void PanelPainter::drawLed (Graphics& g, Rectangle<float> area, bool lit) const
{
    // Sized by the shorter side so the LED stays round in a non-square area; with size 20 the
    // bezel is 16 across and the lens 11.2.
    const auto c = area.getCentre();
    const auto size = jmin (area.getWidth(), area.getHeight());
    const auto bezel = Rectangle<float> (size * 0.8f, size * 0.8f).withCentre (c);
    const auto lens = bezel.reduced (size * 0.12f);

    if (lit)
    {
        // The glow fills the whole area and fades out at half the size from the centre; drawn
        // first, its middle is covered by the bezel.
        g.setGradientFill (ColourGradient (lampOn.withAlpha (0.55f), c, lampOn.withAlpha (0.0f),
                                           c.translated (size * 0.5f, 0.0f), true));
        g.fillEllipse (area);
    }

    g.setGradientFill (ColourGradient (Colour (210, 206, 198), bezel.getX(), bezel.getY(),
                                       Colour (50, 48, 46), bezel.getRight(), bezel.getBottom(), false));
    g.fillEllipse (bezel);
    g.setColour (Colours::black);
    // A black ring 0.8 px wide separates bezel and lens.
    g.fillEllipse (lens.expanded (0.8f));

    if (lit)
        g.setGradientFill (ColourGradient (Colour (255, 246, 200), c.translated (-size * 0.05f, -size * 0.06f),
                                           Colour (235, 120, 20), c.translated (size * 0.25f, size * 0.25f), true));
    else
        g.setGradientFill (ColourGradient (Colour (110, 62, 20), c.translated (-size * 0.05f, -size * 0.06f),
                                           Colour (40, 22, 8), c.translated (size * 0.25f, size * 0.25f), true));
    g.fillEllipse (lens);

    // The highlight is brighter when lit, sitting up-left of centre to match the light used
    // elsewhere.
    g.setColour (Colours::white.withAlpha (lit ? 0.7f : 0.35f));
    g.fillEllipse (Rectangle<float> (size * 0.14f, size * 0.1f).withCentre (c.translated (-size * 0.09f, -size * 0.1f)));
}

void PanelPainter::drawSquareSwitch (Graphics& g, Rectangle<float> area, bool on) const
{
    // The corner scales with width; the black well inside the collar is inset a further 3 px.
    const auto corner = area.getWidth() * 0.12f;
    const auto well = area.reduced (2.0f);

    // Chrome collar.
    g.setGradientFill (ColourGradient (Colour (200, 196, 188), well.getX(), well.getY(),
                                       Colour (46, 44, 42), well.getRight(), well.getBottom(), false));
    g.fillRoundedRectangle (well, corner);
    g.setColour (Colours::black);
    g.fillRoundedRectangle (well.reduced (3.0f), corner * 0.8f);

    // The key: sits lower and darker when pressed.
    auto key = well.reduced (on ? 6.0f : 5.0f).translated (0.0f, on ? 1.0f : 0.0f);
    g.setGradientFill (ColourGradient (on ? Colour (52, 50, 48) : Colour (78, 76, 72), key.getX(), key.getY(),
                                       on ? Colour (18, 18, 18) : Colour (24, 24, 24), key.getRight(), key.getBottom(), false));
    g.fillRoundedRectangle (key, corner * 0.7f);
    if (! on)
    {
        g.setColour (Colours::white.withAlpha (0.14f));
        g.drawLine (key.getX() + corner, key.getY() + 1.0f, key.getRight() - corner, key.getY() + 1.0f, 1.0f);
    }

    // Indicator window at the top of the key.
    const auto window = Rectangle<float> (key.getWidth() * 0.56f, key.getHeight() * 0.14f)
                            .withCentre ({ key.getCentreX(), key.getY() + key.getHeight() * 0.24f });
    if (on)
    {
        // When on, a glow larger than the window is filled first, then the window's brush is set;
        // the off branch only sets a colour, and the single fill below uses whichever was set.
        g.setGradientFill (ColourGradient (lampOn.withAlpha (0.5f), window.getCentre(), lampOn.withAlpha (0.0f),
                                           window.getCentre().translated (window.getWidth() * 0.8f, 0.0f), true));
        g.fillRect (window.expanded (window.getWidth() * 0.3f, window.getHeight() * 1.2f));
        g.setGradientFill (ColourGradient (Colour (255, 240, 190), window.getCentre(), Colour (240, 130, 20),
                                           window.getTopLeft(), true));
    }
    else
    {
        g.setColour (Colour (70, 40, 14));
    }
    g.fillRoundedRectangle (window, 1.5f);
    g.setColour (Colours::black.withAlpha (0.8f));
    g.drawRoundedRectangle (window, 1.5f, 0.8f);
}

void PanelPainter::drawPushButton (Graphics& g, Rectangle<float> area, bool on) const
{
    const auto outer = area.reduced (1.0f);
    g.setColour (Colours::black);
    g.fillRoundedRectangle (outer, 4.0f);
    g.setGradientFill (ColourGradient (Colour (150, 146, 138), outer.getX(), outer.getY(),
                                       Colour (40, 38, 36), outer.getRight(), outer.getBottom(), false));
    g.drawRoundedRectangle (outer.reduced (0.5f), 4.0f, 1.0f);

    // Pressed, the key drops 0.8 px; its gradient runs straight down, unlike the switch's diagonal
    // one.
    auto key = outer.reduced (3.0f).translated (0.0f, on ? 0.8f : 0.0f);
    g.setGradientFill (ColourGradient (on ? Colour (46, 44, 42) : Colour (74, 72, 68), key.getX(), key.getY(),
                                       on ? Colour (20, 20, 20) : Colour (26, 26, 26), key.getX(), key.getBottom(), false));
    g.fillRoundedRectangle (key, 2.5f);
    if (! on)
    {
        g.setColour (Colours::white.withAlpha (0.16f));
        g.drawLine (key.getX() + 3.0f, key.getY() + 0.8f, key.getRight() - 3.0f, key.getY() + 0.8f, 1.0f);
    }

    // The lamp bar is 3 px high and 16 px shorter than the key, centred on it.
    const auto bar = Rectangle<float> (key.getWidth() - 16.0f, 3.0f).withCentre ({ key.getCentreX(), key.getCentreY() });
    if (on)
    {
        g.setGradientFill (ColourGradient (lampOn.withAlpha (0.45f), bar.getCentre(), lampOn.withAlpha (0.0f),
                                           bar.getCentre().translated (bar.getWidth() * 0.7f, 0.0f), true));
        // As in the square switch, the glow is filled before the bar's own brush is chosen.
        g.fillRect (bar.expanded (6.0f, 5.0f));
        g.setGradientFill (ColourGradient (Colour (255, 240, 190), bar.getCentre(), Colour (240, 130, 20),
                                           bar.getTopLeft(), true));
    }
    else
    {
        g.setColour (Colour (72, 42, 16));
    }
    g.fillRoundedRectangle (bar, 1.5f);
}

void PanelPainter::drawArrow (Graphics& g, Rectangle<float> area, bool up) const
{
    const auto c = area.getCentre();
    // The arrow is always 12 x 9 px, centred in the area whatever the area's size.
    const auto w = 12.0f, h = 9.0f;
    Path arrow;
    arrow.addTriangle (c.x - w / 2, c.y + h / 2, c.x + w / 2, c.y + h / 2, c.x, c.y - h / 2);
    if (! up)
        arrow.applyTransform (AffineTransform::verticalFlip (2.0f * c.y));

    g.setColour (Colours::black.withAlpha (0.6f));
    g.fillPath (arrow, AffineTransform::translation (0.0f, 1.0f));
    // The gradient runs top to bottom in window coordinates, so both directions are brighter at
    // the top.
    g.setGradientFill (ColourGradient (gold.brighter (0.3f), c.x, c.y - h / 2, amber.darker (0.2f), c.x, c.y + h / 2, false));
    g.fillPath (arrow);
}

void PanelPainter::drawSmallButton (Graphics& g, Rectangle<float> area, const String& text, bool on) const
{
    // Off: a dark key with amber print; on: lit amber with dark print.
    const auto r = area.reduced (0.5f);
    if (on)
    {
        g.setGradientFill (ColourGradient (lampOn.brighter (0.2f), r.getX(), r.getY(), amber.darker (0.2f), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 2.5f);
        // The print colour is set in each branch and used by the drawText below; setFont does not
        // change it.
        g.setColour (Colour (36, 22, 6));
    }
    else
    {
        g.setGradientFill (ColourGradient (Colour (64, 62, 58), r.getX(), r.getY(), Colour (20, 20, 20), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 2.5f);
        g.setColour (Colours::black);
        g.drawRoundedRectangle (r, 2.5f, 0.8f);
        g.setColour (amber);
    }
    g.setFont (captionFont (8.0f).withExtraKerningFactor (0.06f));
    // Text is drawn over the whole area, not the reduced one, nudged half a pixel down.
    g.drawText (text, area.translated (0.0f, 0.5f), Justification::centred, false);
}

void PanelPainter::drawDisplayWindow (Graphics& g, Rectangle<float> area) const
{
    // A faint white outline one pixel lower shows as a highlight below the recess.
    g.setColour (Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (area.translated (0.0f, 1.0f), 4.0f, 1.0f);
    g.setColour (Colours::black);
    g.fillRoundedRectangle (area, 4.0f);
    const auto glass = area.reduced (2.0f);
    g.setGradientFill (ColourGradient (Colour (26, 18, 8), glass.getX(), glass.getY(),
                                       Colour (10, 7, 4), glass.getX(), glass.getBottom(), false));
    g.fillRoundedRectangle (glass, 3.0f);
    g.setColour (Colours::white.withAlpha (0.05f));
    // A faint glare covers the top 40% of the glass.
    g.fillRoundedRectangle (glass.withHeight (glass.getHeight() * 0.4f), 3.0f);
    g.setColour (Colour (70, 66, 60));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

void PanelPainter::drawCaption (Graphics& g, const String& text, Rectangle<float> area, float height,
                                Justification justification) const
{
    g.setFont (captionFont (height));
    g.setColour (Colours::black.withAlpha (0.6f));
    // The shadow is one pixel lower at 60% black, then the amber text goes over it. Both passes
    // fit the text on one line, squeezing it horizontally to no less than 0.8 of its width, in the
    // area rounded to whole pixels.
    g.drawFittedText (text, area.translated (0.0f, 1.0f).toNearestInt(), justification, 1, 0.8f);
    g.setColour (amber);
    g.drawFittedText (text, area.toNearestInt(), justification, 1, 0.8f);
}

void PanelPainter::drawSectionTitle (Graphics& g, const String& text, Rectangle<float> area) const
{
    // PagePrinter::printCaptionsAndSections measures titles with this same font and allows text
    // width plus 48; with the 12 px gap here that leaves 18 px of rule each side.
    const auto font = captionFont (11.5f).withExtraKerningFactor (0.12f);
    const auto textWidth = (float) font.getStringWidth (text) + 12.0f;
    const auto y = area.getCentreY();
    // The gap is the text width plus 12, centred: in an area from 100 to 300 with text 60 wide,
    // the gap runs 164 to 236, leaving rules from 100 to 164 and from 236 to 300.
    const auto gap = Range<float> (area.getCentreX() - textWidth / 2, area.getCentreX() + textWidth / 2);

    g.setColour (gold.withAlpha (0.75f));
    // Each side's rule and its short upright end tick are drawn only if the gap does not reach
    // that edge of the area.
    if (gap.getStart() > area.getX())
    {
        g.fillRect (Rectangle<float> (area.getX(), y - 0.5f, gap.getStart() - area.getX(), 1.2f));
        g.fillRect (Rectangle<float> (area.getX(), y - 3.5f, 1.2f, 4.0f));
    }
    if (gap.getEnd() < area.getRight())
    {
        g.fillRect (Rectangle<float> (gap.getEnd(), y - 0.5f, area.getRight() - gap.getEnd(), 1.2f));
        g.fillRect (Rectangle<float> (area.getRight() - 1.2f, y - 3.5f, 1.2f, 4.0f));
    }

    g.setFont (font);
    g.setColour (Colours::black.withAlpha (0.6f));
    // The title is drawn over the full area, centred, so it lines up with the gap computed above.
    g.drawText (text, area.translated (0.0f, 1.0f), Justification::centred, false);
    g.setColour (gold);
    g.drawText (text, area, Justification::centred, false);
}
