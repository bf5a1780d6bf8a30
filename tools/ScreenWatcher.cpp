/*
 * Drives and reads an X display for tests. The constructor opens the default display and requires
 * XTest. grab copies an area of the root window into 24-bit pixel values, through cached
 * shared-memory images when the depth is 24. paintRoot fills the root with the unpainted colour,
 * so paintedShare can measure how much of a window's area has been drawn; the static helpers count
 * changed columns or pixels near a colour in such buffers. findWindowOf finds a process's largest
 * viewable top-level window, and the input methods inject pointer and key events through XTest.
 */
#include "tools/ScreenWatcher.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace
{
    // A window can go between asking for it and reading it; the caller
    // simply looks again.
    int ignoreXError (Display*, XErrorEvent*)   { return 0; }
}

// A shared-memory XImage of one size. attached is true only when creating the image, getting and
// mapping the segment, and attaching it to the server all succeeded; otherwise grab falls back to
// XGetImage.
struct ScreenWatcher::SharedImage
{
    SharedImage (Display* d, int w, int h) : display (d), width (w), height (h)
    {
        const auto screen = DefaultScreen (display);
        image = XShmCreateImage (display, DefaultVisual (display, screen), (unsigned int) DefaultDepth (display, screen),
                                 ZPixmap, nullptr, &segment, (unsigned int) w, (unsigned int) h);
        if (image == nullptr)
            return;

        segment.shmid = shmget (IPC_PRIVATE, (size_t) image->bytes_per_line * (size_t) h, IPC_CREAT | 0600);
        if (segment.shmid < 0)
            return;

        segment.shmaddr = image->data = static_cast<char*> (shmat (segment.shmid, nullptr, 0));
        segment.readOnly = False;
        // Marked for removal at once: it goes with the last detach, even after a crash.
        shmctl (segment.shmid, IPC_RMID, nullptr);
        // shmat reports failure as (char*) -1, hence that check. XShmAttach lets the server write
        // into the segment.
        attached = segment.shmaddr != reinterpret_cast<char*> (-1) && XShmAttach (display, &segment);
        // The sync makes the server complete the attach before the image is first used.
        XSync (display, False);
    }

    // The server detaches and syncs before the local shmdt, so the server is finished with the
    // segment before the mapping goes.
    ~SharedImage()
    {
        if (attached)
        {
            XShmDetach (display, &segment);
            XSync (display, False);
        }
        if (segment.shmaddr != nullptr && segment.shmaddr != reinterpret_cast<char*> (-1))
            shmdt (segment.shmaddr);
        if (image != nullptr)
        {
            // data points into the shared segment. Clearing it keeps XDestroyImage from trying to
            // free that memory.
            image->data = nullptr;
            XDestroyImage (image);
        }
    }

    Display* display;
    int width, height;
    XShmSegmentInfo segment {};
    XImage* image = nullptr;
    bool attached = false;
};

// Images are cached by exact width and height. A failed one is also kept, so that size is never
// retried and returns nullptr each time.
ScreenWatcher::SharedImage* ScreenWatcher::sharedImageFor (int width, int height)
{
    for (auto& s : sharedImages)
        if (s->width == width && s->height == height)
            return s->attached ? s.get() : nullptr;

    sharedImages.push_back (std::make_unique<SharedImage> (display, width, height));
    return sharedImages.back()->attached ? sharedImages.back().get() : nullptr;
}

ScreenWatcher::ScreenWatcher()
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    XSetErrorHandler (ignoreXError);

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Without XTest the display is closed and left null.
    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        XCloseDisplay (display);
        display = nullptr;
        return;
    }

    // Shared memory is used only at depth 24.
    canShareMemory = XShmQueryExtension (display) && DefaultDepth (display, DefaultScreen (display)) == 24;
}

ScreenWatcher::~ScreenWatcher()
{
    sharedImages.clear();
    if (display != nullptr)
        XCloseDisplay (display);
}

// The sync makes the new root colour reach the server before any later grab.
void ScreenWatcher::paintRoot()
{
    const auto root = DefaultRootWindow (display);
    XSetWindowBackground (display, root, unpainted);
    XClearWindow (display, root);
    XSync (display, False);
}

std::optional<ScreenWatcher::Area> ScreenWatcher::areaOf (unsigned long windowId)
{
    XWindowAttributes attributes {};
    // Unreadable or non-viewable windows yield no area.
    if (XGetWindowAttributes (display, windowId, &attributes) == 0 || attributes.map_state != IsViewable)
        return std::nullopt;

    int x = 0, y = 0;
    Window child = 0;
    // The window's origin is converted to root coordinates, which grab needs because it reads from
    // the root window.
    if (! XTranslateCoordinates (display, windowId, DefaultRootWindow (display), 0, 0, &x, &y, &child))
        return std::nullopt;

    return Area { x, y, attributes.width, attributes.height };
}

std::optional<ScreenWatcher::Area> ScreenWatcher::findWindowOf (pid_t pid, unsigned long* windowId)
{
    // With only-if-exists set to True, the atom is not created; when no client has defined it,
    // there is no window to find.
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return std::nullopt;

    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are searched.
    if (! XQueryTree (display, DefaultRootWindow (display), &rootReturn, &parent, &children, &count))
        return std::nullopt;

    std::optional<Area> best;
    for (unsigned int i = 0; i < count; ++i)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // Asks for one 32-bit CARDINAL item.
        if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL,
                                &type, &format, &items, &after, &data) != Success)
            continue;

        // Xlib returns format-32 property items as longs, hence the unsigned long read.
        const bool ours = data != nullptr && items == 1 && format == 32
                          && (pid_t) *reinterpret_cast<unsigned long*> (data) == pid;
        if (data != nullptr)
            XFree (data);
        if (! ours)
            continue;

        if (auto area = areaOf (children[i]))
        {
            // The larger area wins, and on a tie the earlier window is kept. windowId is written
            // only for the current best.
            if (! best || area->width * area->height > best->width * best->height)
            {
                best = area;
                if (windowId != nullptr)
                    *windowId = children[i];
            }
        }
    }

    if (children != nullptr)
        XFree (children);
    return best;
}

// Returns width * height values row by row, each keeping only the low 24 bits of the pixel. The
// result is empty for a non-positive size or a failed read.
std::vector<std::uint32_t> ScreenWatcher::grab (const Area& area)
{
    std::vector<std::uint32_t> pixels;
    if (area.width <= 0 || area.height <= 0)
        return pixels;

    XImage* image = nullptr;
    auto* shared = canShareMemory ? sharedImageFor (area.width, area.height) : nullptr;
    // If the shared read fails, XGetImage allocates a fresh image instead.
    if (shared != nullptr && XShmGetImage (display, DefaultRootWindow (display), shared->image, area.x, area.y, AllPlanes))
        image = shared->image;
    else
        image = XGetImage (display, DefaultRootWindow (display), area.x, area.y,
                           (unsigned int) area.width, (unsigned int) area.height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;

    pixels.resize ((size_t) area.width * (size_t) area.height);
    for (int y = 0; y < area.height; ++y)
    {
        auto* out = pixels.data() + (size_t) y * (size_t) area.width;
        // At 32 bits per pixel each row is read directly using the bytes_per_line stride; other
        // formats go pixel by pixel through XGetPixel.
        if (image->bits_per_pixel == 32)
        {
            const auto* row = reinterpret_cast<const std::uint32_t*> (image->data + (size_t) y * (size_t) image->bytes_per_line);
            for (int x = 0; x < area.width; ++x)
                out[x] = row[x] & 0xffffff;
        }
        else
        {
            for (int x = 0; x < area.width; ++x)
                out[x] = (std::uint32_t) XGetPixel (image, x, y) & 0xffffff;
        }
    }

    // Only images made by XGetImage are destroyed; the shared one stays cached.
    if (shared == nullptr || image != shared->image)
        XDestroyImage (image);
    return pixels;
}

// Returns the fraction of pixels that differ from the unpainted colour, or 0 when the grab fails.
// A 100 x 100 area with 2500 root-coloured pixels gives 0.75.
double ScreenWatcher::paintedShare (const Area& area)
{
    const auto pixels = grab (area);
    if (pixels.empty())
        return 0.0;

    const auto painted = std::count_if (pixels.begin(), pixels.end(), [] (std::uint32_t p) { return p != unpainted; });
    return (double) painted / (double) pixels.size();
}

// Counts the distinct columns that hold any differing pixel. With width 4, differences at indices
// 1 and 5 both fall in column 1, giving 1. Buffers of different sizes count as all width columns
// changed.
int ScreenWatcher::changedColumns (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width)
{
    if (a.size() != b.size() || width <= 0)
        return width;

    std::vector<bool> changed ((size_t) width, false);
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            changed[i % (size_t) width] = true;

    return (int) std::count (changed.begin(), changed.end(), true);
}

// Looks only at the top-left columns by rows block, clamped to the buffer's full rows. It reports
// true on the first pixel that differs from pixels[0].
bool ScreenWatcher::hasContent (const std::vector<std::uint32_t>& pixels, int width, int columns, int rows)
{
    if (pixels.empty() || width <= 0)
        return false;

    rows = std::min (rows, (int) (pixels.size() / (size_t) width));
    columns = std::min (columns, width);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (pixels[(size_t) (y * width + x)] != pixels[0])
                return true;
    return false;
}

// Counts pixels in the top-left block whose three colour bytes are each within tolerance of
// colour. With colour 0x808080 and tolerance 8, the pixel 0x888078 differs by 8, 0 and 8, so it
// counts.
int ScreenWatcher::pixelsNear (const std::vector<std::uint32_t>& pixels, int width, int columns, int rows,
                               std::uint32_t colour, int tolerance)
{
    if (pixels.empty() || width <= 0)
        return 0;

    const auto near = [tolerance] (std::uint32_t a, std::uint32_t b, int shift)
    {
        return std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) <= tolerance;
    };

    rows = std::min (rows, (int) (pixels.size() / (size_t) width));
    columns = std::min (columns, width);
    int count = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (const auto p = pixels[(size_t) (y * width + x)]; near (p, colour, 16) && near (p, colour, 8) && near (p, colour, 0))
                ++count;
    return count;
}

unsigned int ScreenWatcher::keycodeOf (const std::string& keysymName) const
{
    return XKeysymToKeycode (display, XStringToKeysym (keysymName.c_str()));
}

// Move, press and release button 1, each 30 ms apart and synced, so the window sees the pointer
// arrive before the press.
void ScreenWatcher::click (int screenX, int screenY)
{
    XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
    XSync (display, False);
    usleep (30000);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XSync (display, False);
    usleep (30000);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
}

void ScreenWatcher::movePointer (int screenX, int screenY)
{
    XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
    XSync (display, False);
}

// Flushes without waiting for the server; key syncs after the release.
void ScreenWatcher::keyDown (const std::string& keysymName)
{
    XTestFakeKeyEvent (display, keycodeOf (keysymName), True, CurrentTime);
    XFlush (display);
}

void ScreenWatcher::keyUp (const std::string& keysymName)
{
    XTestFakeKeyEvent (display, keycodeOf (keysymName), False, CurrentTime);
    XFlush (display);
}

// Holds the key for 10 ms before releasing it.
void ScreenWatcher::key (const std::string& keysymName)
{
    keyDown (keysymName);
    usleep (10000);
    keyUp (keysymName);
    XSync (display, False);
}

// The keymap is a 256-bit field, and keycode 38, for example, is bit 6 of byte 4. Every key shown
// as down, from 8 (the lowest X keycode) to 255, is released, then every pointer button 1 to 5
// that the pointer mask shows as held.
void ScreenWatcher::releaseAllInput()
{
    if (display == nullptr)
        return;

    char keys[32] = {};
    XQueryKeymap (display, keys);
    for (unsigned int code = 8; code < 256; ++code)
        if ((keys[code / 8] & (1 << (code % 8))) != 0)
            XTestFakeKeyEvent (display, code, False, CurrentTime);

    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &mask))
    {
        const unsigned int buttonMasks[] = { Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask };
        for (unsigned int b = 0; b < 5; ++b)
            if ((mask & buttonMasks[b]) != 0)
                XTestFakeButtonEvent (display, b + 1, False, CurrentTime);
    }
    XSync (display, False);
}

void ScreenWatcher::focus (unsigned long windowId)
{
    // If the window later goes away, focus reverts to its parent.
    XSetInputFocus (display, windowId, RevertToParent, CurrentTime);
    XSync (display, False);
}

// Milliseconds from the monotonic clock, which changes to the wall clock do not move.
double monotonicMs()
{
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

// Sums user and system CPU time from /proc/pid/stat. Returns -1 when the file or its fields are
// missing.
double processCpuSeconds (pid_t pid)
{
    std::ifstream file ("/proc/" + std::to_string (pid) + "/stat");
    std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

    // The command name (field 2) may hold blanks; the fields after it do not.
    const auto close = text.rfind (')');
    // No ')' appears, for example, when the process has gone and the file reads as empty.
    if (close == std::string::npos)
        return -1.0;

    // Skipping ") " makes the first token field 3.
    std::istringstream fields (text.substr (close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index)
    {
        // Fields 14 and 15 count clock ticks. For example, 250 + 50 ticks at 100 ticks per second
        // gives 3.0 s.
        if (index == 14) utime = std::stoull (field);
        if (index == 15) { stime = std::stoull (field); return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK); }
    }
    return -1.0;
}
