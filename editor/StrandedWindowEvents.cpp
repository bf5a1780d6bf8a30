// The X headers and JUCE's X window system come with JUCE's header only when
// asked for before it is first included.
#include <juce_core/system/juce_TargetPlatform.h>
#if JUCE_LINUX || JUCE_BSD
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "editor/StrandedWindowEvents.h"

void StrandedWindowEvents::dispatch (juce::Component& windowContent)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = windowContent.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    // Nothing can be done without a window on the screen and an open connection; a component not
    // yet shown has no peer.
    if (peer == nullptr || windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // QueuedAlready counts only what Xlib has read already and does not read the connection, so
    // the usual poll with nothing waiting ends here.
    if (x.xEventsQueued (display, QueuedAlready) == 0)
        return;

    // A message type of our own, which JUCE's windows ignore.
    static const auto wakeUp = x.xInternAtom (display, "SORVANTA_DISPATCH_QUEUED_EVENTS", False);

    // An empty ClientMessage to the window itself: its arrival puts data on the connection, which
    // wakes JUCE's reader, and the reader then takes everything queued.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) peer->getNativeHandle();
    event.xclient.message_type = wakeUp;
    event.xclient.format = 32;
    x.xSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    // Without the flush the message could sit in Xlib's output buffer, and then nothing would wake
    // the reader.
    x.xFlush (display);
   #else
    juce::ignoreUnused (windowContent);
   #endif
}

void StrandedWindowEvents::waitUntilDrawn (juce::Component& windowContent)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // The round trip returns once the server has handled every request sent so far; the block
        // gives the lock back before dispatch takes it again.
        juce::X11Symbols::getInstance()->xSync (windowSystem->getDisplay(), False);
    }
    // Events that arrived during the sync sit in Xlib's queue, so they are handed on here.
    dispatch (windowContent);
   #else
    juce::ignoreUnused (windowContent);
   #endif
}

void StrandedWindowEvents::flushDrawing()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    juce::XWindowSystemUtilities::ScopedXLock lock;
    // This only sends; unlike waitUntilDrawn it does not wait for the server to answer.
    juce::X11Symbols::getInstance()->xFlush (windowSystem->getDisplay());
   #endif
}
