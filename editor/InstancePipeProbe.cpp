#include "editor/InstancePipeProbe.h"
#include "model/PipeLocation.h"

namespace
{
    /** A client of the pipe whose callbacks stay on the probe's thread. */
    struct ProbeConnection : juce::InterprocessConnection
    {
        ProbeConnection() : juce::InterprocessConnection (false) {}
        ~ProbeConnection() override     { disconnect (-1, Notify::no); }

        void connectionMade() override {}
        void connectionLost() override {}
        void messageReceived (const juce::MemoryBlock&) override {}
    };
}

InstancePipeProbe::InstancePipeProbe (std::function<void()> found)
    : juce::Thread ("Instance pipe probe"),
      onFound (std::move (found))
{
}

InstancePipeProbe::~InstancePipeProbe()
{
    // A look under way ends by itself within the pipe's time-outs.
    stopThread (-1);
    cancelPendingUpdate();
}

void InstancePipeProbe::probe (const juce::String& pipePath)
{
    // No files, no editor: the common case costs two stat calls.
    if (isThreadRunning() || ! PipeLocation::fifosExist (pipePath))
        return;

    path = pipePath;
    startThread();
}

void InstancePipeProbe::run()
{
    // FIFOs left behind by an editor that died take no message: the write
    // finds no reader and gives up after the time-out.
    ProbeConnection connection;
    if (! connection.connectToPipe (path, 50))
        return;

    // An empty message only proves that a plug-in editor holds the pipe.
    const bool answered = connection.sendMessage (juce::MemoryBlock());
    connection.disconnect (-1, juce::InterprocessConnection::Notify::no);

    if (answered)
        triggerAsyncUpdate();
}

void InstancePipeProbe::handleAsyncUpdate()
{
    if (onFound != nullptr)
        onFound();
}
