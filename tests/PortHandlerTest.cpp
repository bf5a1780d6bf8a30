/*
 * Drives MidiPortHandler, the process between the editor's named pipe and the MIDI devices, both
 * through an InterprocessConnection playing the editor and through raw reads and writes on the
 * pipe's two FIFOs. Text blocks start with a 0 byte and carry commands such as openMidiIn::,
 * openMidiOut::, reloadProperties or quit, and their replies; MIDI blocks start with type 1 or 2.
 * The PortHandler fixture installs a fake provider with repeated device names, starts a handler on
 * a fresh pipe with long keep-alive and lost-connection periods, and counts onQuit calls; a test
 * shortens a period when it needs the handler to end.
 */
#include <gtest/gtest.h>

#include "model/DataLocations.h"
#include "model/PipeLocation.h"
#include "porthandler/MidiPortHandler.h"
#include "simulator/SimulatorPortProvider.h"
#include "tests/FakeMidiProvider.h"
#include "tests/MidiBlockCases.h"
#include "tests/TestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <thread>

namespace
{
    using Timing = MidiPortHandler::Timing;

    /** Nothing ends the handler unless a test shortens that period. */
    Timing quietTiming()
    {
        Timing t;
        t.keepAliveMs = 60000;
        t.quitAfterLostMs = 60000;
        // A refused open is retried every 5 ms for 40 ms, so it gives up after nine attempts, at
        // 0, 5, … 40 ms.
        t.retryIntervalMs = 5;
        t.retryForMs = 40;
        return t;
    }

    juce::uint32 now()  { return juce::Time::getMillisecondCounter(); }

    /** Runs the message loop until done() holds; false on time-out. */
    template <typename Predicate>
    bool runUntil (Predicate done, int timeoutMs = 3000)
    {
        // Unsigned arithmetic keeps the comparison right even when the millisecond counter wraps.
        const auto end = now() + (juce::uint32) timeoutMs;
        while (! done())
        {
            if (now() >= end)
                return false;
            // Runs the loop in 5 ms slices, so handler timers and pipe callbacks are delivered on
            // this thread while the test waits.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    // The predicate never holds, so this only runs the loop for the given time.
    void runFor (int ms)    { runUntil ([] { return false; }, ms); }

    juce::MemoryBlock textBlock (const juce::String& text)
    {
        // A text block: a leading 0 byte, then the UTF-8 text without a terminator.
        juce::MemoryBlock block (1, true);
        block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return block;
    }

    juce::String hexOf (const juce::MemoryBlock& block)     { return hexFromBytes (block.getData(), block.getSize()); }
    juce::String hexOf (const juce::MidiMessage& m)         { return hexFromBytes (m.getRawData(), (size_t) m.getRawDataSize()); }
    juce::String hexOf (const juce::String& text)           { return hexFromBytes (text.toRawUTF8(), text.getNumBytesAsUTF8()); }

    bool isText (const juce::MemoryBlock& block)    { return block.getSize() > 0 && block[0] == 0; }

    juce::String textOf (const juce::MemoryBlock& block)
    {
        // Skips the type byte and reads the remaining bytes as UTF-8.
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 1, (int) block.getSize() - 1);
    }

    // The handler sends this bare, without a type byte, in a 40-byte block.
    const juce::String keepAlive (MidiPortHandler::keepAliveText);

    /** The editor's end of the pipe, with JUCE's default block header. */
    class Editor : public juce::InterprocessConnection
    {
    public:
        // With true, callbacks come on the message thread, so received is only filled while
        // runUntil runs the loop.
        Editor() : juce::InterprocessConnection (true) {}
        ~Editor() override      { disconnect(); }

        void connectionMade() override {}
        void connectionLost() override {}
        void messageReceived (const juce::MemoryBlock& block) override  { received.push_back (block); }

        bool sendText (const juce::String& text)    { return sendMessage (textBlock (text)); }
        bool sendHex (const juce::String& hex)      { return sendMessage (bytesFromHex (hex)); }

        // Only type-0 blocks count, so keep-alives, which start with text rather than 0, and MIDI
        // blocks are left out.
        std::vector<juce::String> texts() const
        {
            std::vector<juce::String> result;
            for (const auto& b : received)
                if (isText (b))
                    result.push_back (textOf (b));
            return result;
        }

        std::vector<juce::MemoryBlock> received;
    };

    /** Either FIFO of a pipe, opened without JUCE, to see the bytes themselves. */
    juce::String fifoOf (const juce::String& pipeName, const char* end)
    {
        // The handler reads "_in" and writes "_out".
        return PipeLocation::getPath (pipeName) + end;
    }

    bool writeRaw (const juce::String& pipeName, const juce::MemoryBlock& bytes)
    {
        // A FIFO opened for writing without blocking fails at once when nobody has it open for
        // reading.
        const int fd = ::open (fifoOf (pipeName, "_in").toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        const auto n = ::write (fd, bytes.getData(), bytes.getSize());
        ::close (fd);
        // A short write counts as a failure.
        return n == (ssize_t) bytes.getSize();
    }

    struct PortHandler : ::testing::Test
    {
        ScopedTestHome home;
        std::shared_ptr<FakeMidiProvider> fake = std::make_shared<FakeMidiProvider> (
            juce::StringArray { "Keys", "Sorvanta", "Sorvanta" }, juce::StringArray { "Out A", "Out B", "Out B" });
        ScopedFakeMidi installed { fake };

        // Providers a test installs itself; kept here so they outlive the handler's ports.
        std::vector<std::shared_ptr<MidiPortProvider>> testProviders;

        template <typename Provider>
        std::shared_ptr<Provider> keep (std::shared_ptr<Provider> provider)
        {
            testProviders.push_back (provider);
            return provider;
        }

        juce::String pipeName;
        int quits = 0;
        std::unique_ptr<MidiPortHandler> handler;
        Editor editor;

        void start (Timing timing = quietTiming())
        {
            // The editor is disconnected and any earlier handler destroyed first, so each start
            // has a fresh pipe and a quit count of 0.
            editor.disconnect();
            handler.reset();
            quits = 0;
            // A new random name per start keeps pipes apart from those of earlier starts and runs.
            pipeName = "sorvanta-test-" + juce::Uuid().toString().substring (0, 16);
            handler = std::make_unique<MidiPortHandler> (pipeName, timing);
            handler->onQuit = [this] { ++quits; };
        }

        void startAndConnect (Timing timing = quietTiming())
        {
            start (timing);
            ASSERT_TRUE (editor.connectToPipe (PipeLocation::getPath (pipeName), -1));
        }

        /** Sends a text command and returns the text reply it gets. */
        juce::String command (const juce::String& text)
        {
            // Counts the text replies before sending and waits for one more, so an earlier reply
            // is never taken for this one; without a reply within 3 s it returns "(no reply)".
            const auto before = editor.texts().size();
            EXPECT_TRUE (editor.sendText (text));
            if (! runUntil ([&] { return editor.texts().size() > before; }))
                return "(no reply)";
            return editor.texts().back();
        }

        /** Stores MIDI_CH_IN as the editor does; nullptr removes it. */
        static void saveChannel (const char* value)
        {
            // Writes the same settings file the handler reads, so the value is on disk before a
            // start or a reload command.
            const juce::String app (DataLocations::pluginApplicationName);
            const auto file = DataLocations::getSettingsFile (app);
            file.getParentDirectory().createDirectory();
            juce::PropertiesFile settings (file, DataLocations::getSettingsOptions (app));
            if (value != nullptr)
                settings.setValue ("MIDI_CH_IN", value);
            else
                settings.removeValue ("MIDI_CH_IN");
            ASSERT_TRUE (settings.save());
        }
    };

    /** Fails the first `refusals` opens of either direction, like a port that
        another program has only just let go. */
    class ReluctantMidiProvider : public FakeMidiProvider
    {
    public:
        using FakeMidiProvider::FakeMidiProvider;

        std::unique_ptr<MidiInputPort> openInput (int index, juce::MidiInputCallback& callback) override
        {
            // attempts counts opens in either direction; the first `refusals` of them get nullptr.
            return ++attempts <= refusals ? nullptr : FakeMidiProvider::openInput (index, callback);
        }

        std::unique_ptr<MidiOutputPort> openOutput (int index) override
        {
            return ++attempts <= refusals ? nullptr : FakeMidiProvider::openOutput (index);
        }

        int refusals = 0, attempts = 0;
    };
}

TEST_F (PortHandler, BlocksOnTheWireCarryJucesHeaderAndLength)
{
    auto timing = quietTiming();
    // A 100 ms period makes a keep-alive appear soon on the wire.
    timing.keepAliveMs = 100;
    start (timing);

    const int fromHandler = ::open (fifoOf (pipeName, "_out").toRawUTF8(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE (fromHandler, 0);

    juce::MemoryBlock wire;
    auto readWire = [&]
    {
        char buffer[512];
        for (ssize_t n; (n = ::read (fromHandler, buffer, sizeof (buffer))) > 0;)
            wire.append (buffer, (size_t) n);
    };

    // A command written by hand: header number, length 19, type 0 and the text.
    ASSERT_TRUE (writeRaw (pipeName, bytesFromHex ("2C 9E B4 F2 13 00 00 00 00 " + hexOf (juce::String ("openMidiOut::Out B")))));

    // The reply frame: header number, length 15 (the type byte plus 14 text bytes), type 0 and the
    // text.
    const auto replyFrame = "2C 9E B4 F2 0F 00 00 00 00 " + hexOf (juce::String ("openMidiOut-OK"));
    const auto keepAliveFrame = "2C 9E B4 F2 28 00 00 00 " + hexOf (keepAlive);   // no type byte

    // The FIFO is read without blocking and appended to, since a frame may come split over several
    // reads.
    ASSERT_TRUE (runUntil ([&] { readWire(); return hexOf (wire).contains (replyFrame) && hexOf (wire).contains (keepAliveFrame); }))
        << hexOf (wire);
    ::close (fromHandler);

    // Nothing else is on the wire: every block is one of the two, whole.
    auto rest = hexOf (wire).replace (replyFrame, "").replace (keepAliveFrame, "").removeCharacters (" ");
    EXPECT_TRUE (rest.isEmpty()) << hexOf (wire);
    EXPECT_EQ (quits, 0);
}

TEST_F (PortHandler, KeepAliveComesEveryPeriodAndQuitPostponesIt)
{
    auto timing = quietTiming();
    timing.keepAliveMs = 300;
    // With a 300 ms period, a keep-alive is due three times within the second below.
    startAndConnect (timing);

    // Without the postponing, three keep-alives would come in this second.
    for (int i = 0; i < 10; ++i)
    {
        // Each block from the editor, even "quit", pushes the next keep-alive back.
        ASSERT_TRUE (editor.sendText ("quit"));
        runFor (100);
    }
    EXPECT_TRUE (editor.received.empty());

    // Once the editor stops sending, keep-alives resume, each the bare keep-alive text.
    ASSERT_TRUE (runUntil ([&] { return editor.received.size() >= 2; }, 2000));
    for (const auto& block : editor.received)
        EXPECT_EQ (hexOf (block), hexOf (keepAlive));
    EXPECT_EQ (quits, 0);   // "quit" never ends the program
}

TEST_F (PortHandler, QuitsAtTheFirstKeepAliveNobodyTakes)
{
    enum class Situation { noEditorEver, editorLeft, pipeStoppedReading };

    for (auto situation : { Situation::noEditorEver, Situation::editorLeft, Situation::pipeStoppedReading })
    {
        SCOPED_TRACE ((int) situation);
        auto timing = quietTiming();
        timing.keepAliveMs = 200;

        auto started = now();
        if (situation == Situation::noEditorEver)
        {
            start (timing);
            // Timed from after the handler is built, so building it is not counted.
            started = now();
        }
        else
        {
            startAndConnect (timing);
            ASSERT_TRUE (runUntil ([&] { return ! editor.received.empty(); }));
            EXPECT_EQ (quits, 0);

            if (situation == Situation::editorLeft)
                editor.disconnect();
            else   // a block with some other header: JUCE's connection stops reading for good
                ASSERT_TRUE (writeRaw (pipeName, bytesFromHex ("01 02 03 04 01 00 00 00 00")));
        }

        // The handler quits once a keep-alive cannot be delivered.
        EXPECT_TRUE (runUntil ([&] { return quits > 0; }, 5000));
        if (situation == Situation::noEditorEver)   // at the keep-alive (a new timer may fire up to 100 ms early), not at once
            EXPECT_GE ((int) (now() - started), 50) << "quit before its first keep-alive";
        ASSERT_TRUE (runTimersDueWithin (2 * timing.keepAliveMs));
        EXPECT_EQ (quits, 1);   // once, and the timers are stopped
    }
}

TEST_F (PortHandler, LostConnectionQuitsAfterTheDelayUnlessANewOneIsMade)
{
    juce::uint32 quitAt = 0;
    for (bool reconnected : { false, true })
    {
        SCOPED_TRACE (reconnected);
        auto timing = quietTiming();
        timing.quitAfterLostMs = 300;
        start (timing);
        // JUCE reports the new pipe as a connection made, in a message posted as it was made.
        ASSERT_TRUE (deliverPendingMessages());

        // Replaced after the connection is reported, so the time of the quit is recorded.
        handler->onQuit = [this, &quitAt] { ++quits; quitAt = now(); };
        const auto lost = now();
        // Called directly, so the delay is counted from this moment.
        handler->connectionLost();   // as JUCE reports it

        if (reconnected)
        {
            // A new connection within the delay cancels the pending quit.
            handler->connectionMade();
            ASSERT_TRUE (runTimersDueWithin (2 * timing.quitAfterLostMs));
            EXPECT_EQ (quits, 0);
        }
        else
        {
            ASSERT_TRUE (runUntil ([&] { return quits > 0; }, 5000));
            // After the delay (a new timer may fire up to 100 ms early), not at once.
            EXPECT_GE ((int) (quitAt - lost), 150) << "quit before the delay";
            ASSERT_TRUE (runTimersDueWithin (2 * timing.quitAfterLostMs));
            EXPECT_EQ (quits, 1);
        }
    }
}

TEST_F (PortHandler, OpenOutputAnswersAndTheNamedDeviceHearsTheMidi)
{
    startAndConnect();

    struct Case { const char* name; bool ok; int heardBy; };
    const Case cases[] = {
        { "Out A",    true,  0 },
        { "Nowhere",  false, -1 },   // unknown names fail; no default device stands in
        { "Out B",    true,  1 },    // the first of two devices with that name
        { "Out B #2", false, -1 },   // names are not numbered here
        { "out a",    false, -1 },   // exact
        { " Out A",   false, -1 },   // nothing trimmed
        { "",         false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fake->clearSent();
        EXPECT_EQ (command (juce::String ("openMidiOut::") + c.name), c.ok ? "openMidiOut-OK" : "openMidiOut-FAIL");
        EXPECT_EQ (fake->openOutputs(), c.ok ? 1 : 0);   // a failure leaves the previous one closed

        // The note reaches an output only after a successful open; the next command's reply shows
        // the note has been handled.
        ASSERT_TRUE (editor.sendHex ("01 90 3C 64"));
        ASSERT_EQ (command ("openMidiIn::Keys"), "openMidiIn-OK");   // blocks are handled in order
        const auto sent = fake->getSent();
        ASSERT_EQ (sent.size(), c.ok ? 1u : 0u);
        if (c.ok)
            EXPECT_EQ (sent[0].output, c.heardBy);
    }
}

TEST_F (PortHandler, OpenInputAnswersAndAFailureLeavesNoneOpen)
{
    startAndConnect();

    struct Case { const char* name; bool ok; };
    const Case cases[] = {
        { "Keys",       true },
        { "Nowhere",    false },
        { "Sorvanta",   true },
        { "keys",       false },
        { "Keys ",      false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (command (juce::String ("openMidiIn::") + c.name), c.ok ? "openMidiIn-OK" : "openMidiIn-FAIL");
        // A failed open leaves no input open, even right after one succeeded.
        EXPECT_EQ (fake->openInputs(), c.ok ? 1 : 0);
    }
}

TEST_F (PortHandler, OpeningRetriesForAboutTheRetryPeriod)
{
    struct Case { bool input; int refusals; int retryForMs; const char* reply; int attempts; };
    const Case cases[] = {
        { false, 3,    40,   "openMidiOut-OK",   4 },
        { true,  3,    40,   "openMidiIn-OK",    4 },
        { true,  1000, 40,   "openMidiIn-FAIL",  9 },     // at 0, 5, ... 40 ms
        { false, 1000, 1000, "openMidiOut-FAIL", 101 },   // the real period: at 0, 10, ... 1000 ms
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        // Kept by the fixture so the provider outlives the handler's ports.
        auto reluctant = keep (std::make_shared<ReluctantMidiProvider> (juce::StringArray { "Keys" }, juce::StringArray { "Out A" }));
        ScopedFakeMidi installedHere { reluctant };
        reluctant->refusals = c.refusals;

        auto timing = quietTiming();
        // The long case retries every 10 ms, so 1000 ms gives 101 attempts.
        timing.retryIntervalMs = c.retryForMs == 1000 ? 10 : 5;
        timing.retryForMs = c.retryForMs;
        startAndConnect (timing);

        const auto started = now();
        EXPECT_EQ (command (c.input ? "openMidiIn::Keys" : "openMidiOut::Out A"), c.reply);
        EXPECT_EQ (reluctant->attempts, c.attempts);
        // Only when every attempt was refused must the command take at least the retry period.
        if (c.refusals > c.attempts)
            EXPECT_GE ((int) (now() - started), c.retryForMs);

        // Handler and connection end before this iteration's provider leaves scope.
        editor.disconnect();
        handler.reset();
    }
}

TEST_F (PortHandler, UnrecognisedBlocksDoNothing)
{
    startAndConnect();
    ASSERT_EQ (command ("openMidiOut::Out A"), "openMidiOut-OK");

    // Commands need their exact case, the double colon and no leading space.
    for (const char* text : { "OPENMIDIOUT::Out B", "OpenMidiIn::Keys", "openMidiIn:Keys", " openMidiOut::Out B",
                              "openmidiout::Out B", "hello" })
        ASSERT_TRUE (editor.sendText (text));

    // A bare type byte, or a type other than 1 or 2, is ignored.
    for (const char* hex : { "01", "02", "03 90 3C 64", "FF 90 3C 64" })
        ASSERT_TRUE (editor.sendHex (hex));

    // The keep-alive, sent back without a type byte, is not read as a command.
    ASSERT_TRUE (editor.sendMessage (juce::MemoryBlock (keepAlive.toRawUTF8(), 40)));   // its own keep-alive back

    ASSERT_EQ (command ("openMidiIn::Keys"), "openMidiIn-OK");   // every block before it has been handled
    EXPECT_EQ (editor.texts(), (std::vector<juce::String> { "openMidiOut-OK", "openMidiIn-OK" }));
    EXPECT_TRUE (fake->getSent().empty());
    // The output opened first is still the only one open.
    EXPECT_EQ (fake->openOutputs(), 1);
}

TEST_F (PortHandler, TextThatIsNotWellFormedUtf8IsIgnoredBeforeAnythingReadsIt)
{
    // A well-formed non-ASCII output name, opened at the end.
    const auto accented = juce::String::fromUTF8 ("S\xc3\xbfnth Out");
    auto named = keep (std::make_shared<FakeMidiProvider> (juce::StringArray { "Keys" }, juce::StringArray { "Out A", accented }));
    ScopedFakeMidi installedHere { named };
    startAndConnect();
    ASSERT_EQ (command ("openMidiOut::Out A"), "openMidiOut-OK");

    // Each between "openMidiOut::" and "Synth Out"; C0 41 made JUCE's string
    // copy past its end.
    const char* malformed[] = {
        "C0 41",            // a lead byte without its continuation
        "C0 80",            // an overlong zero
        "F8 80 80 80 80",   // a five-byte form
        "ED A0 80",         // a surrogate
        "00",               // a zero byte
        "E2 82",            // cut short
    };

    for (const char* hex : malformed)
    {
        SCOPED_TRACE (hex);
        // Type byte 0, then the command with the bad bytes between the prefix and the name.
        juce::MemoryBlock block (1, true);
        block.append ("openMidiOut::", 13);
        block.append (bytesFromHex (hex).getData(), bytesFromHex (hex).getSize());
        block.append ("Synth Out", 9);

        editor.received.clear();
        ASSERT_TRUE (editor.sendMessage (block));
        ASSERT_EQ (command ("openMidiIn::Keys"), "openMidiIn-OK");   // every block before it has been handled
        EXPECT_EQ (editor.texts(), std::vector<juce::String> { "openMidiIn-OK" });   // no answer to it

        // The output is still the one opened before.
        named->clearSent();
        ASSERT_TRUE (editor.sendHex ("01 90 3C 64"));
        ASSERT_TRUE (runUntil ([&] { return ! named->getSent().empty(); }));
        // Output 0, opened before the malformed blocks, still receives the note.
        EXPECT_EQ (named->getSent()[0].output, 0);
    }

    // Well-formed text beyond ASCII is read as it is.
    EXPECT_EQ (command ("openMidiOut::" + accented), "openMidiOut-OK");
    named->clearSent();
    ASSERT_TRUE (editor.sendHex ("01 90 3C 64"));
    ASSERT_TRUE (runUntil ([&] { return ! named->getSent().empty(); }));
    EXPECT_EQ (named->getSent()[0].output, 1);
}

TEST_F (PortHandler, OnlyCompleteMidiMessagesReachTheOutput)
{
    startAndConnect();
    ASSERT_EQ (command ("openMidiOut::Out A"), "openMidiOut-OK");

    for (const auto& c : midiBlockCases)
    {
        // Each case is tried as type 1 and as type 2; complete messages reach the output byte for
        // byte, incomplete ones not at all.
        for (const char* type : { "01 ", "02 " })
        {
            SCOPED_TRACE (juce::String (type) + c.hex);
            fake->clearSent();
            ASSERT_TRUE (editor.sendHex (type + juce::String (c.hex)));
            ASSERT_EQ (command ("openMidiIn::Keys"), "openMidiIn-OK");   // handled in order

            const auto sent = fake->getSentMessages();
            ASSERT_EQ (sent.size(), c.complete ? 1u : 0u);
            if (c.complete)
                EXPECT_EQ (sent[0].getRawDataSize(), bytesFromHex (c.hex).getSize());
        }
    }
}

TEST_F (PortHandler, MidiToTheOutputGoesOnTheInstrumentChannelFromTheSettings)
{
    saveChannel ("3");   // read at start
    startAndConnect();
    ASSERT_EQ (command ("openMidiOut::Out A"), "openMidiOut-OK");

    struct Step { const char* stored; const char* reload; const char* block; const char* out; };
    const Step steps[] = {
        { "3",          nullptr,               "01 90 3C 64",          "93 3C 64" },
        { "5",          nullptr,               "01 90 3C 64",          "93 3C 64" },   // saved, not yet re-read
        { "5",          "reloadProperties",    "01 90 3C 64",          "95 3C 64" },
        { "5",          nullptr,               "02 B0 07 7F",          "B5 07 7F" },
        { "5",          nullptr,               "01 F0 00 20 29 01 F7", "F0 00 20 29 01 F7" },   // SysEx unchanged
        { "5",          nullptr,               "01 F8",                "F8" },
        { "15",         "reloadPropertiesNow", "01 C2 05",             "CF 05" },
        { "16",         "reloadProperties",    "01 90 3C 64",          "9F 3C 64" },   // limited to 16
        { "2147483647", "reloadProperties",    "01 90 3C 64",          "9F 3C 64" },
        { "-3",         "reloadProperties",    "01 93 3C 64",          "90 3C 64" },   // and to 1
        { "x",          "reloadProperties",    "01 93 3C 64",          "90 3C 64" },
        { "",           "reloadProperties",    "01 93 3C 64",          "90 3C 64" },
        { nullptr,      "reloadProperties",    "01 93 3C 64",          "90 3C 64" },
    };

    const char* lastStored = "3";
    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.stored != nullptr ? s.stored : "(none)") + " " + s.block);
        // The settings are rewritten when the stored value changes, and whenever it or the
        // previous one is nullptr, so removals are written too.
        if (s.stored == nullptr || lastStored == nullptr || juce::String (s.stored) != lastStored)
            saveChannel (s.stored);
        lastStored = s.stored;

        // A reload command re-reads the stored channel; without one the handler keeps the value it
        // read before.
        if (s.reload != nullptr)
            ASSERT_TRUE (editor.sendText (s.reload));

        fake->clearSent();
        ASSERT_TRUE (editor.sendHex (s.block));
        ASSERT_TRUE (runUntil ([&] { return ! fake->getSent().empty(); }));
        // The stored value is the channel less one and replaces the low four bits of each channel
        // message's status: "3" turns 90 into 93 and "15" turns C2 into CF; values above 15 become
        // 15, and negative, unparsable or missing ones become 0.
        EXPECT_EQ (hexOf (fake->getSentMessages()[0]), s.out);
    }
}

TEST_F (PortHandler, InputMessagesReachTheEditorUnchanged)
{
    startAndConnect();
    ASSERT_EQ (command ("openMidiIn::Keys"), "openMidiIn-OK");

    juce::MemoryBlock longSysEx (20000, true);   // longer than the pipe writes at once
    for (size_t i = 0; i < longSysEx.getSize(); ++i)
        longSysEx[i] = (char) (i % 128);
    longSysEx[0] = (char) 0xF0;
    longSysEx[longSysEx.getSize() - 1] = (char) 0xF7;

    const juce::MidiMessage played[] = {
        juce::MidiMessage::noteOn (5, 60, (juce::uint8) 100),   // the device's channel stays
        juce::MidiMessage (longSysEx.getData(), (int) longSysEx.getSize()),
    };

    // Played from another thread, as a device callback would be.
    std::thread device ([&] { for (const auto& m : played) fake->playIntoInputs (m); });
    device.join();

    // Three blocks: the open reply, then each message as a type-1 block.
    ASSERT_TRUE (runUntil ([&] { return editor.received.size() == 3; }));
    EXPECT_EQ (hexOf (editor.received[1]), "01 94 3C 64");
    EXPECT_EQ (hexOf (editor.received[2]), "01 " + hexOf (longSysEx));
}

TEST_F (PortHandler, InputWithoutAnEditorIsDroppedAtOnceAndTheNextEditorStartsClean)
{
    auto timing = quietTiming();
    timing.writeTimeoutMs = 2000;   // waiting for a reader would show
    start (timing);

    // An editor that leaves in the middle of a block.
    const int leaving = ::open (fifoOf (pipeName, "_out").toRawUTF8(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE (leaving, 0);
    juce::MemoryOutputStream frame;
    const auto command = textBlock ("openMidiIn::Keys");
    // Framed by hand with the handler's header number; writeInt writes little-endian, as the frame
    // needs.
    frame.writeInt ((int) MidiPortHandler::blockHeaderNumber);
    frame.writeInt ((int) command.getSize());
    frame << command;
    ASSERT_TRUE (writeRaw (pipeName, frame.getMemoryBlock()));
    char part[3];
    // Only three bytes of the reply are read before closing, leaving the handler mid-block with no
    // reader.
    ASSERT_TRUE (runUntil ([&] { return ::read (leaving, part, sizeof (part)) == (ssize_t) sizeof (part); }));
    ::close (leaving);
    ASSERT_EQ (fake->openInputs(), 1);

    const auto started = now();
    fake->playIntoInputs (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // With no editor connected, the note must be dropped without waiting out the 2 s write
    // time-out.
    EXPECT_LT ((int) (now() - started), 1000);

    ASSERT_TRUE (editor.connectToPipe (PipeLocation::getPath (pipeName), -1));
    fake->playIntoInputs (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    ASSERT_TRUE (runUntil ([&] { return ! editor.received.empty(); }));
    runFor (100);
    // Only the note played after connecting arrives, and whole, so nothing of the cut reply or the
    // earlier note is left over.
    ASSERT_EQ (editor.received.size(), 1u);
    EXPECT_EQ (hexOf (editor.received[0]), "01 90 3E 64");
}

TEST_F (PortHandler, InputTrafficAndRepliesStayWholeBlocks)
{
    startAndConnect();
    ASSERT_EQ (command ("openMidiIn::Keys"), "openMidiIn-OK");

    constexpr int played = 300;
    std::thread device ([&]
    {
        // Notes from a device thread interleave with 20 commands and their replies.
        for (int i = 0; i < played; ++i)
            fake->playIntoInputs (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100));
    });

    for (int i = 0; i < 20; ++i)
        EXPECT_EQ (command ("openMidiOut::Out A"), "openMidiOut-OK");
    device.join();

    auto midiBlocks = [&]
    {
        std::vector<juce::String> result;
        for (const auto& b : editor.received)
            if (! isText (b))
                result.push_back (hexOf (b));
        return result;
    };

    ASSERT_TRUE (runUntil ([&] { return (int) midiBlocks().size() == played; }));
    const auto midi = midiBlocks();
    // Notes keep their order, and each is one whole block: note i is i % 128 in hex.
    for (int i = 0; i < played; ++i)
        EXPECT_EQ (midi[(size_t) i], "01 90 " + juce::String::toHexString (i % 128).paddedLeft ('0', 2).toUpperCase() + " 64");
    // 21 replies: the first open plus the 20 made here.
    EXPECT_EQ (editor.texts().size(), 21u);
}

TEST_F (PortHandler, TheSimulatedInstrumentIsReachedBothWays)
{
    auto simulator = keep (std::make_shared<SimulatorPortProvider>());
    MidiDevices::ScopedProviders simulatorOnly { { simulator } };
    auto& instrument = simulator->getInstrument();
    instrument.setGlobal (SimulatedSorvanta::midiChannelInWord, 9);   // receives on channel 10
    // The stored channel matches the instrument's, so messages from the editor go out on channel
    // 10.
    saveChannel ("9");

    startAndConnect();
    ASSERT_EQ (command ("openMidiIn::Sorvanta Simulator"), "openMidiIn-OK");
    ASSERT_EQ (command ("openMidiOut::Sorvanta Simulator"), "openMidiOut-OK");

    // A knob on the instrument: one controller on its channel, to the editor.
    ASSERT_TRUE (instrument.turnKnob (38, 16383));
    // Three blocks: the two open replies and the knob's controller.
    ASSERT_TRUE (runUntil ([&] { return editor.received.size() == 3; }));
    const auto knob = editor.received.back();
    ASSERT_EQ (knob.getSize(), 4u);
    // B9 is a controller on the tenth channel, the instrument's own, passed on unchanged.
    EXPECT_EQ (hexOf (knob).substring (0, 5), "01 B9");

    // The same controller from the editor, written for channel 1, reaches the
    // instrument on its own channel.
    ASSERT_TRUE (instrument.turnKnob (38, 0));
    ASSERT_TRUE (instrument.waitUntilIdle());
    ASSERT_EQ (instrument.getEditBuffer()[38], 0);

    auto fromEditor = knob;
    // Rewritten for channel 1; the handler moves it to the stored channel.
    fromEditor[1] = (char) 0xB0;
    ASSERT_TRUE (editor.sendMessage (fromEditor));
    EXPECT_TRUE (runUntil ([&] { return instrument.getEditBuffer()[38] == 16383; }));
}

TEST (PortHandlerProgram, EndsByItselfWhenNoEditorConnects)
{
    ScopedTestHome home;
    const auto pipe = PipeLocation::getPath (MidiPortHandler::defaultPipeName);
    juce::ChildProcess program;
    // Started without arguments, so the program uses its default pipe name.
    ASSERT_TRUE (program.start (juce::StringArray { SORVANTA_PORTHANDLER_PATH }));

    // Counted from its pipe, made just before its keep-alive timer starts: a
    // busy machine may take long to start the program.
    EXPECT_TRUE (runUntil ([&] { return PipeLocation::fifosExist (pipe) || ! program.isRunning(); }, 30000));
    const auto piped = now();
    EXPECT_TRUE (program.waitForProcessToFinish (30000)) << "still running 30 s after start";
    const auto ranFor = (int) (now() - piped);
    // A program still running after the wait is killed so the test does not leave it behind.
    if (program.isRunning())
        program.kill();

    // Its first keep-alive comes after 5 s; the time-out of a lost connection is 10 s.
    EXPECT_GE (ranFor, 2500) << "ended before its first keep-alive";
    EXPECT_LT (ranFor, 7500) << "ended long after its first keep-alive";
    // Ending because nobody connected is a normal exit with code 0.
    EXPECT_EQ (program.getExitCode(), 0u);
}
