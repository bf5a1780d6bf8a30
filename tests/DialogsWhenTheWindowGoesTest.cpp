// Every dialog, question, name window, file chooser, menu and alert of the
// program, open when its window goes: the standalone's window closed through
// the window manager's close (the built program, started as a user starts
// it), and the plug-in's editor deleted by its host. The program must end
// cleanly or go on working, and leave the user's files as they were. Driven
// through the X server, with and without a window manager.

#include "tests/EditorFixture.h"
#include "tests/LibraryTestSupport.h"
#include "tests/RealInput.h"

#include "editor/EditorLayout.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/LibrarianPageLayout.h"
#include "model/DataLocations.h"

#include <csignal>
#include <filesystem>
#include <future>
#include <map>

#include <X11/Xlib.h>
#undef KeyPress   // Xlib's event type, JUCE's class

using namespace editor_test;

namespace
{
    int ignoreXError (Display*, XErrorEvent*)   { return 0; }

    constexpr const char* programTitle = "Sorvanta Editor";

    /** The user's files and folders, by path, with the files' content:
        everything in the data folder but the settings files (which the
        program saves as it ends), and the files of the home folder itself. */
    std::map<juce::String, std::string> usersFiles (const juce::File& home)
    {
        std::map<juce::String, std::string> files;
        const auto add = [&] (const juce::File& f)
        {
            const auto path = f.getFullPathName().toStdString();
            if (std::filesystem::is_directory (path))
                files[f.getRelativePathFrom (home) + "/"] = {};
            else if (std::filesystem::is_regular_file (path) && ! f.hasFileExtension ("prefs"))
            {
                const auto bytes = contentOf (f);
                files[f.getRelativePathFrom (home)] = bytes.isEmpty() ? std::string()
                                                                      : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
            }
        };
        for (const auto& entry : juce::RangedDirectoryIterator (DataLocations::getDataFolder(), true, "*",
                                                                juce::File::findFilesAndDirectories))
            add (entry.getFile());
        for (const auto& entry : juce::RangedDirectoryIterator (home, false, "*", juce::File::findFiles))
            add (entry.getFile());
        return files;
    }

    std::string differences (const std::map<juce::String, std::string>& before,
                             const std::map<juce::String, std::string>& after)
    {
        juce::StringArray changed;
        for (const auto& [path, content] : before)
            if (const auto found = after.find (path); found == after.end())
                changed.add (path + " is gone");
            else if (found->second != content)
                changed.add (path + " changed");
        for (const auto& [path, content] : after)
            if (before.find (path) == before.end())
                changed.add (path + " is new");
        return changed.joinIntoString (", ").toStdString();
    }

    //==============================================================================
    /** What the rows do with the program's window, through the X server at
        places of the editor (whose top left lies where editorOrigin() says).
        The program may be another process: nothing here looks inside it. */
    struct ProgramOnScreen
    {
        virtual ~ProgramOnScreen() = default;
        virtual juce::Point<int> editorOrigin() const = 0;

        RealInput* hand = nullptr;

        void click (juce::Point<int> inEditor, int button = 1, const juce::StringArray& keys = {}) const
        {
            hand->clickNow (editorOrigin() + inEditor, button, keys);
        }

        static juce::Point<int> centreOf (const EditorLayout::Child& c)
        {
            return { c.x + c.width / 2, c.y + c.height / 2 };
        }

        void clickEditor (std::string_view child, int button = 1, const juce::StringArray& keys = {}) const
        {
            click (centreOf (EditorLayout::child (child)), button, keys);
        }

        static juce::Point<int> onPage (std::string_view child)
        {
            const auto& c = LibrarianPageLayout::child (child);
            return { c.x + c.width / 2, LibrarianPageLayout::pageY + c.y + c.height / 2 };
        }

        /** The shown window with that title, waited for. */
        std::optional<juce::Rectangle<int>> windowCalled (const juce::String& title, int timeoutMs = 20000) const
        {
            std::optional<juce::Rectangle<int>> shown;
            waitFor ([&] { return (shown = hand->findShownWindow (title)).has_value(); }, timeoutMs);
            return shown;
        }

        /** Clicks until a window with that title shows: the page may not be
            ready for the first click (the instrument's connection, a listing),
            and a click while the window is up reaches nothing behind it. */
        ::testing::AssertionResult clickUntilShown (juce::Point<int> inEditor, const juce::String& title, int button = 1) const
        {
            return clickOnScreenUntilShown ([this, inEditor] { return editorOrigin() + inEditor; }, title, button);
        }

        ::testing::AssertionResult clickOnScreenUntilShown (const std::function<juce::Point<int>()>& where,
                                                            const juce::String& title, int button = 1) const
        {
            for (int attempt = 0; attempt < 10; ++attempt)
            {
                hand->clickNow (where(), button);
                if (windowCalled (title, 3000))
                    return ::testing::AssertionSuccess();
            }
            return ::testing::AssertionFailure() << "no window \"" << title << "\" showed";
        }

        /** Does `act` until the screen shows something else in an area of
            the editor (a tenth of its pixels, looked at on a grid). */
        bool changesOnScreen (juce::Rectangle<int> area, const std::function<void()>& act) const
        {
            const auto before = hand->grab (area + editorOrigin());
            const auto changed = [&]
            {
                const auto now = hand->grab (area + editorOrigin());
                int differing = 0, looked = 0;
                for (int y = 0; y < area.getHeight(); y += 3)
                    for (int x = 0; x < area.getWidth(); x += 3, ++looked)
                        differing += now.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
                return differing * 10 > looked;
            };
            for (int attempt = 0; attempt < 5; ++attempt)
            {
                act();
                if (waitFor (changed, 4000))
                    return true;
            }
            return false;
        }

        /** The librarian page, once the screen shows it. */
        ::testing::AssertionResult openLibrary() const
        {
            const juce::Rectangle<int> page (0, LibrarianPageLayout::pageY, EditorLayout::windowWidth, 200);
            bool clicked = false;
            const auto shown = changesOnScreen (page, [&]
            {
                // A toggle: clicked once, then waited for.
                if (! std::exchange (clicked, true))
                    clickEditor ("openLibrarian_k");
            });
            return shown ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the library page never showed";
        }

        void doubleClick (juce::Point<int> inEditor) const
        {
            click (inEditor);
            click (inEditor);
        }

        /** Item `index` of the open menu of `count` items, clicked until the
            menu takes it (a menu lets a click through only a moment after it
            opened). */
        ::testing::AssertionResult chooseFromMenu (int index, int count) const
        {
            const auto menu = windowCalled ("menu");
            if (! menu)
                return ::testing::AssertionFailure() << "no menu";
            for (int attempt = 0; attempt < 10; ++attempt)
            {
                hand->clickNow ({ menu->getX() + menu->getWidth() / 2, menu->getY() + menu->getHeight() * (2 * index + 1) / (2 * count) });
                if (waitFor ([this] { return ! hand->findShownWindow ("menu").has_value(); }, 2000))
                    return ::testing::AssertionSuccess();
            }
            return ::testing::AssertionFailure() << "the menu took no click";
        }

        /** In the dialog titled `dialog`, whose name field takes the keys: the
            name typed over what the field holds, then Return, until the window
            titled `then` shows. */
        ::testing::AssertionResult typeName (const juce::String& dialog, const juce::String& name, const juce::String& then) const
        {
            for (int attempt = 0; attempt < 5 && hand->findShownWindow (dialog); ++attempt)
            {
                if (! waitFor ([&] { return hand->windowHasKeyboard (dialog); }, 5000))
                    return ::testing::AssertionFailure() << "\"" << dialog << "\" never had the keyboard";
                hand->key ("a", { "Control_L" });
                hand->type (name);
                hand->key ("Return");
                if (windowCalled (then, 3000))
                    return ::testing::AssertionSuccess();
            }
            return ::testing::AssertionFailure() << "no " << then << " after typing " << name;
        }
    };

    //==============================================================================
    /** One dialog: how to open it on the screen and what window shows then. */
    struct Row
    {
        const char* what;
        const char* title;      // of the window that is open when the program's window goes (none: nullptr)
        bool onLibraryPage;
        std::function<::testing::AssertionResult (const ProgramOnScreen&)> open;
        /** What a host's deleting the editor leaves open: an alert, which
            tells of something done already, and the boxes JUCE's own file
            dialog opens over itself, which answer nothing once it is gone. */
        bool outlivesTheEditor = false;
        std::function<void (const juce::File& dataFolder)> prepare = nullptr;
    };

    juce::File bankFolderIn (const juce::File& dataFolder)      { return dataFolder.getChildFile ("Hardware bank"); }
    juce::File libraryFolderIn (const juce::File& dataFolder)   { return dataFolder.getChildFile ("Presets Library"); }

    /** What every row starts from: a library with presets (among them one
        that "save as" would replace), a full bank, and a bank file in the
        home folder, where the bank dialogs start. */
    void prepareUsersFiles (const juce::File& dataFolder)
    {
        writePreset (libraryFolderIn (dataFolder).getChildFile ("Pad.syx"), "Pad", 3, 1);
        writePreset (libraryFolderIn (dataFolder).getChildFile ("User/Lead.syx"), "Lead", 1, 2);
        for (int slot = 0; slot < HardwareBankSlots::numSlots; ++slot)
            writePreset (HardwareBankSlots::slotFile (bankFolderIn (dataFolder), slot), "Slot " + juce::String (slot), 0, slot);
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Bank.syx").replaceWithText ("the user's bank");
    }

    /** Slot 5 changed and not yet sent, as a rename in the bank leaves it. */
    void markSlotChanged (const juce::File& dataFolder)
    {
        HardwareBankSlots (bankFolderIn (dataFolder)).setModified (5);
    }

    std::vector<Row> topBarRows()
    {
        const auto saveAs = ProgramOnScreen::centreOf (EditorLayout::child ("saveAsButton"));
        const auto label = ProgramOnScreen::centreOf (EditorLayout::child ("presetSelectorLabel_l"));
        const auto saveAsThenType = [saveAs] (const juce::String& name, const juce::String& title)
        {
            return [saveAs, name, title] (const ProgramOnScreen& p) -> ::testing::AssertionResult
            {
                if (auto opened = p.clickUntilShown (saveAs, "Save preset as "); ! opened)
                    return opened;
                return p.typeName ("Save preset as ", name, title);
            };
        };

        return {
            { "the save as dialog", "Save preset as ", false,
              [saveAs] (const ProgramOnScreen& p) { return p.clickUntilShown (saveAs, "Save preset as "); } },
            { "the save as dialog's own New Folder box", "New Folder", false,
              [saveAs] (const ProgramOnScreen& p) -> ::testing::AssertionResult
              {
                  if (auto opened = p.clickUntilShown (saveAs, "Save preset as "); ! opened)
                      return opened;
                  // JUCE's dialog: "New Folder" at the left of its bottom row of buttons.
                  return p.clickOnScreenUntilShown ([&p]
                  {
                      const auto dialog = p.windowCalled ("Save preset as ").value_or (juce::Rectangle<int>());
                      return juce::Point<int> (dialog.getX() + 40, dialog.getBottom() - 24);
                  }, "New Folder");
              }, true },
            { "the question before save as replaces a preset", "Replace the preset?", false, saveAsThenType ("Pad", "Replace the preset?") },
            { "an alert (save as refused a name)", "Could not save the preset", false, saveAsThenType ("CON", "Could not save the preset"), true },
            { "the preset name's rename menu", "menu", false,
              [label] (const ProgramOnScreen& p) { return p.clickUntilShown (label, "menu", 3); } },
            { "the preset list", "menu", false,
              [label] (const ProgramOnScreen& p) { return p.clickUntilShown (label, "menu"); } },
            { "the preset name's rename field, a name typed and not stored", nullptr, true,
              [label] (const ProgramOnScreen& p) -> ::testing::AssertionResult
              {
                  // The library's first preset (Pad.syx) loaded: its name shows in the top bar.
                  const auto& table = LibrarianPageLayout::child ("presetsDisplay");
                  const juce::Point<int> firstPreset (table.x + table.width / 2, LibrarianPageLayout::pageY + table.y + 10);
                  const auto& selector = EditorLayout::child ("presetSelector_k");
                  if (! p.changesOnScreen ({ selector.x, selector.y, selector.width, selector.height }, [&] { p.doubleClick (firstPreset); }))
                      return ::testing::AssertionFailure() << "the preset was not loaded";
                  // The field opens over the selector (from the label's menu: a
                  // window manager takes Alt with a click for itself); what is
                  // typed shows there.
                  if (auto opened = p.clickUntilShown (label, "menu", 3); ! opened)
                      return opened;
                  const juce::Rectangle<int> field (selector.x, selector.y, selector.width, selector.height);
                  auto chosen = ::testing::AssertionSuccess();
                  bool choosing = false;
                  if (! p.changesOnScreen (field, [&] { if (! std::exchange (choosing, true)) chosen = p.chooseFromMenu (0, 1); }))
                      return ::testing::AssertionFailure() << "no rename field opened" << (chosen ? "" : ": ") << chosen.message();
                  bool typed = false;
                  if (! p.changesOnScreen (field, [&] { if (! std::exchange (typed, true)) p.hand->type ("Changed"); }))
                      return ::testing::AssertionFailure() << "no rename field took the keys";
                  return ::testing::AssertionSuccess();
              } },
        };
    }

    std::vector<Row> librarianRows()
    {
        const auto exportBank = ProgramOnScreen::onPage ("exportBankButton");
        const auto importBank = ProgramOnScreen::onPage ("importBankButton");
        // The first folder of the library's tree.
        const auto& tree = LibrarianPageLayout::child ("presetsBrowser");
        const juce::Point<int> firstFolder (tree.x + 60, LibrarianPageLayout::pageY + tree.y + 11);
        const auto fromFolderMenu = [firstFolder] (int item, const juce::String& title)
        {
            return [firstFolder, item, title] (const ProgramOnScreen& p) -> ::testing::AssertionResult
            {
                if (auto opened = p.clickUntilShown (firstFolder, "menu", 3); ! opened)
                    return opened;
                if (auto chosen = p.chooseFromMenu (item, 4); ! chosen)
                    return chosen;
                return p.windowCalled (title) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no " << title;
            };
        };

        return {
            { "the New Folder box", "New Folder", true,
              [] (const ProgramOnScreen& p) { return p.clickUntilShown (ProgramOnScreen::onPage ("newFolderButton"), "New Folder"); } },
            { "the export dialog", "Save Bank as ", true,
              [exportBank] (const ProgramOnScreen& p) { return p.clickUntilShown (exportBank, "Save Bank as "); } },
            { "the question before an export replaces a bank file", "Replace the bank file?", true,
              [exportBank] (const ProgramOnScreen& p) -> ::testing::AssertionResult
              {
                  if (auto opened = p.clickUntilShown (exportBank, "Save Bank as "); ! opened)
                      return opened;
                  return p.typeName ("Save Bank as ", "Bank", "Replace the bank file?");
              } },
            { "the import dialog", "Load Bank ", true,
              [importBank] (const ProgramOnScreen& p) { return p.clickUntilShown (importBank, "Load Bank "); } },
            { "the question before an import discards changes", "Discard the changes not yet sent?", true,
              [importBank] (const ProgramOnScreen& p) { return p.clickUntilShown (importBank, "Discard the changes not yet sent?"); },
              false, markSlotChanged },
            { "the question before an export leaves slots empty", "Some slots hold no preset", true,
              [exportBank] (const ProgramOnScreen& p) { return p.clickUntilShown (exportBank, "Some slots hold no preset"); },
              false, [] (const juce::File& dataFolder)
              {
                  markSlotChanged (dataFolder);
                  HardwareBankSlots::slotFile (bankFolderIn (dataFolder), 9).deleteFile();
              } },
            { "the Rename Folder box", "Rename Folder", true, fromFolderMenu (1, "Rename Folder") },
            { "the question before a folder goes to the trash", "Folder is about to be deleted", true,
              fromFolderMenu (3, "Folder is about to be deleted") },
        };
    }

    //==============================================================================
    /** The built standalone program, started as a user starts it (with the
        simulated instrument), in a home of the test's own. */
    struct StandaloneWithADialogOpen : ::testing::Test, ProgramOnScreen
    {
        std::unique_ptr<RealInput> realHand;
        std::unique_ptr<ScopedTestHome> home;
        std::future<ProgramRun> program;
        int processId = 0;
        juce::Rectangle<int> window;

        void SetUp() override
        {
            if (! isOnAScreenOfItsOwn())
                GTEST_SKIP() << "run under an X server by DialogsScreen.*";

            XSetErrorHandler (ignoreXError);
            realHand = std::make_unique<RealInput>();
            hand = realHand.get();
            ASSERT_TRUE (hand->isReady()) << "no X test extension";
        }

        void TearDown() override
        {
            endProgram();
        }

        juce::Point<int> editorOrigin() const override   { return window.getPosition(); }

        /** The program's lock against a second copy lies in /var/tmp, for the
            whole machine: each copy here gets a /var/tmp of its own where the
            system allows a mount namespace, so that none takes the place of
            another one running on the machine. */
        static juce::StringArray privateVarTmp()
        {
            static const juce::StringArray prefix = []
            {
                juce::StringArray command { "unshare" };
                if (::geteuid() != 0)
                    command.add ("-r");
                command.addArray ({ "-m", "--propagation", "private", "/bin/sh", "-c", "mount -t tmpfs tmpfs /var/tmp && exec \"$0\" \"$@\"" });
                auto trial = command;
                trial.add ("/bin/true");
                return runProgram (trial, {}, 30000).exitCode == 0 ? command : juce::StringArray();
            }();
            return prefix;
        }

        ::testing::AssertionResult start (const Row& row)
        {
            home = std::make_unique<ScopedTestHome>();
            const auto dataFolder = home->getDataFolder();
            prepareUsersFiles (dataFolder);
            if (row.prepare != nullptr)
                row.prepare (dataFolder);

            auto command = privateVarTmp();
            command.addArray ({ SORVANTA_STANDALONE_PATH, "--simulator" });
            // A start, some clicks and an end take seconds; the limit only
            // ends a program that never showed its window.
            program = std::async (std::launch::async, [command] { return runProgram (command, {}, 120000); });

            // Shown, and at rest where the window manager put it. (Now and
            // then a window manager gives the window the size of its frame;
            // the editor still lies at its top left.)
            juce::Rectangle<int> placed;
            const bool atRest = waitFor ([&]
            {
                const auto now = hand->findShownWindow (programTitle);
                if (now && now->getWidth() >= EditorLayout::windowWidth && now->getHeight() >= EditorLayout::windowHeight)
                {
                    RealInput::settle (150);
                    if (std::exchange (placed, *now) == *now)
                        return true;
                }
                return program.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
            }, 60000);
            if (! atRest || program.wait_for (std::chrono::seconds (0)) == std::future_status::ready)
            {
                juce::String why;
                if (atRest)
                {
                    const auto run = program.get();
                    why = ": " + run.describe() + "\n" + run.output;
                }
                return ::testing::AssertionFailure() << "the program's window never showed" << why;
            }
            window = placed;
            processId = hand->processOfWindow (programTitle);
            return ::testing::AssertionSuccess();
        }

        /** The window manager's close on the program's window; then the
            program must end, and end well. */
        ::testing::AssertionResult closeAndWaitForTheEnd()
        {
            if (! hand->askToClose (programTitle))
                return ::testing::AssertionFailure() << "the window was not there to close";

            const auto started = juce::Time::getMillisecondCounter();
            while (program.wait_for (std::chrono::milliseconds (20)) != std::future_status::ready)
            {
                if (juce::Time::getMillisecondCounter() - started > 60000)
                {
                    endProgram();
                    return ::testing::AssertionFailure() << "the program did not end (hung)";
                }
                RealInput::settle (10);
            }

            const auto run = program.get();
            if (run.exitCode != 0)
                return ::testing::AssertionFailure() << run.describe() << "\n" << run.output;
            return ::testing::AssertionSuccess();
        }

        void endProgram()
        {
            if (program.valid() && program.wait_for (std::chrono::seconds (0)) != std::future_status::ready)
            {
                if (processId > 0)
                    ::kill (processId, SIGKILL);
                program.wait();
            }
            program = {};
            processId = 0;
            home.reset();
        }

        void runRows (const std::vector<Row>& rows)
        {
            for (const auto& row : rows)
            {
                SCOPED_TRACE (row.what);
                ASSERT_TRUE (start (row));
                if (row.onLibraryPage)
                    ASSERT_TRUE (openLibrary());
                const auto opened = row.open (*this);
                EXPECT_TRUE (opened);
                if (! opened)
                {
                    endProgram();
                    continue;
                }

                const auto before = usersFiles (home->getHome());
                EXPECT_TRUE (closeAndWaitForTheEnd());
                EXPECT_EQ (differences (before, usersFiles (home->getHome())), "");

                // The settings were saved as the program ended, whole.
                const auto settings = DataLocations::getSettingsFile (DataLocations::standaloneApplicationName);
                const auto xml = juce::parseXML (settings);
                EXPECT_NE (xml, nullptr) << settings.getFullPathName();
                endProgram();
            }
        }
    };

    //==============================================================================
    /** The plug-in's model with an editor in a window, as a host shows it;
        each row gets an editor of its own, which the host then deletes. */
    struct PluginEditorWithADialogOpen : EditorWithInstrument, ProgramOnScreen
    {
        std::unique_ptr<RealInput> realHand;
        std::unique_ptr<juce::DocumentWindow> hostWindow;

        void SetUp() override
        {
            if (! isOnAScreenOfItsOwn())
                GTEST_SKIP() << "run under an X server by DialogsScreen.*";

            XSetErrorHandler (ignoreXError);
            realHand = std::make_unique<RealInput>();
            hand = realHand.get();
            ASSERT_TRUE (hand->isReady()) << "no X test extension";

            EditorWithInstrument::SetUp();
            if (HasFatalFailure())
                return;

            // The rows' editors are the host's; this one goes at once.
            deleteTheEditor();
            hostWindow = std::make_unique<juce::DocumentWindow> ("Host", juce::Colours::lightgrey, juce::DocumentWindow::closeButton, true);
            hostWindow->setUsingNativeTitleBar (true);
            hostWindow->setTopLeftPosition (20, 30);
        }

        void TearDown() override
        {
            deleteTheEditor();
            hostWindow.reset();
            EditorWithInstrument::TearDown();
        }

        juce::Point<int> editorOrigin() const override   { return hand->screenBoundsOf (*editor).getPosition(); }

        ::testing::AssertionResult openTheEditor()
        {
            editor.reset (dynamic_cast<PluginAudioProcessorEditor*> (model->createEditor()));
            hostWindow->setContentNonOwned (editor.get(), true);
            hostWindow->setVisible (true);
            hostWindow->toFront (true);

            juce::Rectangle<int> placed;
            const bool atRest = waitFor ([&]
            {
                const auto now = hand->screenBoundsOf (*editor);
                RealInput::settle (150);
                return hand->isOnScreen (*hostWindow) && std::exchange (placed, now) == now;
            }, 20000);
            return atRest ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the editor never showed";
        }

        /** As a host closes the plug-in's window. */
        void deleteTheEditor()
        {
            if (editor == nullptr)
                return;
            if (hostWindow != nullptr)
            {
                hostWindow->clearContentComponent();
                hostWindow->setVisible (false);
            }
            model->editorBeingDeleted (editor.get());
            editor.reset();
        }

        void runRows (const std::vector<Row>& rows)
        {
            const auto dataFolder = DataLocations::getDataFolder();

            for (const auto& row : rows)
            {
                SCOPED_TRACE (row.what);
                bankFolderIn (dataFolder).deleteRecursively();
                prepareUsersFiles (dataFolder);
                if (row.prepare != nullptr)
                    row.prepare (dataFolder);

                // Alerts as the user sees them.
                auto* recorder = Alerts::setHandler (nullptr);

                ASSERT_TRUE (openTheEditor());
                if (row.onLibraryPage)
                    ASSERT_TRUE (openLibrary());
                const auto opened = row.open (*this);
                EXPECT_TRUE (opened);

                const auto before = usersFiles (home.getHome());
                deleteTheEditor();

                // What the question's window would still answer has come and
                // gone: its callbacks, the page's timers.
                ASSERT_TRUE (::deliverPendingMessages());
                ASSERT_TRUE (runTimersDueWithin (300));
                if (opened && ! row.outlivesTheEditor && row.title != nullptr)
                    EXPECT_TRUE (waitFor ([&] { return ! hand->findShownWindow (row.title).has_value(); }))
                        << "\"" << row.title << "\" is still open";

                // What stays open answers, and nothing happens.
                if (auto* left = juce::Component::getCurrentlyModalComponent())
                {
                    if (auto* box = dynamic_cast<juce::AlertWindow*> (left))
                        box->exitModalState (1);
                    ASSERT_TRUE (::deliverPendingMessages());
                    ASSERT_TRUE (runTimersDueWithin (300));
                }
                EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
                EXPECT_EQ (differences (before, usersFiles (home.getHome())), "");

                Alerts::setHandler (recorder);
            }
        }
    };
}

TEST_F (StandaloneWithADialogOpen, TopBarDialogs)          { runRows (topBarRows()); }
TEST_F (StandaloneWithADialogOpen, LibrarianDialogs)       { runRows (librarianRows()); }
TEST_F (PluginEditorWithADialogOpen, TopBarDialogs)        { runRows (topBarRows()); }
TEST_F (PluginEditorWithADialogOpen, LibrarianDialogs)     { runRows (librarianRows()); }

TEST (DialogsScreen, TheStandaloneEndsWellWhenItsWindowClosesOverATopBarDialog)
{
    runOnAScreenOfItsOwn ("StandaloneWithADialogOpen.TopBarDialogs", 300000);
}

TEST (DialogsScreen, TheStandaloneEndsWellWhenItsWindowClosesOverALibrarianDialog)
{
    runOnAScreenOfItsOwn ("StandaloneWithADialogOpen.LibrarianDialogs", 300000);
}

TEST (DialogsScreen, APlugInEditorDeletedOverATopBarDialogTakesItAlong)
{
    runOnAScreenOfItsOwn ("PluginEditorWithADialogOpen.TopBarDialogs", 300000);
}

TEST (DialogsScreen, APlugInEditorDeletedOverALibrarianDialogTakesItAlong)
{
    runOnAScreenOfItsOwn ("PluginEditorWithADialogOpen.LibrarianDialogs", 300000);
}
