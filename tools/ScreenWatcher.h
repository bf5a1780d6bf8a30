#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

/** The measuring programs' eyes and hands on the X server, through a
    connection of their own (plain Xlib, no JUCE): what the screen shows in an
    area, where a process's window is, and mouse and keys through the test
    extension.

    A window counts as painted when its area no longer shows the root
    window's colour: JUCE makes its windows without a background, so until
    its first paint the server shows the root there, which paintRoot() makes
    a colour no page of ours uses. */
class ScreenWatcher
{
public:
    ScreenWatcher();
    ~ScreenWatcher();

    ScreenWatcher (const ScreenWatcher&) = delete;
    ScreenWatcher& operator= (const ScreenWatcher&) = delete;

    /** False when $DISPLAY has no server (or no test extension). */
    bool isReady() const noexcept   { return display != nullptr; }

    /** The colour of the root window, as pixel value and as RGB. */
    static constexpr std::uint32_t unpainted = 0xff00ff;

    /** Gives the root window the unpainted colour and clears it. */
    void paintRoot();

    struct Area
    {
        int x = 0, y = 0, width = 0, height = 0;
        Area translated (int dx, int dy) const  { return { x + dx, y + dy, width, height }; }
        Area sub (int dx, int dy, int w, int h) const  { return { x + dx, y + dy, w, h }; }
    };

    /** The screen area of the largest shown top-level window whose
        _NET_WM_PID is pid. */
    std::optional<Area> findWindowOf (pid_t pid, unsigned long* windowId = nullptr);

    /** The screen area of a window when the server shows it. */
    std::optional<Area> areaOf (unsigned long windowId);

    /** What the screen shows in an area, one 0xRRGGBB value per pixel, row
        by row. Empty when the area cannot be read. */
    std::vector<std::uint32_t> grab (const Area& area);

    /** The share of the area's pixels that are not the unpainted colour. */
    double paintedShare (const Area& area);

    /** How many pixel columns differ between two grabs of the same area. */
    static int changedColumns (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width);

    /** Whether the top left `columns` x `rows` of a grab hold more than one colour. */
    static bool hasContent (const std::vector<std::uint32_t>& pixels, int width, int columns, int rows);

    /** How many pixels of the top left `columns` x `rows` of a grab are
        within `tolerance` (per channel) of `colour`: text drawn in a known
        colour, which an empty list's background does not hold. */
    static int pixelsNear (const std::vector<std::uint32_t>& pixels, int width, int columns, int rows,
                           std::uint32_t colour, int tolerance);

    void click (int screenX, int screenY);
    void movePointer (int screenX, int screenY);
    /** A key by its X keysym name ("p", "BackSpace"); down and up. */
    void key (const std::string& keysymName);
    /** Press only, and release only: the caller times what is in between. */
    void keyDown (const std::string& keysymName);
    void keyUp (const std::string& keysymName);
    void focus (unsigned long windowId);

    /** Lets go of every key and mouse button the server has down, whoever
        pressed them: a measurement that stops between a press and its
        release must not leave the next one a held key. */
    void releaseAllInput();

private:
    unsigned int keycodeOf (const std::string& keysymName) const;

    struct SharedImage;
    SharedImage* sharedImageFor (int width, int height);

    struct _XDisplay* display = nullptr;
    // Pictures come through shared memory where the server offers it: a
    // whole window through the socket takes tens of milliseconds on a busy
    // machine, which would blur the times measured.
    bool canShareMemory = false;
    std::vector<std::unique_ptr<SharedImage>> sharedImages;
};

/** Monotonic milliseconds. */
double monotonicMs();

/** CPU seconds (user + system, all threads) a process has used, from
    /proc/<pid>/stat; negative when it cannot be read. */
double processCpuSeconds (pid_t pid);
