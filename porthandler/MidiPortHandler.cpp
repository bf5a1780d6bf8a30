#include "porthandler/MidiPortHandler.h"
#include "model/DataLocations.h"
#include "model/InputChecks.h"
#include "model/MidiDevices.h"
#include "model/PipeLocation.h"
#include "model/SettingsFile.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <poll.h>
 #include <unistd.h>
#endif

/*  JUCE's pipe connection takes one time-out for reading and writing alike. A
    short one ends its reading thread after that long without a block, so no
    command would be read after the first quiet moment; an endless one lets a
    write wait for ever when no editor is there. So the connection reads without
    a time-out, and blocks are written here, each with its own limit. */

namespace
{
   #if ! JUCE_WINDOWS
    /** The FIFO that JUCE's pipe server writes and its client reads; the
        pipe's path is a full one (PipeLocation), or empty when there is none. */
    juce::String getServerToClientFifo (const juce::String& pipePath)
    {
        return pipePath.isNotEmpty() ? pipePath + "_out" : juce::String();
    }

    /** Opened for each block and closed again: with no reader the open fails at
        once, and holding no descriptor between blocks lets the FIFO's buffer
        (and anything a departed client left in it) go away with that client,
        so the next client starts on a clean stream. JUCE's pipe has already
        made SIGPIPE harmless for the process. */
    bool writeWholeBlock (const juce::String& fifo, const void* data, size_t size, int timeoutMs)
    {
        const int fd = ::open (fifo.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
        auto* bytes = static_cast<const char*> (data);
        size_t written = 0;

        while (written < size)
        {
            const auto n = ::write (fd, bytes + written, size - written);

            if (n > 0)
            {
                written += (size_t) n;
                continue;
            }

            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                break;

            const auto now = juce::Time::getMillisecondCounter();
            if (now >= deadline)
                break;

            pollfd p { fd, POLLOUT, 0 };
            ::poll (&p, 1, (int) (deadline - now));
        }

        ::close (fd);
        return written == size;
    }
   #endif
}

MidiPortHandler::MidiPortHandler (const juce::String& name)
    : MidiPortHandler (name, Timing())
{
}

MidiPortHandler::MidiPortHandler (const juce::String& name, Timing t)
    : juce::InterprocessConnection (true, blockHeaderNumber),
      pipeName (PipeLocation::getPath (name)),
      timing (t),
      inputNames (MidiDevices::getInputNames()),
      outputNames (MidiDevices::getOutputNames()),
      settings (openSettings())
{
    if (pipeName.isNotEmpty())   // without a private place no editor can reach us, and we quit
        createPipe (pipeName, -1);   // reads wait as long as it takes: see above
    startTimer (keepAliveTimer, timing.keepAliveMs);
}

MidiPortHandler::~MidiPortHandler()
{
    stopTimer (quitTimer);
    stopTimer (keepAliveTimer);
    closePorts();   // the input's callbacks end before the pipe goes
    disconnect (-1, Notify::no);
}

std::unique_ptr<juce::PropertiesFile> MidiPortHandler::openSettings()
{
    // The plug-ins' settings file: read for the instrument's channel, never written.
    return SettingsFile::openToRead (DataLocations::pluginApplicationName);
}

//==============================================================================
bool MidiPortHandler::retryFor (const std::function<bool()>& attempt) const
{
    // Windows may refuse a port for a moment after another program let it go.
    const int interval = juce::jmax (1, timing.retryIntervalMs);

    for (int waited = 0;; waited += interval)
    {
        if (attempt())
            return true;

        if (waited + interval > timing.retryForMs)
            return false;

        juce::Thread::sleep (interval);
    }
}

bool MidiPortHandler::openMidiIn (const juce::String& name)
{
    // Destroying the port waits for a running callback; the callback never
    // waits for the message thread, so this cannot hang.
    midiInput.reset();

    const int index = inputNames.indexOf (name);
    std::unique_ptr<MidiInputPort> opened;

    if (! retryFor ([&] { opened = MidiDevices::openInput (index, *this); return opened != nullptr; }))
        return false;

    opened->start();
    midiInput = std::move (opened);
    return true;
}

bool MidiPortHandler::openMidiOut (const juce::String& name)
{
    midiOutput.reset();

    // An unknown name fails; it does not fall back to some default device.
    const int index = outputNames.indexOf (name);
    std::unique_ptr<MidiOutputPort> opened;

    if (! retryFor ([&] { opened = MidiDevices::openOutput (index); return opened != nullptr; }))
        return false;

    midiOutput = std::move (opened);
    return true;
}

void MidiPortHandler::sendToOutput (const juce::MidiMessage& message)
{
    if (midiOutput != nullptr)
        midiOutput->sendMessageNow (message);
}

void MidiPortHandler::closePorts()
{
    midiInput.reset();
    midiOutput.reset();
}

//==============================================================================
void MidiPortHandler::connectionMade()
{
    stopTimer (quitTimer);
}

void MidiPortHandler::connectionLost()
{
    if (! quitRequested)
        startTimer (quitTimer, timing.quitAfterLostMs);
}

void MidiPortHandler::messageReceived (const juce::MemoryBlock& block)
{
    if (block.isEmpty())
        return;

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto type = bytes[0];
    const auto* data = bytes + 1;
    const auto size = block.getSize() - 1;

    // Nothing reads a block's data before it has passed its check: JUCE's
    // strings copy past their end on malformed UTF-8, and a MIDI message
    // shorter than its status byte says would be read past what arrived.
    if (type == 0)
    {
        if (InputChecks::isValidText (data, size))
            handleText (juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size));
    }
    else if ((type == 1 || type == 2) && InputChecks::isCompleteMidiMessage (data, size))
    {
        // System messages (SysEx among them) keep their first byte.
        juce::MidiMessage message (data, (int) size);
        message.setChannel (getInstrumentChannel());
        sendToOutput (message);
    }
}

void MidiPortHandler::handleText (const juce::String& text)
{
    static const juce::String openOut ("openMidiOut::"), openIn ("openMidiIn::");

    if (text == "quit")
    {
        startTimer (keepAliveTimer, timing.keepAliveMs);
    }
    else if (text.startsWith (openOut))
    {
        reply (openMidiOut (text.substring (openOut.length())) ? "openMidiOut-OK" : "openMidiOut-FAIL");
    }
    else if (text.startsWith (openIn))
    {
        reply (openMidiIn (text.substring (openIn.length())) ? "openMidiIn-OK" : "openMidiIn-FAIL");
    }
    else if (text.startsWith ("reloadProperties"))
    {
        // The editor has saved a new channel.
        settings = openSettings();
    }
}

int MidiPortHandler::getInstrumentChannel() const
{
    // Missing, empty or not a number reads 0; limited before adding so that no
    // value on disk can overflow.
    const auto stored = settings->getValue ("MIDI_CH_IN").getLargeIntValue();
    return (int) juce::jlimit<juce::int64> (0, 15, stored) + 1;
}

void MidiPortHandler::reply (const juce::String& text)
{
    sendTyped (0, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

//==============================================================================
void MidiPortHandler::timerCallback (int timerID)
{
    if (timerID == quitTimer)
    {
        requestQuit();
    }
    else if (timerID == keepAliveTimer)
    {
        const juce::String text (keepAliveText);

        // Nobody to hear it, or a pipe that no longer reads: the editor is gone.
        if (! sendBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            requestQuit();
    }
}

void MidiPortHandler::requestQuit()
{
    stopTimer (quitTimer);
    stopTimer (keepAliveTimer);
    quitRequested = true;

    if (onQuit != nullptr)
        onQuit();
}

void MidiPortHandler::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // Unchanged: the editor wants to see the instrument's own channel.
    sendTyped (1, message.getRawData(), (size_t) message.getRawDataSize());
}

//==============================================================================
bool MidiPortHandler::sendTyped (juce::uint8 type, const void* data, size_t size)
{
    juce::MemoryBlock payload (1 + size);
    payload[0] = (char) type;
    if (size > 0)
        payload.copyFrom (data, 1, size);

    return sendBlock (payload.getData(), payload.getSize());
}

bool MidiPortHandler::sendBlock (const void* payload, size_t size)
{
    if (! isConnected())
        return false;

    juce::MemoryOutputStream block (8 + size);
    block.writeInt ((int) blockHeaderNumber);   // little-endian, as JUCE frames its blocks
    block.writeInt ((int) size);
    block.write (payload, size);

    const std::lock_guard<std::mutex> guard (writeLock);

   #if JUCE_WINDOWS
    auto* pipe = getPipe();
    return pipe != nullptr
        && pipe->write (block.getData(), (int) block.getDataSize(), timing.writeTimeoutMs) == (int) block.getDataSize();
   #else
    return writeWholeBlock (getServerToClientFifo (pipeName), block.getData(), block.getDataSize(), timing.writeTimeoutMs);
   #endif
}
