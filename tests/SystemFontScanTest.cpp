// Making the embedded faces must not make JUCE scan the system's font folders
// (tens of milliseconds before the first frame); a system font looked up by
// name must still find the installed faces. An editor has them scanned on a
// thread of its own after its first frame, so no keystroke, value box or
// hint on the message thread waits for them, and a lookup made while that
// scan runs waits for it. The scan happens once per process, so each check
// runs in a fresh copy of this program.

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

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <pthread.h>

namespace
{
    const char* const systemFontFolder = "/usr/share/fonts";
    std::atomic<int> fontFolderListings { 0 }, messageThreadListings { 0 }, otherThreadListings { 0 };

    // The thread that runs the tests (this program's message thread).
    const pthread_t testThread = pthread_self();

    /** With `holdScan` set, another thread's first listing of a font folder
        waits (up to 20 s) until `lookupAsked`: the scan is then under way. */
    std::mutex holdLock;
    std::condition_variable holdChanged;
    bool holdScan = false, scanHeld = false, lookupAsked = false;

    void holdTheScanIfAsked()
    {
        std::unique_lock<std::mutex> l (holdLock);
        if (! std::exchange (holdScan, false))
            return;

        scanHeld = true;
        holdChanged.notify_all();
        holdChanged.wait_for (l, std::chrono::seconds (20), [] { return lookupAsked; });
    }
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

namespace
{
    /** Runs one of the disabled tests above in a fresh copy of this program. */
    void runAlone (const char* test)
    {
        juce::ChildProcess child;
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        ASSERT_TRUE (child.start (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                      juce::String ("--gtest_filter=") + test }));
        const auto output = child.readAllProcessOutput();
        EXPECT_TRUE (child.waitForProcessToFinish (60000));
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }
}

TEST (SystemFontScan, EmbeddedFacesLeaveTheFontFoldersUnreadUntilASystemFontIsWanted)
{
    if (! juce::File (systemFontFolder).isDirectory())
        GTEST_SKIP() << systemFontFolder << " does not exist";

    runAlone ("SystemFontScan.DISABLED_InAFreshProcess");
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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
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

    runAlone ("SystemFontScan.DISABLED_FirstFrameInAFreshProcess");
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

    runAlone ("SystemFontScan.DISABLED_KeystrokeInAFreshProcess");
}

// Run only by the test below, in a process of its own.
TEST (SystemFontScan, DISABLED_LookupDuringTheScanInAFreshProcess)
{
    {
        const std::lock_guard<std::mutex> l (holdLock);
        holdScan = true;
    }
    SystemFontScan::start();
    {
        std::unique_lock<std::mutex> l (holdLock);
        ASSERT_TRUE (holdChanged.wait_for (l, std::chrono::seconds (20), [] { return scanHeld; }))
            << "the scan did not begin";
        lookupAsked = true;
        holdChanged.notify_all();
    }

    // The scanning thread goes on now; this lookup comes while it runs.
    const auto namesDuringTheScan = juce::Font::findAllTypefaceNames();

    ASSERT_TRUE (waitFor ([] { return SystemFontScan::isDone(); }, 20000));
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

    runAlone ("SystemFontScan.DISABLED_LookupDuringTheScanInAFreshProcess");
}
