/*
 * Tests the preset-sharing chain: SharedPresetName turning file names into dated upload names,
 * PresetShareMail building the mail link, and PresetSharingService reading its address and
 * time-out from settings. End to end, PresetSharer runs against a LocalSharingService started per
 * case. Helpers in the anonymous namespace intercept mail links (MailRecorder), point TMPDIR at a
 * watched folder to catch leftover copies (ScopedTemporaryFolder), stand in for a host that never
 * answers (UnansweredAddress), and release a held service if the code under test blocks
 * (ReleaseAtLast). Timing tests run a second share against a service that answers at once and
 * compare the two durations, so machine load affects both alike.
 */
#include <gtest/gtest.h>

#include "librarian/MailLink.h"
#include "librarian/PresetShareMail.h"
#include "librarian/PresetSharer.h"
#include "librarian/PresetSharingService.h"
#include "librarian/SharedPresetName.h"
#include "tests/HostileFiles.h"
#include "tests/TestSupport.h"
#include "tests/sharing/LocalSharingService.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <mutex>
#include <optional>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
    // Every failure alert's message must begin with this sentence. The tests then look after it
    // for one line per preset, such as "Bass: ...".
    const juce::String failureStart ("Failed to upload the preset(s). Please check your internet connection.");
    // The expected first paragraph of each mail body. The links follow it, each with a blank line
    // after it.
    const juce::String introduction ("To download the presets, right-click on each link, and select \"save as\" or similar.\n\n");

    /** Records the mail links the program would hand to the mail program. */
    class MailRecorder : public MailLink::Handler
    {
    public:
        // Installs itself as the mail handler and keeps the one it replaced, so the destructor can
        // restore it. Nested recorders unwind in reverse order.
        MailRecorder()           { previous = MailLink::setHandler (this); }
        ~MailRecorder() override { MailLink::setHandler (previous); }

        // Links are kept in the order the sharer hands them over; the tests check their count and
        // parameters.
        void openMailLink (const juce::URL& link) override { links.push_back (link); }

        std::vector<juce::URL> links;

    private:
        MailLink::Handler* previous = nullptr;
    };

    /** Points the system's temporary folder at a fresh folder of the test's,
        so the test sees every copy the sharer makes. */
    class ScopedTemporaryFolder
    {
    public:
        // The optional tells an unset TMPDIR apart from a set one, so the destructor can restore
        // either state. The folder is made before TMPDIR is changed, so it lies wherever the
        // temporary folder pointed before.
        ScopedTemporaryFolder()
        {
            if (const char* old = std::getenv ("TMPDIR"))
                previous = juce::String::fromUTF8 (old);
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("sorvanta-sharing-tmp-" + juce::Uuid().toString());
            folder.createDirectory();
            ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
        }

        // Restores the environment first so later tests see the old TMPDIR, then deletes the
        // folder with anything left in it.
        ~ScopedTemporaryFolder()
        {
            if (previous.has_value())
                ::setenv ("TMPDIR", previous->toRawUTF8(), 1);
            else
                ::unsetenv ("TMPDIR");
            folder.deleteRecursively();
        }

        /** What is in the folder, as relative paths; empty when nothing is. */
        juce::String everythingInside() const
        {
            juce::StringArray paths;
            // Directories are listed too, so an empty folder left behind also fails the tests that
            // compare against "".
            for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
                paths.add (f.getRelativePathFrom (folder));
            return paths.joinIntoString (", ");
        }

        juce::File folder;

    private:
        std::optional<juce::String> previous;
    };

    // The same seed always gives the same 381 bytes, because juce::Random is seeded explicitly.
    // The tests can therefore rebuild what a preset held and compare stored or downloaded bytes,
    // and different seeds tell presets apart. Random values stay below 128, as MIDI data bytes
    // must.
    juce::MemoryBlock presetBytes (int seed)
    {
        juce::Random random (seed);
        juce::MemoryBlock bytes (381);
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        for (size_t i = 0; i < bytes.getSize(); ++i)
            data[i] = (juce::uint8) random.nextInt (128);
        // The fixed start, the instrument bytes and the 0xF7 end overwrite the random fill
        // afterwards. 0xF0 and 0xF7 bracket a MIDI System Exclusive message.
        data[0] = 0xF0;
        data[1] = 0x04;   // the instrument's own message
        data[2] = 0x08;
        data[380] = 0xF7;
        return bytes;
    }

    juce::String todaysText()
    {
        // The sharer dates its names by today, so expected names are built from the same dateText.
        return SharedPresetName::dateText (juce::Time::getCurrentTime());
    }

    /** An address on 127.0.0.1 that never answers a connection: a listening
        socket that accepts nothing, its queue filled by connections of our
        own, so the kernel drops every further attempt and the client waits as
        it would for a host that is down. */
    class UnansweredAddress
    {
    public:
        UnansweredAddress()
        {
            // Binds loopback port 0 so the kernel picks a port, listens with a backlog of 0, and
            // reads the chosen port back. Any failed step returns with port still 0, which
            // isReady() reports.
            listener = ::socket (AF_INET, SOCK_STREAM, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            socklen_t length = sizeof (address);
            if (listener < 0 || ::bind (listener, (sockaddr*) &address, length) != 0 || ::listen (listener, 0) != 0
                 || ::getsockname (listener, (sockaddr*) &address, &length) != 0)
                return;
            port = ntohs (address.sin_port);

            // Non-blocking sockets let connect return at once. Nothing ever calls accept, so these
            // four connections keep the queue full.
            for (int i = 0; i < 4; ++i)
            {
                const int client = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect (client, (sockaddr*) &address, sizeof (address));
                fillers.push_back (client);
            }
            // Gives the filler handshakes time to complete before the address is used.
            juce::Thread::sleep (100);
        }

        ~UnansweredAddress()
        {
            // Closing the fillers and the listener frees the port.
            for (auto f : fillers)
                ::close (f);
            if (listener >= 0)
                ::close (listener);
        }

        bool isReady() const        { return port != 0; }
        juce::String getAddress() const  { return "http://127.0.0.1:" + juce::String (port); }

    private:
        int listener = -1, port = 0;
        std::vector<int> fillers;
    };

    /** Releases what a service holds on its own after `ms`, unless it is
        destroyed first: only a program that waits for the service where it
        must not ever leaves the release to it. */
    class ReleaseAtLast
    {
    public:
        // The thread waits up to ms for done. The predicate form returns false only when the time
        // ran out without done being set, and only then does it mark released and open the
        // service. The reference to service must outlive this object.
        ReleaseAtLast (LocalSharingService& service, int ms)
            : thread ([this, &service, ms]
              {
                  std::unique_lock<std::mutex> held (lock);
                  if (! changed.wait_for (held, std::chrono::milliseconds (ms), [this] { return done; }))
                  {
                      released = true;
                      service.release();
                  }
              })
        {
        }

        ~ReleaseAtLast()
        {
            {
                // done is set under the lock so the waiting thread cannot check the predicate,
                // miss the change and then sleep the full time.
                const std::lock_guard<std::mutex> guard (lock);
                done = true;
            }
            changed.notify_all();
            // Joining here ensures the thread no longer touches service once the destructor
            // returns.
            thread.join();
        }

        // Atomic because the test thread reads it while the watchdog thread may be writing it.
        bool hasReleased() const   { return released.load(); }

    private:
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        std::atomic<bool> released { false };
        // Declared last, so the lock, condition, flag and atomic are all constructed before the
        // thread starts using them.
        std::thread thread;
    };
}

//==============================================================================
TEST (SharedPresetName, KeepsLettersDigitsAndUnderscoresThenTheDateAndTheExtension)
{
    // juce::Time months count from 0: (2025, 5, 3) is 3 June 2025 and (2024, 11, 25) is 25
    // December 2024, giving the 3Jun2025 and 25Dec2024 in the expected names.
    const juce::Time thirdOfJune (2025, 5, 3, 12, 0);
    const juce::Time christmas (2024, 11, 25, 0, 0);

    struct Case { const char* fileName; juce::Time date; const char* shared; };
    // Each row gives a file name, a date and the expected upload name. For example, "My Bass
    // 2.syx" on 3 June 2025 becomes "My_Bass_2-3Jun2025.syx", and the extension keeps its case, as
    // ".SYX" shows.
    const Case cases[] = {
        { "My Bass 2.syx",          thirdOfJune, "My_Bass_2-3Jun2025.syx" },
        { "Lead. #1 & Pad.v2.syx",  thirdOfJune, "Lead__1__Pad_v2-3Jun2025.syx" },
        { "Deep-Bass(old)!.syx",    christmas,   "DeepBassold-25Dec2024.syx" },
        { "caf\xc3\xa9 pad.SYX",    christmas,   "caf_pad-25Dec2024.SYX" },
        { "%2F..%2Fetc.syx",        christmas,   "2F__2Fetc-25Dec2024.syx" },
        // Nothing Latin left: a word stands in, so the name is not just the date.
        { "\xd0\x91\xd0\xb0\xd1\x81.syx",         christmas, "Preset-25Dec2024.syx" },
        { "\xd0\x91\xd0\xb0\xd1\x81 \xd0\x9b\xd0\xb8\xd0\xb4.syx", christmas, "Preset-25Dec2024.syx" },
        { "...syx",                 christmas,   "Preset-25Dec2024.syx" },
        { "\xd0\x91\xd0\xb0\xd1\x81 2.syx",       christmas, "_2-25Dec2024.syx" },
    };

    for (const auto& c : cases)
    {
        // Only the file name matters; the folder is fixed. Streaming the raw name labels any
        // failing row.
        const auto file = juce::File ("/presets").getChildFile (juce::String::fromUTF8 (c.fileName));
        EXPECT_EQ (SharedPresetName::forFile (file, c.date), c.shared) << c.fileName;
    }
}

// Names that clash after cleaning get _2, _3 in list order, and the comparison ignores case, so
// "pad.syx" after "Pad.syx" becomes pad_2. In "numbered after a taken", b/P0 already took P0_2, so
// the later P0_2.syx becomes P0_2_2.
TEST (SharedPresetName, EveryPresetOfAShareGetsANameOfItsOwn)
{
    const juce::Time thirdOfJune (2025, 5, 3, 12, 0);
    const juce::String bass = juce::String::fromUTF8 ("\xd0\x91\xd0\xb0\xd1\x81");   // Cyrillic
    const juce::String lead = juce::String::fromUTF8 ("\xe3\x83\xaa\xe3\x83\xbc\xe3\x83\x89");   // Japanese

    struct Case { const char* what; juce::StringArray paths; juce::StringArray shared; };
    const Case cases[] = {
        { "one name in two folders", { "a/P0.syx", "b/P0.syx" },                { "P0-3Jun2025.syx", "P0_2-3Jun2025.syx" } },
        { "space and underscore",    { "Bass_Lead.syx", "Bass Lead.syx" },      { "Bass_Lead-3Jun2025.syx", "Bass_Lead_2-3Jun2025.syx" } },
        { "the same file twice",     { "a/Pad.syx", "a/Pad.syx", "a/Pad.syx" }, { "Pad-3Jun2025.syx", "Pad_2-3Jun2025.syx", "Pad_3-3Jun2025.syx" } },
        { "names differing in case", { "Pad.syx", "pad.syx" },                  { "Pad-3Jun2025.syx", "pad_2-3Jun2025.syx" } },
        { "a number already taken",  { "a/P0.syx", "P0_2.syx", "b/P0.syx" },    { "P0-3Jun2025.syx", "P0_2-3Jun2025.syx", "P0_3-3Jun2025.syx" } },
        { "numbered after a taken",  { "a/P0.syx", "b/P0.syx", "P0_2.syx" },    { "P0-3Jun2025.syx", "P0_2-3Jun2025.syx", "P0_2_2-3Jun2025.syx" } },
        { "other alphabets",         { bass + ".syx", lead + ".syx", "x/" + bass + ".syx" },
                                     { "Preset-3Jun2025.syx", "Preset_2-3Jun2025.syx", "Preset_3-3Jun2025.syx" } },
        { "distinct names stay",     { "Pad.syx", "Lead.SYX" },                 { "Pad-3Jun2025.syx", "Lead-3Jun2025.SYX" } },
    };

    for (const auto& c : cases)
    {
        juce::Array<juce::File> files;
        for (const auto& path : c.paths)
            files.add (juce::File ("/presets").getChildFile (path));
        EXPECT_EQ (SharedPresetName::forShare (files, thirdOfJune), c.shared) << c.what;
    }
}

TEST (PresetShareMail, BodyListsEachLinkFollowedByAnEmptyLine)
{
    // Each link is followed by "\n\n", including the last, after the introduction.
    EXPECT_EQ (PresetShareMail::body ({ "https://a.example/Sorvanta/upload/X-1Jan2025.syx",
                                        "https://a.example/Sorvanta/upload/Y-1Jan2025.syx" }),
               introduction
                   + "https://a.example/Sorvanta/upload/X-1Jan2025.syx\n\n"
                   + "https://a.example/Sorvanta/upload/Y-1Jan2025.syx\n\n");
}

TEST (PresetShareMail, LinkCarriesSubjectAndBodyEscapedForTheMailProgram)
{
    // The parameters hold the raw subject and body; only toString (true) escapes them.
    const auto link = PresetShareMail::link ("Say \"hi\" & 100%+\nhttps://a.example/x.syx\n\n");

    EXPECT_EQ (link.getParameterNames(), juce::StringArray ({ "subject", "body" }));
    EXPECT_EQ (link.getParameterValues()[0], "Zelk Sorvanta - Share preset");
    EXPECT_EQ (link.getParameterValues()[1], "Say \"hi\" & 100%+\nhttps://a.example/x.syx\n\n");

    // Spaces as %20 (a "+" would reach the mail as a plus), line feeds as %0A.
    EXPECT_EQ (link.toString (true),
               "mailto:?subject=Zelk%20Sorvanta%20-%20Share%20preset"
               "&body=Say%20%22hi%22%20%26%20100%25%2B%0Ahttps%3A%2F%2Fa.example%2Fx.syx%0A%0A");
}

TEST (PresetSharingService, AddressAndTimeOutComeFromTheSettingsWithBuiltInDefaults)
{
    struct Case { const char* address; const char* timeout; const char* usedAddress; int usedTimeout; };
    const Case cases[] = {
        { nullptr,                      nullptr, "https://www.zelk.example",        20 },
        { "",                           "",      "https://www.zelk.example",        20 },
        { "https://share.example.org",  "45",    "https://share.example.org",       45 },
        { "  http://127.0.0.1:8080/ ",  "0",     "http://127.0.0.1:8080",           20 },
        { "https://h.example/base//",   "-3",    "https://h.example/base",          20 },
        { "https://h.example",          "soon",  "https://h.example",               20 },
    };

    for (const auto& c : cases)
    {
        juce::PropertySet settings;
        if (c.address != nullptr)
            settings.setValue ("PresetSharingAddress", c.address);
        if (c.timeout != nullptr)
            settings.setValue ("PresetSharingTimeout", c.timeout);

        const PresetSharingService service (&settings);
        EXPECT_EQ (service.getAddress(), c.usedAddress);
        EXPECT_EQ (service.getTimeoutSeconds(), c.usedTimeout);
        // The upload and download addresses are both built from the address actually used, so a
        // bad setting cannot produce a double slash.
        EXPECT_EQ (service.getUploadUrl().toString (false), juce::String (c.usedAddress) + "/Sorvanta/upload/upload.php");
        EXPECT_EQ (service.getDownloadLink ("A-1Jan2025.syx"), juce::String (c.usedAddress) + "/Sorvanta/upload/A-1Jan2025.syx");
    }

    // With no settings at all, the built-in address is used.
    EXPECT_EQ (PresetSharingService (nullptr).getAddress(), "https://www.zelk.example");
}

//==============================================================================
/** Sharing against our own service on 127.0.0.1. */
class SharingPresets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body, so machines without php report a skip rather
        // than a failure.
        if (! LocalSharingService::isPhpAvailable())
            GTEST_SKIP() << "php is not installed, so there is no local sharing service to test against "
                            "(scripts/install-deps.sh installs php-cli)";

        presetFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("sorvanta-sharing-presets-" + juce::Uuid().toString());
        presetFolder.createDirectory();
        // Created after the preset folder, so the presets themselves lie outside the watched
        // temporary folder.
        temporary = std::make_unique<ScopedTemporaryFolder>();
    }

    void TearDown() override
    {
        // The sharer goes first so no share outlives its service, and the service goes before
        // TMPDIR is restored. The preset folder is removed last.
        sharer.reset();
        service.reset();
        temporary.reset();
        presetFolder.deleteRecursively();
    }

    void startService (const LocalSharingService::Options& options = LocalSharingService::Options(), int timeoutSeconds = 10)
    {
        // Each call replaces any earlier service, which is how looping tests get a fresh log and
        // fresh options per case.
        service = std::make_unique<LocalSharingService> (options);
        ASSERT_TRUE (service->isRunning()) << "the local sharing service did not start";
        // The sharer is built after the settings are written, and its time-out in seconds comes
        // from timeoutSeconds.
        settings.setValue ("PresetSharingAddress", service->getAddress());
        settings.setValue ("PresetSharingTimeout", timeoutSeconds);
        sharer = std::make_unique<PresetSharer> (&settings);
        // The sharer is given a size so its child bar has room.
        sharer->setBounds (0, 0, 200, 20);
        // Every start (true) and end (false) is recorded, so a complete share leaves {true,
        // false}.
        sharer->onSharingChanged = [this] (bool sharing) { sharingChanges.add (sharing); };
    }

    juce::File makePreset (const juce::String& fileName, int seed)
    {
        const auto file = presetFolder.getChildFile (fileName);
        // Makes subfolders for names such as "a/P0.syx".
        file.getParentDirectory().createDirectory();
        file.replaceWithData (presetBytes (seed).getData(), 381);
        return file;
    }

    PresetSharingService serviceAsSet() const
    {
        // A service built from the same settings as the sharer, for calling upload and check
        // directly.
        return PresetSharingService (&settings);
    }

    /** Shares and waits until the share has ended. */
    void shareAndWait (const juce::Array<juce::File>& files, int timeoutMs = 20000)
    {
        // A share that refuses to start fails the test here; otherwise the test waits up to
        // timeoutMs for it to end.
        ASSERT_TRUE (sharer->share (files));
        ASSERT_TRUE (waitFor ([this] { return ! sharer->isSharing(); }, timeoutMs)) << "the share did not end";
    }

    /** A second service that answers at once, with a sharer of its own:
        its share, run beside the one under test, is this run's normal
        figure, so a busy machine slows both alike. Its time-out is the
        built-in one, which a service answering at once never meets. */
    struct NormalShare
    {
        NormalShare()
        {
            // No time-out key is set for this second share.
            settings.setValue ("PresetSharingAddress", service.getAddress());
        }

        LocalSharingService service;
        juce::PropertySet settings;
        PresetSharer sharer { &settings };
    };

    // A value of 0.0 means that share has not yet been seen to end.
    struct Times { double underTest = 0.0, normal = 0.0; };

    /** Starts the share under test and the normal one at one moment and waits
        until both have ended: how long each took, in ms. */
    Times shareBesideNormal (const juce::Array<juce::File>& files, NormalShare& normal,
                             const juce::Array<juce::File>& normalFiles, int timeoutMs = 20000)
    {
        EXPECT_TRUE (normal.service.isRunning()) << "the second local sharing service did not start";
        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Both shares start back to back. Their times count from one moment, so the difference
        // shows how much longer the share under test took than a normal one on the same busy
        // machine.
        EXPECT_TRUE (sharer->share (files));
        EXPECT_TRUE (normal.sharer.share (normalFiles));

        Times times;
        // Each time is taken the first time a poll sees its share no longer running, so its
        // precision is the polling interval.
        const bool ended = waitFor ([&]
        {
            const auto now = juce::Time::getMillisecondCounterHiRes() - started;
            if (times.underTest == 0.0 && ! sharer->isSharing())
                times.underTest = now;
            if (times.normal == 0.0 && ! normal.sharer.isSharing())
                times.normal = now;
            return times.underTest > 0.0 && times.normal > 0.0;
        }, timeoutMs);
        // EXPECT rather than ASSERT, so the measured times still reach the caller.
        EXPECT_TRUE (ended) << "the shares did not end";
        return times;
    }

    juce::MemoryBlock download (const juce::String& link) const
    {
        juce::MemoryBlock bytes;
        // Fetches as a recipient would, through juce::URL; a failed fetch leaves bytes empty.
        juce::URL (link).readEntireBinaryStream (bytes);
        return bytes;
    }

    juce::File presetFolder;
    std::unique_ptr<ScopedTemporaryFolder> temporary;
    std::unique_ptr<LocalSharingService> service;
    juce::PropertySet settings;
    std::unique_ptr<PresetSharer> sharer;
    // Each start and end reported through onSharingChanged, in order.
    juce::Array<bool> sharingChanges;
    MailRecorder mails;
    AlertRecorder alerts;
};

TEST_F (SharingPresets, TwoPresetsArriveByteForByteAndTheMailLinksToBoth)
{
    startService();
    const auto bass = makePreset ("My Bass 2.syx", 1);
    const auto lead = makePreset ("Lead. #1 & Pad.v2.syx", 2);

    // The rows' order, which need not be the folder's.
    shareAndWait ({ lead, bass });

    const auto date = todaysText();
    const juce::String leadName ("Lead__1__Pad_v2-" + date + ".syx");
    const juce::String bassName ("My_Bass_2-" + date + ".syx");

    EXPECT_EQ (service->getStoredNames(), juce::StringArray (leadName, bassName));
    // The log line shows the content type upload.php received for the file.
    EXPECT_TRUE (service->getLog().contains ("received " + leadName + " text/plain"));

    // Seeds match makePreset above: lead was made from 2 and bass from 1.
    for (const auto& [name, seed] : { std::pair { leadName, 2 }, std::pair { bassName, 1 } })
    {
        juce::MemoryBlock stored;
        ASSERT_TRUE (service->getUploadFolder().getChildFile (name).loadFileAsData (stored));
        EXPECT_EQ (stored, presetBytes (seed)) << name;
    }

    ASSERT_EQ (mails.links.size(), 1u);
    const auto& mail = mails.links[0];
    EXPECT_TRUE (mail.toString (false).startsWith ("mailto:"));
    EXPECT_EQ (mail.getParameterNames(), juce::StringArray ({ "subject", "body" }));
    EXPECT_EQ (mail.getParameterValues()[0], "Zelk Sorvanta - Share preset");

    const auto leadLink = service->getAddress() + "/Sorvanta/upload/" + leadName;
    const auto bassLink = service->getAddress() + "/Sorvanta/upload/" + bassName;
    EXPECT_EQ (mail.getParameterValues()[1], introduction + leadLink + "\n\n" + bassLink + "\n\n");

    // What the recipient downloads is the preset.
    EXPECT_EQ (download (leadLink), presetBytes (2));
    EXPECT_EQ (download (bassLink), presetBytes (1));

    EXPECT_TRUE (alerts.getAlerts().empty());
    EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
    // Exactly one start and one end were reported, and the sharer hid itself again.
    EXPECT_EQ (sharingChanges, juce::Array<bool> ({ true, false }));
    EXPECT_FALSE (sharer->isVisible());
}

TEST_F (SharingPresets, TheProgressBarIsShownOnlyWhileSharing)
{
    // A shown bar runs a timer, even inside the hidden sharer.
    startService();
    juce::ProgressBar* bar = nullptr;
    // The bar is found among the sharer's children, because it has no accessor of its own.
    for (auto* child : sharer->getChildren())
        if (auto* found = dynamic_cast<juce::ProgressBar*> (child))
            bar = found;
    ASSERT_NE (bar, nullptr);
    EXPECT_FALSE (bar->isVisible());

    ASSERT_TRUE (sharer->share ({ makePreset ("Pad.syx", 3) }));
    EXPECT_TRUE (bar->isVisible());
    ASSERT_TRUE (waitFor ([this] { return ! sharer->isSharing(); }, 20000)) << "the share did not end";
    EXPECT_FALSE (bar->isVisible());
}

TEST_F (SharingPresets, NoSelectionDoesNothing)
{
    startService();

    // An empty list is refused. Running the message loop for 100 ms lets any callback that was
    // posted anyway show up in the checks below.
    EXPECT_FALSE (sharer->share ({}));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    EXPECT_FALSE (sharer->isSharing());
    EXPECT_FALSE (sharer->isVisible());
    EXPECT_TRUE (sharingChanges.isEmpty());
    EXPECT_TRUE (mails.links.empty());
    EXPECT_TRUE (alerts.getAlerts().empty());
    EXPECT_TRUE (service->getLog().isEmpty());
    EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
}

TEST_F (SharingPresets, ServiceStoppedGivesTheAlertAndNoMail)
{
    startService();
    // The service is stopped before sharing, so the first upload finds nothing listening.
    service->stop();

    shareAndWait ({ makePreset ("Bass.syx", 1), makePreset ("Pad.syx", 2) });

    EXPECT_TRUE (mails.links.empty());
    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    const auto alert = alerts.getAlerts()[0];
    EXPECT_EQ (alert.title, "Error");
    EXPECT_TRUE (alert.message.startsWith (failureStart)) << alert.message;
    // The first preset fails unreached, and every later one is reported as not tried rather than
    // uploaded.
    EXPECT_TRUE (alert.message.contains ("Bass: the service could not be reached")) << alert.message;
    EXPECT_TRUE (alert.message.endsWith ("Pad: not tried after the failure above")) << alert.message;
    EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
}

TEST_F (SharingPresets, AnErrorPageIsAFailureNamingThatPreset)
{
    // Aggregate order is delayMs 0 and failingNames {"Second"}: any upload whose name contains
    // "Second" gets a 500 page.
    startService ({ 0, { "Second" } });

    shareAndWait ({ makePreset ("First.syx", 1), makePreset ("Second.syx", 2), makePreset ("Third.syx", 3) });

    // Two presets were stored, but no mail is sent, because it would leave one out.
    EXPECT_TRUE (mails.links.empty()) << "a mail would link to a preset that never arrived";
    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    const auto message = alerts.getAlerts()[0].message;
    EXPECT_TRUE (message.startsWith (failureStart)) << message;
    EXPECT_TRUE (message.contains ("Second: the service answered with error 500")) << message;
    EXPECT_FALSE (message.contains ("First")) << message;
    EXPECT_FALSE (message.contains ("Third")) << message;

    // The service answered, so the others were still tried.
    const auto date = todaysText();
    EXPECT_EQ (service->getStoredNames(), juce::StringArray ("First-" + date + ".syx", "Third-" + date + ".syx"));
    EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
}

TEST_F (SharingPresets, APresetThatCannotBeCopiedIsReportedNotUploaded)
{
    struct Case { const char* what; bool removePreset; bool blockTemporaryFolder; };
    const Case cases[] = {
        { "preset file gone since it was listed", true,  false },
        { "temporary folder cannot hold copies",  false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts a fresh service. Mails are cleared, and earlier alerts are counted
        // instead of cleared.
        startService();
        mails.links.clear();
        const auto gone = makePreset ("Gone.syx", 1);
        const auto kept = makePreset ("Kept.syx", 2);
        if (c.removePreset)
            gone.deleteFile();

        // A file where the temporary folder should be: no folder can be made in it.
        const auto blocker = temporary->folder.getSiblingFile ("sorvanta-sharing-blocker-" + juce::Uuid().toString());
        if (c.blockTemporaryFolder)
        {
            // TMPDIR now names a regular file, so no copy of any preset can be made.
            blocker.replaceWithText ("not a folder");
            ::setenv ("TMPDIR", blocker.getFullPathName().toRawUTF8(), 1);
        }

        const auto alertsBefore = alerts.getAlerts().size();
        shareAndWait ({ gone, kept });
        ::setenv ("TMPDIR", temporary->folder.getFullPathName().toRawUTF8(), 1);
        blocker.deleteFile();

        EXPECT_TRUE (mails.links.empty());
        ASSERT_EQ (alerts.getAlerts().size(), alertsBefore + 1);
        const auto message = alerts.getAlerts().back().message;
        // Both cases report Gone the same way: a missing file and a copy that cannot be made.
        EXPECT_TRUE (message.contains ("Gone: the preset file could not be read")) << message;
        EXPECT_FALSE (service->getLog().joinIntoString ("\n").contains ("Gone")) << "a missing file was uploaded";
        // Kept is named only when the temporary folder was blocked, because only then does its
        // copy fail too.
        EXPECT_EQ (message.contains ("Kept"), c.blockTemporaryFolder) << message;
        EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
    }
}

TEST_F (SharingPresets, WhatIsNotAPresetFileIsReportedNotUploadedAndNeverHangsTheShare)
{
    startService();
    // A named pipe with a preset's extension: reading it waits for a writer, which is how it could
    // hang a share.
    const auto pipe = HostileFiles::makePipe (presetFolder.getChildFile ("Pipe.syx"));
    const auto text = presetFolder.getChildFile ("Notes.syx");
    text.replaceWithText ("not a preset");
    const auto foreign = makePreset ("Foreign.syx", 3);
    // Three bytes replace the 381, so the file starts like another maker's message and is too
    // short.
    foreign.replaceWithData ("\xF0\x41\x10", 3);   // another maker's message start, and short
    const auto good = makePreset ("Good.syx", 1);

    ASSERT_TRUE (sharer->share ({ pipe, text, foreign, good }));
    const bool ended = waitFor ([this] { return ! sharer->isSharing(); }, 10000);
    if (! ended)
        HostileFiles::releaseReaderOf (pipe);   // the copy waits for a writer to the pipe
    ASSERT_TRUE (ended) << "a pipe named like a preset hung the share";

    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    const auto message = alerts.getAlerts()[0].message;
    for (const char* name : { "Pipe", "Notes", "Foreign" })
        EXPECT_TRUE (message.contains (juce::String (name) + ": it is not a preset file")) << message;
    // Good is not named, because it was uploaded.
    EXPECT_FALSE (message.contains ("Good")) << message;

    const auto date = todaysText();
    EXPECT_EQ (service->getStoredNames(), juce::StringArray ("Good-" + date + ".syx"));
    // A mail would leave out presets the user chose.
    EXPECT_TRUE (mails.links.empty()) << "the mail would leave out presets the user chose";
    EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
}

TEST_F (SharingPresets, TheWindowStaysResponsiveWhileTheServiceTakesItsTime)
{
    // One case holds the upload and the other holds the download made by the link check;
    // statusWhileHeld is the status text expected meanwhile.
    struct Case { const char* what; bool holdsUploads, holdsDownloads; const char* statusWhileHeld; };
    const Case cases[] = {
        { "a slow upload",         true,  false, "Sharing preset 1 of 1" },
        { "a slow check of links", false, true,  "Checking link 1 of 1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LocalSharingService::Options options;
        options.holdsUploads = c.holdsUploads;
        options.holdsDownloads = c.holdsDownloads;
        // A 60 s time-out leaves room for the 30 s watchdog, so the share's own time-out never
        // ends the wait first.
        startService (options, 60);
        const auto mailsBefore = mails.links.size();
        const auto preset = makePreset ("Slow Pad.syx", 1);

        // The service answers when the message loop, still turning while the
        // service holds the request, lets it. A share() or a turn of the loop
        // that waited for the answer would leave that to the watchdog, half a
        // minute on (within the time-out), however busy the machine.
        const ReleaseAtLast watchdog (*service, 30000);

        ASSERT_TRUE (sharer->share ({ preset }));
        // If share() had blocked until the upload was answered, only the watchdog could have let
        // it go, and released would be set by now.
        EXPECT_FALSE (watchdog.hasReleased()) << "share() waited for the upload";

        EXPECT_TRUE (sharer->isVisible());
        EXPECT_EQ (sharer->getStatusText(), "Sharing preset 1 of 1");
        // A second share while one is running is refused.
        EXPECT_FALSE (sharer->share ({ preset })) << "a second share started while one was running";

        EXPECT_TRUE (waitFor ([&] { return service->hasHeld() && sharer->getStatusText() == c.statusWhileHeld; }, 40000))
            << "the status while the service held the request: \"" << sharer->getStatusText() << "\"";
        EXPECT_FALSE (watchdog.hasReleased()) << "the message loop waited for the service";
        // The test itself releases the held request once the status has been seen; the share must
        // then end with one mail and no alert.
        service->release();

        ASSERT_TRUE (waitFor ([&] { return ! sharer->isSharing(); }, 15000));
        EXPECT_EQ (mails.links.size(), mailsBefore + 1);
        EXPECT_TRUE (alerts.getAlerts().empty());
    }
}

TEST_F (SharingPresets, ALinkThatGivesNoAnswerInTimeFailsTheShareAndTheRestAreNotChecked)
{
    LocalSharingService::Options options;
    // Uploads are answered at once, but the service waits 8 s before serving a stored file,
    // against a 1 s time-out.
    options.downloadDelayMs = 8000;
    startService (options, 1);
    NormalShare normal;

    // Both upload two presets; then this one waits out the time-out (1 s)
    // where the normal one checks its two links. A check that waited for the
    // service's answer would take 8 s.
    const auto times = shareBesideNormal ({ makePreset ("Bass.syx", 1), makePreset ("Pad.syx", 2) },
                                          normal, { makePreset ("Quick Bass.syx", 3), makePreset ("Quick Pad.syx", 4) });
    EXPECT_LT (times.underTest - times.normal, 3000.0)
        << "the check of a link outlived the time-out: " << times.underTest << " ms, the normal share " << times.normal << " ms";

    // Both uploads arrived, so only the check of the first link failed, and the second was left
    // unchecked.
    EXPECT_EQ (service->getStoredNames().size(), 2);
    ASSERT_EQ (mails.links.size(), 1u) << "a mail from the share whose link gave no answer";
    // The one mail came from the normal share, whose body names Quick_Bass.
    EXPECT_TRUE (mails.links[0].getParameterValues()[1].contains ("Quick_Bass")) << "the normal share's mail";
    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    const auto message = alerts.getAlerts()[0].message;
    EXPECT_TRUE (message.endsWith ("\nBass: its link could not be checked: the service did not answer within 1 second"
                                   "\nPad: its link was not checked after the failure above")) << message;
    EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
}

TEST_F (SharingPresets, AServiceSlowerThanTheTimeOutIsAFailureAtTheTimeOut)
{
    // The network layer rounds its own limits to whole seconds and counts
    // them from other moments; the watch must end the upload at the time-out
    // itself, neither much earlier nor as late as twice it. How late a busy
    // machine makes it is measured beside: a normal share of one preset.
    startService ({ 8000, {} }, 2);
    NormalShare normal;

    const auto times = shareBesideNormal ({ makePreset ("Patient Lead.syx", 1) }, normal, { makePreset ("Quick Lead.syx", 2) });

    // 1900 rather than 2000 ms allows for timer and polling granularity.
    EXPECT_GE (times.underTest, 1900.0) << "given up before the time-out";
    // Up to 3 s longer than the normal share is allowed for a busy machine; twice the time-out on
    // top of the normal share would exceed that.
    EXPECT_LT (times.underTest - times.normal, 3000.0)
        << "the time-out did not apply: " << times.underTest << " ms, the normal share " << times.normal << " ms";
    ASSERT_EQ (mails.links.size(), 1u) << "a mail from the share that timed out";
    EXPECT_TRUE (mails.links[0].getParameterValues()[1].contains ("Quick_Lead")) << "the normal share's mail";
    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    const auto message = alerts.getAlerts()[0].message;
    EXPECT_TRUE (message.startsWith (failureStart)) << message;
    EXPECT_TRUE (message.endsWith ("Patient Lead: the service did not answer within 2 seconds")) << message;
    EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
}

TEST_F (SharingPresets, AnAddressThatNeverAnswersIsGivenTheWholeTimeOut)
{
    // Connecting is bounded by the time-out too: not by a fraction of it
    // (a slow network would fail), not by more.
    const UnansweredAddress silent;
    ASSERT_TRUE (silent.isReady());
    // A service made directly from the address and a 2 s time-out, bypassing the settings.
    const PresetSharingService sharing (silent.getAddress(), 2);
    const auto preset = makePreset ("Bass.syx", 1);

    using Kind = PresetSharingService::Outcome::Kind;
    using CheckKind = PresetSharingService::Check::Kind;

    for (const bool upload : { true, false })
    {
        SCOPED_TRACE (upload ? "upload" : "check of a link");
        PresetSharingService::Cancellation cancellation;
        const auto started = juce::Time::getMillisecondCounterHiRes();

        bool noAnswer = false;
        if (upload)
        {
            const auto outcome = sharing.upload (preset, cancellation);
            // Whether the failure shows as a time-out or as unreachable, either counts; only the
            // elapsed time is under test.
            noAnswer = outcome.kind == Kind::timedOut || outcome.kind == Kind::unreachable;
        }
        else
        {
            const auto check = sharing.check (sharing.getDownloadLink ("Bass.syx"), presetBytes (1), cancellation);
            noAnswer = check.kind == CheckKind::timedOut || check.kind == CheckKind::unreachable;
        }

        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;
        EXPECT_TRUE (noAnswer);
        EXPECT_GE (elapsed, 1900.0) << "the connection was given up before the time-out";
        // The window from 1900 to 3500 ms allows for start-up work around the 2 s time-out.
        EXPECT_LT (elapsed, 3500.0) << "the connection outlived the time-out";
    }
}

TEST_F (SharingPresets, ACancelEndsAnUploadOrACheckAsCancelledWhenEverItComes)
{
    // The service holds every request for 8 s: long enough to tell a cancel
    // that ends the request from one that waits for the answer.
    LocalSharingService::Options options;
    // 8 s on both directions is far longer than the 4 s allowed below for a cancel to take effect.
    options.delayMs = 8000;
    options.downloadDelayMs = 8000;
    const auto preset = makePreset ("Bass.syx", 1);

    using Kind = PresetSharingService::Outcome::Kind;
    using CheckKind = PresetSharingService::Check::Kind;

    struct Case { const char* what; bool upload; bool cancelledBefore; const char* heldLine; };
    const Case cases[] = {
        { "an upload cancelled before it starts",          true,  true,  nullptr },
        { "a check cancelled before it starts",            false, true,  nullptr },
        { "an upload cancelled while the service holds it", true,  false, "received Bass.syx text/plain" },
        { "a check cancelled while the service holds it",   false, false, "held GET /Sorvanta/upload/Stored.syx" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startService (options, 20);   // a service of its own: PHP's serves one request at a time
        const auto sharing = serviceAsSet();
        // Stored.syx is written straight into the upload folder, so a check has a file to fetch
        // without an upload.
        service->getUploadFolder().getChildFile ("Stored.syx").replaceWithData (presetBytes (2).getData(), 381);

        PresetSharingService::Cancellation cancellation;
        if (c.cancelledBefore)
            cancellation.cancel();

        // ended is polled from this thread while the request thread sets it, so it is atomic. The
        // optionals are read only after join, which orders those reads after the writes.
        std::atomic<bool> ended { false };
        std::optional<Kind> uploaded;
        std::optional<CheckKind> checked;
        std::thread request ([&]
        {
            if (c.upload)
                uploaded = sharing.upload (preset, cancellation).kind;
            else
                checked = sharing.check (sharing.getDownloadLink ("Stored.syx"), presetBytes (2), cancellation).kind;
            ended = true;
        });

        if (! c.cancelledBefore)
        {
            // Cancels only once the log shows the service has the request, so the cancel
            // interrupts a request that is really waiting.
            const bool held = waitFor ([&] { return service->getLog().contains (c.heldLine); }, 8000);
            EXPECT_TRUE (held) << "the service never held the request: " << service->getLog().joinIntoString (" / ");
            cancellation.cancel();
        }

        const auto cancelled = juce::Time::getMillisecondCounterHiRes();
        // Four seconds is half the service's delay, so finishing within it shows the cancel did
        // not wait for the answer.
        const bool endedSoon = waitFor ([&] { return ended.load(); }, 4000);
        const auto waited = juce::Time::getMillisecondCounterHiRes() - cancelled;
        request.join();

        EXPECT_TRUE (endedSoon) << "the cancel waited for the service's answer (" << waited << " ms)";
        if (c.upload)
            EXPECT_TRUE (uploaded == Kind::cancelled) << "ended as kind " << (uploaded ? (int) *uploaded : -1);
        else
            EXPECT_TRUE (checked == CheckKind::cancelled) << "ended as kind " << (checked ? (int) *checked : -1);

        // A cancel given before the start must leave no trace at all in the service's log.
        if (c.cancelledBefore)
            EXPECT_TRUE (service->getLog().isEmpty()) << "a cancelled request reached the service: "
                                                       << service->getLog().joinIntoString (" / ");
    }
}

TEST_F (SharingPresets, PresetsOfTheSameNameArriveAsFilesOfTheirOwn)
{
    startService();
    const auto date = todaysText();
    // Two files named P0 from different folders, and two names that differ only by space versus
    // underscore, each with its own seed.
    const juce::Array<juce::File> presets { makePreset ("a/P0.syx", 1), makePreset ("b/P0.syx", 2),
                                            makePreset ("Bass_Lead.syx", 3), makePreset ("Bass Lead.syx", 4) };

    shareAndWait (presets);

    const juce::StringArray expected { "P0-" + date + ".syx", "P0_2-" + date + ".syx",
                                       "Bass_Lead-" + date + ".syx", "Bass_Lead_2-" + date + ".syx" };
    // Clashing names are numbered in list order: the second P0 becomes P0_2 and "Bass Lead"
    // becomes Bass_Lead_2.
    EXPECT_EQ (service->getStoredNames(), expected);
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts()[0].message;

    ASSERT_EQ (mails.links.size(), 1u);
    juce::String body (introduction);
    for (int i = 0; i < expected.size(); ++i)
    {
        const auto link = service->getAddress() + "/Sorvanta/upload/" + expected[i];
        body << link << "\n\n";
        // Seed i + 1 matches the order the presets were made in, so a link that serves the wrong
        // preset's bytes shows here.
        EXPECT_EQ (download (link), presetBytes (i + 1)) << "the link of " << presets[i].getFullPathName() << " serves another preset";
    }
    EXPECT_EQ (mails.links[0].getParameterValues()[1], body);
}

TEST_F (SharingPresets, AServiceThatDoesNotHoldWhatItAcceptedGetsNoMailAndTheAlertNamesWhat)
{
    using Behaviour = LocalSharingService::Behaviour;
    // The reason expected for presets the service accepted but does not serve.
    const juce::String notServed ("the service took it, but its link answers with error 404");

    struct Case
    {
        const char* what;
        Behaviour behaviour;
        juce::StringArray forgotten;
        // Presets that must be named in the alert; any of the three not listed must not be named.
        juce::StringArray failing;   // presets named in the alert
        juce::String reason;
    };
    const Case cases[] = {
        { "answers 200 before reading the upload", Behaviour::answersBeforeReading, {}, { "Bass", "Pad", "Lead" }, notServed },
        { "a captive portal: a page without end",  Behaviour::endlessAnswer,        {}, { "Bass", "Pad", "Lead" },
          "the service took it, but its link serves something else" },
        { "answers 200 and stores nothing",        Behaviour::storesNothing,        {}, { "Bass", "Pad", "Lead" }, notServed },
        { "stores all but one",                    Behaviour::storesNothing,        { "Pad" }, { "Pad" }, notServed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LocalSharingService::Options options;
        options.behaviour = c.behaviour;
        options.forgottenNames = c.forgotten;
        startService (options);
        const auto alertsBefore = alerts.getAlerts().size();

        const auto started = juce::Time::getMillisecondCounterHiRes();
        shareAndWait ({ makePreset ("Bass.syx", 1), makePreset ("Pad.syx", 2), makePreset ("Lead.syx", 3) });
        // Five seconds is half the default 10 s time-out of startService, so the share must detect
        // these failures without waiting for the time-out.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << "the share waited for its time-out";

        EXPECT_TRUE (mails.links.empty()) << "the mail would link to presets the service does not hold";
        ASSERT_EQ (alerts.getAlerts().size(), alertsBefore + 1);
        const auto message = alerts.getAlerts().back().message;
        EXPECT_TRUE (message.startsWith (failureStart)) << message;
        for (const auto* name : { "Bass", "Pad", "Lead" })
            EXPECT_EQ (message.contains ("\n" + juce::String (name) + ": " + c.reason), c.failing.contains (name)) << name << "\n" << message;
        EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
    }
}

TEST_F (SharingPresets, ARedirectIsNeitherFollowedNorCountedAsUploaded)
{
    // A redirected POST arrives without its file (or, followed as a new
    // POST, somewhere the service did not name): a 3xx is a failure.
    for (const int status : { 301, 302, 303, 307, 308 })
    {
        SCOPED_TRACE (status);
        LocalSharingService::Options options;
        options.behaviour = LocalSharingService::Behaviour::redirects;
        options.redirectStatus = status;
        startService (options);

        PresetSharingService::Cancellation cancellation;
        const auto outcome = serviceAsSet().upload (makePreset ("Bass.syx", 1), cancellation);
        EXPECT_EQ (outcome.kind, PresetSharingService::Outcome::Kind::refused);
        EXPECT_EQ (outcome.status, status);

        const auto log = service->getLog().joinIntoString ("\n");
        // The log shows the service sent the redirect, but upload.php never logged following it,
        // and nothing was stored.
        EXPECT_TRUE (log.contains ("redirected Bass.syx " + juce::String (status))) << log;
        EXPECT_FALSE (log.contains ("followed redirect")) << log;
        EXPECT_TRUE (service->getStoredNames().isEmpty()) << log;
    }

    // The service left running is the last one started in the loop, with status 308, so the alert
    // reports 308.
    shareAndWait ({ makePreset ("Bass.syx", 1) });
    EXPECT_TRUE (mails.links.empty());
    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    EXPECT_TRUE (alerts.getAlerts()[0].message.endsWith ("Bass: the service sent it elsewhere (status 308)"))
        << alerts.getAlerts()[0].message;
}

TEST_F (SharingPresets, ALinkIsCheckedAsItsRecipientWouldFetchIt)
{
    startService();
    const auto preset = makePreset ("Bass.syx", 1);
    const auto sharing = serviceAsSet();
    {
        PresetSharingService::Cancellation cancellation;
        // Bass is uploaded once, and every check below works against that stored copy.
        ASSERT_EQ (sharing.upload (preset, cancellation).kind, PresetSharingService::Outcome::Kind::uploaded);
    }

    auto longer = presetBytes (1);
    longer.append ("\n", 1);
    auto shorter = presetBytes (1);
    // shorter drops the final byte, so the served file holds more than was sent; longer adds a
    // newline, so it holds less.
    shorter.setSize (380);

    using Kind = PresetSharingService::Check::Kind;
    struct Case { const char* what; juce::String link; juce::MemoryBlock sent; Kind expected; int status; };
    const Case cases[] = {
        { "the link",                  sharing.getDownloadLink ("Bass.syx"),                   presetBytes (1), Kind::serves,      200 },
        { "a link that redirects",     sharing.getAddress() + "/moved/Bass.syx",               presetBytes (1), Kind::serves,      200 },
        { "another preset was sent",   sharing.getDownloadLink ("Bass.syx"),                   presetBytes (2), Kind::servesOther, 200 },
        { "the link serves more",      sharing.getDownloadLink ("Bass.syx"),                   shorter,         Kind::servesOther, 200 },
        { "the link serves less",      sharing.getDownloadLink ("Bass.syx"),                   longer,          Kind::servesOther, 200 },
        { "nothing of that name",      sharing.getDownloadLink ("Pad.syx"),                    presetBytes (1), Kind::notServed,   404 },
    };

    for (const auto& c : cases)
    {
        PresetSharingService::Cancellation cancellation;
        const auto check = sharing.check (c.link, c.sent, cancellation);
        EXPECT_EQ (check.kind, c.expected) << c.what;
        EXPECT_EQ (check.status, c.status) << c.what;
    }
}

TEST_F (SharingPresets, ClosingThePageMidUploadOrMidCheckStopsCleanly)
{
    struct Case { const char* what; int uploadDelayMs, downloadDelayMs; bool copyExists; };
    // copyExists marks only the case where the copy is checked to be present during the wait, not
    // that it is absent otherwise.
    const Case cases[] = {
        { "mid-upload",        8000, 0,    true },
        { "mid-check of links", 0,    8000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LocalSharingService::Options options;
        options.delayMs = c.uploadDelayMs;
        options.downloadDelayMs = c.downloadDelayMs;
        startService (options);
        // Starts and ends from earlier cases are cleared, so only this case's reports are counted.
        sharingChanges.clear();
        ASSERT_TRUE (sharer->share ({ makePreset ("Bass.syx", 1), makePreset ("Pad.syx", 2) }));

        // Wait until the service holds the first upload, or the first link is asked for, unanswered.
        ASSERT_TRUE (waitFor ([&] { return c.uploadDelayMs > 0 ? service->getLog().size() == 1
                                                               : sharer->getStatusText() == "Checking link 1 of 2"; }));
        if (c.copyExists)
            EXPECT_NE (temporary->everythingInside(), "") << "the copy being uploaded should exist";

        const auto started = juce::Time::getMillisecondCounterHiRes();
        // Destroying the sharer mid-request must return in under 2.5 s, well below the 8 s delay.
        sharer.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 2500.0) << "closing waited for the service";

        // Nothing is reported afterwards, and nothing is left behind.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_EQ (sharingChanges, juce::Array<bool> ({ true }));
        EXPECT_TRUE (mails.links.empty());
        EXPECT_TRUE (alerts.getAlerts().empty());
        EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
    }
}

TEST_F (SharingPresets, ClosingAtAnyMomentLeavesNoCopyAndNoReport)
{
    // Closes the page at random moments of a share, from before the thread
    // runs to after the answer; run under ThreadSanitizer it checks the
    // hand-over between the closing window and the upload.
    startService();
    // A fixed seed makes the closing moments repeat from run to run.
    juce::Random random (13);
    const auto preset = makePreset ("Bass.syx", 1);
    size_t finishedRounds = 0;

    for (int round = 0; round < 30; ++round)
    {
        // A new sharer each round, using the same settings as the fixture's; it is destroyed at
        // the end of the round, at whatever point its share has reached.
        PresetSharer closing (&settings);
        bool finished = false;
        closing.onSharingChanged = [&] (bool sharing) { finished = finished || ! sharing; };
        ASSERT_TRUE (closing.share ({ preset, preset }));

        const auto closeAfter = juce::Time::getMillisecondCounter() + (juce::uint32) random.nextInt (300);
        // Runs the message loop in 1 ms slices until a random moment between 0 and 299 ms has
        // passed or the share has ended.
        while (juce::Time::getMillisecondCounter() < closeAfter && closing.isSharing())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        // Only rounds whose share reported its end before closing may have produced a mail.
        finishedRounds += finished ? 1 : 0;
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // The mails must equal exactly the rounds that finished: a closed share must open none.
    EXPECT_EQ (mails.links.size(), finishedRounds) << "a closed share still opened a mail";
    EXPECT_TRUE (alerts.getAlerts().empty());
    EXPECT_EQ (temporary->everythingInside(), "") << "a temporary copy was left behind";
}
