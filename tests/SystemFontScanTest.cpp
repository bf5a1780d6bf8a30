// Making the embedded faces must not make JUCE scan the system's font folders
// (tens of milliseconds before the first frame); a system font looked up by
// name must still find the installed faces. The scan happens once per
// process, so the check runs in a fresh copy of this program.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EmbeddedFonts.h"
#include "editor/PluginAudioProcessorEditor.h"
#include "model/PluginAudioProcessor.h"
#include "tests/EditorFixture.h"

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>

namespace
{
    const char* const systemFontFolder = "/usr/share/fonts";
    std::atomic<int> fontFolderListings { 0 };
}

// JUCE lists folders through opendir; this program's own definition counts
// the listings of the font folders and hands every call on. (An inotify watch
// would also see other processes listing the folder.)
extern "C" DIR* opendir (const char* name)
{
    using Opendir = DIR* (*) (const char*);
    static const auto next = reinterpret_cast<Opendir> (dlsym (RTLD_NEXT, "opendir"));

    if (name != nullptr && std::strncmp (name, systemFontFolder, std::strlen (systemFontFolder)) == 0)
        ++fontFolderListings;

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

        // With no output chosen, the first-start hint follows the first frame.
        const auto hintShown = [&editor]
        {
            for (auto* child : editor.getChildren())
                if (dynamic_cast<juce::BubbleMessageComponent*> (child) != nullptr && child->isVisible())
                    return true;
            return false;
        };
        EXPECT_FALSE (hintShown());
        EXPECT_TRUE (waitFor (hintShown));
        model.editorBeingDeleted (&editor);
    }
}

TEST (SystemFontScan, TheFirstFrameLeavesTheFontFoldersUnreadAndTheFirstStartHintFollowsIt)
{
    if (! juce::File (systemFontFolder).isDirectory())
        GTEST_SKIP() << systemFontFolder << " does not exist";

    runInAFreshProcess ("SystemFontScan.DISABLED_FirstFrameInAFreshProcess");
}
