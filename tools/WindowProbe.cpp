// Starts a window program and watches it from outside, on the X server, as a
// user would see it (used by scripts/measure-performance.sh):
//
//   SorvantaWindowProbe [--timeout S] [--pointer-away] [--sound SECONDS]
//                       [--librarian] [--idle SETTLE SECONDS] [--search COUNT]
//                       -- program [arguments]
//   SorvantaWindowProbe --release-input
//
// It prints "name value" lines:
//   first_frame_ms     from the fork to the first frame of the program's
//                      window on the screen (nine tenths of its area no
//                      longer the root's colour)
//   first_frame_cpu_s  CPU the process used until then
//   sound_shown_ms     with --sound: from the first frame until the main
//                      page's knobs and switches last changed within
//                      SECONDS (0: the first frame showed them as they stay)
//   first_frame_wrong_pixels  ... how many of their pixels the first frame
//                      showed otherwise than SECONDS later
//   first_frame_lamp_pixels   ... the same for the two MIDI lamps
//   display_text_pixels FIRST LATER ... the pixels of text in the top bar's
//                      category display, in the first frame and SECONDS
//                      later (the preset display lies under the first-start
//                      hint, which comes after the first frame)
//   idle_cpu_percent   of one core, over SECONDS after SETTLE seconds of quiet
//   search_ms ROWS ECHO for each of COUNT keystrokes in the librarian's
//                      search field: until the preset table's rows changed on
//                      the screen, and until the field showed the character
// --pointer-away puts the mouse pointer in the screen's corner first, so
// that no knob under it shows its value box. --librarian opens the
// librarian page first (a click on its button) and waits until its preset
// table shows rows. Any wait that runs out ends the program with a message
// and exit code 1, after letting go of every key and button the server has
// down; --release-input does only that (for a measurement that was killed).
// SORVANTA_PROBE_PICTURES names a folder for pictures of the window at each
// step.

#include "tools/ScreenWatcher.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
    // Where the editor puts what the probe clicks and watches (window
    // coordinates): editor/EditorLayout.h and librarian/LibrarianPageLayout.h
    // (the librarian page lies 76 pixels down).
    constexpr int librarianButtonX = 704 + 31, librarianButtonY = 31 + 16;
    constexpr int searchX = 441, searchY = 35 + 76, searchWidth = 151, searchHeight = 19;
    constexpr int rowsX = 290, rowsY = 89 + 76, rowsWidth = 320, rowsHeight = 444;

    // The preset table's text colour (librarian/NameCellEditor.h): the empty
    // table's background holds none of it.
    constexpr std::uint32_t rowTextColour = 0xc89632;

    // What shows the sound: the main page's knobs and switches (below its
    // title), the MIDI lamps apart, and the top bar's category display, whose
    // text has the table's colour (editor/EditorLayout.h, editor/MainPageLayout.h).
    struct Box { int x, y, width, height; bool contains (int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; } };
    constexpr Box soundPage { 0, 76 + 44, 880, 544 - 44 };
    constexpr Box lamps { 46 - 6, 76 + 144 - 6, 100 + 26 - 46 + 12, 26 + 12 };
    constexpr int categoryDisplayX = 291, categoryDisplayY = 39, categoryDisplayWidth = 139 - 40, categoryDisplayHeight = 17;

    // Letters that every generated name lacks in part, so each changes the rows.
    const char* const searchKeys[] = { "p", "k", "d", "e", "l", "u", "o", "w", "y" };

    volatile pid_t child = 0;
    ScreenWatcher* screenInUse = nullptr;

    void stopChild()
    {
        if (child <= 0)
            return;

        kill (-child, SIGTERM);
        for (int i = 0; i < 100; ++i)
        {
            if (waitpid (child, nullptr, WNOHANG) == child)
            {
                child = 0;
                return;
            }
            usleep (10000);
        }
        kill (-child, SIGKILL);
        waitpid (child, nullptr, 0);
        child = 0;
    }

    void onSignal (int)
    {
        if (child > 0)
            kill (-child, SIGKILL);
        _exit (3);
    }

    [[noreturn]] void fail (const std::string& message)
    {
        std::fprintf (stderr, "SorvantaWindowProbe: %s\n", message.c_str());
        if (screenInUse != nullptr)
            screenInUse->releaseAllInput();
        stopChild();
        std::exit (1);
    }

    /** With SORVANTA_PROBE_PICTURES=FOLDER, what the probe saw at each step,
        as PPM files there: for checking where it clicks and what it waits for. */
    void keepPicture (ScreenWatcher& screen, const ScreenWatcher::Area& area, const std::string& name)
    {
        const char* folder = std::getenv ("SORVANTA_PROBE_PICTURES");
        if (folder == nullptr)
            return;

        const auto pixels = screen.grab (area);
        if (auto* file = std::fopen ((std::string (folder) + "/" + name + ".ppm").c_str(), "wb"))
        {
            std::fprintf (file, "P6\n%d %d\n255\n", area.width, area.height);
            for (auto p : pixels)
            {
                const unsigned char rgb[3] = { (unsigned char) (p >> 16), (unsigned char) (p >> 8), (unsigned char) p };
                std::fwrite (rgb, 1, 3, file);
            }
            std::fclose (file);
        }
    }

    void sleepMs (double ms)
    {
        usleep ((useconds_t) (ms * 1000.0));
    }

    void checkChildRuns()
    {
        int status = 0;
        if (waitpid (child, &status, WNOHANG) == child)
        {
            child = 0;
            fail (WIFEXITED (status) ? "the program exited with code " + std::to_string (WEXITSTATUS (status))
                                     : "the program died of signal " + std::to_string (WTERMSIG (status)));
        }
    }

    /** Whether a picture of the preset table's rows shows text in its
        first rows, left of the scroll bar. */
    bool showsRows (const std::vector<std::uint32_t>& pixels, const ScreenWatcher::Area& area)
    {
        return ScreenWatcher::pixelsNear (pixels, area.width, area.width - 20, 40, rowTextColour, 12) >= 20;
    }

    /** Waits until an area has stayed the same for `quietMs`, and (when
        asked) shows the preset table's first rows; returns its last picture. */
    std::vector<std::uint32_t> waitUntilSettled (ScreenWatcher& screen, const ScreenWatcher::Area& area,
                                                  double quietMs, double timeoutMs, bool needsRows, const char* what)
    {
        const double end = monotonicMs() + timeoutMs;
        auto last = screen.grab (area);
        double since = monotonicMs();
        while (monotonicMs() < end)
        {
            checkChildRuns();
            sleepMs (20);
            auto now = screen.grab (area);
            if (now != last)
            {
                last = std::move (now);
                since = monotonicMs();
            }
            else if (monotonicMs() - since >= quietMs && (! needsRows || showsRows (last, area)))
            {
                return last;
            }
        }
        fail (std::string ("timed out waiting for ") + what);
    }

    /** Pixels of a window's pictures (row by row) inside `box` but not
        inside `except`, that differ between two pictures. */
    long differingPixels (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width,
                          std::initializer_list<Box> boxes, const Box* except)
    {
        if (a.size() != b.size() || width <= 0)
            return -1;

        long count = 0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            const int x = (int) (i % (size_t) width), y = (int) (i / (size_t) width);
            if (a[i] == b[i] || (except != nullptr && except->contains (x, y)))
                continue;
            for (const auto& box : boxes)
                if (box.contains (x, y))
                {
                    ++count;
                    break;
                }
        }
        return count;
    }

    /** After the first frame: until when the sound's controls and displays
        changed, and what the first frame showed of them otherwise than
        `seconds` later. */
    void watchSound (ScreenWatcher& screen, const ScreenWatcher::Area& area, const std::vector<std::uint32_t>& firstFrame,
                     double firstFrameAt, double seconds)
    {
        const auto soundBoxes = { soundPage };
        auto last = firstFrame;
        double lastChange = firstFrameAt;
        const double end = firstFrameAt + seconds * 1000.0;
        while (monotonicMs() < end)
        {
            checkChildRuns();
            const double at = monotonicMs();
            auto now = screen.grab (area);
            if (differingPixels (now, last, area.width, soundBoxes, &lamps) != 0)
            {
                lastChange = at;
                last = std::move (now);
            }
            sleepMs (2);
        }
        const auto settled = screen.grab (area);
        keepPicture (screen, area, "settled");

        const auto displayText = [&] (const std::vector<std::uint32_t>& window)
        {
            std::vector<std::uint32_t> display;
            for (int y = categoryDisplayY; y < categoryDisplayY + categoryDisplayHeight; ++y)
                for (int x = categoryDisplayX; x < categoryDisplayX + categoryDisplayWidth; ++x)
                    display.push_back (window[(size_t) (y * area.width + x)]);
            return ScreenWatcher::pixelsNear (display, categoryDisplayWidth, categoryDisplayWidth, categoryDisplayHeight, rowTextColour, 12);
        };

        std::printf ("sound_shown_ms %.1f\nfirst_frame_wrong_pixels %ld\nfirst_frame_lamp_pixels %ld\ndisplay_text_pixels %d %d\n",
                     lastChange - firstFrameAt,
                     differingPixels (firstFrame, settled, area.width, soundBoxes, &lamps),
                     differingPixels (firstFrame, settled, area.width, { lamps }, nullptr),
                     displayText (firstFrame), displayText (settled));
        std::fflush (stdout);
    }

    struct Options
    {
        double timeoutSeconds = 30.0;
        bool pointerAway = false, releaseInput = false;
        double soundSeconds = 0.0;
        bool librarian = false;
        double idleSettle = -1.0, idleSeconds = 0.0;
        int searches = 0;
        char** command = nullptr;
    };

    Options parse (int argc, char** argv)
    {
        Options o;
        for (int i = 1; i < argc; ++i)
        {
            const std::string a = argv[i];
            const auto next = [&] { if (i + 1 >= argc) fail ("missing value after " + a); return std::atof (argv[++i]); };
            if (a == "--timeout")         o.timeoutSeconds = next();
            else if (a == "--pointer-away")  o.pointerAway = true;
            else if (a == "--release-input") o.releaseInput = true;
            else if (a == "--sound")      o.soundSeconds = next();
            else if (a == "--librarian")  o.librarian = true;
            else if (a == "--idle")       { o.idleSettle = next(); o.idleSeconds = next(); }
            else if (a == "--search")     o.searches = (int) next();
            else if (a == "--")           { if (i + 1 < argc) o.command = argv + i + 1; break; }
            else                          fail ("unknown option " + a);
        }
        if (o.command == nullptr && ! o.releaseInput)
            fail ("usage: SorvantaWindowProbe [--timeout S] [--pointer-away] [--sound SECONDS] [--librarian] [--idle SETTLE SECONDS] "
                  "[--search COUNT] -- program [arguments], or --release-input");
        return o;
    }
}

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);

    ScreenWatcher screen;
    if (! screen.isReady())
        fail ("no X server with the test extension at DISPLAY");
    screenInUse = &screen;

    if (options.releaseInput)
    {
        screen.releaseAllInput();
        return 0;
    }

    screen.paintRoot();
    if (options.pointerAway)
        screen.movePointer (0, 0);

    for (int s : { SIGINT, SIGTERM, SIGHUP })
        std::signal (s, onSignal);

    const double start = monotonicMs();
    const pid_t pid = fork();
    if (pid < 0)
        fail ("fork failed");
    if (pid == 0)
    {
        setpgid (0, 0);
        execvp (options.command[0], options.command);
        std::fprintf (stderr, "SorvantaWindowProbe: cannot start %s: %s\n", options.command[0], std::strerror (errno));
        _exit (127);
    }
    setpgid (pid, pid);
    child = pid;

    // The first frame: the window's whole area painted over the root's colour.
    unsigned long window = 0;
    ScreenWatcher::Area area;
    for (;;)
    {
        checkChildRuns();
        if (monotonicMs() - start > options.timeoutSeconds * 1000.0)
            fail ("no painted window after " + std::to_string ((int) options.timeoutSeconds) + " s");

        if (auto found = screen.findWindowOf (pid, &window))
        {
            if (screen.paintedShare (*found) >= 0.9)
            {
                const double seenAt = monotonicMs();
                const double cpu = processCpuSeconds (pid);
                area = *found;
                const auto firstFrame = screen.grab (area);
                keepPicture (screen, area, "first-frame");
                std::printf ("first_frame_ms %.1f\nfirst_frame_cpu_s %.3f\nwindow %dx%d\n", seenAt - start, cpu, area.width, area.height);
                std::fflush (stdout);
                if (options.soundSeconds > 0.0)
                    watchSound (screen, area, firstFrame, seenAt, options.soundSeconds);
                break;
            }
        }
        sleepMs (1);
    }

    const auto rows = area.sub (rowsX, rowsY, rowsWidth, rowsHeight);
    const auto field = area.sub (searchX, searchY, searchWidth, searchHeight);

    if (options.librarian)
    {
        // The main page settles first, so the change seen next is the page switch.
        const auto before = waitUntilSettled (screen, rows, 500, 30000, false, "the main page to settle");
        screen.click (area.x + librarianButtonX, area.y + librarianButtonY);
        const double end = monotonicMs() + 10000;
        while (screen.grab (rows) == before)
        {
            checkChildRuns();
            if (monotonicMs() > end)
                fail ("the librarian page did not open");
            sleepMs (10);
        }
        waitUntilSettled (screen, rows, 1500, 120000, true, "the preset table's rows");
        keepPicture (screen, area, "librarian");
    }

    if (options.idleSettle >= 0.0)
    {
        sleepMs (options.idleSettle * 1000.0);
        checkChildRuns();
        const double cpu0 = processCpuSeconds (pid), t0 = monotonicMs();
        sleepMs (options.idleSeconds * 1000.0);
        checkChildRuns();
        const double cpu1 = processCpuSeconds (pid), t1 = monotonicMs();
        std::printf ("idle_cpu_percent %.2f\n", 100.0 * (cpu1 - cpu0) / ((t1 - t0) / 1000.0));
        std::fflush (stdout);
    }

    if (options.searches > 0)
    {
        screen.click (field.x + field.width / 2, field.y + field.height / 2);
        screen.focus (window);
        sleepMs (300);

        for (int k = 0; k < options.searches; ++k)
        {
            const std::string letter = searchKeys[(size_t) k % std::size (searchKeys)];
            const auto fullRows = waitUntilSettled (screen, rows, 300, 20000, true, "the rows before a keystroke");
            const auto emptyField = screen.grab (field);

            // The caret's blinking changes a column or two; a letter more.
            double rowsMs = -1.0, echoMs = -1.0;
            const double typed = monotonicMs();
            screen.keyDown (letter);
            while (rowsMs < 0.0 || echoMs < 0.0)
            {
                // Each time is taken before its picture is asked for: the
                // server answers with what it holds at some point after.
                double now = monotonicMs() - typed;
                if (now > 5000.0)
                    fail (rowsMs < 0.0 ? "the rows did not change after a keystroke" : "the search field did not show the letter");
                if (echoMs < 0.0 && ScreenWatcher::changedColumns (screen.grab (field), emptyField, field.width) >= 4)
                    echoMs = now;
                now = monotonicMs() - typed;
                if (rowsMs < 0.0 && screen.grab (rows) != fullRows)
                    rowsMs = now;
                usleep (200);
            }
            screen.keyUp (letter);
            keepPicture (screen, area, "search-" + std::to_string (k));
            std::printf ("search_ms %.1f %.1f\n", rowsMs, echoMs);
            std::fflush (stdout);

            // Back to the whole table for the next letter.
            waitUntilSettled (screen, rows, 300, 20000, false, "the filtered rows");
            screen.key ("BackSpace");
            const double end = monotonicMs() + 5000;
            while (screen.grab (rows) != fullRows && monotonicMs() < end)
            {
                checkChildRuns();
                sleepMs (10);
            }
        }
    }

    stopChild();
    return 0;
}
