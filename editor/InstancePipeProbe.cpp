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
    startThread();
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
    if (looking.load() || ! PipeLocation::fifosExist (pipePath))
        return;

    {
        const juce::ScopedLock sl (pathLock);
        path = pipePath;
    }
    looking = true;
    notify();
}

void InstancePipeProbe::run()
{
    while (! threadShouldExit())
    {
        wait (-1);
        if (threadShouldExit())
            return;
        if (! looking.load())
            continue;

        juce::String pipePath;
        {
            const juce::ScopedLock sl (pathLock);
            pipePath = path;
        }

        if (connectAndSend (pipePath))
            triggerAsyncUpdate();

        looking = false;
    }
}

bool InstancePipeProbe::connectAndSend (const juce::String& pipePath)
{
    // FIFOs left behind by an editor that died take no message: the write
    // finds no reader and gives up after the time-out.
    ProbeConnection connection;
    if (! connection.connectToPipe (pipePath, 50))
        return false;

    // An empty message only proves that a plug-in editor holds the pipe.
    const bool answered = connection.sendMessage (juce::MemoryBlock());
    connection.disconnect (-1, juce::InterprocessConnection::Notify::no);
    return answered;
}

void InstancePipeProbe::handleAsyncUpdate()
{
    if (onFound != nullptr)
        onFound();
}
