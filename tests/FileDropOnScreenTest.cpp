// Files dragged in from another program through the X server's drag-and-drop
// protocol (XDND), onto real windows on an X server of the test's own, with
// and without a window manager: what JUCE hands over for names that end in
// a blank or are not UTF-8 (the other tests of drops hand paths over as
// MalformedNames::droppedPath makes them, which this checks), and what the
// bank table does with such a name beside its namesake.

#include "tests/LibrarianFixture.h"
#include "tests/LibraryTestSupport.h"
#include "tests/MalformedNames.h"
#include "tests/RealInput.h"
#include "tests/XdndDragSource.h"

#include "librarian/HardwareBank.h"
#include "librarian/HardwareBankSlots.h"
#include "librarian/PanelLibrarian.h"

#include <X11/Xlib.h>
#undef KeyPress   // Xlib's event type, JUCE's class

using namespace librarian_test;

namespace
{
    int ignoreXError (Display*, XErrorEvent*)   { return 0; }

    /** A window's content that takes every file drag and notes what it was handed. */
    struct DropSpy : juce::Component, juce::FileDragAndDropTarget
    {
        bool isInterestedInFileDrag (const juce::StringArray&) override            { return true; }
        void filesDropped (const juce::StringArray& files, int, int) override      { handed.push_back (files); }

        std::vector<juce::StringArray> handed;
    };

    /** Shows a component in a window of its own at a place of the screen and
        waits until the server shows it there at rest (a window manager
        places a window a moment after it shows). */
    struct ShownWindow
    {
        ShownWindow (RealInput& hand, juce::Component& content, juce::Point<int> topLeft)
            : window ("Sorvanta Editor", juce::Colours::lightgrey, juce::DocumentWindow::closeButton, true)
        {
            window.setUsingNativeTitleBar (true);
            window.setContentNonOwned (&content, true);
            window.setTopLeftPosition (topLeft);
            window.setVisible (true);

            juce::Rectangle<int> placed;
            atRest = waitFor ([&]
            {
                if (! hand.isOnScreen (window))
                    return false;
                const auto now = hand.screenBoundsOf (window);
                RealInput::settle (150);
                return std::exchange (placed, now) == now;
            }, 20000);
        }

        ~ShownWindow()   { window.clearContentComponent(); }

        juce::DocumentWindow window;
        bool atRest = false;
    };

    /** The editor with its librarian page on the simulated instrument, in a
        window of its own, and a program that drags files onto it. */
    struct FileDropOnScreen : LibrarianWithInstrument
    {
        std::unique_ptr<RealInput> hand;
        std::unique_ptr<XdndDragSource> source;
        std::unique_ptr<ShownWindow> shown;

        void SetUp() override
        {
            if (! isOnAScreenOfItsOwn())
                GTEST_SKIP() << "run under an X server by FileDropScreen.*";

            XSetErrorHandler (ignoreXError);
            hand = std::make_unique<RealInput>();
            source = std::make_unique<XdndDragSource>();
            ASSERT_TRUE (hand->isReady() && source->isReady()) << "no X server";

            LibrarianWithInstrument::SetUp();
            if (HasFatalFailure())
                return;

            shown = std::make_unique<ShownWindow> (*hand, *editor, juce::Point<int> (20, 30));
            ASSERT_TRUE (shown->atRest) << "the window never came to rest on the screen";
            ASSERT_TRUE (waitFor ([this] { return page->isShowing(); }));
        }

        void TearDown() override
        {
            shown.reset();
            LibrarianWithInstrument::TearDown();
        }
    };
}

TEST_F (FileDropOnScreen, JuceHandsOverEachPathDecodedTrimmedAndWithEachIllFormedPartAsUFFFD)
{
    DropSpy spy;
    spy.setSize (300, 200);
    const ShownWindow spyWindow (*hand, spy, { 700, 60 });
    ASSERT_TRUE (spyWindow.atRest);

    const std::string folder = "/tmp/sorvanta drops";
    std::vector<std::string> paths { folder + "/Pad.syx ", folder + "/Pad.syx", folder + "/Caf\xC3\xA9 +5% #1 .syx",
                                     folder + "/Dir\xC0\x80/x.syx", folder + "/ " };
    for (const auto& shape : MalformedNames::shapes())
        paths.push_back (folder + "/" + MalformedNames::nameWith (shape));

    ASSERT_TRUE (source->drop (paths, hand->screenBoundsOf (spy).getCentre())) << "the window did not take the drop";
    ASSERT_TRUE (waitFor ([&] { return ! spy.handed.empty(); })) << "the drop never reached the window's content";
    ASSERT_EQ (spy.handed.size(), 1u);

    const auto& handed = spy.handed.front();
    ASSERT_EQ ((size_t) handed.size(), paths.size()) << handed.joinIntoString ("\n");
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ (handed[(int) i].toStdString(), MalformedNames::droppedPath (paths[i]).toStdString())
            << "as offered: " << XdndDragSource::uriList ({ paths[i] });

    // What the check of drops relies on: the blank is gone, the bytes that
    // are not UTF-8 became U+FFFD.
    EXPECT_EQ (handed[0], juce::String (folder + "/Pad.syx"));
    EXPECT_EQ (handed[3], juce::String::fromUTF8 ((folder + "/Dir\xEF\xBF\xBD\xEF\xBF\xBD/x.syx").c_str()));
}

TEST_F (FileDropOnScreen, ANameThatReadsLikeItsNamesakeDroppedOnTheBankTableLeavesItsSlotAsItWas)
{
    for (int slot = 0; slot < 128; ++slot)
        writePreset (slotFile (slot), "Slot " + juce::String (slot), 0, slot);
    bank->reloadFolder();
    page->autoSendToggle->setToggleState (true, juce::dontSendNotification);

    const std::string illFormed = "Lead\xC0\x80" "AAAA.syx", namesake = "Lead\xEF\xBF\xBD\xEF\xBF\xBD" "AAAA.syx";
    LibraryTempFolder desktop;
    for (const auto& [name, preset] : std::vector<std::pair<std::string, const char*>> {
             { "Pad.syx ", "Blank" }, { "Pad.syx", "Plain" }, { illFormed, "Invalid" }, { namesake, "RealFFFD" }, { "Good.syx", "Good" } })
        ASSERT_TRUE (MalformedNames::makeFile (desktop.folder, name, presetBytes (preset, 0, 900)));

    struct Case
    {
        const char* what;
        std::string dropped;
        int row;
        const char* taken;   // the preset the slot then holds; nullptr: refused
    };
    const Case cases[] = {
        { "a name ending in a blank, beside the name without it", "Pad.syx ", 10, nullptr },
        { "an ill-formed name, beside its U+FFFD namesake",       illFormed,  11, nullptr },
        { "a well-formed name",                                   "Good.syx", 12, "Good" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto slot = slotFile (c.row);
        const auto before = contentOf (slot);
        const auto alertsBefore = alerts.getAlerts().size();
        instrument.clearReceivedMessages();

        bank->table.scrollToEnsureRowIsOnscreen (c.row);
        const auto rowCentre = hand->screenBoundsOf (bank->table).getPosition() + bank->table.getRowPosition (c.row, true).getCentre();
        ASSERT_TRUE (source->drop ({ MalformedNames::pathOf (desktop.folder, c.dropped) }, rowCentre)) << "the window did not take the drop";

        if (c.taken != nullptr)
        {
            EXPECT_TRUE (waitFor ([&] { return presetNameIn (slot) == c.taken; })) << "slot " << c.row << " holds " << presetNameIn (slot);
            EXPECT_TRUE (waitFor ([&] { return received().size() == 1; })) << "AUTO SEND stored nothing";
            EXPECT_EQ (alerts.getAlerts().size(), alertsBefore);
        }
        else
        {
            // The program says why it took nothing, by the name JUCE gave it.
            ASSERT_TRUE (waitFor ([&] { return alerts.getAlerts().size() > alertsBefore; }))
                << "no word of the drop; slot " << c.row << " holds " << presetNameIn (slot);
            const auto alert = alerts.getAlerts().back();
            EXPECT_EQ (alert.title, HardwareBank::copyFailedTitle);
            const auto asDropped = MalformedNames::droppedPath (MalformedNames::pathOf (desktop.folder, c.dropped));
            EXPECT_TRUE (alert.message.startsWith (juce::File (asDropped).getFileName().quoted() + " was not copied: ")
                         && alert.message.contains ("reads the same")) << alert.message;

            ASSERT_TRUE (::deliverPendingMessages());
            EXPECT_EQ (contentOf (slot), before) << "slot " << c.row << " now holds " << presetNameIn (slot);
            EXPECT_TRUE (received().empty()) << "stored on the instrument";
        }
        EXPECT_TRUE (bank->slots.getModifiedSlots().empty());
    }
}

TEST (FileDropScreen, FilesDraggedInFromAnotherProgramThroughTheXServer)
{
    runOnAScreenOfItsOwn ("FileDropOnScreen.*", 120000);
}
