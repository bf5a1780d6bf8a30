/*
 * Drives the program under test through the X server as a user would. XTest fakes pointer motion,
 * buttons and keys, and plain Xlib calls read the window tree to see what is shown, covered,
 * focused or titled. The constructor keeps a display connection only when the XTest extension is
 * present; without one, the actions shown return at once and queries give false, zero, nothing or
 * a fallback. Each injected event is flushed and followed by a short run of the JUCE message loop,
 * so the program handles it before the next step. Windows named by title are found depth first
 * from the root, topmost first.
 */
#include "tests/RealInput.h"
#include "tests/TestSupport.h"

#include <string>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

RealInput::RealInput()
{
    display = XOpenDisplay (nullptr);
    // With no X server the object stays usable but does nothing.
    if (display == nullptr)
        return;

    int event = 0, error = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (display, &event, &error, &major, &minor))
    {
        XCloseDisplay (display);
        display = nullptr;
        return;
    }

    // A window manager makes these names at its start; on a bare server they
    // are made here. JUCE looks them up only where they already exist when a
    // program starts, and without them it ignores every request to close.
    XInternAtom (display, "WM_PROTOCOLS", False);
    XInternAtom (display, "WM_DELETE_WINDOW", False);
    // XSync waits for the server, so the two atoms exist before any program is started.
    XSync (display, False);
}

RealInput::~RealInput()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

// Runs the JUCE message loop in this process for the given time, so windows shown here handle the
// injected events.
void RealInput::settle (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// XFlush sends the queued requests without waiting for the server; settle then lets the program
// react.
void RealInput::flush()
{
    XFlush (display);
    settle();
}

void RealInput::sync()
{
    if (display != nullptr)
        XSync (display, False);
}

void RealInput::moveTo (juce::Point<int> at)
{
    if (display == nullptr)
        return;
    // Screen -1 means the current screen; the coordinates are root coordinates.
    XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
    flush();
}

bool RealInput::showsTheProgramAt (juce::Point<int> at) const
{
    if (display == nullptr)
        return false;

    // Down the windows that hold the point to the deepest, the one a click reaches.
    const auto root = DefaultRootWindow (display);
    ::Window deepest = root, child = 0;
    int x = 0, y = 0;
    // Each call gives the child of deepest that holds the point, or 0 when there is none, so the
    // loop stops at the innermost window.
    while (XTranslateCoordinates (display, root, deepest, at.x, at.y, &x, &y, &child) != 0 && child != 0)
        deepest = child;

    // The deepest window must be one of JUCE's own peer windows whose component is showing; a
    // window of any other client gives false.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && (::Window) peer->getNativeHandle() == deepest)
            return peer->getComponent().isShowing();
    return false;
}

bool RealInput::isCoveredAbove (const juce::Component& component, juce::Rectangle<int> area) const
{
    auto* peer = component.getPeer();
    if (display == nullptr || peer == nullptr)
        return false;

    // The component's top-level window: its own, or the window manager's frame around it.
    const auto root = DefaultRootWindow (display);
    ::Window topLevel = (::Window) peer->getNativeHandle();
    // Walks up the parents until the window whose parent is the root, which is the window
    // manager's frame when there is one.
    for (;;)
    {
        ::Window rootReturn = 0, parent = 0, * children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, topLevel, &rootReturn, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        if (parent == root || parent == 0)
            break;
        topLevel = parent;
    }

    // The root's children come bottom to top: those after it lie above it.
    ::Window rootReturn = 0, parent = 0, * children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, root, &rootReturn, &parent, &children, &count) == 0)
        return false;

    bool above = false, covered = false;
    // Children after topLevel in the root's list are stacked above it. The loop stops at the first
    // viewable one that meets the area.
    for (unsigned int i = 0; i < count && ! covered; ++i)
    {
        if (children[i] == topLevel)
        {
            above = true;
            continue;
        }

        XWindowAttributes attributes {};
        // The outer size adds both borders, so a window 100 wide with a border of 1 covers 102
        // pixels.
        if (above && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            covered = area.intersects (juce::Rectangle<int> (attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                                                             attributes.height + 2 * attributes.border_width));
    }

    if (children != nullptr)
        XFree (children);
    return covered;
}

void RealInput::click (juce::Point<int> at, int button, const juce::StringArray& heldKeys)
{
    press (at, button, heldKeys);
    release (button, heldKeys);
}

void RealInput::press (juce::Point<int> at, int button, const juce::StringArray& heldKeys)
{
    if (display == nullptr)
        return;

    // Waits until the program's own window lies under the point, so the press reaches it rather
    // than a window not yet mapped or placed.
    waitFor ([&] { return showsTheProgramAt (at); });
    moveTo (at);
    // The keys go down before the button, so the program sees them held at the press.
    holdKeys (heldKeys, true);
    XTestFakeButtonEvent (display, (unsigned int) button, True, CurrentTime);
    flush();
}

void RealInput::release (int button, const juce::StringArray& heldKeys)
{
    if (display == nullptr)
        return;

    // The button comes up before the keys, in reverse order of the press.
    XTestFakeButtonEvent (display, (unsigned int) button, False, CurrentTime);
    flush();
    holdKeys (heldKeys, false);
    flush();
}

void RealInput::click (juce::Component& component, int button, const juce::StringArray& heldKeys)
{
    // The centre is in root coordinates, taken from the X server's idea of where the window is.
    click (screenBoundsOf (component).getCentre(), button, heldKeys);
}

juce::Rectangle<int> RealInput::screenBoundsOf (const juce::Component& component) const
{
    auto* peer = component.getPeer();
    if (display == nullptr || peer == nullptr)
        return component.getScreenBounds();

    int x = 0, y = 0;
    ::Window child = 0;
    // The peer window's origin on the root is added to the component's place within the peer. A
    // peer at (200, 100) and a component at (10, 20) in it give (210, 120).
    XTranslateCoordinates (display, (::Window) peer->getNativeHandle(), DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return peer->getComponent().getLocalArea (&component, component.getLocalBounds()) + juce::Point<int> (x, y);
}

// Drags with button 1 in twelve moves, so the program sees motion between the two points.
void RealInput::drag (juce::Point<int> from, juce::Point<int> to)
{
    if (display == nullptr)
        return;

    waitFor ([&] { return showsTheProgramAt (from); });
    moveTo (from);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    flush();
    constexpr int steps = 12;
    // Integer division gives each step's point; from (0, 0) to (120, 60), step 1 is (10, 5) and
    // step 12 is the end.
    for (int step = 1; step <= steps; ++step)
        moveTo (from + (to - from) * step / steps);
    // The last move is given time to be handled before the button is released.
    settle (100);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    flush();
}

unsigned int RealInput::keycodeOf (const juce::String& keyName) const
{
    const auto symbol = XStringToKeysym (keyName.toRawUTF8());
    // Names are keysym names such as Shift_L; an unknown name or a symbol with no key gives 0.
    return symbol == NoSymbol ? 0 : XKeysymToKeycode (display, symbol);
}

void RealInput::pressKey (unsigned int keycode, bool down)
{
    // Keycode 0 is skipped, so an unknown key name is silently dropped. No flush happens here;
    // callers flush.
    if (keycode != 0)
        XTestFakeKeyEvent (display, keycode, down ? True : False, CurrentTime);
}

void RealInput::holdKeys (const juce::StringArray& keys, bool down)
{
    for (const auto& k : keys)
        pressKey (keycodeOf (k), down);
    // Nothing is flushed, and the loop is not run, when no keys are held.
    if (! keys.isEmpty())
        flush();
}

void RealInput::key (const juce::String& keyName, const juce::StringArray& heldKeys)
{
    if (display == nullptr)
        return;

    // Keys held around one key press go down first and come up last.
    holdKeys (heldKeys, true);
    const auto code = keycodeOf (keyName);
    pressKey (code, true);
    flush();
    pressKey (code, false);
    flush();
    holdKeys (heldKeys, false);
}

void RealInput::type (const juce::String& text)
{
    if (display == nullptr)
        return;

    for (const auto c : text)
    {
        // The key that gives the character, with Shift when it is the key's
        // second symbol (capitals, most punctuation).
        const auto symbol = (KeySym) c;
        // Characters of Latin-1 have keysyms equal to their code points, which lets the cast work.
        // A character no key makes is skipped.
        const auto code = XKeysymToKeycode (display, symbol);
        if (code == 0)
            continue;
        // Level 0 is the key's unshifted symbol; for 'A' the key gives 'a' there, so Shift is
        // held.
        const bool shifted = XkbKeycodeToKeysym (display, code, 0, 0) != symbol;
        if (shifted)
            pressKey (keycodeOf ("Shift_L"), true);
        pressKey (code, true);
        pressKey (code, false);
        if (shifted)
            pressKey (keycodeOf ("Shift_L"), false);
        flush();
    }
}

bool RealInput::isOnScreen (const juce::Component& component) const
{
    auto* peer = component.getPeer();
    // The component must be showing in JUCE, and its peer window must also be mapped and viewable
    // on the X server.
    if (display == nullptr || peer == nullptr || ! component.isShowing())
        return false;

    XWindowAttributes attributes {};
    return XGetWindowAttributes (display, (::Window) peer->getNativeHandle(), &attributes) != 0
        && attributes.map_state == IsViewable;
}

juce::Image RealInput::grab (juce::Rectangle<int> area) const
{
    // The picture is at least 1 by 1 and cleared, and is returned blank when the area is empty or
    // the server gives no image.
    juce::Image picture (juce::Image::RGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    if (display == nullptr || area.isEmpty())
        return picture;

    auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                             (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            // Each channel is masked and shifted into a byte. With masks 0xff0000, 0xff00 and
            // 0xff, the pixel 0x336699 gives red 0x33, green 0x66 and blue 0x99.
            picture.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & image->red_mask) >> 16),
                                                    (juce::uint8) ((pixel & image->green_mask) >> 8),
                                                    (juce::uint8) (pixel & image->blue_mask)));
        }
    XDestroyImage (image);
    return picture;
}

//==============================================================================
namespace
{
    /** The shown window with that title at or below `window`, depth first; 0 for none. */
    ::Window findTitled (::Display* display, ::Window window, const std::string& title)
    {
        XTextProperty name {};
        if (XGetWMName (display, window, &name) != 0 && name.value != nullptr)
        {
            // The name holds nitems bytes and is copied before the server's buffer is freed.
            const std::string text (reinterpret_cast<const char*> (name.value), name.nitems);
            XFree (name.value);
            XWindowAttributes attributes {};
            // A window with a matching title that is not viewable is passed over, and the search
            // goes on among its children.
            if (text == title && XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
                return window;
        }

        ::Window root = 0, parent = 0, * children = nullptr;
        unsigned int count = 0;
        ::Window found = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
            for (unsigned int i = count; i-- > 0 && found == 0;)   // the topmost first
                found = findTitled (display, children[i], title);
        if (children != nullptr)
            XFree (children);
        return found;
    }
}

std::optional<juce::Rectangle<int>> RealInput::findShownWindow (const juce::String& title) const
{
    if (display == nullptr)
        return std::nullopt;

    const auto window = findTitled (display, DefaultRootWindow (display), title.toStdString());
    XWindowAttributes attributes {};
    if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0)
        return std::nullopt;

    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    // The origin is turned into root coordinates, and the size leaves out the border.
    return juce::Rectangle<int> (x, y, attributes.width, attributes.height);
}

bool RealInput::windowHasKeyboard (const juce::String& title) const
{
    if (display == nullptr)
        return false;

    const auto window = findTitled (display, DefaultRootWindow (display), title.toStdString());
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    // None and PointerRoot name no single window, so no titled window can hold the keyboard then.
    if (window == 0 || focus == 0 || focus == PointerRoot)
        return false;

    // From the window that has the keyboard up to the root.
    for (auto w = focus; w != 0 && w != DefaultRootWindow (display);)
    {
        if (w == window)
            return true;
        ::Window root = 0, parent = 0, * children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        w = parent;
    }
    return false;
}

int RealInput::processOfWindow (const juce::String& title) const
{
    if (display == nullptr)
        return 0;

    const auto window = findTitled (display, DefaultRootWindow (display), title.toStdString());
    if (window == 0)
        return 0;

    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    int pid = 0;
    // _NET_WM_PID is read as one 32-bit CARDINAL. Xlib hands format-32 data back as longs, hence
    // the unsigned long read. The result is 0 when the property is absent or has another shape.
    if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                            &type, &format, &items, &after, &data) == Success && data != nullptr && items == 1 && format == 32)
        pid = (int) *reinterpret_cast<unsigned long*> (data);
    if (data != nullptr)
        XFree (data);
    return pid;
}

bool RealInput::askToClose (const juce::String& title)
{
    if (display == nullptr)
        return false;

    const auto window = findTitled (display, DefaultRootWindow (display), title.toStdString());
    if (window == 0)
        return false;

    // The same close request a window manager sends: a WM_PROTOCOLS client message naming
    // WM_DELETE_WINDOW. The atoms made in the constructor let JUCE act on it.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    flush();
    // True only means the message was sent, not that the window closed.
    return true;
}

// Like click, but without waiting for the program's window under the point, so the press goes to
// whatever window lies there.
void RealInput::clickNow (juce::Point<int> at, int button, const juce::StringArray& heldKeys)
{
    if (display == nullptr)
        return;

    moveTo (at);
    holdKeys (heldKeys, true);
    XTestFakeButtonEvent (display, (unsigned int) button, True, CurrentTime);
    flush();
    XTestFakeButtonEvent (display, (unsigned int) button, False, CurrentTime);
    flush();
    holdKeys (heldKeys, false);
    flush();
}
