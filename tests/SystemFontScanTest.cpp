// Making the embedded faces must not make JUCE scan the system's font folders
// (tens of milliseconds before the first frame); a system font looked up by
// name must still find the installed faces. The scan happens once per
// process, so the check runs in a fresh copy of this program.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EmbeddedFonts.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace
{
    const char* const systemFontFolder = "/usr/share/fonts";

    /** Counts how often a folder is opened (listed) from the moment it is made. */
    class FolderOpenings
    {
    public:
        explicit FolderOpenings (const char* folder)
            : descriptor (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
        {
            if (descriptor >= 0)
                watching = inotify_add_watch (descriptor, folder, IN_OPEN) >= 0;
        }

        ~FolderOpenings()
        {
            if (descriptor >= 0)
                close (descriptor);
        }

        bool isWatching() const noexcept   { return watching; }

        /** Openings seen since the last call. */
        int take()
        {
            int openings = 0;
            alignas (inotify_event) char buffer[4096];

            for (;;)
            {
                const auto got = read (descriptor, buffer, sizeof (buffer));
                if (got <= 0)
                    return openings;

                for (ssize_t at = 0; at < got;)
                {
                    const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                    if ((event->mask & IN_OPEN) != 0)
                        ++openings;
                    at += (ssize_t) (sizeof (inotify_event) + event->len);
                }
            }
        }

    private:
        int descriptor = -1;
        bool watching = false;
    };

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
    FolderOpenings openings (systemFontFolder);
    ASSERT_TRUE (openings.isWatching());

    drawText (EmbeddedFonts::digitalFont (20.0f));
    drawText (EmbeddedFonts::futuraFont (20.0f));
    EXPECT_EQ (openings.take(), 0) << "making and drawing the embedded faces listed " << systemFontFolder;

    const juce::Font systemFont (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::plain);
    drawText (systemFont);
    EXPECT_GT (openings.take(), 0) << "a system font was drawn without " << systemFontFolder << " being listed";
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().size() > 0);
    EXPECT_TRUE (systemFont.getTypefacePtr()->getName().isNotEmpty());
}

TEST (SystemFontScan, EmbeddedFacesLeaveTheFontFoldersUnreadUntilASystemFontIsWanted)
{
    if (! juce::File (systemFontFolder).isDirectory())
        GTEST_SKIP() << systemFontFolder << " does not exist";

    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ASSERT_TRUE (child.start (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                  "--gtest_filter=SystemFontScan.DISABLED_InAFreshProcess" }));
    const auto output = child.readAllProcessOutput();
    EXPECT_TRUE (child.waitForProcessToFinish (60000));
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
}
