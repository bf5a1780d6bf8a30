// The editor in a real window, driven by real mouse and keys through the X
// server, as a user meets it: text fields that must take the keyboard at
// once, and pictures that must not outlive a closed dialog or a drag. Each
// test runs under an X server of its own, with and without a window manager.

#include "tests/EditorFixture.h"
#include "tests/LibraryTestSupport.h"
#include "tests/RealInput.h"

#include "librarian/CategoriesEditor.h"
#include "librarian/ComponentSearch.h"
#include "librarian/FileDialogKeyboard.h"
#include "librarian/HardwareBank.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/LibraryDialogs.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/PresetsDisplay.h"
#include "librarian/Presetsbrowser.h"
#include "model/DataLocations.h"

#include <algorithm>

#include <X11/Xlib.h>
#undef KeyPress   // Xlib's event type, JUCE's class

using namespace editor_test;

namespace
{
    int ignoreXError (Display*, XErrorEvent*)   { return 0; }

    /** The editor in a window of its own, as the standalone shows it, with
        the librarian page open and its alerts recorded. */
    struct LibrarianOnScreen : EditorWithInstrument
    {
        AlertRecorder alerts;
        std::unique_ptr<RealInput> hand;
        std::unique_ptr<juce::DocumentWindow> window;
        PanelLibrarian* page = nullptr;

        void SetUp() override
        {
            if (! isOnAScreenOfItsOwn())
                GTEST_SKIP() << "run under an X server by LibrarianScreen.*";

            XSetErrorHandler (ignoreXError);
            hand = std::make_unique<RealInput>();
            ASSERT_TRUE (hand->isReady()) << "no X test extension";

            EditorWithInstrument::SetUp();
            if (HasFatalFailure())
                return;

            window = std::make_unique<juce::DocumentWindow> ("Sorvanta Editor", juce::Colours::lightgrey,
                                                             juce::DocumentWindow::closeButton, true);
            window->setUsingNativeTitleBar (true);
            window->setContentNonOwned (editor.get(), true);
            const auto size = window->getLocalBounds();
            window->setTopLeftPosition (20, 30);
            window->setVisible (true);
            window->toFront (true);
            ASSERT_TRUE (waitFor ([this] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }))
                << "the window never got the keyboard";

            // A window manager places the window a moment after it shows; now
            // and then (one start in a dozen) it keeps a size the window had
            // before JUCE gave it its own, and is told again. JUCE may have
            // taken that size from it too (a window a few buttons wide), so
            // the size looked for is the editor's.
            const auto cameToRest = [this, size]
            {
                juce::Rectangle<int> placed;
                return waitFor ([&]
                {
                    const auto now = hand->screenBoundsOf (*window);
                    RealInput::settle (150);
                    return std::exchange (placed, now) == now && now.getWidth() == size.getWidth()
                                                             && now.getHeight() == size.getHeight()
                                                             && window->getLocalBounds() == size;
                }, 3000);
            };
            if (! cameToRest())
            {
                window->setSize (size.getWidth(), size.getHeight());
                window->getPeer()->setBounds (window->getScreenBounds(), false);
            }
            ASSERT_TRUE (cameToRest()) << "the window never came to rest at its size: "
                                       << hand->screenBoundsOf (*window).toString() << ", the editor's " << size.toString();

            page = editor->getLibrarianPage();
            auto& libraryButton = *findChild<juce::Button> (*editor, "openLibrarian_k");
            hand->click (libraryButton);
            ASSERT_TRUE (waitFor ([&] { return libraryButton.getToggleState(); })) << "the library button took no click";
            settleDown();
        }

        void TearDown() override
        {
            // What the user would have seen, beside the test program.
            if (HasFailure() && hand != nullptr && window != nullptr)
            {
                const juce::String name (::testing::UnitTest::GetInstance()->current_test_info()->name());
                const auto picture = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                         .getSiblingFile ("on-screen failures")
                                         .getChildFile (name + (std::getenv ("SORVANTA_WINDOW_MANAGER") != nullptr
                                                                    ? " with a window manager.png" : ".png"));
                picture.getParentDirectory().createDirectory();
                picture.deleteFile();
                juce::FileOutputStream out (picture);
                const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
                juce::PNGImageFormat().writeImageToStream (hand->grab (hand->screenBoundsOf (*window).expanded (40)
                                                                           .getIntersection (screen)), out);
                ADD_FAILURE() << "the screen then: " << picture.getFullPathName();
            }

            if (window != nullptr)
                window->clearContentComponent();
            window.reset();
            EditorWithInstrument::TearDown();
        }

        /** Lets the window manager and the page's listings come to rest. */
        void settleDown()
        {
            ASSERT_TRUE (waitFor ([this] { return ! page->presetsDisplay->isListing(); }));
            RealInput::settle (400);
        }

        juce::File library() const   { return model->libraryFolder; }

        /** The top bar's "save as": the second of its two unnamed buttons. */
        juce::Button& saveAsButton() const
        {
            int unnamed = 0;
            for (auto* child : editor->getChildren())
                if (auto* button = dynamic_cast<juce::ImageButton*> (child); button != nullptr && button->getName().isEmpty())
                    if (++unnamed == 2)
                        return *button;
            throw std::runtime_error ("no save as button");
        }

        /** The modal window the program opened last; nullptr when none is open. */
        static juce::Component* modalWindow()
        {
            auto& modal = *juce::ModalComponentManager::getInstance();
            return modal.getNumModalComponents() > 0 ? modal.getModalComponent (0) : nullptr;
        }

        /** The open pop-up menu; nullptr when none is open. */
        juce::Component* menuWindow() const
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isShowing())
                    return c;
            return nullptr;
        }

        /** Right-clicks a component, then clicks the menu's item at `index`. */
        void chooseFromMenuOf (juce::Component& target, int index)
        {
            chooseFromMenuAt (hand->screenBoundsOf (target).getCentre(), index);
        }

        /** Right-clicks a point of the screen, then clicks the menu's item at `index`. */
        void chooseFromMenuAt (juce::Point<int> screenPosition, int index)
        {
            hand->click (screenPosition, 3);
            ASSERT_TRUE (waitFor ([this] { return menuWindow() != nullptr && hand->isOnScreen (*menuWindow()); }))
                << "no menu opened";
            RealInput::settle (200);
            auto* menu = menuWindow();
            ASSERT_NE (menu, nullptr) << "the menu closed before an item was clicked";
            auto* item = menu->getChildComponent (index);
            ASSERT_NE (item, nullptr) << "the menu has no item " << index;
            hand->click (*item);
            ASSERT_TRUE (waitFor ([this] { return menuWindow() == nullptr; }));
        }

        /** Whether a text field holds the keyboard and keeps it for a
            moment, as a user sees its caret before typing. */
        static bool aFieldHasTheKeyboard()
        {
            auto since = juce::Time::getMillisecondCounter();
            return waitFor ([&]
            {
                auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
                const bool typing = field != nullptr && field->isShowing() && field->getPeer()->isFocused();
                if (! typing)
                    since = juce::Time::getMillisecondCounter();
                return typing && juce::Time::getMillisecondCounter() - since > 300;
            }, 5000);
        }

        /** What the user does in a text field that should have the keyboard:
            select all, type, Return. */
        void typeName (const juce::String& name)
        {
            EXPECT_TRUE (aFieldHasTheKeyboard()) << "no text field has the keyboard";
            hand->key ("a", { "Control_L" });
            hand->type (name);
            hand->key ("Return");
            RealInput::settle (200);
        }

        /** Empties the text field that should have the keyboard, then Return. */
        void returnWithTheFieldEmptied()
        {
            EXPECT_TRUE (aFieldHasTheKeyboard()) << "no text field has the keyboard";
            hand->key ("a", { "Control_L" });
            hand->key ("BackSpace");
            hand->key ("Return");
        }

        /** The same in a file dialog: it stays open and says why nothing happened. */
        void returnWithTheFileNameEmptied()
        {
            returnWithTheFieldEmptied();
            EXPECT_TRUE (waitFor ([this] { return ! alerts.getAlerts().empty(); }, 2000)) << "nothing said why nothing was saved";
            EXPECT_NE (dynamic_cast<juce::FileChooserDialogBox*> (modalWindow()), nullptr) << "the dialog closed";
            if (! alerts.getAlerts().empty())
                EXPECT_EQ (alerts.getAlerts().front().title, FileDialogKeyboard::noNameTitle);
        }

        /** How many pixels of what the screen shows in this area of the
            editor differ from what the editor paints there now: a closed
            window or a drag image left on the screen. */
        int stalePixels (juce::Rectangle<int> area) const
        {
            area = area.getIntersection (editor->getLocalBounds());
            if (area.isEmpty())
                return 0;

            const auto onScreen = hand->grab (area + hand->screenBoundsOf (*editor).getPosition());
            const auto painted = editor->createComponentSnapshot (area, true, 1.0f);
            int stale = 0;
            for (int y = 0; y < area.getHeight(); ++y)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto a = onScreen.getPixelAt (x, y), b = painted.getPixelAt (x, y);
                    stale += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                           + std::abs (a.getBlue() - b.getBlue()) > 60 ? 1 : 0;
                }
            return stale;
        }

        /** Whether the screen comes to show what the editor paints in this
            area; a caret or a blinking light may differ, a window may not.
            A busy machine may take long to get there, a missed repaint never
            does. So the time counts in rounds in which the program takes
            every message and every timer due (its repaints among them) and
            the server answers a look at the screen (after what it was sent
            before), with no other window left over the area (a closed one
            the server or the window manager has not yet taken away). Fails
            once the area still differs after a few such rounds and at least
            `ms`. */
        ::testing::AssertionResult screenCatchesUp (juce::Rectangle<int> area, int ms, int& stale) const
        {
            const int allowed = 300, roundsNeeded = 5;
            const auto started = juce::Time::getMillisecondCounter();
            int rounds = 0;
            for (;;)
            {
                const bool covered = hand->isCoveredAbove (*editor, area + hand->screenBoundsOf (*editor).getPosition());
                stale = stalePixels (area);
                if (stale <= allowed)
                    return ::testing::AssertionSuccess();

                const auto elapsed = (int) (juce::Time::getMillisecondCounter() - started);
                if ((rounds >= roundsNeeded && elapsed >= ms) || elapsed >= 60000)
                    return ::testing::AssertionFailure() << "after " << rounds << " rounds in which the program and the X server caught up"
                                                         << " with no other window over the area (" << elapsed << " ms)";
                rounds += covered ? 0 : 1;
                ::deliverPendingMessages();
                runTimersDueWithin (100);
            }
        }

        /** A component's bounds in the editor, from where the X server has both. */
        juce::Rectangle<int> inEditor (const juce::Component& c) const
        {
            return hand->screenBoundsOf (c) - hand->screenBoundsOf (*editor).getPosition();
        }
    };
    /** Passes the library's questions on to the real windows and keeps what
        came of them: the items menus answered (0 when a menu was closed
        without a choice) and the other questions asked. */
    struct WatchedLibraryDialogs : LibraryDialogs::Handler
    {
        WatchedLibraryDialogs()              { previous = LibraryDialogs::setHandler (this); }
        ~WatchedLibraryDialogs() override    { LibraryDialogs::setHandler (previous); }

        /** Outlives the handler: a menu may answer after the test. */
        struct Seen
        {
            std::vector<int> answers;
            juce::StringArray asked;
        };
        std::shared_ptr<Seen> seen = std::make_shared<Seen>();

        /** Asks the real questions: they close with the handler. */
        juce::Component asker;

        void confirm (const juce::String& title, const juce::String& message, std::function<void (bool)> answer) override
        {
            seen->asked.add ("confirm " + title);
            passOn ([&] { LibraryDialogs::confirm (asker, title, message, std::move (answer)); });
        }

        void askForName (const juce::String& title, const juce::String& prompt, const juce::String& initialText,
                         std::function<void (bool, const juce::String&)> answer) override
        {
            seen->asked.add ("name " + title);
            passOn ([&] { LibraryDialogs::askForName (asker, title, prompt, initialText, std::move (answer)); });
        }

        void chooseFromMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                             std::function<void (int)> answer) override
        {
            passOn ([&]
            {
                LibraryDialogs::chooseFromMenu (asker, menu, options, [s = seen, answer = std::move (answer)] (int item)
                {
                    s->answers.push_back (item);
                    answer (item);
                });
            });
        }

        void askForFileToSave (const juce::String& title, const juce::File& proposed, const juce::String& patterns,
                               std::function<void (const juce::File&)> answer) override
        {
            seen->asked.add ("save " + title);
            passOn ([&] { LibraryDialogs::askForFileToSave (asker, title, proposed, patterns, std::move (answer)); });
        }

    private:
        template <typename Ask>
        void passOn (Ask&& ask)
        {
            LibraryDialogs::setHandler (previous);
            ask();
            LibraryDialogs::setHandler (this);
        }

        LibraryDialogs::Handler* previous = nullptr;
    };
}

//==============================================================================
TEST_F (LibrarianOnScreen, TheNewFolderFieldTakesTheKeyboardAndAnEmptyNameIsExplained)
{
    auto parent = page->presetsBrowser->getSelectedFolder();
    if (! parent.isDirectory())
        parent = page->presetsBrowser->libraryFolder;

    hand->click (*page->newFolderButton);
    ASSERT_TRUE (waitFor ([] { return dynamic_cast<juce::AlertWindow*> (modalWindow()) != nullptr; })) << "no dialog";
    typeName ("Drums");
    EXPECT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << "the dialog stayed open";
    EXPECT_TRUE (waitFor ([&] { return parent.getChildFile ("Drums").isDirectory(); })) << "the typed name went elsewhere";

    // Return at once: nothing to make, and the user is told why.
    const auto before = folderListing (parent);
    hand->click (*page->newFolderButton);
    ASSERT_TRUE (waitFor ([] { return dynamic_cast<juce::AlertWindow*> (modalWindow()) != nullptr; })) << "no dialog";
    EXPECT_TRUE (aFieldHasTheKeyboard()) << "no text field has the keyboard";
    hand->key ("Return");
    EXPECT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << "the dialog stayed open";
    EXPECT_TRUE (waitFor ([this] { return ! alerts.getAlerts().empty(); }, 2000)) << "nothing said why no folder was made";
    EXPECT_EQ (folderListing (parent), before);
}

TEST_F (LibrarianOnScreen, RenameFromTheFolderTreeMenuTakesTheKeyboardAndAnEmptyNameIsExplained)
{
    library().getChildFile ("Pads").createDirectory();
    auto& browser = *page->presetsBrowser;
    browser.refresh();

    // Right-click the folder's row, then "Rename", the menu's second item.
    const auto renameRow = [&] (const juce::String& name)
    {
        auto& tree = *browser.tree;
        ASSERT_TRUE (waitFor ([&]
        {
            for (int row = 0; row < tree.getNumRowsInTree(); ++row)
                if (juce::File (tree.getItemOnRow (row)->getUniqueName()).getFileName() == name)
                    return true;
            return false;
        })) << "no row " << name;
        RealInput::settle (200);
        for (int row = 0; row < tree.getNumRowsInTree(); ++row)
            if (auto* item = tree.getItemOnRow (row); juce::File (item->getUniqueName()).getFileName() == name)
            {
                const auto shown = item->getItemPosition (true);
                chooseFromMenuAt (hand->screenBoundsOf (tree).getPosition()
                                      + juce::Point<int> (shown.getX() + 40, shown.getY() + item->getItemHeight() / 2), 1);
                return;
            }
    };

    renameRow ("Pads");
    ASSERT_TRUE (waitFor ([] { return dynamic_cast<juce::AlertWindow*> (modalWindow()) != nullptr; })) << "no dialog";
    typeName ("Warm Pads");
    EXPECT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << "the dialog stayed open";
    EXPECT_TRUE (waitFor ([this] { return library().getChildFile ("Warm Pads").isDirectory(); })) << "the typed name went elsewhere";

    // The name emptied, then Return: the folder keeps its name, and the user is told why.
    renameRow ("Warm Pads");
    ASSERT_TRUE (waitFor ([] { return dynamic_cast<juce::AlertWindow*> (modalWindow()) != nullptr; })) << "no dialog";
    returnWithTheFieldEmptied();
    EXPECT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << "the dialog stayed open";
    EXPECT_TRUE (waitFor ([this] { return ! alerts.getAlerts().empty(); }, 2000)) << "nothing said why the folder kept its name";
    EXPECT_TRUE (library().getChildFile ("Warm Pads").isDirectory());
}

TEST_F (LibrarianOnScreen, RenameFromABankSlotMenuTakesTheKeyboard)
{
    auto& bank = *page->hardwareBank;
    for (int slot = 0; slot < 4; ++slot)
        writePreset (HardwareBankSlots::slotFile (bank.bankFolder, slot), "Slot " + juce::String (slot));
    bank.reloadFolder();
    RealInput::settle (200);

    auto* cell = bank.getCell (2, 2);
    ASSERT_NE (cell, nullptr);
    chooseFromMenuOf (*cell, 0);
    typeName ("Fat Bass");

    const auto slot = HardwareBankSlots::slotFile (bank.bankFolder, 2);
    EXPECT_TRUE (waitFor ([&] { return presetNameIn (slot) == "Fat Bass"; })) << presetNameIn (slot);
    EXPECT_LE (bank.table.getNumSelectedRows(), 1) << "the keys went to the table";
    EXPECT_TRUE (alerts.getAlerts().empty()) << alerts.getAlerts().front().message;
}

TEST_F (LibrarianOnScreen, RenameFromTheCategoryEditorMenuTakesTheKeyboard)
{
    hand->click (*page->editCategoriesToggle);
    ASSERT_TRUE (waitFor ([this] { return page->categoriesEditor->isShowing(); }));
    RealInput::settle (200);

    auto& categories = *page->categoriesEditor;
    auto* cell = categories.table.getCellComponent (1, 3);
    ASSERT_NE (cell, nullptr);
    chooseFromMenuOf (*cell, 0);
    typeName ("Plucks");

    EXPECT_EQ (CategoryFile (DataLocations::getCategoriesFile()).getName (3), "Plucks");
    EXPECT_LE (categories.table.getNumSelectedRows(), 1) << "the keys went to the table";
}

TEST_F (LibrarianOnScreen, RenameFromThePresetTableMenuTakesTheKeyboard)
{
    writePreset (library().getChildFile ("User/Alpha.syx"), "Alpha");
    page->presetsDisplay->reload();
    settleDown();

    auto* cell = page->presetsDisplay->table.getCellComponent (2, 0);
    ASSERT_NE (cell, nullptr);
    chooseFromMenuOf (*cell, 0);
    typeName ("Omega");

    EXPECT_TRUE (waitFor ([this] { return library().getChildFile ("User/Omega.syx").existsAsFile(); }));
    EXPECT_EQ (presetNameIn (library().getChildFile ("User/Omega.syx")), "Omega");
}

TEST_F (LibrarianOnScreen, RenameFromTheTopBarTakesTheKeyboard)
{
    const auto file = library().getChildFile ("User/Alpha.syx");
    writePreset (file, "Alpha");
    ASSERT_TRUE (model->loadPreset (file, false));
    RealInput::settle (200);

    chooseFromMenuOf (*findChild<juce::Label> (*editor, "presetSelectorLabel_l"), 0);
    typeName ("Top Name");

    EXPECT_TRUE (waitFor ([&] { return presetNameIn (file) == "Top Name"; })) << presetNameIn (file);
}

TEST_F (LibrarianOnScreen, TheSaveAsNameFieldTakesTheKeyboardAndAnEmptyNameIsExplained)
{
    hand->click (saveAsButton());
    ASSERT_TRUE (waitFor ([this] { return dynamic_cast<juce::FileChooserDialogBox*> (modalWindow()) != nullptr
                                          && hand->isOnScreen (*modalWindow()); })) << "no dialog";

    returnWithTheFileNameEmptied();

    typeName ("Typed Lead");
    ASSERT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << "the dialog stayed open";
    EXPECT_TRUE (waitFor ([this] { return library().getChildFile ("Typed Lead.syx").existsAsFile(); }))
        << "the typed name went elsewhere";
}

/** Whether the library's folder tree shows a row for this folder. */
static bool treeShows (Presetsbrowser& browser, const juce::File& folder)
{
    auto& tree = *browser.tree;
    for (int row = 0; row < tree.getNumRowsInTree(); ++row)
        if (auto* item = tree.getItemOnRow (row); item != nullptr && juce::File (item->getUniqueName()) == folder)
            return true;
    return false;
}

TEST_F (LibrarianOnScreen, TheSaveAsDialogsNewFolderTakesTheKeyboardAndTheTreeListsTheFolder)
{
    // Typed at once, then Return; the dialog is left by its Cancel button or
    // by saving: either way the page, shown all along, lists the folder.
    struct Case { const char* folder; const char* savedAs; };
    const Case cases[] = { { "From Dialog", nullptr }, { "Saved Beside", "Saved Lead" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder);
        hand->click (saveAsButton());
        ASSERT_TRUE (waitFor ([this] { return dynamic_cast<juce::FileChooserDialogBox*> (modalWindow()) != nullptr
                                              && hand->isOnScreen (*modalWindow()); })) << "no dialog";
        auto* dialog = modalWindow();
        auto* newFolder = ComponentSearch::findInside<juce::TextButton> (*dialog, [] (juce::TextButton& b)
                                                                         { return b.getButtonText() == "New Folder"; });
        ASSERT_NE (newFolder, nullptr);
        // As the user sees it before clicking: the dialog in its place, its
        // name field with the keyboard (which the dialog hands on when its
        // window gets the focus, a moment after it opens).
        ASSERT_TRUE (waitFor ([&]
        {
            auto* field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
            return field != nullptr && dialog->isParentOf (field) && dialog->getPeer() != nullptr && dialog->getPeer()->isFocused()
                && hand->screenBoundsOf (*newFolder) == newFolder->getScreenBounds();
        })) << "the dialog never came to rest with the keyboard";
        hand->click (*newFolder);
        ASSERT_TRUE (waitFor ([this] { return dynamic_cast<juce::AlertWindow*> (modalWindow()) != nullptr
                                              && hand->isOnScreen (*modalWindow()); })) << "no folder name window";

        typeName (c.folder);
        ASSERT_TRUE (waitFor ([dialog] { return modalWindow() == dialog; })) << "the folder name window stayed open";
        EXPECT_TRUE (library().getChildFile (c.folder).isDirectory()) << "no folder made from the typed name";

        if (c.savedAs == nullptr)
        {
            auto* cancel = ComponentSearch::findInside<juce::Button> (*dialog, [] (juce::Button& b)
                                                                      { return b.isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)); });
            ASSERT_NE (cancel, nullptr);
            hand->click (*cancel);
        }
        else
        {
            typeName (c.savedAs);
        }
        ASSERT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << "the dialog stayed open";
        if (c.savedAs != nullptr)
            EXPECT_TRUE (waitFor ([&] { return library().getChildFile (juce::String (c.savedAs) + ".syx").existsAsFile(); }));

        EXPECT_TRUE (page->isShowing());
        EXPECT_TRUE (waitFor ([&] { return treeShows (*page->presetsBrowser, library().getChildFile (c.folder)); }))
            << "the tree does not list the folder the dialog made";
    }
}

TEST_F (LibrarianOnScreen, FoldersMadeBehindTheTreesBackAreListedOnceThePageIsShownAgain)
{
    // Made as another program makes them, while another page is up: the
    // tree is not told. A sound page leaves the librarian page visible
    // behind it; the preferences page and the library button hide it.
    auto& browser = *page->presetsBrowser;
    auto& libraryButton = *findChild<juce::Button> (*editor, "openLibrarian_k");
    const auto user = library().getChildFile ("User");
    ASSERT_TRUE (waitFor ([&] { return treeShows (browser, user); }));
    browser.tree->setSelectedFile (user);
    ASSERT_TRUE (waitFor ([&] { return browser.getSelectedFolder() == user; }));

    const char* pages[] = { "showSorvanta_k", "showUnderTheWood_k", "showExtended_k", "openPrefs_k", "openLibrarian_k" };
    for (const auto* button : pages)
    {
        SCOPED_TRACE (button);
        hand->click (*findChild<juce::Button> (*editor, button));
        ASSERT_TRUE (waitFor ([&] { return page->isCovered(); })) << "the page did not go";

        const juce::File made[] = { library().getChildFile (juce::String ("Elsewhere ") + button),
                                    user.getChildFile (juce::String ("Deeper ") + button + "/Deepest") };
        for (const auto& folder : made)
            ASSERT_TRUE (folder.createDirectory().wasOk());

        hand->click (libraryButton);
        ASSERT_TRUE (waitFor ([&] { return ! page->isCovered() && libraryButton.getToggleState(); })) << "the page did not come back";

        for (const auto& folder : made)
            EXPECT_TRUE (waitFor ([&] { return treeShows (browser, folder); }))
                << "the tree does not list " << folder.getRelativePathFrom (library());

        // Listed again, the tree keeps its selection, and the preset table its folder.
        EXPECT_TRUE (waitFor ([&] { return ! browser.isLoading() && browser.getSelectedFolder() == user; }))
            << "the selection went to " << browser.getSelectedFolder().getFullPathName();
        EXPECT_EQ (page->presetsDisplay->getCurrentFolder(), user);
    }
}

TEST_F (LibrarianOnScreen, AnExportedBankIsListedWhereTheImportDialogStarts)
{
    // The instrument has answered the page's connection check, so export
    // fetches its bank first; the dialog opens once the bank is in.
    ASSERT_TRUE (waitFor ([this] { return page->hardwareConnected.load(); }));
    hand->click (*page->exportBankButton);
    ASSERT_TRUE (waitFor ([] { return dynamic_cast<juce::FileChooserDialogBox*> (modalWindow()) != nullptr; }, 15000))
        << "no save dialog";

    returnWithTheFileNameEmptied();

    typeName ("Live Set");
    ASSERT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << "the dialog stayed open";

    // A fresh home has no desktop and no documents folder: the bank is in the home folder.
    const auto saved = home.getHome().getChildFile ("Live Set.syx");
    EXPECT_TRUE (waitFor ([&] { return saved.getSize() == 46625; })) << "no bank file " << saved.getFullPathName();
    if (const auto shown = alerts.getAlerts(); shown.size() != 1)
        ADD_FAILURE() << shown.size() << " alerts, the last: " << (shown.empty() ? juce::String() : shown.back().title + ": " + shown.back().message);

    hand->click (*page->importBankButton);
    ASSERT_TRUE (waitFor ([] { return dynamic_cast<juce::FileChooserDialogBox*> (modalWindow()) != nullptr; })) << "no open dialog";
    EXPECT_TRUE (aFieldHasTheKeyboard()) << "no text field has the keyboard";
    auto* browser = ComponentSearch::findInside<juce::FileBrowserComponent> (*modalWindow(), [] (auto&) { return true; });
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot().getFullPathName(), saved.getParentDirectory().getFullPathName());
    EXPECT_TRUE (browser->isFileSuitable (saved));

    // Escape still cancels with the name field holding the keyboard.
    hand->key ("Escape");
    EXPECT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << "Escape left the dialog open";
}

//==============================================================================
TEST_F (LibrarianOnScreen, TheScreenShowsThePageAgainOnceSaveAsCloses)
{
    // Closed by a click on either of its buttons or by a key, after a name
    // was typed: nothing moves on the screen afterwards that would make the
    // program look at its window again. Whether the repaint is left waiting
    // here depends on when the page's own repaint after the save comes in
    // (a click on Save showed it in about one run of five); the name window
    // below shows it every time.
    struct Case { const char* button; juce::KeyPress shortcut; const char* typed; bool saved; const char* key; };
    const Case cases[] = {
        { "Cancel", juce::KeyPress (juce::KeyPress::escapeKey), "Not Saved", false, nullptr },
        { "Save",   juce::KeyPress (juce::KeyPress::returnKey), "My Lead",   true, nullptr },
        { "Escape", juce::KeyPress (juce::KeyPress::escapeKey), "Not Saved 2", false, "Escape" },
        { "Return", juce::KeyPress (juce::KeyPress::returnKey), "My Lead 2",   true, "Return" },
    };
    for (const auto& c : cases)
    {
        hand->click (saveAsButton());
        ASSERT_TRUE (waitFor ([this] { return modalWindow() != nullptr && hand->isOnScreen (*modalWindow()); })) << "no dialog";
        EXPECT_TRUE (aFieldHasTheKeyboard()) << "no text field has the keyboard";
        const auto dialogArea = inEditor (*modalWindow());

        hand->key ("a", { "Control_L" });
        hand->type (c.typed);
        auto* button = ComponentSearch::findInside<juce::Button> (*modalWindow(), [&] (juce::Button& b) { return b.isRegisteredForShortcut (c.shortcut); });
        ASSERT_NE (button, nullptr) << c.button;
        if (c.key != nullptr)
            hand->key (c.key);
        else
            hand->click (*button);
        ASSERT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << c.button << ": the dialog stayed open";
        // The dialog's answer comes in a message after it has closed.
        const auto file = library().getChildFile (juce::String (c.typed) + ".syx");
        ::deliverPendingMessages();
        EXPECT_EQ (waitFor ([&] { return file.existsAsFile(); }, c.saved ? 5000 : 0), c.saved)
            << c.button << ": the dialog's field did not take the name";

        int stale = 0;
        EXPECT_TRUE (screenCatchesUp (dialogArea, 1500, stale))
            << c.button << ": " << stale << " pixels of " << dialogArea.toString() << " still show the closed dialog";
    }
}

TEST_F (LibrarianOnScreen, TheScreenShowsThePageAgainOnceANameWindowCloses)
{
    // Cancelled, so nothing on the page changes and repaints after it.
    struct Case { const char* how; const char* key; };
    const Case cases[] = { { "Cancel", nullptr }, { "Escape", "Escape" } };
    for (const auto& c : cases)
    {
        hand->click (*page->newFolderButton);
        ASSERT_TRUE (waitFor ([this] { return dynamic_cast<juce::AlertWindow*> (modalWindow()) != nullptr
                                              && hand->isOnScreen (*modalWindow()); })) << "no dialog";
        RealInput::settle (200);
        const auto dialogArea = inEditor (*modalWindow());
        if (c.key != nullptr)
        {
            hand->key (c.key);
        }
        else
        {
            auto* cancel = ComponentSearch::findInside<juce::Button> (*modalWindow(), [] (juce::Button& b)
                                                                      { return b.getButtonText() == "Cancel"; });
            ASSERT_NE (cancel, nullptr);
            hand->click (*cancel);
        }
        ASSERT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << c.how << ": the dialog stayed open";

        int stale = 0;
        EXPECT_TRUE (screenCatchesUp (dialogArea, 1500, stale))
            << c.how << ": " << stale << " pixels of " << dialogArea.toString() << " still show the closed dialog";
    }
}

TEST_F (LibrarianOnScreen, TheScreenShowsTheTablesAgainOnceADragEnds)
{
    auto& bank = *page->hardwareBank;
    for (int slot = 0; slot < 8; ++slot)
        writePreset (HardwareBankSlots::slotFile (bank.bankFolder, slot), "Slot " + juce::String (slot));
    bank.reloadFolder();
    writePreset (library().getChildFile ("User/Alpha.syx"), "Alpha");
    page->presetsDisplay->reload();
    settleDown();

    const auto rowCentre = [this] (DragAndDropTableListBox& table, int row)
    {
        // In the name column, clear of the category column's drop-down arrow.
        const auto shown = table.getRowPosition (row, true).getIntersection (table.getLocalBounds());
        return hand->screenBoundsOf (table).getPosition() + shown.toFloat().getRelativePoint (0.75f, 0.5f).roundToInt();
    };

    struct Drag { const char* what; DragAndDropTableListBox& from; int fromRow; int toRow; };
    const Drag drags[] = {
        { "a slot onto another",        bank.table,                   1, 5 },
        { "a preset onto a slot",       page->presetsDisplay->table,  0, 3 },
    };
    for (const auto& d : drags)
    {
        const auto start = rowCentre (d.from, d.fromRow), end = rowCentre (bank.table, d.toRow);
        hand->drag (start, end);
        ASSERT_TRUE (waitFor ([this] { return ! page->presetsDisplay->isListing(); }));
        const auto editorOrigin = hand->screenBoundsOf (*editor).getPosition();
        const auto travelled = juce::Rectangle<int> (start - editorOrigin, end - editorOrigin).expanded (160, 60);
        int stale = 0;
        EXPECT_TRUE (screenCatchesUp (travelled, 1500, stale))
            << d.what << ": " << stale << " pixels of " << travelled.toString() << " still show the drag image";
    }
    EXPECT_EQ (bank.getPresetName (1), "Slot 5") << "the slots were not swapped";
    EXPECT_EQ (bank.getPresetName (3), "Alpha") << "the preset was not dropped";
}

//==============================================================================
TEST_F (LibrarianOnScreen, EveryMenuClickOpensItsMenuAtThePointerAndChoosesNothing)
{
    auto& bank = *page->hardwareBank;
    for (int slot = 0; slot < 8; ++slot)
        writePreset (HardwareBankSlots::slotFile (bank.bankFolder, slot), "Slot " + juce::String (slot));
    bank.reloadFolder();
    writePreset (library().getChildFile ("User/Alpha.syx"), "Alpha");
    writePreset (library().getChildFile ("User/Beta.syx"), "Beta");
    page->presetsDisplay->reload();
    settleDown();
    const auto foldersBefore = folderListing (library());
    WatchedLibraryDialogs watched;
    auto& presets = page->presetsDisplay->table;
    auto& tree = *page->presetsBrowser->tree;
    auto& dragContainer = *juce::DragAndDropContainer::findParentDragContainerFor (&bank.table);

    const auto rowArea = [this] (DragAndDropTableListBox& table, int row)
    {
        const auto shown = table.getRowPosition (row, true).getIntersection (table.getLocalBounds());
        return shown + hand->screenBoundsOf (table).getPosition();
    };
    const auto folderRow = [&] (const juce::String& name)
    {
        for (int row = 0; row < tree.getNumRowsInTree(); ++row)
            if (auto* item = tree.getItemOnRow (row); juce::File (item->getUniqueName()).getFileName() == name)
            {
                const auto shown = item->getItemPosition (true);
                return juce::Rectangle<int> (shown.getX() + 20, shown.getY(), 60, shown.getHeight())
                         + hand->screenBoundsOf (tree).getPosition();
            }
        return juce::Rectangle<int>();
    };

    // What is clicked, by turns; every menu has a corner at the pointer.
    // Table rows alternate between one the drops leave selected and one they
    // do not.
    struct Target
    {
        const char* what;
        DragAndDropTableListBox* table;
        std::function<juce::Rectangle<int> (int turn)> area;
        std::function<int (int turn)> row;
        int reach;
    };
    const auto alternate = [] (int a, int b) { return [a, b] (int turn) { return turn % 2 == 0 ? a : b; }; };
    const Target targets[] = {
        { "a bank row",      &bank.table, [&] (int t) { return rowArea (bank.table, alternate (1, 3) (t)).withTrimmedLeft (80); },
                                          alternate (1, 3), 4 },
        { "a preset row",    &presets,    [&] (int t) { return rowArea (presets, alternate (0, 1) (t)).withTrimmedLeft (170); },
                                          alternate (0, 1), 4 },
        { "a folder row",    nullptr,     [&] (int)   { return folderRow ("User"); }, {}, 4 },
        { "the preset name", nullptr,     [&] (int)   { return hand->screenBoundsOf (*findChild<juce::Label> (*editor, "presetSelectorLabel_l"))
                                                                   .reduced (30, 4); }, {}, 4 },
    };

    // How hands make the click: quick, held a while, moving a little while
    // held (the right button), and with Ctrl instead.
    struct Hand { const char* how; int button; juce::StringArray keys; int holdMs; int moves; };
    const Hand hands[] = {
        { "a right click",                  3, {},              0,   0 },
        { "a slow right click",             3, {},              350, 0 },
        { "a right click that moves",       3, {},              0,   6 },
        { "a Ctrl-click",                   1, { "Control_L" }, 0,   0 },
        { "a slow Ctrl-click",              1, { "Control_L" }, 350, 0 },
    };

    const auto dropSomething = [&, n = 0] () mutable
    {
        const auto at = [] (juce::Rectangle<int> r) { return r.toFloat().getRelativePoint (0.75f, 0.5f).roundToInt(); };
        if (n++ % 2 == 0)
            hand->drag (at (rowArea (bank.table, 1)), at (rowArea (bank.table, 5)));
        else
            hand->drag (at (rowArea (presets, 0)), at (rowArea (bank.table, 6)));
        ASSERT_TRUE (waitFor ([this] { return ! page->presetsDisplay->isListing(); }));
        // The drag's picture is let go a moment after the drop.
        ASSERT_TRUE (waitFor ([&] { return ! dragContainer.isDragAndDropActive(); }));
    };
    const auto openAndCloseADialog = [&, n = 0] () mutable
    {
        hand->click (*page->newFolderButton);
        ASSERT_TRUE (waitFor ([this] { return dynamic_cast<juce::AlertWindow*> (modalWindow()) != nullptr
                                              && hand->isOnScreen (*modalWindow()); })) << "no dialog";
        if (n++ % 2 == 0)
        {
            hand->key ("Escape");
        }
        else
        {
            auto* cancel = ComponentSearch::findInside<juce::Button> (*modalWindow(), [] (juce::Button& b)
                                                                      { return b.getButtonText() == "Cancel"; });
            ASSERT_NE (cancel, nullptr);
            hand->click (*cancel);
        }
        ASSERT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << "the dialog stayed open";
    };

    // Each click comes after one of these; the menu before it was closed by Escape.
    struct Moment { const char* after; std::function<void()> make; };
    const Moment moments[] = {
        { "a drop",                   dropSomething },
        { "a menu closed by Escape",  [] {} },
        { "a dialog",                 openAndCloseADialog },
    };

    const auto selectedRows = [] (DragAndDropTableListBox* table)
    {
        juce::StringArray rows;
        if (table != nullptr)
            for (int i = 0; i < table->getNumSelectedRows(); ++i)
                rows.add (juce::String (table->getSelectedRow (i)));
        return rows.joinIntoString (" ");
    };

    // After each moment, 20 right-clicks in a row (every target with every
    // right-clicking hand), then a Ctrl-click of each kind on every target.
    struct Click { const Target& target; const Hand& how; int turn; };
    std::vector<Click> clicks;
    const int targetCount = (int) std::size (targets);
    for (int i = 0; i < 20; ++i)
        clicks.push_back ({ targets[i % targetCount], hands[i % 3], i / targetCount });
    for (int i = 0; i < 2 * targetCount; ++i)
        clicks.push_back ({ targets[i % targetCount], hands[3 + i / targetCount], i / targetCount });

    for (const auto& moment : moments)
    {
        const int momentIndex = (int) (&moment - moments);
        for (int click = 0; click < (int) clicks.size(); ++click)
        {
            moment.make();
            if (HasFatalFailure())
                return;

            ASSERT_TRUE (waitFor ([this] { return ! page->presetsDisplay->isListing(); }));
            const auto& target = clicks[(size_t) click].target;
            const auto& how = clicks[(size_t) click].how;
            // Each kind of Ctrl-click meets the row the drops leave selected
            // after one moment and the other row after the next.
            const int turn = clicks[(size_t) click].turn + (click >= 20 ? momentIndex : 0);
            const auto area = target.area (turn);
            const auto what = juce::String (how.how) + " on " + target.what + " after " + moment.after
                              + " (click " + juce::String (click + 1) + ")";
            ASSERT_FALSE (area.isEmpty()) << what;
            const auto pointer = area.getCentre();
            const auto before = selectedRows (target.table);
            const auto answersBefore = watched.seen->answers.size();

            hand->press (pointer, how.button, how.keys);
            if (how.holdMs > 0)
                RealInput::settle (how.holdMs);
            for (int step = 1; step <= how.moves; ++step)
                hand->moveTo (pointer + juce::Point<int> (step, step));
            if (how.moves > 0)
                EXPECT_FALSE (dragContainer.isDragAndDropActive())
                    << what << ": a drag started";
            hand->release (how.button, how.keys);

            ASSERT_TRUE (waitFor ([this] { return menuWindow() != nullptr && hand->isOnScreen (*menuWindow()); }, 10000))
                << what << ": no menu opened";
            const auto menuArea = hand->screenBoundsOf (*menuWindow());
            EXPECT_LE (menuArea.getConstrainedPoint (pointer).getDistanceFrom (pointer), target.reach)
                << what << ": the menu " << menuArea.toString() << " is far from the pointer " << pointer.toString();

            // The click that opened the menu chose nothing from it: it stays
            // open, and nothing else opens. Looked at once the program has
            // had every event the hand made and the menu has looked at the
            // buttons past its first quarter of a second (in which it takes
            // no release), so a release that chooses has done so.
            hand->sync();
            deliverPendingMessages();
            runTimersDueWithin (300);
            deliverPendingMessages();
            EXPECT_TRUE (menuWindow() != nullptr && modalWindow() == menuWindow())
                << what << ": the menu closed, or something opened over it";
            EXPECT_EQ (watched.seen->answers.size(), answersBefore) << what << ": the menu answered";
            EXPECT_TRUE (watched.seen->asked.isEmpty()) << what << ": " << watched.seen->asked.joinIntoString (", ");

            // The menu acts on what is selected, and that holds the row clicked:
            // alone when it was not selected before.
            if (target.table != nullptr)
            {
                const auto row = juce::String (target.row (turn));
                const auto after = selectedRows (target.table);
                const auto holds = [&] (const juce::String& rows) { return juce::StringArray::fromTokens (rows, false).contains (row); };
                if (holds (before))
                    EXPECT_EQ (after, before) << what << ": the selection changed";
                else
                    EXPECT_EQ (after, row) << what << ": the row clicked is not the one selected";
            }

            hand->key ("Escape");
            ASSERT_TRUE (waitFor ([this] { return menuWindow() == nullptr && modalWindow() == nullptr; }))
                << what << ": Escape left the menu or a dialog open";
        }
    }

    EXPECT_EQ (folderListing (library()), foldersBefore) << "a menu made or renamed a folder";
}

TEST_F (LibrarianOnScreen, CtrlClicksInTheCategoryEditorAddToTheSelectionAndOpenNoMenu)
{
    hand->click (*page->editCategoriesToggle);
    auto& table = page->categoriesEditor->table;
    ASSERT_TRUE (waitFor ([&] { return table.isShowing(); }));

    const auto rowPoint = [&] (int row)
    {
        const auto shown = table.getRowPosition (row, true).getIntersection (table.getLocalBounds());
        return (shown + hand->screenBoundsOf (table).getPosition()).getCentre();
    };
    const auto selectedRows = [&]
    {
        juce::StringArray rows;
        for (int i = 0; i < table.getNumSelectedRows(); ++i)
            rows.add (juce::String (table.getSelectedRow (i)));
        return rows.joinIntoString (" ");
    };

    // A plain click selects a row alone; Ctrl with a click adds a row or
    // takes it out, quick or held a while.
    struct Step { int row; juce::StringArray keys; int holdMs; const char* selected; };
    const Step steps[] = {
        { 2, {},              0,   "2" },
        { 5, { "Control_L" }, 0,   "2 5" },
        { 7, { "Control_L" }, 350, "2 5 7" },
        { 2, { "Control_L" }, 0,   "5 7" },
        { 4, {},              0,   "4" },
    };
    for (const auto& step : steps)
    {
        const auto what = juce::String (step.keys.isEmpty() ? "a click" : "a Ctrl-click") + " on row " + juce::String (step.row);
        hand->press (rowPoint (step.row), 1, step.keys);
        if (step.holdMs > 0)
            RealInput::settle (step.holdMs);
        hand->release (1, step.keys);

        // A menu asked for by the click opens once the button is up and the
        // message and timer it waits for have come.
        deliverPendingMessages();
        runTimersDueWithin (50);
        deliverPendingMessages();
        EXPECT_EQ (menuWindow(), nullptr) << what << ": a menu opened";
        EXPECT_EQ (modalWindow(), nullptr) << what << ": something opened";
        EXPECT_EQ (selectedRows(), step.selected) << what;

        hand->key ("Escape");
        ASSERT_TRUE (waitFor ([this] { return menuWindow() == nullptr && modalWindow() == nullptr; })) << what;
    }
}

TEST_F (LibrarianOnScreen, ASecondMenuClickOnAnOpenMenuChoosesNothing)
{
    auto& bank = *page->hardwareBank;
    for (int slot = 0; slot < 4; ++slot)
        writePreset (HardwareBankSlots::slotFile (bank.bankFolder, slot), "Slot " + juce::String (slot));
    bank.reloadFolder();
    writePreset (library().getChildFile ("User/Alpha.syx"), "Alpha");
    page->presetsDisplay->reload();
    settleDown();
    WatchedLibraryDialogs watched;
    auto& tree = *page->presetsBrowser->tree;
    auto& categories = *page->categoriesEditor;
    auto& search = *page->searchEditor;
    auto& categorySelector = *findChild<juce::ComboBox> (*editor, "categorySelector_k");

    const auto rowPoint = [this] (DragAndDropTableListBox& table, int row, int left)
    {
        const auto shown = table.getRowPosition (row, true).getIntersection (table.getLocalBounds()).withTrimmedLeft (left);
        return (shown + hand->screenBoundsOf (table).getPosition()).getCentre();
    };
    const auto folderPoint = [&] (const juce::String& name)
    {
        for (int row = 0; row < tree.getNumRowsInTree(); ++row)
            if (auto* item = tree.getItemOnRow (row); juce::File (item->getUniqueName()).getFileName() == name)
            {
                const auto shown = item->getItemPosition (true);
                return hand->screenBoundsOf (tree).getPosition() + juce::Point<int> (shown.getX() + 50, shown.getCentreY());
            }
        return juce::Point<int>();
    };
    const auto labelPoint = [this] (const char* name)
    {
        return hand->screenBoundsOf (*findChild<juce::Label> (*editor, name)).getCentre();
    };
    const auto showCategories = [&] (bool shown)
    {
        if (page->editCategoriesToggle->getToggleState() != shown)
            hand->click (*page->editCategoriesToggle);
        ASSERT_TRUE (waitFor ([&] { return categories.isShowing() == shown; }));
    };

    // Every menu of the page and the top bar, opened as the user opens it;
    // `state`, where given, is what a chosen item would change that the
    // library's answers do not show.
    struct Target
    {
        const char* what;
        std::function<juce::Point<int>()> at;
        int button;
        std::function<juce::String()> state;
        std::function<void()> before, after;
    };
    const std::function<juce::String()> nothing;
    const auto none = [] {};
    const Target targets[] = {
        { "the folder tree's menu",  [&] { return folderPoint ("User"); },                       3, nothing, none, none },
        { "a preset row's menu",     [&] { return rowPoint (page->presetsDisplay->table, 0, 170); }, 3, nothing, none, none },
        { "a bank row's menu",       [&] { return rowPoint (bank.table, 1, 80); },               3, nothing, none, none },
        { "a category's menu",       [&] { return rowPoint (categories.table, 3, 20); },         3, nothing,
                                     [&] { showCategories (true); }, [&] { showCategories (false); } },
        { "the preset name's menu",  [&] { return labelPoint ("presetSelectorLabel_l"); },      3, nothing, none, none },
        { "the category list",       [&] { return labelPoint ("categorySelectorLabel_l"); },    1,
                                     [&] { return juce::String (categorySelector.getSelectedId()); }, none, none },
        { "the search field's menu", [&] { return hand->screenBoundsOf (search).getCentre(); }, 3,
                                     [&] { return search.getText() + "|" + juce::String (search.getHighlightedRegion().getLength()); },
                                     [&] { search.setText ("Alp", false); search.selectAll(); }, none },
    };

    // The second click on each menu: a right click where the first one was
    // (on the menu's corner, or its first item), and a Ctrl-click on the
    // menu's second item (its first, when it has one).
    enum class Place { whereTheFirstWas, onTheSecondItem };
    struct Hand { const char* how; int button; juce::StringArray keys; Place place; };
    const Hand hands[] = { { "a right click where the first click was", 3, {}, Place::whereTheFirstWas },
                           { "a Ctrl-click on the second item", 1, { "Control_L" }, Place::onTheSecondItem } };

    for (const auto& target : targets)
        for (const auto& how : hands)
        {
            const auto place = how.place;
            const auto what = juce::String (how.how) + " of " + target.what;
            target.before();
            if (HasFatalFailure())
                return;
            ASSERT_TRUE (waitFor ([this] { return ! page->presetsDisplay->isListing(); }));
            const auto stateBefore = target.state ? target.state() : juce::String();
            const auto answersBefore = watched.seen->answers.size();

            const auto first = target.at();
            hand->click (first, target.button);
            ASSERT_TRUE (waitFor ([this] { return menuWindow() != nullptr && hand->isOnScreen (*menuWindow()); }))
                << what << ": no menu opened";
            juce::Component::SafePointer<juce::Component> menu (menuWindow());

            // The hand comes back a moment later, as one that thinks its
            // first click was lost (a menu takes no release in its first
            // quarter of a second).
            RealInput::settle (300);
            ASSERT_NE (menu.getComponent(), nullptr) << what << ": the menu closed by itself";
            auto* item = menu->getChildComponent (juce::jmin (1, menu->getNumChildComponents() - 1));
            ASSERT_NE (item, nullptr) << what;
            const auto second = place == Place::whereTheFirstWas ? first : hand->screenBoundsOf (*item).getCentre();
            hand->click (second, how.button, how.keys);

            // The menu closes (or opens again where the click was); any
            // choice it made has been acted on once the messages it posted
            // and the timers they started have run.
            EXPECT_TRUE (waitFor ([&] { return menu == nullptr || ! menu->isShowing(); })) << what << ": the menu stayed open";
            deliverPendingMessages();
            runTimersDueWithin (100);
            deliverPendingMessages();

            const auto answers = std::vector<int> (watched.seen->answers.begin() + (long) answersBefore, watched.seen->answers.end());
            EXPECT_TRUE (std::all_of (answers.begin(), answers.end(), [] (int a) { return a == 0; }))
                << what << ": the menu answered item " << (answers.empty() ? 0 : answers.back());
            EXPECT_TRUE (watched.seen->asked.isEmpty()) << what << ": " << watched.seen->asked.joinIntoString (", ");
            EXPECT_TRUE (modalWindow() == nullptr || modalWindow() == menuWindow()) << what << ": a dialog opened";
            auto* typing = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
            EXPECT_TRUE (typing == nullptr || typing == &search) << what << ": a rename began";
            if (target.state)
                EXPECT_EQ (target.state(), stateBefore) << what;

            // Closes whatever the click left open.
            for (int i = 0; i < 4 && (menuWindow() != nullptr || modalWindow() != nullptr); ++i)
            {
                hand->key ("Escape");
                waitFor ([this] { return menuWindow() == nullptr && modalWindow() == nullptr; }, 2000);
            }
            if (typing != nullptr && typing != &search)
                hand->key ("Escape");
            ASSERT_TRUE (waitFor ([this] { return menuWindow() == nullptr && modalWindow() == nullptr; })) << what;
            watched.seen->asked.clear();
            target.after();
            if (HasFatalFailure())
                return;
        }
}

//==============================================================================
TEST (LibrarianScreen, TheNewFolderFieldTakesTheKeyboard)
{
    runOnAScreenOfItsOwn ("LibrarianOnScreen.TheNewFolderField*", 120000);
}

TEST (LibrarianScreen, TheSaveAsNameFieldTakesTheKeyboard)
{
    runOnAScreenOfItsOwn ("LibrarianOnScreen.TheSaveAsNameField*", 120000);
}

TEST (LibrarianScreen, FoldersMadeOutsideTheTreeAreListed)
{
    runOnAScreenOfItsOwn ("LibrarianOnScreen.TheSaveAsDialogsNewFolder*:LibrarianOnScreen.FoldersMadeBehind*", 180000);
}

TEST (LibrarianScreen, RenamesFromMenusTakeTheKeyboard)
{
    runOnAScreenOfItsOwn ("LibrarianOnScreen.RenameFrom*", 240000);
}

TEST (LibrarianScreen, NoPictureOutlivesAClosedDialogOrADrag)
{
    runOnAScreenOfItsOwn ("LibrarianOnScreen.TheScreenShows*", 120000);
}

TEST (LibrarianScreen, MenuClicksOpenTheirMenuAndChooseNothing)
{
    runOnAScreenOfItsOwn ("LibrarianOnScreen.EveryMenuClick*", 400000);
}

TEST (LibrarianScreen, ASecondMenuClickChoosesNothing)
{
    runOnAScreenOfItsOwn ("LibrarianOnScreen.ASecondMenuClick*", 240000);
}

TEST (LibrarianScreen, CtrlClicksInTheCategoryEditorSelect)
{
    runOnAScreenOfItsOwn ("LibrarianOnScreen.CtrlClicksInTheCategoryEditor*", 120000);
}

TEST (LibrarianScreen, BankFilesAreSavedWhereTheImportDialogLooks)
{
    runOnAScreenOfItsOwn ("LibrarianOnScreen.AnExportedBank*", 120000);
}
