// Making the embedded faces must not make JUCE scan the system's font folders
// (tens of milliseconds before the first frame); a system font looked up by
// name must still find the installed faces. An editor has them scanned on a
// thread of its own after its first frame, so no keystroke, value box or
// hint on the message thread waits for them, and a lookup made while that
// scan runs waits for it. The scan happens once per process, so each check
// runs in a fresh copy of this program. Folders the system's font
// configuration names in the home folder ("~/.fonts") are scanned there.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EmbeddedFonts.h"
#include "editor/PanelSorvanta.h"
#include "editor/PluginAudioProcessorEditor.h"
#include "editor/SystemFontScan.h"
#include "librarian/PanelLibrarian.h"
#include "model/PluginAudioProcessor.h"
#include "tests/EditorFixture.h"
#include "tests/FakeMidiProvider.h"

#include <BinaryData.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace
{
    const char* const systemFontFolder = "/usr/share/fonts";
    std::atomic<int> fontFolderListings { 0 }, messageThreadListings { 0 }, otherThreadListings { 0 };

    // The thread that runs the tests (this program's message thread).
    const pthread_t testThread = pthread_self();

    /** With `holdScan` set, another thread's first listing of a font folder
        waits (up to 20 s) until `scanReleased`: the scan is then under way. */
    std::mutex holdLock;
    std::condition_variable holdChanged;
    bool holdScan = false, scanHeld = false, scanReleased = false;

    void holdTheScanIfAsked()
    {
        std::unique_lock<std::mutex> l (holdLock);
        if (! std::exchange (holdScan, false))
            return;

        scanHeld = true;
        holdChanged.notify_all();
        holdChanged.wait_for (l, std::chrono::seconds (20), [] { return scanReleased; });
    }

    /** Holds the scan at its first folder: true once it is held there. */
    bool startAndHoldTheScan()
    {
        {
            const std::lock_guard<std::mutex> l (holdLock);
            holdScan = true;
        }
        SystemFontScan::start();
        std::unique_lock<std::mutex> l (holdLock);
        return holdChanged.wait_for (l, std::chrono::seconds (20), [] { return scanHeld; });
    }

    void releaseTheScan()
    {
        {
            const std::lock_guard<std::mutex> l (holdLock);
            scanReleased = true;
        }
        holdChanged.notify_all();
    }

    /** The file JUCE reads as the system's font configuration; none: its own. */
    const char* const systemFontConfiguration = "/etc/fonts/fonts.conf";
    std::atomic<const char*> fontConfigurationInstead { nullptr };

    const char* openedInstead (const char* name)
    {
        const auto* instead = fontConfigurationInstead.load();
        return instead != nullptr && name != nullptr && std::strcmp (name, systemFontConfiguration) == 0 ? instead : name;
    }

    mode_t modeArgument (int flags, va_list args)
    {
        return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t) va_arg (args, int) : 0;
    }
}

// JUCE reads the system's font configuration from a fixed path; a test that
// gives it one of its own has that file opened in its place.
extern "C" int open (const char* name, int flags, ...)
{
    using Open = int (*) (const char*, int, ...);
    static const auto next = reinterpret_cast<Open> (dlsym (RTLD_NEXT, "open"));
    va_list args;
    va_start (args, flags);
    const auto mode = modeArgument (flags, args);
    va_end (args);
    return next (openedInstead (name), flags, mode);
}

extern "C" int open64 (const char* name, int flags, ...)
{
    using Open = int (*) (const char*, int, ...);
    static const auto next = reinterpret_cast<Open> (dlsym (RTLD_NEXT, "open64"));
    va_list args;
    va_start (args, flags);
    const auto mode = modeArgument (flags, args);
    va_end (args);
    return next (openedInstead (name), flags, mode);
}

// JUCE lists folders through opendir; this program's own definition counts
// the listings of the font folders, by thread, and hands every call on. (An
// inotify watch would also see other processes listing the folder.)
extern "C" DIR* opendir (const char* name)
{
    using Opendir = DIR* (*) (const char*);
    static const auto next = reinterpret_cast<Opendir> (dlsym (RTLD_NEXT, "opendir"));

    if (name != nullptr && std::strncmp (name, systemFontFolder, std::strlen (systemFontFolder)) == 0)
    {
        ++fontFolderListings;
        if (pthread_equal (pthread_self(), testThread))
        {
            ++messageThreadListings;
        }
        else
        {
            ++otherThreadListings;
            holdTheScanIfAsked();
        }
    }

    return next (name);
}

namespace
{
    /** Listings of the font folders since the last call. */
    int takeListings()
    {
        return fontFolderListings.exchange (0);
    }

    void drawText (const juce::Font& font)
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        g.setFont (font);
        g.setColour (juce::Colours::white);
        g.drawText ("Lead 042", image.getBounds(), juce::Justification::centred);
    }
}

// Run only by the test below, in a process of its own.
TEST (SystemFontScan, DISABLED_InAFreshProcess)
{
    takeListings();
    drawText (EmbeddedFonts::digitalFont (20.0f));
    drawText (EmbeddedFonts::futuraFont (20.0f));
    EXPECT_EQ (takeListings(), 0) << "making and drawing the embedded faces listed " << systemFontFolder;

    const juce::Font systemFont (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain);
    drawText (systemFont);
    EXPECT_GT (takeListings(), 0) << "a system font was drawn without " << systemFontFolder << " being listed";
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().size() > 0);
    EXPECT_TRUE (systemFont.getTypefacePtr()->getName().isNotEmpty());
}

TEST (SystemFontScan, EmbeddedFacesLeaveTheFontFoldersUnreadUntilASystemFontIsWanted)
{
    if (! juce::File (systemFontFolder).isDirectory())
        GTEST_SKIP() << systemFontFolder << " does not exist";

    runInAFreshProcess ("SystemFontScan.DISABLED_InAFreshProcess");
}

namespace
{
    bool hintShown (juce::Component& editor)
    {
        for (auto* child : editor.getChildren())
            if (dynamic_cast<juce::BubbleMessageComponent*> (child) != nullptr && child->isVisible())
                return true;
        return false;
    }
}

// Run only by the test below, in a process of its own.
TEST (SystemFontScan, DISABLED_FirstFrameInAFreshProcess)
{
    editor_test::ScopedPrivateInstancePipe pipe;
    ScopedTestHome home;
    PluginAudioProcessor model;
    ASSERT_TRUE (model.getOpenOutputName().isEmpty());
    {
        PluginAudioProcessorEditor editor (model);
        ASSERT_TRUE (deliverPendingMessages());
        takeListings();
        editor.createComponentSnapshot (editor.getLocalBounds());
        EXPECT_EQ (takeListings(), 0) << "the first frame listed " << systemFontFolder;

        // With no output chosen, the first-start hint follows the first
        // frame, once another thread has read the font folders it needs.
        EXPECT_FALSE (hintShown (editor));
        EXPECT_TRUE (waitFor ([&] { return hintShown (editor); }, 20000));
        EXPECT_GT (otherThreadListings.load(), 0);
        EXPECT_EQ (messageThreadListings.load(), 0) << "the message thread listed " << systemFontFolder;
        model.editorBeingDeleted (&editor);
    }
}

TEST (SystemFontScan, TheFirstFrameLeavesTheFontFoldersUnreadAndTheFirstStartHintFollowsIt)
{
    if (! juce::File (systemFontFolder).isDirectory())
        GTEST_SKIP() << systemFontFolder << " does not exist";

    runInAFreshProcess ("SystemFontScan.DISABLED_FirstFrameInAFreshProcess");
}

// Run only by the test below, in a process of its own.
TEST (SystemFontScan, DISABLED_KeystrokeInAFreshProcess)
{
    editor_test::ScopedPrivateInstancePipe pipe;
    ScopedTestHome home;
    ScopedFakeMidi midi { std::make_shared<FakeMidiProvider> (juce::StringArray { "In" }, juce::StringArray { "Out" }) };
    PluginAudioProcessor model;

    // An output is open, as with the simulated instrument: no hint asks for a font.
    ASSERT_TRUE (model.openMidiOut ("Out", false));
    {
        PluginAudioProcessorEditor editor (model);
        auto& knob = *editor.getMainPage()->FilterCutoffFreq;
        takeListings();

        // A poll with the mouse over a knob, before the first frame.
        editor.updatePopValue (&knob);
        editor.createComponentSnapshot (editor.getLocalBounds());
        EXPECT_EQ (takeListings(), 0) << "the first poll or frame listed " << systemFontFolder;

        // After the first frame the folders are read on another thread.
        ASSERT_TRUE (waitFor ([] { return otherThreadListings.load() > 0 && SystemFontScan::isDone(); }, 20000))
            << systemFontFolder << " was not read after the first frame";

        // A letter typed in the search field and drawn, and a knob's value
        // box, read no folder on the message thread.
        auto& page = *editor.getLibrarianPage();
        page.fadeInAndShow();
        auto& search = *page.searchEditor;
        search.grabKeyboardFocus();
        search.keyPressed (juce::KeyPress ('p', {}, 'p'));
        ASSERT_EQ (search.getText(), "p");
        search.createComponentSnapshot (search.getLocalBounds());
        EXPECT_TRUE (search.getFont().getTypefacePtr()->getName().isNotEmpty());

        editor.updatePopValue (&knob);
        ASSERT_TRUE (editor.getPopValue()->isVisible());
        editor.createComponentSnapshot (editor.getPopValue()->getBounds());

        EXPECT_EQ (messageThreadListings.load(), 0) << "the message thread listed " << systemFontFolder;
        model.editorBeingDeleted (&editor);
    }
}

TEST (SystemFontScan, NoKeystrokeOrValueBoxWaitsForTheFontFolders)
{
    if (! juce::File (systemFontFolder).isDirectory())
        GTEST_SKIP() << systemFontFolder << " does not exist";

    runInAFreshProcess ("SystemFontScan.DISABLED_KeystrokeInAFreshProcess");
}

namespace
{
    /** Whether a thread of this process waits in the kernel on a lock (a
        futex), as one blocked on a lock another thread holds does. */
    bool waitsOnALock (pid_t thread)
    {
        std::ifstream in ("/proc/self/task/" + std::to_string (thread) + "/syscall");
        long number = -1;
        return static_cast<bool> (in >> number) && number == SYS_futex;
    }
}

// Run only by the test below, in a process of its own.
TEST (SystemFontScan, DISABLED_LookupDuringTheScanInAFreshProcess)
{
    ASSERT_TRUE (startAndHoldTheScan()) << "the scan did not begin";

    // The lookup below is asked while the scan is held; the scan goes on
    // once this thread waits on the font list (or the lookup has returned
    // without waiting, which fails below).
    const auto thisThread = (pid_t) ::syscall (SYS_gettid);
    std::atomic<bool> lookupAsked { false }, lookupReturned { false };
    std::thread releaser ([&]
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (! lookupReturned && ! (lookupAsked && waitsOnALock (thisThread)) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        releaseTheScan();
    });

    lookupAsked = true;
    const auto namesDuringTheScan = juce::Font::findAllTypefaceNames();
    const auto listingsWhenTheLookupReturned = otherThreadListings.load();
    lookupReturned = true;
    releaser.join();

    ASSERT_TRUE (waitFor ([] { return SystemFontScan::isDone(); }, 20000));
    EXPECT_EQ (listingsWhenTheLookupReturned, otherThreadListings.load()) << "the lookup returned while the scan still read folders";
    const auto namesAfterTheScan = juce::Font::findAllTypefaceNames();
    EXPECT_GT (namesAfterTheScan.size(), 0);
    EXPECT_EQ (namesDuringTheScan.joinIntoString (", "), namesAfterTheScan.joinIntoString (", "))
        << "a lookup during the scan found the list half filled";

    const juce::Font systemFont (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain);
    EXPECT_TRUE (systemFont.getTypefacePtr()->getName().isNotEmpty());
    EXPECT_GT (systemFont.getStringWidth ("Lead 042"), 0);
    EXPECT_EQ (messageThreadListings.load(), 0);
}

TEST (SystemFontScan, ALookupWhileTheFontFoldersAreReadWaitsForThem)
{
    if (! juce::File (systemFontFolder).isDirectory())
        GTEST_SKIP() << systemFontFolder << " does not exist";

    runInAFreshProcess ("SystemFontScan.DISABLED_LookupDuringTheScanInAFreshProcess");
}

// Run only by the test below, in a process of its own.
TEST (SystemFontScan, DISABLED_WhenDoneInAFreshProcess)
{
    ASSERT_TRUE (startAndHoldTheScan()) << "the scan did not begin";
    EXPECT_FALSE (SystemFontScan::isDone()) << "done while the scan still reads its first folder";

    // Asked for during the scan: called on the message thread once it has ended.
    std::atomic<bool> called { false }, onTheMessageThread { false }, doneWhenCalled { false };
    SystemFontScan::whenDone ([&]
    {
        onTheMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        doneWhenCalled = SystemFontScan::isDone();
        called = true;
    });
    EXPECT_FALSE (called) << "called at once, during the scan";
    ASSERT_TRUE (deliverPendingMessages());
    EXPECT_FALSE (called) << "called before the scan ended";
    EXPECT_FALSE (SystemFontScan::isDone());

    releaseTheScan();
    ASSERT_TRUE (waitFor ([&] { return called.load(); }, 20000)) << "never called";
    EXPECT_TRUE (onTheMessageThread) << "called on another thread";
    EXPECT_TRUE (doneWhenCalled);
    EXPECT_TRUE (SystemFontScan::isDone());

    // Asked for after the scan: called at once.
    bool calledAfter = false;
    SystemFontScan::whenDone ([&] { calledAfter = true; });
    EXPECT_TRUE (calledAfter);
}

TEST (SystemFontScan, WhenDoneCallsBackOnTheMessageThreadOnceTheScanHasEnded)
{
    if (! juce::File (systemFontFolder).isDirectory())
        GTEST_SKIP() << systemFontFolder << " does not exist";

    runInAFreshProcess ("SystemFontScan.DISABLED_WhenDoneInAFreshProcess");
}

// Run only by the test below, in a process of its own.
TEST (SystemFontScan, DISABLED_FontFoldersInTheHomeFolderInAFreshProcess)
{
    ScopedTestHome home;
    ::unsetenv ("XDG_DATA_HOME");
    ::unsetenv ("JUCE_FONT_PATH");

    // One face in the folder named "~/.fonts", one in the one named by the
    // desktop's data folder ("~/.local/share" when it is not set), and a
    // configuration that names only these two.
    struct Face { const char* file; const char* data; int size; };
    const Face faces[] = {
        { ".fonts/Display.ttf",            BinaryData::Digital_ttf, BinaryData::Digital_ttfSize },
        { ".local/share/fonts/Sans.ttf",   BinaryData::Futura_ttf,  BinaryData::Futura_ttfSize },
    };
    juce::StringArray expected;
    for (const auto& face : faces)
    {
        const auto file = home.getHome().getChildFile (face.file);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithData (face.data, (size_t) face.size));
        expected.add (juce::Typeface::createSystemTypefaceFor (face.data, (size_t) face.size)->getName());
    }
    const auto configuration = home.getHome().getChildFile ("fonts.conf");
    ASSERT_TRUE (configuration.replaceWithText ("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                                "  <dir>~/.fonts</dir>\n"
                                                "  <dir prefix=\"xdg\">fonts</dir>\n"
                                                "</fontconfig>\n"));
    static std::string configurationPath;
    configurationPath = configuration.getFullPathName().toStdString();
    fontConfigurationInstead = configurationPath.c_str();

    auto found = juce::Font::findAllTypefaceNames();
    fontConfigurationInstead = nullptr;
    found.sort (false);
    expected.sort (false);
    EXPECT_EQ (found.joinIntoString (", "), expected.joinIntoString (", "));
    for (const auto& family : expected)
        EXPECT_EQ (juce::Font (family, 20.0f, juce::Font::plain).getTypefacePtr()->getName(), family);
}

TEST (SystemFontScan, FoldersTheFontConfigurationNamesInTheHomeFolderAreScannedThere)
{
    runInAFreshProcess ("SystemFontScan.DISABLED_FontFoldersInTheHomeFolderInAFreshProcess");
}
