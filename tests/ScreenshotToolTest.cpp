/*
 * Runs the screenshot tool as its own program while a plug-in editor is open and a private
 * instance pipe and test home are in place. It tries three DISPLAY settings: none, one that no
 * server answers, and a private X server. Each run must exit with 0, name all five page pictures
 * on its output, and give every picture the whole window's size of 880 by 620.
 */
#include "tests/EditorFixture.h"

using namespace editor_test;

namespace
{
    /** The pictures the tool names on its output, each checked to be a whole
        window's picture; empty names where one is not. */
    juce::StringArray picturesWritten (const juce::String& output)
    {
        // Collects one entry per output line that ends in ".png"; any other line is ignored.
        juce::StringArray pictures;
        for (const auto& line : juce::StringArray::fromLines (output))
        {
            if (! line.endsWith (".png"))
                continue;

            // Each such line is taken as a full path. A file that cannot be loaded gives an
            // invalid image of size zero, so it also counts as the wrong size.
            const auto image = juce::ImageFileFormat::loadFrom (juce::File (line));
            // A wrong size is recorded as an empty name rather than dropped, so the caller can
            // find it with contains({}).
            pictures.add (image.getWidth() == 880 && image.getHeight() == 620 ? juce::File (line).getFileName()
                                                                              : juce::String());
        }
        return pictures;
    }
}

TEST (ScreenshotTool, WritesEveryPageWhateverRunsBesideItAndWhateverTheDisplay)
{
    ScopedPrivateInstancePipe pipe;
    ScopedTestHome home;

    // A plug-in editor open on the machine, with its pipe where this user's
    // programs look for it.
    PluginAudioProcessor pluginModel;
    // The editor is created before any run and kept open through all three, so each run finds an
    // editor already open.
    std::unique_ptr<juce::AudioProcessorEditor> pluginEditor (pluginModel.createEditor());

    ScopedXServer xServer;
    const struct { const char* label; std::optional<juce::String> display; } cases[] = {
        { "no display",                            std::nullopt },
        { "a display nobody serves",               juce::String (":4093") },
        { "an X server without a window manager",  xServer.getDisplay() },
    };

    for (const auto& c : cases)
    {
        // An X server that failed to start reports an empty display name. That case is then
        // counted as a failure and skipped, so the tool is not run against an empty DISPLAY.
        if (c.display.has_value() && c.display->isEmpty())
        {
            ADD_FAILURE() << c.label << ": Xvfb could not be started";
            continue;
        }

        const auto folder = home.getHome().getChildFile ("pictures " + juce::String (c.label));
        const auto run = runProgram ({ SORVANTA_SCREENSHOT_TOOL_PATH, folder.getFullPathName() },
                                     { { "DISPLAY", c.display }, { "WAYLAND_DISPLAY", std::nullopt } }, 120000);

        EXPECT_EQ (run.exitCode, 0) << c.label << "\n" << run.output;
        const auto pictures = picturesWritten (run.output);
        for (const char* page : { "screenshot-main.png", "screenshot-underthehood.png", "screenshot-extended.png",
                                  "screenshot-preferences.png", "screenshot-librarian.png" })
            EXPECT_TRUE (pictures.contains (page)) << c.label << ": " << page << "\n" << run.output;
        // This catches a picture of the wrong size even when its page's name also appears among
        // the expected ones.
        EXPECT_FALSE (pictures.contains ({})) << c.label << ": a picture of the wrong size\n" << run.output;
    }

    // This tells the processor its editor is going away before the unique_ptr deletes the editor
    // at the end of scope.
    pluginModel.editorBeingDeleted (pluginEditor.get());
}
