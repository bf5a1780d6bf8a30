#include "editor/DisplayTypeface.h"

namespace
{
    // A code point no face assigns (the last of the private use planes): the
    // display face answers it with its empty box.
    constexpr juce::juce_wchar unassigned = 0x10FFFD;

    // The slant of the display face's italic, as a horizontal shear.
    constexpr float displaySlant = 0.17f;
}

DisplayTypeface::DisplayTypeface (juce::Typeface::Ptr displayFace, juce::Typeface::Ptr fallbackFace)
    : display (std::move (displayFace)), fallback (std::move (fallbackFace))
{
    setCharacteristics (display->getName(), display->getStyle(), display->getAscent(), ' ');

    missing = glyphOf (*display, unassigned);
    cellWidth = glyphOf (*display, '8').width;

    // The fallback's capitals as tall as the display's, leaning the same way.
    const auto displayCap = glyphOf (*display, 'H').outline.getBounds();
    const auto fallbackCap = glyphOf (*fallback, 'H').outline.getBounds();
    const float scale = fallbackCap.getHeight() > 0.0f ? displayCap.getHeight() / fallbackCap.getHeight() : 1.0f;
    fallbackTransform = juce::AffineTransform::scale (scale).followedBy (juce::AffineTransform::shear (-displaySlant, 0.0f));
}

DisplayTypeface::Glyph DisplayTypeface::glyphOf (juce::Typeface& face, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    Glyph glyph;
    if (glyphs.isEmpty())
        return glyph;

    face.getOutlineForGlyph (glyphs.getFirst(), glyph.outline);
    glyph.width = offsets.size() > 1 ? offsets[1] - offsets[0] : 0.0f;
    return glyph;
}

bool DisplayTypeface::hasOwnGlyph (juce::juce_wchar character)
{
    if (character == ' ')
        return true;

    const auto own = glyphOf (*display, character);
    return ! own.outline.isEmpty() && own.outline != missing.outline;
}

bool DisplayTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    if (hasOwnGlyph (character))
    {
        const auto own = glyphOf (*display, character);
        addGlyph (character, own.outline, own.width);
        return true;
    }

    auto standIn = glyphOf (*fallback, character);
    if (standIn.outline.isEmpty())
        return false;

    // Centred in the display's cell, so columns of text stay aligned.
    auto outline = standIn.outline;
    outline.applyTransform (fallbackTransform);
    const auto bounds = outline.getBounds();
    const float width = juce::jmax (cellWidth, bounds.getWidth() + cellWidth * 0.2f);
    outline.applyTransform (juce::AffineTransform::translation (width * 0.5f - bounds.getCentreX(), 0.0f));
    addGlyph (character, outline, width);
    return true;
}
