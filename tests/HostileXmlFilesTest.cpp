// A settings or category file in the data folder that a broken tool or an
// attacker left there must never stop the program from starting. Each file is
// put into a data folder of its own and the program started on it in a
// process of its own, so a crash or a hang is seen from outside: as the
// standalone (its window's content), as a plug-in a host loads, and, for the
// plug-ins' settings, as the port handler that reads them (its logic, not its
// program: JUCE lets one such program run per machine). Each must start; a
// file it cannot read it keeps aside, never writing over it, and uses the
// defaults.

#include <gtest/gtest.h>

#include "editor/PluginAudioProcessorEditor.h"
#include "librarian/CategoryFile.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/PresetsDisplay.h"
#include "model/DataLocations.h"
#include "model/MidiDevices.h"
#include "model/SettingsFile.h"
#include "model/PluginAudioProcessor.h"
#include "porthandler/MidiPortHandler.h"
#include "simulator/SimulatorPortProvider.h"
#include "standalone/MainComponent.h"
#include "tests/EditorFixture.h"
#include "tests/HostileFiles.h"
#include "tests/TestSupport.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    const char* const programVariable = "SORVANTA_HOSTILE_PROGRAM";
    const char* const homeVariable = "SORVANTA_HOSTILE_HOME";
    const char* const targetVariable = "SORVANTA_HOSTILE_TARGET";
    const char* const reasonVariable = "SORVANTA_HOSTILE_REASON";

    juce::String environmentValue (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }
}

// Run only by the test below, in a process of its own: starts the program as
// it is asked to, on the data folder it is given.
TEST (HostileXmlFiles, DISABLED_StartsInAFreshProcess)
{
    const auto home = environmentValue (homeVariable);
    if (home.isEmpty())
        GTEST_SKIP() << "run by HostileXmlFiles.EachStartsWithTheDefaultsAndKeepsTheFileAside";
    ::setenv ("HOME", home.toRawUTF8(), 1);
    const auto program = environmentValue (programVariable);
    const bool standalone = program == "standalone";
    const bool unreadableSettings = environmentValue (targetVariable) == "unreadable settings";
    const bool categories = environmentValue (targetVariable) == "categories";
    const auto reason = environmentValue (reasonVariable);

    editor_test::ScopedPrivateInstancePipe pipe;
    AlertRecorder alerts;
    MidiDevices::ScopedProviders simulatorOnly { { std::make_shared<SimulatorPortProvider>() } };

    if (program == "porthandler")
    {
        // It reads the plug-ins' settings as it is made; without a pipe name
        // it makes no pipe.
        MidiPortHandler handler { juce::String() };
        EXPECT_TRUE (deliverPendingMessages());   // an alert from another thread comes as a message
        EXPECT_TRUE (alerts.getAlerts().empty());

        // Nothing taken from a file that is refused; a readable one read.
        if (unreadableSettings)
            EXPECT_EQ (handler.getSettings().getValue ("KnobBehavior"), "");   // each such file that is read holds one
        else
            EXPECT_EQ (handler.getSettings().getValue ("Channel"), "3");
        return;
    }

    std::unique_ptr<MainComponent> window;
    std::unique_ptr<juce::AudioProcessor> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> pluginEditor;
    PluginAudioProcessor* model = nullptr;
    juce::AudioProcessorEditor* editorBase = nullptr;

    if (standalone)
    {
        window = std::make_unique<MainComponent> (true);
        model = &window->getModel();
        editorBase = window->getEditor();
    }
    else
    {
        // As a host loads the plug-in and opens its window.
        plugin.reset (createPluginFilter());
        model = dynamic_cast<PluginAudioProcessor*> (plugin.get());
        ASSERT_NE (model, nullptr);
        pluginEditor.reset (plugin->createEditorIfNeeded());
        editorBase = pluginEditor.get();
    }

    auto* editor = dynamic_cast<PluginAudioProcessorEditor*> (editorBase);
    ASSERT_NE (editor, nullptr);

    // The listings that read the category file on threads of their own start
    // after the first frame: it is drawn, and both have run and been shown
    // (the preset table's folder, and the selectors' folder, which the
    // editor lists when it is not the bank).
    auto& page = *editor->getLibrarianPage();
    EXPECT_TRUE (page.isListingHeld());
    model->properties->setValue ("PresetSelectorFolder", model->libraryFolder.getChildFile ("User").getFullPathName());
    page.selectorsNeedRebuild = true;
    editorBase->createComponentSnapshot (editorBase->getLocalBounds());
    EXPECT_TRUE (waitFor ([&] { return editor->hasShownFirstFrame() && ! page.isListingHeld()
                                       && ! page.selectorsNeedRebuild.load() && ! editor->isListingSelectorFolder()
                                       && ! page.presetsDisplay->isListing(); }, 30000));
    EXPECT_TRUE (deliverPendingMessages());
    EXPECT_EQ (page.presetsDisplay->getRows().getFolder(), page.presetsDisplay->getCurrentFolder());
    EXPECT_EQ (editor->getSelectorLists().getCategoryNames().size(), categories ? 0 : 32);

    // Every unreadable settings file holds another value for it.
    EXPECT_EQ (model->properties->getValue ("KnobBehavior"), "Vertical");

    // Each refusal told once, with its reason.
    int settingsAlerts = 0, categoryAlerts = 0;
    for (const auto& alert : alerts.getAlerts())
    {
        const bool isSettings = alert.title == "Could not read the settings";
        const bool isCategories = alert.title == CategoryFile::refusedTitle;
        settingsAlerts += isSettings ? 1 : 0;
        categoryAlerts += isCategories ? 1 : 0;
        if (isSettings || isCategories)
            EXPECT_TRUE (alert.message.contains (": " + reason)) << alert.message;
    }
    EXPECT_EQ (settingsAlerts, unreadableSettings ? 1 : 0);
    EXPECT_EQ (categoryAlerts, categories ? 1 : 0);

    if (pluginEditor != nullptr)
    {
        plugin->editorBeingDeleted (pluginEditor.get());
        pluginEditor.reset();
    }
    plugin.reset();
    window.reset();
}

namespace
{
    /** A program started with some environment variables changed, its output
        going to a file. How it ended comes from its wait status, so a crash is
        seen as the signal that ended it (JUCE's ChildProcess reports 0 then). */
    class FreshProcess
    {
    public:
        FreshProcess (const juce::StringArray& arguments,
                      const std::vector<std::pair<std::string, std::string>>& changedEnvironment,
                      const juce::File& outputFile)
            : output (outputFile)
        {
            std::vector<std::string> environment;
            for (char** v = environ; *v != nullptr; ++v)
            {
                const std::string entry (*v);
                bool replaced = false;
                for (const auto& [name, value] : changedEnvironment)
                    replaced = replaced || entry.rfind (name + "=", 0) == 0;
                if (! replaced)
                    environment.push_back (entry);
            }
            for (const auto& [name, value] : changedEnvironment)
                environment.push_back (name + "=" + value);

            std::vector<std::string> args;
            for (const auto& a : arguments)
                args.push_back (a.toStdString());

            std::vector<char*> argv, envp;
            for (auto& a : args)         argv.push_back (a.data());
            for (auto& e : environment)  envp.push_back (e.data());
            argv.push_back (nullptr);
            envp.push_back (nullptr);

            const auto path = output.getFullPathName().toStdString();
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addopen (&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2 (&actions, 1, 2);
            if (::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
                pid = -1;
            posix_spawn_file_actions_destroy (&actions);
        }

        ~FreshProcess()
        {
            if (isRunning())
            {
                ::kill (pid, SIGKILL);
                reap (0);
            }
        }

        bool isRunning() const noexcept   { return pid > 0 && ! ended; }

        /** Takes its end if it has ended (or waits for it with flags 0). */
        void reap (int flags)
        {
            if (! isRunning())
                return;
            int status = 0;
            if (::waitpid (pid, &status, flags) == pid)
            {
                ended = true;
                exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
                signal = WIFSIGNALED (status) ? WTERMSIG (status) : 0;
            }
        }

        /** Ends it for good: it ran longer than it may. */
        void stop()
        {
            if (! isRunning())
                return;
            ::kill (pid, SIGKILL);
            reap (0);
            killedByUs = true;
        }

        bool endedCleanly() const noexcept   { return ended && ! killedByUs && signal == 0 && exitCode == 0; }

        juce::String getOutput() const       { return output.loadFileAsString(); }

        juce::String describe() const
        {
            if (pid <= 0)          return "could not be started";
            if (killedByUs)        return "still running at the time limit, killed";
            if (signal != 0)       return "ended by signal " + juce::String (signal) + " (" + juce::String (::strsignal (signal)) + ")";
            return "ended with exit code " + juce::String (exitCode);
        }

    private:
        juce::File output;
        pid_t pid = -1;
        bool ended = false, killedByUs = false;
        int exitCode = -1, signal = 0;
    };

    enum class Program { standalone, plugin, portHandler };
    /** What the file is, and whether the program can read it (then it must
        read it, without hanging) or must keep it aside. */
    enum class Target { unreadableSettings, readableSettings, categories };

    const char* nameOf (Target target)
    {
        switch (target)
        {
            case Target::unreadableSettings:  return "unreadable settings";
            case Target::readableSettings:    return "readable settings";
            case Target::categories:          return "categories";
        }
        return "";
    }

    const char* nameOf (Program program)
    {
        switch (program)
        {
            case Program::standalone:   return "the standalone";
            case Program::plugin:       return "a plug-in";
            case Program::portHandler:  return "the port handler";
        }
        return "";
    }

    struct HostileFile
    {
        const char* what;
        Target target;
        const char* reason;   // told for a file that is refused
        /** Makes the file at `file`; the data folder exists. */
        std::function<void (const juce::File& file)> make;
    };

    void writeText (const juce::File& file, const std::string& text)
    {
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    }

    /** A settings document as the program writes it, with a value and a
        document type of the caller's. */
    std::string settingsDocument (const std::string& documentType, const std::string& knobBehavior)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + documentType
             + "\n<PROPERTIES>\n  <VALUE name=\"KnobBehavior\" val=\"" + knobBehavior + "\"/>\n</PROPERTIES>\n";
    }

    std::string nested (const std::string& open, int levels)
    {
        std::string text;
        text.reserve (open.size() * (size_t) levels);
        for (int i = 0; i < levels; ++i)
            text += open;
        return text;
    }

    /** JUCE's compressed binary form of a settings file: "CPRP", then a zlib
        stream of the number of settings and each name and value. */
    void writeCompressedBinaryForm (const juce::File& file, const std::vector<std::pair<std::string, std::string>>& values)
    {
        juce::MemoryOutputStream out;
        out.write ("CPRP", 4);
        {
            juce::GZIPCompressorOutputStream zipped (out, 9);
            zipped.writeInt ((int) values.size());
            for (const auto& [name, text] : values)
            {
                zipped.write (name.data(), name.size() + 1);
                zipped.write (text.data(), text.size() + 1);
            }
        }
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }

    /** A settings document with the caller's values, one a line. */
    std::string settingsWithValues (const std::string& values)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
    }

    /** The most settings a file may hold, with names as long as they may be
        and alike but for their last characters: the slowest file to read. */
    std::string alikeSettings (int count)
    {
        std::string values;
        for (int i = 0; i < count; ++i)
        {
            const auto number = std::to_string (i);
            values += "  <VALUE name=\"" + std::string ((size_t) SettingsFile::maximumNameLength - 4, 'k')
                    + std::string (4 - number.size(), '0') + number + "\" val=\"1\"/>\n";
        }
        return values;
    }

    const char* const notXml = "it is not well-formed XML";
    const char* const binaryForm = "it is in a binary form, not in the XML the program writes";
    const char* const tooLarge = "it is larger than 256 KB";
    const char* const tooDeep = "its elements are nested more than 256 deep";

    const HostileFile hostileFiles[] = {
        { "an entity that names itself", Target::unreadableSettings, notXml, [] (const juce::File& file)
          {
              writeText (file, settingsDocument ("<!DOCTYPE PROPERTIES [<!ENTITY x \"a&x;\">]>", "&x;"));
          } },
        { "entities that expand a billion times", Target::unreadableSettings, notXml, [] (const juce::File& file)
          {
              std::string entities = "<!ENTITY e0 \"lol\">";
              for (int i = 1; i <= 9; ++i)
                  entities += "<!ENTITY e" + std::to_string (i) + " \"" + nested ("&e" + std::to_string (i - 1) + ";", 10) + "\">";
              writeText (file, settingsDocument ("<!DOCTYPE PROPERTIES [" + entities + "]>", "&e9;"));
          } },
        { "a document type that names /dev/zero", Target::unreadableSettings, notXml, [] (const juce::File& file)
          {
              writeText (file, settingsDocument ("<!DOCTYPE PROPERTIES SYSTEM \"/dev/zero\">", "&x;"));
          } },
        { "a document type that names a pipe", Target::unreadableSettings, notXml, [] (const juce::File& file)
          {
              const auto pipe = HostileFiles::makePipe (file.getSiblingFile ("entities"));
              writeText (file, settingsDocument ("<!DOCTYPE PROPERTIES SYSTEM \"" + pipe.getFullPathName().toStdString() + "\">", "&x;"));
          } },
        { "a pipe", Target::unreadableSettings, "it is a pipe, not a file", [] (const juce::File& file)
          {
              HostileFiles::makePipe (file);
          } },
        { "1 MB of nested elements", Target::unreadableSettings, tooLarge, [] (const juce::File& file)
          {
              writeText (file, "<PROPERTIES><VALUE name=\"KnobBehavior\">" + nested ("<a>", 333000));
          } },
        { "250 KB of nested elements", Target::unreadableSettings, tooDeep, [] (const juce::File& file)
          {
              writeText (file, "<PROPERTIES><VALUE name=\"KnobBehavior\">" + nested ("<a>", 83000));
          } },
        { "a settings document of 1 MB", Target::unreadableSettings, tooLarge, [] (const juce::File& file)
          {
              writeText (file, settingsDocument ({}, std::string (1024 * 1024, 'x')));
          } },
        { "8,000 settings in 47 KB of the compressed binary form", Target::unreadableSettings, binaryForm, [] (const juce::File& file)
          {
              // Ten minutes to read: each name is looked up among all before it.
              std::vector<std::pair<std::string, std::string>> values;
              for (int i = 1; i <= 8000; ++i)
                  values.emplace_back (std::string ((size_t) i, 'A'), std::string());
              values.emplace_back ("KnobBehavior", "Rotary");
              writeCompressedBinaryForm (file, values);
          } },
        { "one setting of 32 MB in 32 KB of the compressed binary form", Target::unreadableSettings, binaryForm, [] (const juce::File& file)
          {
              writeCompressedBinaryForm (file, { { "KnobBehavior", "Rotary" }, { "Big", std::string (32 * 1024 * 1024, 'x') } });
          } },
        { "one setting more than the most", Target::unreadableSettings,
          "it holds more settings than the program reads (512, its own among them)", [] (const juce::File& file)
          {
              writeText (file, settingsWithValues ("  <VALUE name=\"KnobBehavior\" val=\"Rotary\"/>\n" + alikeSettings (SettingsFile::maximumSettings)));
          } },
        { "values that JUCE would write back larger than 256 KB", Target::unreadableSettings,
          "it would be larger than 256 KB once saved again", [] (const juce::File& file)
          {
              writeText (file, settingsWithValues ("  <VALUE name=\"KnobBehavior\" val=\"Rotary\"/>\n  <VALUE name=\"Quotes\" val='"
                                                   + std::string (45 * 1024, '"') + "'/>\n"));
          } },
        { "a processing instruction before text", Target::readableSettings, "", [] (const juce::File& file)
          {
              writeText (file, "<PROPERTIES><?x?>y<VALUE name=\"Channel\" val=\"3\"/></PROPERTIES>");
          } },
        { "a byte that starts no UTF-8 character, before an end tag", Target::readableSettings, "", [] (const juce::File& file)
          {
              writeText (file, "<PROPERTIES><VALUE name=\"Channel\" val=\"3\"/>\xff</PROPERTIES>");
          } },
        { "a value of XML with an element after text", Target::readableSettings, "", [] (const juce::File& file)
          {
              writeText (file, "<PROPERTIES><VALUE name=\"Channel\" val=\"3\"/>"
                               "<VALUE name=\"x\"><a>t<b><c/></b></a></VALUE></PROPERTIES>");
          } },
        { "a value that is XML 255 levels deep, as text", Target::readableSettings, "", [] (const juce::File& file)
          {
              // Written back as elements, the file's own two levels would take it past the depth read.
              writeText (file, settingsWithValues ("  <VALUE name=\"Channel\" val=\"3\"/>\n  <VALUE name=\"Deep\" val=\""
                                                   + nested ("&lt;a&gt;", 255) + "t" + nested ("&lt;/a&gt;", 255) + "\"/>\n"));
          } },
        { "the most settings, with the longest names alike", Target::readableSettings, "", [] (const juce::File& file)
          {
              // With room for the program's own, which it adds.
              writeText (file, settingsWithValues ("  <VALUE name=\"Channel\" val=\"3\"/>\n"
                                                   + alikeSettings (SettingsFile::maximumSettings - 1
                                                                    - SettingsFile::getOwnSettingNames().size())));
          } },
        { "50,000 nested categories in 350 KB", Target::categories, tooDeep, [] (const juce::File& file)
          {
              writeText (file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CATEGORY>" + nested ("<1>", 50000)
                                   + nested ("</1>", 50000) + "</CATEGORY>\n");
          } },
        { "50,000 nested categories with names, left open", Target::categories, tooDeep, [] (const juce::File& file)
          {
              writeText (file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CATEGORY>" + nested ("<1 Name=\"Lead\">", 50000));
          } },
    };

    struct Start
    {
        const HostileFile& file;
        Program program;
        juce::File home, data, hostile;
        juce::MemoryBlock bytes;       // as made, for a regular file
        bool pipe = false;
        std::function<std::unique_ptr<FreshProcess>()> start;
        std::unique_ptr<FreshProcess> process;

        juce::String label() const     { return juce::String (file.what) + ", " + nameOf (program); }

        juce::String settingsName() const
        {
            return program == Program::standalone ? DataLocations::standaloneApplicationName : DataLocations::pluginApplicationName;
        }
    };

    bool isPipe (const juce::File& file)
    {
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
    }

    /** Runs every program, at most `atOnce` at a time, each until it ends or
        has run for `timeoutMs` (then it is stopped). */
    void runAll (std::vector<Start>& runs, size_t atOnce, int timeoutMs)
    {
        size_t next = 0;
        std::vector<std::pair<Start*, juce::uint32>> running;   // with its deadline
        while (next < runs.size() || ! running.empty())
        {
            while (running.size() < atOnce && next < runs.size())
            {
                auto& run = runs[next++];
                run.process = run.start();
                running.emplace_back (&run, juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs);
            }

            for (auto it = running.begin(); it != running.end();)
            {
                auto& process = *it->first->process;
                process.reap (WNOHANG);
                if (process.isRunning() && juce::Time::getMillisecondCounter() > it->second)
                    process.stop();
                it = process.isRunning() ? it + 1 : running.erase (it);
            }
            juce::Thread::sleep (20);
        }
    }

    /** Whether the path still holds what was made there. */
    ::testing::AssertionResult holdsWhatWasMade (const Start& run, const juce::File& file)
    {
        if (run.pipe)
            return isPipe (file) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << file.getFileName() << " is no longer a pipe";

        if (! file.existsAsFile())
            return ::testing::AssertionFailure() << file.getFileName() << " is gone";
        juce::MemoryBlock now;
        file.loadFileAsData (now);
        if (now != run.bytes)
            return ::testing::AssertionFailure() << file.getFileName() << " was changed (" << (int) now.getSize() << " bytes, "
                                                 << (int) run.bytes.getSize() << " made)";
        return ::testing::AssertionSuccess();
    }
}

TEST (HostileXmlFiles, EachStartsWithTheDefaultsAndKeepsTheFileAside)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto base = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    std::vector<Start> runs;
    for (const auto& file : hostileFiles)
        for (auto program : { Program::standalone, Program::plugin, Program::portHandler })
            if (file.target != Target::categories || program != Program::portHandler)
                runs.push_back ({ file, program });

    // Each program on a data folder of its own.
    for (size_t i = 0; i < runs.size(); ++i)
    {
        auto& run = runs[i];
        run.home = base.getChildFile ("run-" + juce::String ((int) i));
        run.data = run.home.getChildFile (".config/Zelk Music Inc./Sorvanta");
        ASSERT_TRUE (run.data.createDirectory());

        run.hostile = run.file.target != Target::categories ? run.data.getChildFile (run.settingsName() + ".prefs")
                                                            : run.data.getChildFile ("PresetCategories.xml");
        run.file.make (run.hostile);
        run.pipe = isPipe (run.hostile);
        if (! run.pipe)
            ASSERT_TRUE (run.hostile.loadFileAsData (run.bytes)) << run.label();

        const auto output = run.home.getChildFile ("output.txt");
        const auto home = run.home.getFullPathName().toStdString();
        const char* program = run.program == Program::standalone ? "standalone"
                            : run.program == Program::plugin     ? "plugin"
                                                                 : "porthandler";
        run.start = [output, home, self, program, target = nameOf (run.file.target), reason = std::string (run.file.reason)]
        {
            return std::make_unique<FreshProcess> (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                                       "--gtest_filter=HostileXmlFiles.DISABLED_StartsInAFreshProcess" },
                                                   std::vector<std::pair<std::string, std::string>> {
                                                       { homeVariable, home },
                                                       { programVariable, program },
                                                       { targetVariable, target },
                                                       { reasonVariable, reason } },
                                                   output);
        };
    }

    // A start takes a second or two here; the faults crashed at once or
    // never ended.
    runAll (runs, 4, 120000);

    for (const auto& run : runs)
    {
        const auto& process = *run.process;
        SCOPED_TRACE (run.label().toStdString());

        EXPECT_TRUE (process.endedCleanly()) << process.describe() << "\n" << process.getOutput();
        EXPECT_TRUE (process.getOutput().contains ("[  PASSED  ] 1 test")) << process.getOutput();

        if (run.file.target == Target::categories || run.program == Program::portHandler)
        {
            // Read where it lies (the port handler reads the plug-ins'
            // settings and never writes them), never changed.
            EXPECT_TRUE (holdsWhatWasMade (run, run.hostile));
            EXPECT_TRUE (run.data.findChildFiles (juce::File::findFiles, false, "* (unreadable *)*").isEmpty());
            continue;
        }

        if (run.file.target == Target::readableSettings)
        {
            // Read, with its setting, and saved with the defaults added. Not
            // read here unless the program ended well: the file is then still
            // as made, and a reader that hung on it would hang this test too.
            EXPECT_TRUE (run.data.findChildFiles (juce::File::findFiles, false, "* (unreadable *)*").isEmpty());
            if (! process.endedCleanly())
                continue;
            juce::PropertiesFile settings (run.hostile, DataLocations::getSettingsOptions (run.settingsName()));
            EXPECT_EQ (settings.getValue ("Channel"), "3");
            EXPECT_EQ (settings.getValue ("KnobBehavior"), "Vertical");
            continue;
        }

        // Kept aside under a name that says so; the defaults in its place.
        const auto kept = run.data.findChildFiles (juce::File::findFiles, false, run.settingsName() + " (unreadable *).prefs");
        if (kept.size() != 1 || ! run.hostile.existsAsFile())
        {
            ADD_FAILURE() << kept.size() << " files kept aside; in its place " << (run.hostile.existsAsFile() ? "a file" : "no file");
            continue;
        }
        EXPECT_TRUE (holdsWhatWasMade (run, kept[0]));
        juce::PropertiesFile settings (run.hostile, DataLocations::getSettingsOptions (run.settingsName()));
        EXPECT_EQ (settings.getValue ("KnobBehavior"), "Vertical");
    }

    // What a document type named is left alone.
    for (const auto& run : runs)
        if (juce::String (run.file.what).contains ("names a pipe"))
            EXPECT_TRUE (isPipe (run.data.getChildFile ("entities"))) << run.label();
}
