/*
 * Simulates the instrument's MIDI behaviour: incoming messages and simulated knob turns are queued
 * and handled one at a time on a worker thread. That thread updates an edit buffer, stored slots,
 * global words and a CV mapping, and builds SysEx or control-change replies. Three mutexes split
 * the shared state: queueLock guards the queue, the stop flag and the count of unfinished tasks;
 * stateLock guards the instrument's data, the faults and the pacing flag; outputLock guards the
 * output callback. Each SysEx reply passes through a per-kind fault (dropped, resized or delayed)
 * and optional cable pacing before it reaches the output. waitUntilIdle lets a caller wait until
 * everything queued has been handled and delivered.
 */
#include "simulator/SimulatedSorvanta.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
    using Bytes = std::vector<std::uint8_t>;

    constexpr std::uint8_t sysexStart = 0xF0, sysexEnd = 0xF7;
    constexpr std::uint8_t manufacturer = 0x04, device = 0x08;
    // Packed words begin at this byte offset; the bytes before it are header bytes.
    constexpr int headerSize = 32;     // every preset, bank and globals message
    // Slot i of a bank message starts at headerSize + 364 * i; for i = 2 that is byte 760.
    constexpr int bankSlotStride = 364; // 348 packed bytes plus 16 unused
    constexpr int checksumWord = 115;
    constexpr int wordMaximum14Bit = 16383;

    //==============================================================================
    // How each sound parameter travels as control changes. The word is the
    // parameter's place in a preset; msb is the controller the value (or its
    // high half) arrives on, lsb the low half of a 14-bit pair (0: none).

    enum class Encoding { pair14, sevenBit, onOff, stepped };

    // minimum and maximum bound the word value; decoding and knob turns clamp into them.
    struct Knob
    {
        int word, msb, lsb;
        Encoding encoding;
        double step;     // controller value per entry (stepped only)
        int offset;      // added to a stepped controller value
        int minimum, maximum;
    };

    // Continuous knobs span the full 14-bit range on an MSB/LSB controller pair.
    constexpr Knob continuous (int word, int msb, int lsb)  { return { word, msb, lsb, Encoding::pair14, 0.0, 0, 0, wordMaximum14Bit }; }
    constexpr Knob sevenBit (int word, int cc)              { return { word, cc, 0, Encoding::sevenBit, 0.0, 0, 0, wordMaximum14Bit }; }
    constexpr Knob onOff (int word, int cc)                 { return { word, cc, 0, Encoding::onOff, 0.0, 0, 0, 1 }; }
    // Stepped knobs hold entries 0 to lastEntry. Entries are step controller units apart, shifted
    // up by offset.
    constexpr Knob stepped (int word, int cc, double step, int lastEntry, int offset = 0)
    {
        return { word, cc, 0, Encoding::stepped, step, offset, 0, lastEntry };
    }

    // Lookups by word or controller scan this table in order and return the first match.
    constexpr Knob knobs[] =
    {
        continuous (18, 28, 60), continuous (19, 29, 61), continuous (20, 30, 62), continuous (21, 31, 63),   // volume EG
        continuous (22, 23, 55), continuous (23, 24, 56), continuous (24, 25, 57), continuous (25, 26, 58),   // filter EG
        continuous (26, 15, 47), continuous (27, 16, 48),                                                     // VCO levels
        stepped (28, 70, 64.0, 1), stepped (29, 71, 64.0, 1),                                                 // waveforms
        continuous (30, 17, 49), continuous (31, 18, 50),                                                     // VCO2 frequency, beat
        onOff (32, 80), onOff (33, 81),                                                                       // hard sync, reset
        continuous (34, 19, 51), continuous (35, 21, 53), continuous (36, 22, 54), continuous (37, 20, 52),   // filter
        sevenBit (38, 89), sevenBit (39, 90),                                                                 // velocity sensitivities
        stepped (40, 73, 43.0, 2),                                                                            // trigger mode
        onOff (41, 72),                                                                                       // release
        stepped (42, 91, 43.0, 2),                                                                            // key priority
        stepped (43, 85, 16.0, 5),                                                                            // LFO shape
        continuous (44, 3, 35),                                                                               // LFO rate
        stepped (45, 86, 6.095, 20, 1),                                                                       // LFO clock divider
        onOff (46, 87), onOff (47, 82),                                                                       // LFO sync, KB trigger
        continuous (51, 12, 44), continuous (52, 13, 45),                                                     // LFO amounts
        stepped (53, 107, 16.0, 7), stepped (54, 108, 16.0, 7),                                               // bend up, down
        onOff (55, 65), onOff (56, 83),                                                                       // glide, legato glide
        continuous (57, 5, 37),                                                                               // glide rate
        stepped (58, 92, 43.0, 2),                                                                            // glide type
        continuous (75, 7, 39), continuous (76, 27, 59), continuous (82, 1, 33)                               // output, ext input, mod wheel
    };

    // Returns the knob at that preset word, or null for a word that no knob controls.
    const Knob* knobForWord (int word)
    {
        for (auto& k : knobs)
            if (k.word == word)
                return &k;
        return nullptr;
    }

    const Knob* knobForMsb (int controller)
    {
        for (auto& k : knobs)
            if (k.msb == controller)
                return &k;
        return nullptr;
    }

    // lsb 0 marks a knob without a low half, so controller 0 never matches here.
    const Knob* knobForLsb (int controller)
    {
        for (auto& k : knobs)
            if (k.lsb != 0 && k.lsb == controller)
                return &k;
        return nullptr;
    }

    /** Controller value -> word value. */
    int decodeController (const Knob& k, int value, int currentWord)
    {
        switch (k.encoding)
        {
            // Example: value 64 gives 8192, and a following LSB then fills the low seven bits.
            case Encoding::pair14:   return value * 128;   // a new MSB starts the low half at 0
            // Example: value 64 gives (64 * 16383 + 63) / 127 = 8256.
            case Encoding::sevenBit: return (value * wordMaximum14Bit + 63) / 127;   // 0 -> 0, 127 -> 16383, rounded
            case Encoding::onOff:    return value >= 64 ? 1 : 0;
            // Example: LFO clock divider value 61 gives lround ((61 - 1) / 6.095) = 10. Results
            // outside the range are clamped, so waveform value 127 rounds to 2 and becomes 1.
            case Encoding::stepped:
            {
                const auto entry = (int) std::lround ((value - k.offset) / k.step);
                return std::clamp (entry, k.minimum, k.maximum);
            }
        }
        // Reached only for an encoding none of the cases name; the word then keeps its value.
        return currentWord;
    }

    /** Word value -> the controller values a knob sends: (controller, value) pairs. */
    std::vector<std::pair<int, int>> encodeKnob (const Knob& k, int word)
    {
        switch (k.encoding)
        {
            // Example: word 8256 sends 64 on the MSB controller and 64 on the LSB controller.
            case Encoding::pair14:   return { { k.msb, word / 128 }, { k.lsb, word % 128 } };
            // Rounds to the nearest value, so word 8256 sends 64, and decoding 64 gives 8256
            // again.
            case Encoding::sevenBit: return { { k.msb, (word * 127 + wordMaximum14Bit / 2) / wordMaximum14Bit } };
            case Encoding::onOff:    return { { k.msb, word != 0 ? 127 : 0 } };
            // Example: LFO clock divider entry 10 sends (int) 60.95 + 1 = 61. Results are capped
            // at 127.
            case Encoding::stepped:  return { { k.msb, std::min (127, (int) (word * k.step) + k.offset) } };
        }
        return {};
    }

    //==============================================================================
    // Global settings: the number a global-setting write gives a setting, the
    // word of the globals dump that holds it, and its factory value (the
    // position of the chosen item in the setting's list).

    struct GlobalSetting { int sysexId, word, factoryValue; };

    // restoreDefaultGlobals writes only the words listed here. Global-setting writes with ids 8,
    // 12 to 14 or above 20 are ignored.
    constexpr GlobalSetting globalSettings[] =
    {
        { 0, 2, 0 },     // release mode: linked decay/release
        { 1, 3, 0 },     // knob mode: snap
        { 2, 5, 0 },     // MIDI in channel 1
        { 3, 6, 0 },     // MIDI out channel 1
        { 4, 7, 2 },     // keyboard priority: last note
        { 5, 12, 0 },    // poly voice number 1
        { 6, 13, 16 },   // poly voice max 16
        { 7, 14, 1 },    // SysEx id 1
        { 9, 16, 0 },    // triplets
        { 10, 17, 0 },   // program change send
        { 11, 18, 0 },   // 14-bit controller output
        { 15, 22, 0 },   // echo DIN/USB
        { 16, 26, 1 },   // load preset mod wheel
        { 17, 11, 0 },   // load preset volume
        { 18, 8, 24 },   // MIDI in transpose 0
        { 19, 9, 1 },    // MIDI CC filter
        { 20, 10, 0 },   // program change receive
    };

    // The constructor writes these into three consecutive global words starting at
    // firstFirmwareWord.
    constexpr std::uint16_t firmwareVersion[] = { 1, 0, 2 };

    //==============================================================================
    // Word packing: four bits behind a 40 marker, then six and six.

    void packWord (std::uint16_t w, std::uint8_t* dest)
    {
        // Example: word 0x1234 packs to 41 08 34, which is the top four bits after the marker,
        // then bits 6 to 11, then bits 0 to 5.
        dest[0] = (std::uint8_t) (0x40 | (w >> 12));
        dest[1] = (std::uint8_t) ((w >> 6) & 0x3F);
        dest[2] = (std::uint8_t) (w & 0x3F);
    }

    std::uint16_t unpackWord (const std::uint8_t* src)
    {
        // The marker bits of the first byte are dropped; 41 08 34 gives 4096 + 512 + 52 = 0x1234.
        return (std::uint16_t) (((src[0] & 0x0F) << 12) + (src[1] << 6) + src[2]);
    }

    // Word i fills bytes offset + 3i to offset + 3i + 2, so dest must already be large enough for
    // all N words.
    template <size_t N>
    void packWords (const std::array<std::uint16_t, N>& words, Bytes& dest, size_t offset)
    {
        for (size_t i = 0; i < N; ++i)
            packWord (words[i], dest.data() + offset + 3 * i);
    }

    // src must hold three bytes for every preset word.
    SimulatedSorvanta::PresetWords unpackPreset (const std::uint8_t* src)
    {
        SimulatedSorvanta::PresetWords words {};
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = unpackWord (src + 3 * i);
        return words;
    }

    /** The header that the instrument's preset and bank messages share: command,
        the byte after it, and the slot (or 00) at message byte 5. */
    Bytes presetStyleHeader (std::uint8_t command, std::uint8_t slotOrZero, size_t totalSize)
    {
        // The buffer starts zero-filled, so only the fixed header bytes and the final F7 are set
        // here.
        Bytes b (totalSize, 0);
        b[0] = sysexStart;
        b[1] = manufacturer;
        b[2] = device;
        b[3] = command;
        b[4] = 0x01;
        b[5] = slotOrZero;
        b[14] = 0x60;
        b[31] = 0x01;
        b.back() = sysexEnd;
        return b;
    }

    Bytes presetMessage (std::uint8_t command, std::uint8_t slotOrZero, const SimulatedSorvanta::PresetWords& words)
    {
        auto b = presetStyleHeader (command, slotOrZero, SimulatedSorvanta::presetMessageSize);
        packWords (words, b, headerSize);
        return b;
    }

    // Words 0 to 114 are summed modulo 65536 and the checksum is set to the negated sum, so words
    // 0 to 115 total zero; a sum of 5 gives 65531.
    void setChecksum (SimulatedSorvanta::PresetWords& words)
    {
        std::uint16_t sum = 0;
        for (int i = 0; i < checksumWord; ++i)
            sum = (std::uint16_t) (sum + words[(size_t) i]);
        words[checksumWord] = (std::uint16_t) (0 - sum);
    }

    /** Slot contents that differ from slot to slot and word to word, so a
        slot or word put in the wrong place shows. */
    SimulatedSorvanta::PresetWords factoryPreset (int slot)
    {
        SimulatedSorvanta::PresetWords words {};

        // Example: slot 7 is named "Preset 007", ten characters in words 1 to 10.
        const auto name = "Preset " + juce::String (slot).paddedLeft ('0', 3);
        for (int i = 0; i < name.length(); ++i)
            words[(size_t) (1 + i)] = (std::uint16_t) name[i];

        // The category word cycles through 0 to 31 as the slot number rises.
        words[17] = (std::uint16_t) (slot % 32);

        for (auto& k : knobs)
        {
            const auto span = k.maximum - k.minimum + 1;
            // Spreads values across each knob's range; for slot 1, word 18 (span 16384) gets (97 +
            // 22266) % 16384 = 5979.
            words[(size_t) k.word] = (std::uint16_t) (k.minimum + (slot * 97 + k.word * 1237) % span);
        }

        setChecksum (words);
        return words;
    }

    /** Gives a reply the size a fault asks for, keeping F7 as its last byte. */
    void resizeReply (Bytes& b, int newSize)
    {
        // Sizes below 2 become 2, which leaves only F0 and F7.
        newSize = std::max (2, newSize);
        const auto size = (size_t) newSize;

        // Example: the six-byte store acknowledgement resized to 4 keeps F0 04 08 and writes F7
        // over the fourth byte.
        if (size < b.size())
        {
            b.resize (size);
            b.back() = sysexEnd;
        }
        else if (size > b.size())
        {
            // Growing inserts zero bytes just before the final F7.
            b.insert (b.end() - 1, size - b.size(), (std::uint8_t) 0);
        }
    }

    juce::MidiMessage toMessage (const Bytes& b)
    {
        return juce::MidiMessage (b.data(), (int) b.size());
    }

    // Maps the CV input slot bytes 78, 79 and 7B to mapping positions 0 to 2. Any other byte, 7A
    // included, gives -1.
    int cvSlotIndex (std::uint8_t slotByte)
    {
        switch (slotByte)
        {
            case 0x78: return 0;
            case 0x79: return 1;
            case 0x7B: return 2;
            default:   return -1;
        }
    }

    std::mutex logFileLock;   // keeps lines whole when several simulators share one log
}

//==============================================================================
SimulatedSorvanta::SimulatedSorvanta()
{
    // Every slot starts with distinct factory contents, and the edit buffer starts as a copy of
    // slot 0.
    for (int i = 0; i < numSlots; ++i)
        slots[(size_t) i] = factoryPreset (i);

    editBuffer = slots[0];
    restoreDefaultGlobals();

    for (int i = 0; i < 3; ++i)
        globals[(size_t) (firstFirmwareWord + i)] = firmwareVersion[i];

    // An unset or empty variable leaves logFile at its default, which turns logging off. A
    // relative path is taken from the current working directory.
    const auto logPath = juce::SystemStats::getEnvironmentVariable ("SORVANTA_SIMULATOR_LOG", {});
    if (logPath.isNotEmpty())
        logFile = juce::File::getCurrentWorkingDirectory().getChildFile (logPath);

    // The worker starts last, once all the state it reads is in place.
    thread = std::thread ([this] { run(); });
}

SimulatedSorvanta::~SimulatedSorvanta()
{
    {
        // stopping is set under queueLock so the worker cannot miss it between checking its
        // predicate and going to sleep.
        const std::lock_guard<std::mutex> lock (queueLock);
        stopping = true;
    }
    // Wakes the worker and any delivery sleeping in sleepUnlessStopping. Queued tasks that have
    // not started are abandoned.
    queueChanged.notify_all();
    thread.join();
}

void SimulatedSorvanta::setOutput (Output newOutput)
{
    const std::lock_guard<std::mutex> lock (outputLock);
    output = std::move (newOutput);
}

// Returns at once; the worker thread handles the message later.
void SimulatedSorvanta::receive (const juce::MidiMessage& message)
{
    enqueue ({ Task::Kind::incoming, message });
}

bool SimulatedSorvanta::turnKnob (int wordIndex, int wordValue)
{
    // Only words that have a knob are queued; any other word returns false and changes nothing.
    if (knobForWord (wordIndex) == nullptr)
        return false;

    enqueue ({ Task::Kind::knob, {}, wordIndex, wordValue });
    return true;
}

void SimulatedSorvanta::enqueue (Task task)
{
    {
        const std::lock_guard<std::mutex> lock (queueLock);
        // Once shutdown begins, tasks are dropped and not counted, so they cannot hold up
        // waitUntilIdle.
        if (stopping)
            return;
        queue.push_back (std::move (task));
        // A task stays counted from queueing until run has delivered its replies.
        ++unfinishedTasks;
    }
    queueChanged.notify_all();
}

//==============================================================================
SimulatedSorvanta::PresetWords SimulatedSorvanta::getEditBuffer() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return editBuffer;
}

SimulatedSorvanta::PresetWords SimulatedSorvanta::getSlot (int slot) const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    // Slots out of range read as all zeros.
    return juce::isPositiveAndBelow (slot, numSlots) ? slots[(size_t) slot] : PresetWords {};
}

SimulatedSorvanta::GlobalWords SimulatedSorvanta::getGlobals() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return globals;
}

std::array<int, 3> SimulatedSorvanta::getCvMapping() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return cvMapping;
}

int SimulatedSorvanta::getReleaseMode() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return globals[releaseModeWord];
}

int SimulatedSorvanta::getReceiveChannel() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    // Stored channels 0 to 15 map to MIDI channels 1 to 16; any larger stored value gives 16.
    return std::clamp ((int) globals[midiChannelInWord], 0, 15) + 1;
}

void SimulatedSorvanta::setEditBuffer (const PresetWords& words)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    editBuffer = words;
}

void SimulatedSorvanta::setSlot (int slot, const PresetWords& words)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    // Slots out of range are ignored without notice.
    if (juce::isPositiveAndBelow (slot, numSlots))
        slots[(size_t) slot] = words;
}

void SimulatedSorvanta::setGlobal (int wordIndex, std::uint16_t value)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    if (juce::isPositiveAndBelow (wordIndex, numGlobalWords))
        globals[(size_t) wordIndex] = value;
}

std::vector<juce::MidiMessage> SimulatedSorvanta::getReceivedMessages() const
{
    const std::lock_guard<std::mutex> lock (stateLock);
    return received;
}

void SimulatedSorvanta::clearReceivedMessages()
{
    const std::lock_guard<std::mutex> lock (stateLock);
    received.clear();
}

bool SimulatedSorvanta::waitUntilIdle (int timeoutMilliseconds) const
{
    std::unique_lock<std::mutex> lock (queueLock);
    // True once every queued task has been handled and delivered, false if the timeout passes
    // first. Reply delays count towards the wait.
    return queueChanged.wait_for (lock, std::chrono::milliseconds (timeoutMilliseconds),
                                  [this] { return unfinishedTasks == 0; });
}

void SimulatedSorvanta::setReplyFault (Reply kind, ReplyFault fault)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    // The fault applies to every later reply of that kind until it is set again.
    faults[(size_t) kind] = fault;
}

void SimulatedSorvanta::setFaultForAllReplies (ReplyFault fault)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    faults.fill (fault);
}

void SimulatedSorvanta::clearReplyFaults()
{
    setFaultForAllReplies ({});
}

void SimulatedSorvanta::setCablePacing (bool shouldPace)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    // Read once for each delivered reply, so a change also affects replies already built but not
    // yet delivered.
    cablePacing = shouldPace;
}

//==============================================================================
void SimulatedSorvanta::run()
{
    for (;;)
    {
        Task task;

        {
            std::unique_lock<std::mutex> lock (queueLock);
            // Wakes for a task or for shutdown; shutdown wins even when tasks are still queued.
            queueChanged.wait (lock, [this] { return stopping || ! queue.empty(); });

            if (stopping)
                return;

            task = std::move (queue.front());
            queue.pop_front();
        }

        // handle holds stateLock only while it runs. Logging and delivery happen after release, so
        // a slow delivery does not block the state getters.
        const auto replies = handle (task);

        // Knob turns are not logged; only messages that arrived through receive are.
        if (task.kind == Task::Kind::incoming)
            appendToLog (task.message);

        for (auto& reply : replies)
            deliver (reply);

        {
            const std::lock_guard<std::mutex> lock (queueLock);
            // Decremented only after delivery, so waitUntilIdle returns after the replies have
            // gone out.
            --unfinishedTasks;
        }
        queueChanged.notify_all();
    }
}

std::vector<SimulatedSorvanta::Outgoing> SimulatedSorvanta::handle (const Task& task)
{
    std::vector<Outgoing> out;
    const std::lock_guard<std::mutex> lock (stateLock);

    if (task.kind == Task::Kind::knob)
    {
        const auto* k = knobForWord (task.wordIndex);
        if (k == nullptr)
            return out;

        // The requested value is clamped to the knob's range before it is stored.
        const auto word = std::clamp (task.wordValue, k->minimum, k->maximum);
        editBuffer[(size_t) k->word] = (std::uint16_t) word;
        // Keeps the checksum consistent with the edited words.
        setChecksum (editBuffer);

        const auto channel = std::clamp ((int) globals[midiChannelInWord], 0, 15) + 1;
        // Example: turning word 18 to 8256 on receive channel 1 sends CC 28 = 64 and CC 60 = 64.
        // These messages carry no delay and bypass reply faults.
        for (auto [controller, value] : encodeKnob (*k, word))
            out.push_back ({ juce::MidiMessage::controllerEvent (channel, controller, value), 0 });

        return out;
    }

    const auto& message = task.message;
    // Every incoming message is recorded, whether or not it is understood.
    received.push_back (message);

    if (message.isSysEx())
        handleSysex (message.getRawData(), message.getRawDataSize(), out);
    else
        handleChannelMessage (message);

    return out;
}

void SimulatedSorvanta::handleChannelMessage (const juce::MidiMessage& message)
{
    const auto channel = std::clamp ((int) globals[midiChannelInWord], 0, 15) + 1;
    // Channel messages on other channels are ignored.
    if (! message.isForChannel (channel))
        return;

    if (message.isProgramChange())
    {
        // Loads the stored slot into the edit buffer, replacing any edits not stored.
        editBuffer = slots[(size_t) message.getProgramChangeNumber()];
        return;
    }

    if (! message.isController())
        return;

    const auto controller = message.getControllerNumber();
    const auto value = message.getControllerValue();

    // An MSB match is tried first, so a controller counts as an LSB only when no knob uses it as
    // its MSB.
    if (const auto* k = knobForMsb (controller))
    {
        auto& word = editBuffer[(size_t) k->word];
        word = (std::uint16_t) decodeController (*k, value, word);
    }
    else if (const auto* pairKnob = knobForLsb (controller))
    {
        auto& word = editBuffer[(size_t) pairKnob->word];
        // Replaces the low seven bits and keeps the high half from the last MSB.
        word = (std::uint16_t) ((word & ~0x7F) | value);
    }
    else
    {
        // Unknown controllers leave the edit buffer and its checksum as they are.
        return;
    }

    setChecksum (editBuffer);
}

void SimulatedSorvanta::handleSysex (const std::uint8_t* data, int size, std::vector<Outgoing>& out)
{
    // Anything not addressed with F0, the manufacturer byte and the device byte is ignored. The
    // size check guarantees that bytes 0 to 4 exist.
    if (size < 5 || data[0] != sysexStart || data[1] != manufacturer || data[2] != device)
        return;

    switch (data[3])
    {
        case 0x06:   // requests
        {
            if (size < 6)
                return;

            // Byte 4 selects what is requested.
            switch (data[4])
            {
                case 0x00:
                {
                    // The bank reply uses command 01, the same command as a bank upload, and packs
                    // every slot at its 364-byte stride.
                    auto b = presetStyleHeader (0x01, 0x00, bankMessageSize);
                    for (size_t i = 0; i < slots.size(); ++i)
                        packWords (slots[i], b, headerSize + bankSlotStride * i);
                    addReply (Reply::bankDump, std::move (b), out);
                    return;
                }

                case 0x03:
                    // The edit buffer is answered with command 04, the same command as an
                    // edit-buffer send.
                    addReply (Reply::editBufferDump, presetMessage (0x04, 0x00, editBuffer), out);
                    return;

                case 0x04:
                    // Byte 5 names the slot; a missing or out-of-range slot gets no reply.
                    if (size > 6 && data[5] < numSlots)
                        addReply (Reply::storedPresetDump, presetMessage (0x05, data[5], slots[data[5]]), out);
                    return;

                case 0x05:
                {
                    // Message byte 4 says how many words beyond 50 follow: none.
                    Bytes b (globalsMessageSize, 0);
                    b[0] = sysexStart;
                    b[1] = manufacturer;
                    b[2] = device;
                    b[3] = 0x07;
                    // The whole globals array is packed after the header, and bytes 4 to 31 stay
                    // zero.
                    packWords (globals, b, headerSize);
                    b.back() = sysexEnd;
                    addReply (Reply::globalsDump, std::move (b), out);
                    return;
                }

                default:
                    return;
            }
        }

        case 0x22:   // CV-mapping request
        {
            // Only sub-command 01 is answered.
            if (data[4] != 0x01)
                return;

            // Slot bytes followed by their parameter, in the order of the CV
            // inputs; slot 7A is not mappable and always reads 0.
            Bytes b (cvMappingReplySize, 0);
            b[0] = sysexStart;
            b[1] = manufacturer;
            b[2] = device;
            b[3] = 0x22;
            b[14] = 0x01;
            b[16] = 0x78;  b[17] = (std::uint8_t) cvMapping[0];
            b[18] = 0x79;  b[19] = (std::uint8_t) cvMapping[1];
            b[20] = 0x7A;
            b[22] = 0x7B;  b[23] = (std::uint8_t) cvMapping[2];
            b.back() = sysexEnd;
            addReply (Reply::cvMappingReply, std::move (b), out);
            return;
        }

        case 0x04:   // edit-buffer send
            // Only a message of exactly the preset size is taken, and no reply follows.
            if (size == presetMessageSize)
                editBuffer = unpackPreset (data + headerSize);
            return;

        case 0x05:   // store to slot
            if (size == presetMessageSize && data[5] < numSlots)
            {
                slots[data[5]] = unpackPreset (data + headerSize);
                // The acknowledgement is sent only when the store was taken.
                addReply (Reply::storeAcknowledge, { sysexStart, manufacturer, device, 0x05, 0x05, sysexEnd }, out);
            }
            return;

        case 0x01:   // bank upload
            // A bank upload of exactly the bank size replaces every slot, without a reply.
            if (size == bankMessageSize)
                for (size_t i = 0; i < slots.size(); ++i)
                    slots[i] = unpackPreset (data + headerSize + bankSlotStride * i);
            return;

        case 0x23:   // global-setting write: aa bb cc dd
        {
            if (size < 8)
                return;

            // Byte 4 is the setting's id and byte 6 carries its value.
            const auto* setting = std::find_if (std::begin (globalSettings), std::end (globalSettings),
                                                [id = data[4]] (const GlobalSetting& s) { return s.sysexId == id; });
            if (setting == std::end (globalSettings))
                return;

            const auto value = data[6];
            // The raw byte is stored as the setting's list position.
            globals[(size_t) setting->word] = value;

            // The front panel follows a remote change of the release mode, and
            // tells the editor so, as it does when the mode is changed on it.
            if (setting->word == releaseModeWord)
                addReply (Reply::releaseModeEcho, { sysexStart, manufacturer, device, 0x23, 0x00, 0x00, value, sysexEnd }, out);
            return;
        }

        case 0x18:   // CV mapping: pairs of slot byte and parameter from message byte 16
            // Example: bytes 78 05 7B 09 F7 from byte 16 set positions 0 and 2 to 5 and 9. The
            // loop stops at an F7 in either byte of a pair or at the end of the message.
            for (int i = 16; i + 1 < size && data[i] != sysexEnd && data[i + 1] != sysexEnd; i += 2)
                if (const auto slot = cvSlotIndex (data[i]); slot >= 0)
                    cvMapping[(size_t) slot] = data[i + 1];
            return;

        case 0x1D:   // restore global settings
            // Only the words listed in globalSettings are reset; the CV mapping is kept.
            restoreDefaultGlobals();
            return;

        default:     // calibration commands (12, 13, 19, 1A, 24) change nothing kept here
            return;
    }
}

void SimulatedSorvanta::restoreDefaultGlobals()
{
    // Each listed setting's word gets the position of its factory item, and every other global
    // word keeps its value.
    for (auto& s : globalSettings)
        globals[(size_t) s.word] = (std::uint16_t) s.factoryValue;
}

void SimulatedSorvanta::addReply (Reply kind, Bytes bytes, std::vector<Outgoing>& out) const
{
    const auto& fault = faults[(size_t) kind];
    if (fault.drop)
        return;

    // A negative size keeps the reply at its built size.
    if (fault.size >= 0)
        resizeReply (bytes, fault.size);

    // The delay is applied later, in deliver, on the worker thread.
    out.push_back ({ toMessage (bytes), fault.delayMilliseconds });
}

void SimulatedSorvanta::deliver (const Outgoing& outgoing)
{
    // A shutdown during the delay abandons the reply.
    if (outgoing.delayMilliseconds > 0 && ! sleepUnlessStopping (outgoing.delayMilliseconds))
        return;

    bool pace = false;
    {
        const std::lock_guard<std::mutex> lock (stateLock);
        // The flag is copied so that no state lock is held while sleeping.
        pace = cablePacing;
    }

    // Pacing sleeps for size * 1000 / cableBytesPerSecond milliseconds, the time the message's
    // bytes would take on the cable; a shutdown meanwhile abandons the reply.
    if (pace && ! sleepUnlessStopping (outgoing.message.getRawDataSize() * 1000.0 / cableBytesPerSecond))
        return;

    // Held across the call so setOutput cannot replace the callback while it runs. An empty
    // callback drops the reply.
    const std::lock_guard<std::mutex> lock (outputLock);
    if (output)
        output (outgoing.message);
}

bool SimulatedSorvanta::sleepUnlessStopping (double milliseconds)
{
    std::unique_lock<std::mutex> lock (queueLock);
    // wait_for with a predicate returns the predicate's value, so true means the full time passed
    // without shutdown. Wakeups from enqueue or finished tasks are rechecked, and the wait
    // continues.
    return ! queueChanged.wait_for (lock, std::chrono::duration<double, std::milli> (milliseconds),
                                    [this] { return stopping; });
}

void SimulatedSorvanta::appendToLog (const juce::MidiMessage& message) const
{
    // A default File means no log was configured.
    if (logFile == juce::File())
        return;

    // Each message becomes one line of uppercase hex.
    const auto line = juce::String::toHexString (message.getRawData(), message.getRawDataSize()).toUpperCase() + "\n";

    const std::lock_guard<std::mutex> lock (logFileLock);
    juce::FileOutputStream stream (logFile);   // appends to an existing file
    // If the file cannot be opened, the line is skipped without notice.
    if (stream.openedOk())
        stream.writeText (line, false, false, nullptr);
}
