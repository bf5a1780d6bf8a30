#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

/** Another program dragging files in, as a file manager does: a small X
    client that offers files through the X server's drag-and-drop protocol
    (XDND) to the window at a point of the screen and drops them there. Each
    file is named by its bytes, as the file system holds them, and offered
    as a file:// URI with every byte but letters, digits, "/" and "-._~"
    percent-encoded, one URI a line (text/uri-list).

    Message thread only: while it waits for the target's answers the message
    loop runs, so a window of this process can answer. */
class XdndDragSource
{
public:
    XdndDragSource();
    ~XdndDragSource();

    /** False when $DISPLAY has no server. */
    bool isReady() const noexcept     { return display != nullptr; }

    /** Drags the files over the point (screen coordinates) and lets go.
        True once the window there took the drag and said it has finished
        with the drop; it may then still act on it, a message later. */
    bool drop (const std::vector<std::string>& paths, juce::Point<int> screenPosition);

    /** The text the drag hands over for these paths. */
    static std::string uriList (const std::vector<std::string>& paths);

private:
    unsigned long targetAt (juce::Point<int> screenPosition, long& version) const;
    void send (unsigned long target, unsigned long type, long l1, long l2, long l3, long l4);
    void handleEvents (const std::string& data);

    struct _XDisplay* display = nullptr;
    unsigned long window = 0;
    unsigned long aware = 0, enter = 0, position = 0, status = 0, leave = 0, dropped = 0, finished = 0,
                  selection = 0, copy = 0, uriListType = 0;

    int statusReplies = 0, dataRequests = 0;
    bool accepted = false, finishedSeen = false;

    JUCE_DECLARE_NON_COPYABLE (XdndDragSource)
};
