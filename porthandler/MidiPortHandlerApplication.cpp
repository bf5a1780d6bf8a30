/*
 * Creates the handler at start and quits when it asks. A system quit request closes its ports
 * before quitting.
 */
#include "porthandler/MidiPortHandlerApplication.h"

void MidiPortHandlerApplication::initialise (const juce::String&)
{
    handler = std::make_unique<MidiPortHandler>();
    handler->onQuit = [] { quit(); };
}

void MidiPortHandlerApplication::shutdown()
{
    handler.reset();
}

void MidiPortHandlerApplication::systemRequestedQuit()
{
    if (handler != nullptr)
        handler->closePorts();

    quit();
}
