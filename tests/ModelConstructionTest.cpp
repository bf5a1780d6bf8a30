/*
 * Checks what building a PluginAudioProcessor does to its data folder under a ScopedTestHome: it
 * creates the library folders, copies the categories file from binary data, seeds missing
 * settings, clears stored hardware state, and moves an unreadable settings file aside with a
 * timestamped name and one alert, or leaves it alone when it cannot be moved. Fixture helpers open
 * the settings file with the same DataLocations options as the model, so checks see what is on
 * disk apart from the model's copy in memory. Further tests cover standalone and plugin settings,
 * the starting parameters and programs, createFileAndFillFromMemory and createPluginFilter.
 */
#include <gtest/gtest.h>
#include <BinaryData.h>

#include "model/DataLocations.h"
#include "model/PluginAudioProcessor.h"
#include "tests/TestSupport.h"

#include <regex>
#include <string>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    struct ModelConstruction : ::testing::Test
    {
        ScopedTestHome home;
        // Taken from home when the fixture is built, so every test sees the same folder.
        juce::File data = home.getDataFolder();

        juce::File settingsFile (const char* name = "Sorvanta Editor") const
        {
            // The settings name plus ".prefs", inside the data folder.
            return data.getChildFile (juce::String (name) + ".prefs");
        }

        /** The settings as a later reader finds them on disk. */
        std::unique_ptr<juce::PropertiesFile> readSettings (const char* name = "Sorvanta Editor") const
        {
            // A fresh PropertiesFile on each call, so it reflects the file as it is at that
            // moment.
            return std::make_unique<juce::PropertiesFile> (settingsFile (name), DataLocations::getSettingsOptions (name));
        }

        void writeSettings (const std::vector<std::pair<const char*, const char*>>& values, const char* name = "Sorvanta Editor") const
        {
            // The folder must exist before save can write into it.
            data.createDirectory();
            auto settings = readSettings (name);
            for (const auto& [key, value] : values)
                settings->setValue (key, value);
            // An ASSERT here ends only this helper, not the calling test.
            ASSERT_TRUE (settings->save());
        }
    };
}

TEST_F (ModelConstruction, FirstStartCreatesTheDataFolderAndSeedsTheSettings)
{
    {
        PluginAudioProcessor model;
        EXPECT_EQ (model.dataFolder, data);
        EXPECT_EQ (model.libraryFolder, data.getChildFile ("Presets Library"));
        EXPECT_EQ (model.categoriesFile, data.getChildFile ("PresetCategories.xml"));
    }

    // Checked after the model is gone, so the folders stay on disk.
    EXPECT_TRUE (data.getChildFile ("Hardware bank").isDirectory());
    EXPECT_TRUE (data.getChildFile ("Presets Library/Factory Presets").isDirectory());
    EXPECT_TRUE (data.getChildFile ("Presets Library/User").isDirectory());

    juce::MemoryBlock categories;
    ASSERT_TRUE (data.getChildFile ("PresetCategories.xml").loadFileAsData (categories));
    // A new categories file must match the embedded resource byte for byte.
    EXPECT_EQ (categories, juce::MemoryBlock (BinaryData::PresetCategories_xml, (size_t) BinaryData::PresetCategories_xmlSize));

    ASSERT_TRUE (settingsFile().existsAsFile());
    const auto settings = readSettings();
    const std::pair<const char*, juce::String> expected[] = {
        { "KnobBehavior", "Vertical" },
        { "MIDI_CH_IN", "" },
        { "TooltipsActive", "1" },
        { "MidiPortWarnings", "1" },
        { "DelayFilterControlInSendAll", "" },
        { "PreferencesShouldFade", "1" },
        { "PresetSelectorFolder", data.getChildFile ("Hardware bank").getFullPathName() },
        { "SearchSubfolders", "1" },
        { "expandView", "1" },
        { "RELEASE_MODE", "1" },
        { "HardwareIsConnected", "" },
        { "FirmwareVersion", "hardware disconnected" },
    };
    // The count check plus the per-key loop mean the file holds exactly these twelve keys and
    // nothing else.
    EXPECT_EQ (settings->getAllProperties().size(), (int) std::size (expected));
    for (const auto& [key, value] : expected)
    {
        EXPECT_TRUE (settings->containsKey (key)) << key;
        EXPECT_EQ (settings->getValue (key), value) << key;
    }
}

TEST_F (ModelConstruction, LibraryFoldersFollowWhatTheUserKeptOrDeleted)
{
    // Factory Presets is always recreated, but User is recreated only when it was kept or when
    // Factory Presets was missing too.
    struct Case { bool keepFactory; bool keepUser; bool factoryAfter; bool userAfter; };
    const Case cases[] = {
        { true,  false, true, false },   // "User" deleted alone does not come back
        { false, false, true, true },
        { false, true,  true, true },
        { true,  true,  true, true },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a data folder holding only an empty Presets Library.
        data.deleteRecursively();
        data.getChildFile ("Presets Library").createDirectory();
        if (c.keepFactory) data.getChildFile ("Presets Library/Factory Presets").createDirectory();
        if (c.keepUser)    data.getChildFile ("Presets Library/User").createDirectory();

        PluginAudioProcessor model;
        EXPECT_EQ (data.getChildFile ("Presets Library/Factory Presets").isDirectory(), c.factoryAfter);
        EXPECT_EQ (data.getChildFile ("Presets Library/User").isDirectory(), c.userAfter);
    }
}

TEST_F (ModelConstruction, AnEditedCategoryFileIsNeverOverwritten)
{
    data.createDirectory();
    const auto categories = data.getChildFile ("PresetCategories.xml");
    // Any existing categories file counts as edited and must survive construction unchanged.
    categories.replaceWithText ("<CATEGORY><1 Name=\"Mine\"/></CATEGORY>");

    PluginAudioProcessor model;
    EXPECT_EQ (categories.loadFileAsString(), "<CATEGORY><1 Name=\"Mine\"/></CATEGORY>");
}

TEST_F (ModelConstruction, SeedsFillOnlyWhatIsMissing)
{
    writeSettings ({ { "KnobBehavior", "Rotary" }, { "MIDI_CH_IN", "9" }, { "FirmwareVersion", "1.0.2" },
                     { "HardwareIsConnected", "1" } });
    {
        PluginAudioProcessor model;
        EXPECT_EQ (model.properties->getValue ("KnobBehavior"), "Rotary");
        EXPECT_EQ (model.properties->getValue ("MIDI_CH_IN"), "9");
        // A key missing from the saved file is seeded while stored values are kept.
        EXPECT_EQ (model.properties->getValue ("RELEASE_MODE"), "1");
        // FirmwareVersion and HardwareIsConnected are reset on every start, even when the file
        // holds values for them.
        EXPECT_EQ (model.properties->getValue ("FirmwareVersion"), "hardware disconnected");
        EXPECT_EQ (model.properties->getValue ("HardwareIsConnected"), "");

        // The instrument reports itself while the model lives; the next start
        // must not believe it is still there.
        model.properties->setValue ("HardwareIsConnected", true);
    }

    const auto settings = readSettings();
    // The value set to true while the model lived is empty on disk after it is destroyed.
    EXPECT_EQ (settings->getValue ("HardwareIsConnected"), "");
    EXPECT_EQ (settings->getValue ("KnobBehavior"), "Rotary");
}

TEST_F (ModelConstruction, AnUnreadableSettingsFileIsSeededAgain)
{
    data.createDirectory();
    settingsFile().replaceWithText ("this is not xml");

    PluginAudioProcessor model;
    // Unparseable content gets the same defaults as a first start, and they are saved.
    EXPECT_EQ (model.properties->getValue ("KnobBehavior"), "Vertical");
    EXPECT_EQ (readSettings()->getValue ("RELEASE_MODE"), "1");
}

TEST_F (ModelConstruction, AnUnreadableSettingsFileIsKeptBesideTheNewOneAndTheUserToldOnce)
{
    // Bytes as text: JUCE compares two empty memory blocks through a null pointer.
    struct Case { const char* what; std::string content; };
    const Case cases[] = {
        { "text",                 "this is not xml" },
        { "an empty file",        "" },
        { "a file cut short",     "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"DefaultMidiOutput\" val=\"Syn" },
        { "another kind of XML",  "<SETTINGS><VALUE name=\"MIDI_CH_IN\" val=\"3\"/></SETTINGS>" },
        { "binary bytes",         std::string ("\x00\xFF\x13\x37\x80\x00\x42", 7) },
    };

    for (const auto& c : cases)
    {
        data.deleteRecursively();
        data.createDirectory();
        // The file is created first, so the empty case still has a file and only non-empty content
        // is written.
        ASSERT_TRUE (settingsFile().create());
        if (! c.content.empty())
            ASSERT_TRUE (settingsFile().replaceWithData (c.content.data(), c.content.size()));

        AlertRecorder alerts;
        {
            PluginAudioProcessor model;
            EXPECT_EQ (model.properties->getValue ("KnobBehavior"), "Vertical") << c.what;
        }

        // The moved-aside copy keeps the settings name with " (unreadable <time>)" added.
        const auto kept = data.findChildFiles (juce::File::findFiles, false, "Sorvanta Editor (unreadable *).prefs");
        ASSERT_EQ (kept.size(), 1) << c.what;
        juce::MemoryBlock keptContent;
        kept[0].loadFileAsData (keptContent);
        // Compared as a std::string of the raw bytes, so embedded zero bytes count.
        EXPECT_EQ (std::string (static_cast<const char*> (keptContent.getData()), keptContent.getSize()), c.content) << c.what;
        // The time is the year, month, day, hours, minutes and seconds, separated by dashes.
        EXPECT_TRUE (std::regex_match (kept[0].getFileName().toStdString(),
                                       std::regex (R"(Sorvanta Editor \(unreadable \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\)\.prefs)")))
            << kept[0].getFileName();

        ASSERT_EQ (alerts.getAlerts().size(), 1u) << c.what;
        EXPECT_EQ (alerts.getAlerts()[0].title, "Could not read the settings");
        EXPECT_TRUE (alerts.getAlerts()[0].message.contains (kept[0].getFileName())) << alerts.getAlerts()[0].message;
        EXPECT_TRUE (alerts.getAlerts()[0].message.contains (settingsFile().getFullPathName())) << alerts.getAlerts()[0].message;

        // The defaults are saved, and the next start has nothing to say.
        EXPECT_EQ (readSettings()->getValue ("RELEASE_MODE"), "1") << c.what;
        {
            // The second start finds a readable file, so no new alert is raised.
            PluginAudioProcessor again;
        }
        EXPECT_EQ (alerts.getAlerts().size(), 1u) << c.what;
        // The moved-aside copy and the newly seeded file.
        EXPECT_EQ (data.findChildFiles (juce::File::findFiles, false, "*.prefs").size(), 2) << c.what;
    }
}

TEST_F (ModelConstruction, AnUnreadableSettingsFileThatCannotBeMovedAsideIsNeverWrittenOver)
{
    data.createDirectory();
    ASSERT_TRUE (settingsFile().replaceWithText ("this is not xml"));

    AlertRecorder alerts;
    // Held by pointer so it is built inside the restricted block and outlives it.
    std::unique_ptr<PluginAudioProcessor> model;
    {
        // The data folder cannot be written in while the model starts (root
        // too: file access as an ordinary user), so the file cannot be moved.
        const bool root = ::geteuid() == 0;
        // Mode bits do not stop root, so root switches its file-system user id for this call
        // instead of changing the folder's mode.
        if (root)
            ::setfsuid (65534);
        else
            ::chmod (data.getFullPathName().toRawUTF8(), 0555);

        model = std::make_unique<PluginAudioProcessor>();

        if (root)
            ::setfsuid (0);
        else
            ::chmod (data.getFullPathName().toRawUTF8(), 0755);
    }

    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    // The one alert says the file was left as it is rather than naming a kept copy.
    EXPECT_TRUE (alerts.getAlerts()[0].message.contains ("left as it is")) << alerts.getAlerts()[0].message;

    // Writable again, the model still does not save over the user's file.
    model->properties->setValue ("KnobBehavior", "Rotary");
    // Destroying the model is when settings would be saved; the original text must remain
    // afterwards.
    model.reset();
    EXPECT_EQ (settingsFile().loadFileAsString(), "this is not xml");
}

TEST_F (ModelConstruction, StandaloneAndPluginsKeepSeparateSettings)
{
    {
        // The standalone flavour keeps its settings in a file named with " Standalone" added.
        PluginAudioProcessor standalone (PluginAudioProcessor::Flavour::standalone);
        standalone.properties->setValue ("DefaultMidiOutput", "Some Port");
        standalone.properties->setValue ("KnobBehavior", "Horizontal");
    }

    EXPECT_TRUE (settingsFile ("Sorvanta Editor Standalone").existsAsFile());
    EXPECT_EQ (readSettings ("Sorvanta Editor Standalone")->getValue ("DefaultMidiOutput"), "Some Port");

    PluginAudioProcessor plugin;
    // The plugin reads its own file, so it sees none of the standalone's values.
    EXPECT_EQ (plugin.properties->getValue ("DefaultMidiOutput"), "");
    EXPECT_EQ (plugin.properties->getValue ("KnobBehavior"), "Vertical");
}

TEST_F (ModelConstruction, StartsSilentWithAnEmptyPresetAndTheDefaultProgram)
{
    PluginAudioProcessor model;
    EXPECT_TRUE (model.sendMidiEnabled);
    EXPECT_FALSE (model.stateRestored);
    EXPECT_FALSE (model.isOutputOpen());
    // The current preset starts equal to a default SysexReader's block.
    EXPECT_EQ (model.getCurrentPresetCopy().getSysexBlock(), SysexReader().getSysexBlock());

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    juce::AudioProcessor& processor = model;
    // Reached through the deprecated index-based parameter API, hence the suppressed warnings
    // around it.
    EXPECT_EQ (processor.getNumParameters(), 44);
    EXPECT_EQ (processor.getParameterName (26), "LFORate");
    EXPECT_EQ (processor.getParameter (26), 0.0f);
    EXPECT_EQ (processor.getParameterText (27), "4 Bars");
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    EXPECT_EQ (processor.getName(), "Sorvanta Editor");
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // Indexes outside the single program, above or below, give an empty name.
    EXPECT_EQ (processor.getProgramName (1), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
}

TEST_F (ModelConstruction, CreateFileAndFillFromMemoryNeverReplaces)
{
    const auto target = home.getHome().getChildFile ("a/b/c.bin");
    // Creates the missing folders a and b and writes the 5 bytes given.
    PluginAudioProcessor::createFileAndFillFromMemory (target.getFullPathName(), "first", 5);
    EXPECT_EQ (target.loadFileAsString(), "first");

    // The target now exists, so the second call leaves "first" in place.
    PluginAudioProcessor::createFileAndFillFromMemory (target.getFullPathName(), "second", 6);
    EXPECT_EQ (target.loadFileAsString(), "first");
}

TEST_F (ModelConstruction, CreatePluginFilterMakesAPluginModel)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto* model = dynamic_cast<PluginAudioProcessor*> (processor.get());
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->getFlavour(), PluginAudioProcessor::Flavour::plugin);
    // A model from createPluginFilter uses the default settings file, not the standalone one.
    EXPECT_EQ (model->properties->getFile(), settingsFile());
}
