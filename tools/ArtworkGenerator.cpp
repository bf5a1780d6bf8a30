/*
 * Renders the synthesizer editor's bitmap artwork through a shared PanelPainter and names each
 * result. The artwork covers knob and pointer filmstrips, window backgrounds, on/off button, LED
 * and switch images, and arrows. drawAll collects them into one list and lets the preferences,
 * under-the-hood, extended and librarian page painters add their own. writeAll saves that list as
 * PNG files, while pagePreview and contactSheet rebuild it to compose review images. A background
 * is built by drawing the top bar, then the body below it, onto one image, and the main page
 * prints its captions over that.
 */
#include "tools/ArtworkGenerator.h"

#include "editor/EditorLayout.h"
#include "editor/MainPageLayout.h"
#include "tools/PagePrinter.h"
#include "tools/PreferencesPagePainter.h"
#include "tools/ExtendedPagePainter.h"
#include "tools/UnderTheHoodPagePainter.h"
#include "tools/LibrarianPagePainter.h"

#include <map>

using namespace juce;

namespace
{
    // Every knob strip holds this many frames; pagePreview's `% 128` and contactSheet's frame
    // count of 128 must match it.
    constexpr int stripFrames = 128;

    String toString (std::string_view s) { return String (s.data(), s.size()); }

    // Control coordinates are page-relative and the page starts pageY below the window top, so
    // adding pageY gives window coordinates: a control at y 10 lands at 10 + pageY.
    Rectangle<int> inWindow (const MainPageLayout::Control& c)
    {
        return { c.x, c.y + MainPageLayout::pageY, c.width, c.height };
    }

    // The preview skips controls that run past the window's right edge, and those of the
    // hiddenSlider kind.
    bool onPage (const MainPageLayout::Control& c)
    {
        return c.x + c.width <= EditorLayout::windowWidth && c.kind != MainPageLayout::Kind::hiddenSlider;
    }
}

ArtworkGenerator::ArtworkGenerator (Typeface::Ptr captionFace, Typeface::Ptr displayFace)
    : painter (std::move (captionFace), std::move (displayFace))
{
}

// The image is cleared on creation, so pixels the callback leaves untouched stay transparent; the
// callback receives the full bounds as floats.
Image ArtworkGenerator::single (int width, int height, std::function<void (Graphics&, Rectangle<float>)> draw) const
{
    Image image (Image::ARGB, width, height, true);
    Graphics g (image);
    draw (g, image.getBounds().toFloat());
    return image;
}

// Frames are stacked top to bottom, each frameHeight tall, so frame i occupies rows i*frameHeight
// up to (i+1)*frameHeight. With 128 frames, frame 64 gets proportion 64/127 ≈ 0.504, just past
// mid-sweep.
Image ArtworkGenerator::knobStrip (int width, int frameHeight, Point<float> centre, float radius,
                                   PanelPainter::KnobStyle style) const
{
    Image strip (Image::ARGB, width, frameHeight * stripFrames, true);
    Graphics g (strip);

    // Frame i stands for i / 127 of the sweep, so the ends show the ends.
    for (int i = 0; i < stripFrames; ++i)
    {
        // Restoring the state at the end of each pass matters: otherwise successive clips would
        // intersect to nothing after the first frame and the origin shifts would add up.
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, i * frameHeight, width, frameHeight);
        g.setOrigin (0, i * frameHeight);
        const auto proportion = (float) i / (float) (stripFrames - 1);
        painter.drawKnob (g, centre, radius, PanelPainter::sweepAngle (proportion), proportion, style);
    }
    return strip;
}

// Uses the same frame layout as knobStrip, but each frame is a discrete position index from 0 to
// positions-1, passed to drawPointerKnob along with the total count.
Image ArtworkGenerator::pointerStrip (int width, int frameHeight, int positions, Point<float> centre, float radius) const
{
    Image strip (Image::ARGB, width, frameHeight * positions, true);
    Graphics g (strip);

    for (int i = 0; i < positions; ++i)
    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, i * frameHeight, width, frameHeight);
        g.setOrigin (0, i * frameHeight);
        painter.drawPointerKnob (g, centre, radius, positions, i);
    }
    return strip;
}

// Paints only the rows below the top bar, so a bar drawn earlier survives. The seed goes to
// drawPanel; the editor background uses 23 and the main page 37.
void ArtworkGenerator::drawBody (Image& image, int seed) const
{
    painter.drawPanel (image, { 0, EditorLayout::topBarHeight, image.getWidth(), image.getHeight() - EditorLayout::topBarHeight },
                       PanelPainter::panel, seed);

    Graphics g (image);
    const auto w = (float) image.getWidth(), h = (float) image.getHeight();
    const auto top = (float) EditorLayout::topBarHeight;

    // A bevel where the body meets the top bar, and screws in the corners.
    g.setColour (Colours::white.withAlpha (0.08f));
    g.fillRect (0.0f, top + 2.0f, w, 1.0f);
    // Screws sit 13 px in from each body corner. The last argument grows with x, so the left
    // screws get 0.73 and the right ones a larger value, which varies the look between the two
    // sides.
    for (auto p : { Point<float> (13.0f, top + 13.0f), Point<float> (w - 13.0f, top + 13.0f),
                    Point<float> (13.0f, h - 13.0f), Point<float> (w - 13.0f, h - 13.0f) })
        painter.drawScrew (g, p, 5.0f, 0.6f + p.x * 0.01f);
}

void ArtworkGenerator::drawTopBar (Image& image) const
{
    // The bar spans the window width rather than the image width, so callers pass window-sized
    // images.
    const Rectangle<int> bar (0, 0, EditorLayout::windowWidth, EditorLayout::topBarHeight);
    painter.drawPanel (image, bar, PanelPainter::panel.darker (0.45f), 11);

    Graphics g (image);
    g.setColour (PanelPainter::gold.withAlpha (0.8f));
    // Two one-pixel lines close the bar's bottom edge, gold above black.
    g.fillRect (0, bar.getBottom() - 2, bar.getWidth(), 1);
    g.setColour (Colours::black);
    g.fillRect (0, bar.getBottom() - 1, bar.getWidth(), 1);

    for (auto p : { Point<float> (13.0f, 47.0f), Point<float> ((float) bar.getRight() - 13.0f, 47.0f) })
        painter.drawScrew (g, p, 4.5f, 2.1f);

    using EditorLayout::child;

    // The selectors draw only their text: the display windows are printed here.
    auto windowAround = [] (const EditorLayout::Child& selector, const EditorLayout::Child& lastArrow)
    {
        // The window starts 6 px left of the selector and ends 4 px past the right edge of the
        // given arrow, at a fixed y of 32 with a height of 27. A selector at x 100 and an arrow at
        // x 300 with width 16 give x 94 and width 226.
        return Rectangle<float> ((float) selector.x - 6.0f, 32.0f,
                                 (float) (lastArrow.x + lastArrow.width - selector.x) + 10.0f, 27.0f);
    };
    const auto categoryWindow = windowAround (child ("categorySelector_k"), child ("categoryDecrement_k"));
    const auto presetWindow = windowAround (child ("presetSelector_k"), child ("presetDecrement_k"));
    painter.drawDisplayWindow (g, categoryWindow);
    painter.drawDisplayWindow (g, presetWindow);

    for (const auto& c : EditorLayout::children)
    {
        // Children without a caption get nothing printed.
        if (c.caption.empty())
            continue;

        const auto isSelector = c.name == "categorySelector_k" || c.name == "presetSelector_k";
        // Selector captions centre on the printed display window instead of the selector's own
        // box, so they line up with it.
        const auto area = isSelector ? (c.name == "categorySelector_k" ? categoryWindow : presetWindow)
                                     : Rectangle<float> ((float) c.x, (float) c.y, (float) c.width, (float) c.height);
        // Captions sit above their control, centred, and may run a little wider.
        const auto captionArea = Rectangle<float> (area.getCentreX() - 45.0f, area.getY() - 16.0f, 90.0f, 13.0f);
        painter.drawCaption (g, toString (c.caption), captionArea, 10.5f);
    }
}

Image ArtworkGenerator::editorBackground() const
{
    // The top bar must be drawn before the body, because drawBody draws its bevel line and screws
    // with the bar already in place.
    Image image (Image::RGB, EditorLayout::windowWidth, EditorLayout::windowHeight, true);
    drawTopBar (image);
    drawBody (image, 23);
    return image;
}

// Prints the wordmark, then every control's caption and section marking offset down by pageY, then
// the maker mark inside the web link button's window rectangle.
void ArtworkGenerator::drawMainPage (Graphics& g) const
{
    using namespace MainPageLayout;
    const PagePrinter printer (painter);

    printer.printWordmark (g, { 30.0f, 86.0f, 260.0f, 44.0f }, 34.0f, "MONOPHONIC ANALOG SYNTHESIZER");
    printer.printCaptionsAndSections (g, controls, pageY);
    printer.printMakerMark (g, inWindow (control ("webLinkButton")).toFloat());
}

Image ArtworkGenerator::mainPageBackground() const
{
    Image image (Image::RGB, EditorLayout::windowWidth, EditorLayout::windowHeight, true);
    drawTopBar (image);
    // The body uses a different seed from the editor background, and the main-page print goes over
    // it last.
    drawBody (image, 37);
    Graphics g (image);
    drawMainPage (g);
    return image;
}

// Each name becomes a file base name in writeAll and a lookup key in the preview and contact
// sheet, so these strings and the ones used there must agree.
std::vector<ArtworkGenerator::Picture> ArtworkGenerator::drawAll() const
{
    using Style = PanelPainter::KnobStyle;

    std::vector<Picture> pictures;
    auto add = [&] (const char* name, Image image) { pictures.push_back ({ name, std::move (image) }); };

    add ("KnobAbig", knobStrip (122, 132, { 61.0f, 58.0f }, 36.0f, Style::capped));
    add ("KnobBbig", knobStrip (100, 106, { 50.0f, 46.0f }, 29.0f, Style::plain));
    add ("KnobAsmall", knobStrip (110, 116, { 55.0f, 51.0f }, 32.0f, Style::capped));
    add ("KnobBsmall", knobStrip (68, 72, { 34.0f, 30.0f }, 19.0f, Style::plain));
    add ("Chickenheadsmall3", pointerStrip (64, 68, 3, { 32.0f, 31.0f }, 19.0f));
    add ("Chickenheadbig3", pointerStrip (94, 98, 3, { 47.0f, 45.0f }, 29.0f));
    add ("Chickenheadbig8", pointerStrip (94, 98, 8, { 47.0f, 45.0f }, 29.0f));

    add ("extendedpage_1_back", editorBackground());
    add ("mainpage_back", mainPageBackground());

    for (auto on : { false, true })
    {
        // The lowercase form suffixes the push-button and LED names, e.g. "qzh_ledon", and the
        // capitalised form suffixes the others, e.g. "buttonsaveOff".
        const String state = on ? "on" : "off", State = on ? "On" : "Off";
        // single calls the lambda before it returns, so the by-reference capture of `on` still
        // holds the current loop value.
        add (("pushbutton_rectangle_" + state).toRawUTF8(), single (62, 32, [&] (Graphics& g, auto r) { painter.drawPushButton (g, r, on); }));
        add (("buttonsave" + State).toRawUTF8(), single (30, 12, [&] (Graphics& g, auto r) { painter.drawSmallButton (g, r, "SAVE", on); }));
        add (("buttonsaveas" + State).toRawUTF8(), single (42, 12, [&] (Graphics& g, auto r) { painter.drawSmallButton (g, r, "SAVE AS", on); }));
        add (("qzh_led" + state).toRawUTF8(), single (26, 26, [&] (Graphics& g, auto r) { painter.drawLed (g, r, on); }));
        add (("switchsquarebig" + State).toRawUTF8(), single (62, 62, [&] (Graphics& g, auto r) { painter.drawSquareSwitch (g, r, on); }));
    }
    add ("arrowupOn12px", single (16, 20, [&] (Graphics& g, auto r) { painter.drawArrow (g, r, true); }));
    add ("arrowdownOn12px", single (16, 20, [&] (Graphics& g, auto r) { painter.drawArrow (g, r, false); }));

    // The preferences painter draws over its own fresh editor background and returns name/image
    // pairs that are appended here.
    for (auto& [name, image] : PreferencesPagePainter (painter).drawAll (editorBackground()))
        pictures.push_back ({ name, std::move (image) });
    // The under-the-hood page copies the window background before the extended page prints on it.
    UnderTheHoodPagePainter (painter).addPictures (pictures);
    ExtendedPagePainter (painter).addPictures (pictures);
    // The librarian painter also receives a freshly drawn editor background to work on.
    LibrarianPagePainter (painter).addPictures (pictures, editorBackground());

    return pictures;
}

// Stops at the first failure and returns false; files written before that point stay on disk.
bool ArtworkGenerator::writeAll (const File& folder) const
{
    if (! folder.createDirectory())
        return false;

    PNGImageFormat png;
    for (const auto& picture : drawAll())
    {
        const auto file = folder.getChildFile (picture.name + ".png");
        file.getParentDirectory().createDirectory();   // a name may hold a folder
        // JUCE's FileOutputStream appends to an existing file, so the old file is removed first to
        // avoid a PNG with stale bytes left in it.
        file.deleteFile();
        FileOutputStream out (file);
        if (! out.openedOk() || ! png.writeImageToStream (picture.image, out))
            return false;
    }
    return true;
}

// Regenerates every picture and looks each one up by name to assemble the main page roughly as the
// window shows it.
Image ArtworkGenerator::pagePreview() const
{
    std::map<String, Image> byName;
    for (const auto& p : drawAll())
        byName[p.name] = p.image;

    Image page (Image::RGB, EditorLayout::windowWidth, EditorLayout::windowHeight, true);
    Graphics g (page);

    // The main page as the window shows it, with knobs at varied values.
    g.drawImageAt (byName["mainpage_back"], 0, 0);
    int n = 0;
    for (const auto& c : MainPageLayout::controls)
    {
        if (! onPage (c))
            continue;
        const auto r = inWindow (c);
        ++n;
        if (c.kind == MainPageLayout::Kind::knob)
        {
            // Knobs 122 wide use the capped big strip and all others use KnobBbig. The source row
            // is frame times the control height, so the control height must equal that strip's
            // frame height.
            const auto& strip = byName[c.width == 122 ? "KnobAbig" : "KnobBbig"];
            // n counts only on-page controls, and multiplying by 37 scatters the knob values: n =
            // 1, 2, 3, 4 give frames 37, 74, 111, 20.
            const auto frame = (n * 37) % 128;
            g.drawImage (strip, r.getX(), r.getY(), r.getWidth(), r.getHeight(), 0, frame * r.getHeight(), r.getWidth(), r.getHeight());
        }
        else if (c.kind == MainPageLayout::Kind::switchButton)
            g.drawImageAt (byName[n % 2 ? "switchsquarebigOn" : "switchsquarebigOff"], r.getX(), r.getY());
        else if (c.kind == MainPageLayout::Kind::led)
            g.drawImageAt (byName[c.name == "midiOutLed" ? "qzh_ledon" : "qzh_ledoff"], r.getX(), r.getY());
    }
    for (const auto& c : EditorLayout::children)
    {
        const auto r = Rectangle<int> (c.x, c.y, c.width, c.height);
        // Any 62×32 child gets the push-button image, and only showSorvanta_k is shown pressed.
        if (c.width == 62 && c.height == 32)
            g.drawImageAt (byName[c.name == "showSorvanta_k" ? "pushbutton_rectangle_on" : "pushbutton_rectangle_off"], r.getX(), r.getY());
        else if (c.name == "saveButton")
            g.drawImageAt (byName["buttonsaveOff"], r.getX(), r.getY());
        else if (c.name == "saveAsButton")
            g.drawImageAt (byName["buttonsaveasOff"], r.getX(), r.getY());
        else if (c.name.find ("Increment") != std::string_view::npos)
        {
            // Arrows are drawn at half strength and the opacity is reset afterwards so that later
            // images draw fully opaque.
            g.setOpacity (0.5f);
            g.drawImageAt (byName["arrowupOn12px"], r.getX(), r.getY());
            g.setOpacity (1.0f);
        }
        else if (c.name.find ("Decrement") != std::string_view::npos)
        {
            g.setOpacity (0.5f);
            g.drawImageAt (byName["arrowdownOn12px"], r.getX(), r.getY());
            g.setOpacity (1.0f);
        }
        else if (c.name == "categorySelector_k" || c.name == "presetSelector_k")
        {
            g.setColour (PanelPainter::amber);
            g.setFont (painter.displayFont (14.0f));
            // Placeholder text shows how the amber display font sits in each window.
            g.drawText (c.name == "categorySelector_k" ? "BASS" : "104 FAT LEAD", r, Justification::centred, false);
        }
    }
    return page;
}

// Lays the page preview at the top left of a grey 1800×1300 sheet and the editor background at
// half size to its right, with strip frames and enlarged small parts below and beside them.
Image ArtworkGenerator::contactSheet() const
{
    std::map<String, Image> byName;
    for (const auto& p : drawAll())
        byName[p.name] = p.image;

    Image sheet (Image::RGB, 1800, 1300, true);
    Graphics g (sheet);
    g.fillAll (Colour (90, 90, 96));
    g.drawImageAt (pagePreview(), 0, 0);

    // Beside it: the editor background, then frames of every strip.
    g.drawImage (byName["extendedpage_1_back"], 900, 0, 440, 310, 0, 0, 880, 620);

    struct StripInfo { const char* name; int frames; };
    int x = 900, y = 330;
    for (auto [name, frames] : { StripInfo { "KnobAbig", 128 }, StripInfo { "KnobBbig", 128 }, StripInfo { "KnobAsmall", 128 },
                                 StripInfo { "KnobBsmall", 128 }, StripInfo { "Chickenheadsmall3", 3 },
                                 StripInfo { "Chickenheadbig3", 3 }, StripInfo { "Chickenheadbig8", 8 } })
    {
        const auto& strip = byName[name];
        // A strip's frame height is recovered by dividing its height by the frame count given
        // here, so these counts must match those used to draw the strips.
        const auto fh = strip.getHeight() / frames;
        const auto shown = jmin (frames, 8);
        for (int i = 0; i < shown; ++i)
        {
            // At most 8 frames are shown, spread evenly and including both ends. For 128 frames, i
            // = 1 picks round(127/7) = 18 and i = 7 picks 127; strips with 8 or fewer frames show
            // every frame.
            const auto frame = frames == shown ? i : (int) std::lround (i * (frames - 1) / (double) (shown - 1));
            g.setColour (PanelPainter::panel);
            // Strips are transparent, so panel colour goes behind each frame to show it as it
            // would appear on the panel.
            g.fillRect (x + i * (strip.getWidth() + 4), y, strip.getWidth(), fh);
            g.drawImage (strip, x + i * (strip.getWidth() + 4), y, strip.getWidth(), fh, 0, frame * fh, strip.getWidth(), fh);
        }
        y += fh + 6;
        // Once y passes 1100 a new column starts 500 px to the right, back at y 330.
        if (y > 1100) { y = 330; x += 500; }
    }

    // Small parts, twice enlarged.
    int px = 20, py = 640;
    for (auto name : { "pushbutton_rectangle_off", "pushbutton_rectangle_on", "switchsquarebigOff", "switchsquarebigOn",
                       "qzh_ledoff", "qzh_ledon", "buttonsaveOff", "buttonsaveOn", "buttonsaveasOff", "buttonsaveasOn",
                       "arrowupOn12px", "arrowdownOn12px" })
    {
        const auto& im = byName[name];
        g.setColour (PanelPainter::panel);
        constexpr int zoom = 4;
        // Wraps to a new row 260 px lower when the enlarged image would pass x 880, which keeps it
        // clear of the editor background at x 900.
        if (px + im.getWidth() * zoom > 880)
        {
            px = 20;
            py += 260;
        }
        g.fillRect (px, py, im.getWidth() * zoom, im.getHeight() * zoom);
        g.drawImage (im, px, py, im.getWidth() * zoom, im.getHeight() * zoom, 0, 0, im.getWidth(), im.getHeight());
        px += im.getWidth() * zoom + 10;
    }
    return sheet;
}
