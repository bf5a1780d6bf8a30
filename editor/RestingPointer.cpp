#include "editor/RestingPointer.h"

void RestingPointer::catchUp (juce::Component& windowContent)
{
    auto* peer = windowContent.getPeer();
    if (peer == nullptr)
        return;

    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    if (mouse.isDragging() || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return;

    // Only what JUCE counts as inside this window: the window system has told
    // it the pointer came in and has not told it that it left.
    auto& window = peer->getComponent();
    auto* under = mouse.getComponentUnderMouse();
    if (under == nullptr || (under != &window && ! window.isParentOf (under)))
        return;

    const auto screenPosition = mouse.getScreenPosition();
    const auto inWindow = window.getLocalPoint (nullptr, screenPosition);
    auto* atPointer = window.contains (inWindow) ? window.getComponentAt (inWindow) : nullptr;
    if (atPointer == under)
        return;

    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPosition),
                            juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}
