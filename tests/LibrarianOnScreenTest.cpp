// The editor in a real window, driven by real mouse and keys through the X
// server, as a user meets it: text fields that must take the keyboard at
// once, and pictures that must not outlive a closed dialog or a drag. Each
// test runs under an X server of its own, with and without a window manager.

#include "tests/EditorFixture.h"
#include "tests/LibraryTestSupport.h"
#include "tests/RealInput.h"

#include "librarian/CategoriesEditor.h"
#include "librarian/ComponentSearch.h"
#include "librarian/HardwareBank.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/PanelLibrarian.h"
#include "librarian/PresetsDisplay.h"
#include "librarian/Presetsbrowser.h"
#include "model/DataLocations.h"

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
            window->setTopLeftPosition (20, 30);
            window->setVisible (true);
            window->toFront (true);
            ASSERT_TRUE (waitFor ([this] { return window->getPeer() != nullptr && window->getPeer()->isFocused(); }))
                << "the window never got the keyboard";

            // A window manager places the window a moment after it shows; now
            // and then (one start in a dozen) it keeps a size the window had
            // before JUCE gave it its own, and is told again.
            const auto cameToRest = [this]
            {
                juce::Rectangle<int> placed;
                return waitFor ([&]
                {
                    const auto now = hand->screenBoundsOf (*window);
                    RealInput::settle (150);
                    return std::exchange (placed, now) == now && now.getWidth() == window->getWidth()
                                                             && now.getHeight() == window->getHeight();
                }, 3000);
            };
            if (! cameToRest())
                window->getPeer()->setBounds (window->getScreenBounds(), false);
            ASSERT_TRUE (cameToRest()) << "the window never came to rest at its size: "
                                       << hand->screenBoundsOf (*window).toString();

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

        /** Whether the screen shows what the editor paints in this area within
            `ms`; a caret or a blinking light may differ, a window may not. */
        bool screenCatchesUp (juce::Rectangle<int> area, int ms, int& stale) const
        {
            const int allowed = 300;
            return waitFor ([&] { stale = stalePixels (area); return stale <= allowed; }, ms);
        }

        /** A component's bounds in the editor, from where the X server has both. */
        juce::Rectangle<int> inEditor (const juce::Component& c) const
        {
            return hand->screenBoundsOf (c) - hand->screenBoundsOf (*editor).getPosition();
        }
    };
}

//==============================================================================
TEST_F (LibrarianOnScreen, TheScreenShowsThePageAgainOnceSaveAsCloses)
{
    // Closed by a click on either of its buttons: nothing moves on the
    // screen afterwards that would make the program look at its window again.
    struct Case { const char* button; juce::KeyPress shortcut; bool saved; };
    const Case cases[] = {
        { "Cancel", juce::KeyPress (juce::KeyPress::escapeKey), false },
        { "Save",   juce::KeyPress (juce::KeyPress::returnKey), true },
    };
    for (const auto& c : cases)
    {
        hand->click (saveAsButton());
        ASSERT_TRUE (waitFor ([] { return modalWindow() != nullptr; })) << "no dialog";
        RealInput::settle (500);
        const auto dialogArea = inEditor (*modalWindow());

        auto* button = ComponentSearch::findInside<juce::Button> (*modalWindow(), [&] (juce::Button& b)
                                                                  { return b.isRegisteredForShortcut (c.shortcut); });
        ASSERT_NE (button, nullptr) << c.button;
        hand->click (*button);
        ASSERT_TRUE (waitFor ([] { return modalWindow() == nullptr; })) << c.button << ": the dialog stayed open";
        EXPECT_EQ (library().getChildFile ("new_preset.syx").existsAsFile(), c.saved) << c.button;

        int stale = 0;
        EXPECT_TRUE (screenCatchesUp (dialogArea, 1500, stale))
            << c.button << ": " << stale << " pixels of " << dialogArea.toString() << " still show the closed dialog";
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
TEST (LibrarianScreen, NoPictureOutlivesAClosedDialogOrADrag)
{
    runOnAScreenOfItsOwn ("LibrarianOnScreen.TheScreenShows*", 120000);
}
