/*
 * Plays the source side of an XDND drag for tests, on its own X connection with an unmapped 1x1
 * window that owns XdndSelection and receives the target's replies. drop() drives one drag:
 * targetAt finds the window under the point that advertises XdndAware, send posts enter and
 * position, and handleEvents, polled by drop, serves the paths as a text/uri-list and records
 * status and finished replies in counters and flags that drop resets and reads. When no display
 * opens, display stays null and the destructor and drop do nothing.
 */
#include "tests/XdndDragSource.h"
#include "tests/TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
    // The highest protocol version offered; drop uses the lower of this and the target's.
    constexpr long ourVersion = 5;

    // Characters copied into a URI unchanged; every other byte of a path except '/' is
    // percent-encoded.
    bool isUnreserved (unsigned char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~';
    }
}

XdndDragSource::XdndDragSource()
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    // Never mapped: it owns the selection and hears the target's answers.
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), -10, -10, 1, 1, 0, 0, 0);

    const auto atom = [this] (const char* name) { return XInternAtom (display, name, False); };
    aware = atom ("XdndAware");
    enter = atom ("XdndEnter");
    position = atom ("XdndPosition");
    status = atom ("XdndStatus");
    leave = atom ("XdndLeave");
    dropped = atom ("XdndDrop");
    finished = atom ("XdndFinished");
    selection = atom ("XdndSelection");
    copy = atom ("XdndActionCopy");
    uriListType = atom ("text/uri-list");
}

XdndDragSource::~XdndDragSource()
{
    if (display == nullptr)
        return;

    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

std::string XdndDragSource::uriList (const std::vector<std::string>& paths)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string list;
    for (const auto& path : paths)
    {
        list += "file://";
        for (const auto c : path)
        {
            // Taken as unsigned so bytes above 127, as in UTF-8 names, split into their high and
            // low halves without going negative.
            const auto byte = (unsigned char) c;
            if (byte == '/' || isUnreserved (byte))
                list += c;
            else
                list += { '%', hex[byte >> 4], hex[byte & 15] };
        }
        list += "\r\n";
    }
    return list;
}

unsigned long XdndDragSource::targetAt (juce::Point<int> at, long& version) const
{
    // Down the windows that hold the point, to the first that takes drags
    // (a window manager's frame does not; the program's window inside it does).
    const auto root = DefaultRootWindow (display);
    ::Window current = root, child = 0;
    int x = 0, y = 0;
    // Each call gives the child of current that holds the point, given in root coordinates, so the
    // walk descends one level at a time until no child holds it; version is written only when a
    // window is found.
    while (XTranslateCoordinates (display, root, current, at.x, at.y, &x, &y, &child) != 0 && child != 0)
    {
        current = child;

        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, current, aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &left, &data) == Success
            && data != nullptr)
        {
            // The property must be a single 32-bit item, which Xlib hands back as a long.
            const bool found = format == 32 && items == 1;
            if (found)
                version = *reinterpret_cast<const long*> (data);
            XFree (data);
            if (found)
                return current;
        }
    }
    return None;
}

void XdndDragSource::send (unsigned long target, unsigned long type, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    // Every message carries this source's window in l[0], where the target sends its replies.
    event.xclient.data.l[0] = (long) window;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent (display, target, False, NoEventMask, &event);
    XFlush (display);
}

void XdndDragSource::handleEvents (const std::string& data)
{
    // Only events already queued are handled, so this never blocks; drop calls it again on each
    // poll of its waits.
    while (XPending (display) > 0)
    {
        XEvent event {};
        XNextEvent (display, &event);

        if (event.type == SelectionRequest)
        {
            // The target asks for the files: they go into the property it names.
            const auto& request = event.xselectionrequest;
            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = display;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            // A reply left with property None tells the requestor the conversion was refused, as
            // for any type other than text/uri-list.
            reply.xselection.property = None;
            if (request.target == uriListType && request.property != None)
            {
                XChangeProperty (display, request.requestor, request.property, uriListType, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char*> (data.data()), (int) data.size());
                reply.xselection.property = request.property;
                ++dataRequests;
            }
            XSendEvent (display, request.requestor, False, NoEventMask, &reply);
            XFlush (display);
        }
        else if (event.type == ClientMessage && event.xclient.message_type == status)
        {
            ++statusReplies;
            // Bit 0 of l[1] in XdndStatus says whether the target takes the drop; the latest
            // status wins.
            accepted = (event.xclient.data.l[1] & 1) != 0;
        }
        else if (event.type == ClientMessage && event.xclient.message_type == finished)
        {
            finishedSeen = true;
        }
    }
}

bool XdndDragSource::drop (const std::vector<std::string>& paths, juce::Point<int> at)
{
    if (display == nullptr)
        return false;

    long targetVersion = 0;
    const auto target = targetAt (at, targetVersion);
    if (target == None)
        return false;

    const auto data = uriList (paths);
    // Reset so replies counted during an earlier drop do not end this one's waits.
    statusReplies = dataRequests = 0;
    accepted = finishedSeen = false;
    // Owned before the enter is sent, so the target's request for the data finds this window.
    XSetSelectionOwner (display, selection, window, CurrentTime);

    // Enter with our one type, then the pointer's place; once the target has
    // answered and taken the files, the button is let go there.
    const auto version = juce::jmin (ourVersion, targetVersion);
    // The version goes in the top byte, 5 giving 0x05000000; the one type is in l2 and the other
    // type slots are None.
    send (target, enter, version << 24, (long) uriListType, None, None);
    // x goes in the high 16 bits and y in the low, so (100, 50) gives 0x00640032.
    send (target, position, 0, (at.x << 16) | at.y, CurrentTime, (long) copy);

    // Dropping needs both a status and a served data request; the target is sent a leave when
    // either is missing or it refuses.
    const auto answered = waitFor ([&] { handleEvents (data); return statusReplies > 0 && dataRequests > 0; }, 20000);
    if (! answered || ! accepted)
    {
        send (target, leave, 0, 0, 0, 0);
        return false;
    }

    send (target, dropped, 0, CurrentTime, 0, 0);
    waitFor ([&] { handleEvents (data); return finishedSeen; }, 20000);
    // The selection is released whether or not finished arrived, and the result reports only that
    // arrival.
    XSetSelectionOwner (display, selection, None, CurrentTime);
    XFlush (display);
    return finishedSeen;
}
