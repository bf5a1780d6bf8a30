#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/** A stand-in for the instrument at the other end of the MIDI cable.

    It keeps the instrument's memory (edit buffer, 128 stored slots, global
    settings, CV mapping), answers the SysEx message set, follows control and
    program changes on its receive channel, and can turn its own knobs.

    It deliberately shares no code with the editor's own preset and controller
    handling: it is the second opinion that tests hold the editor against, so
    its word packing, header layouts and controller decoding are written again
    here from the protocol.

    Threads: receive() and every test call may come from any thread. Incoming
    messages and knob turns are queued and handled in order on the simulator's
    own thread, which is also the only thread that calls the output callback,
    as a MIDI input device would. The callback is never called while the
    simulator's state is locked, so it may call receive() and the getters. */
class SimulatedSorvanta
{
public:
    static constexpr int numPresetWords = 116;
    static constexpr int numSlots = 128;
    static constexpr int numGlobalWords = 50;

    static constexpr int presetMessageSize = 381;
    static constexpr int bankMessageSize = 46625;
    static constexpr int globalsMessageSize = 183;
    static constexpr int cvMappingReplySize = 25;

    /** Global words the simulator itself relies on. */
    static constexpr int releaseModeWord = 2;
    static constexpr int midiChannelInWord = 5;
    static constexpr int firstFirmwareWord = 23;   // three words: major, minor, patch

    /** MIDI cable speed: 31,250 baud, ten bits per byte. */
    static constexpr int cableBytesPerSecond = 3125;

    using PresetWords = std::array<std::uint16_t, (size_t) numPresetWords>;
    using GlobalWords = std::array<std::uint16_t, (size_t) numGlobalWords>;
    using Output = std::function<void (const juce::MidiMessage&)>;

    /** Starts with a factory bank (every slot different, valid checksums), the
        edit buffer holding slot 0, default global settings with firmware
        1.0.2, and an empty CV mapping. */
    SimulatedSorvanta();

    /** Stops the simulator's thread; no callback runs once this returns.
        Messages still queued are dropped. */
    ~SimulatedSorvanta();

    /** Sets where the simulator's messages go. When this returns, the previous
        callback is neither running nor called again. Must not be called from
        inside the callback itself. */
    void setOutput (Output newOutput);

    /** Hands the simulator one message from the cable. Any thread. */
    void receive (const juce::MidiMessage& message);

    //==============================================================================
    // Front panel

    /** Turns the knob (or flips the switch) of the sound parameter whose
        value lives in edit-buffer word `wordIndex`, to `wordValue` in the
        word's own units (0..16383 for continuous parameters, the entry number
        for stepped ones and switches; clamped to the parameter's range). The
        edit buffer changes and the parameter's control change(s) go out on the
        receive channel, 14-bit parameters as an MSB/LSB pair.
        Returns false, and does nothing, when no parameter lives in that word. */
    bool turnKnob (int wordIndex, int wordValue);

    //==============================================================================
    // Reading and presetting the instrument's memory. Setters act at once;
    // getters see every queued message that has been handled.

    PresetWords getEditBuffer() const;
    PresetWords getSlot (int slot) const;          // all zero for a slot outside 0..127
    GlobalWords getGlobals() const;
    std::array<int, 3> getCvMapping() const;       // parameter SysexIDs of slots 78, 79, 7B
    int getReleaseMode() const;
    int getReceiveChannel() const;                 // 1..16

    void setEditBuffer (const PresetWords& words);
    void setSlot (int slot, const PresetWords& words);
    void setGlobal (int wordIndex, std::uint16_t value);

    /** Every message the simulator has handled, in order. */
    std::vector<juce::MidiMessage> getReceivedMessages() const;
    void clearReceivedMessages();

    /** Waits until everything queued so far has been handled and answered.
        Returns false on time-out. */
    bool waitUntilIdle (int timeoutMilliseconds = 5000) const;

    //==============================================================================
    // Faults

    enum class Reply
    {
        bankDump,
        editBufferDump,
        storedPresetDump,
        globalsDump,
        cvMappingReply,
        storeAcknowledge,
        releaseModeEcho
    };
    static constexpr size_t numReplyKinds = (size_t) Reply::releaseModeEcho + 1;

    struct ReplyFault
    {
        bool drop = false;        // never send this reply
        int size = -1;            // resize to this many bytes (F7 kept last); -1 keeps the right size
        int delayMilliseconds = 0;
    };

    /** Applies to every later reply of that kind. A delay holds up the
        simulator's thread, as a busy instrument would hold up its port. */
    void setReplyFault (Reply kind, ReplyFault fault);
    void setFaultForAllReplies (ReplyFault fault);
    void clearReplyFaults();

    /** When on, every outgoing message leaves only after the time its bytes
        take on a MIDI cable (size / 3,125 seconds). Off by default. */
    void setCablePacing (bool shouldPace);

private:
    struct Task
    {
        enum class Kind { incoming, knob };
        Kind kind;
        juce::MidiMessage message;
        int wordIndex = 0, wordValue = 0;
    };

    struct Outgoing
    {
        juce::MidiMessage message;
        int delayMilliseconds = 0;
    };

    void run();
    void enqueue (Task task);
    std::vector<Outgoing> handle (const Task& task);
    void handleSysex (const std::uint8_t* data, int size, std::vector<Outgoing>& out);
    void handleChannelMessage (const juce::MidiMessage& message);
    void addReply (Reply kind, std::vector<std::uint8_t> bytes, std::vector<Outgoing>& out) const;
    void deliver (const Outgoing& outgoing);
    bool sleepUnlessStopping (double milliseconds);
    void restoreDefaultGlobals();
    void appendToLog (const juce::MidiMessage& message) const;

    // The instrument's memory, the record of what it received and the fault
    // settings; guarded by stateLock.
    mutable std::mutex stateLock;
    PresetWords editBuffer {};
    std::array<PresetWords, (size_t) numSlots> slots {};
    GlobalWords globals {};
    std::array<int, 3> cvMapping {};
    std::vector<juce::MidiMessage> received;
    std::array<ReplyFault, numReplyKinds> faults {};
    bool cablePacing = false;

    // Work handed to the simulator's thread; guarded by queueLock.
    mutable std::mutex queueLock;
    mutable std::condition_variable queueChanged;
    std::deque<Task> queue;
    int unfinishedTasks = 0;
    bool stopping = false;

    std::mutex outputLock;   // held while the callback runs, so setOutput can wait it out
    Output output;

    juce::File logFile;      // from SORVANTA_SIMULATOR_LOG; empty when not logging

    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (SimulatedSorvanta)
};
