/*
 * These tests check the librarian page built on fake MIDI ports. They cover where its children sit
 * against the layout table and how the two option toggles read and write the model's properties.
 * They also cover search filtering, the flags the editor polls to rebuild its selectors, the
 * categories overlay and the share button, and how new folder names are checked. The rest cover
 * the single active row across both tables, the connection check on show, the empty-bank save, and
 * row painting under partial clips. Each test calls the fixture's build() to make `page`; some
 * reset it and build again after changing properties.
 */
#include "tests/LibrarianFixture.h"

#include "librarian/CategoriesEditor.h"
#include "librarian/LibrarianPageLayout.h"
#include "librarian/PresetSharer.h"
#include "librarian/Presetsbrowser.h"
#include "librarian/PresetsDisplay.h"

using namespace librarian_test;

namespace
{
    // An empty subclass of the fixture, so these tests get their own suite name.
    struct LibrarianPage : LibrarianOnFakePorts {};
}

//==============================================================================
TEST_F (LibrarianPage, EveryChildStandsAtItsPlaceAndTheOverlaysStartHidden)
{
    // Whatever the children raised while they were built is cleared (the
    // preset table's first listing, which arrives later, raises it again).
    {
        // Built directly from the model rather than through build(), so the flags are read right
        // after construction, before any event loop has run.
        PanelLibrarian fresh (model.get());
        EXPECT_FALSE (fresh.selectorsNeedRebuild.load());
        EXPECT_FALSE (fresh.hardwareConnected.load());
    }

    build();
    // The layout table is the only source of expected bounds; each entry must name a child that
    // findChild can locate, or the ASSERT stops the test.
    for (const auto& c : LibrarianPageLayout::children)
    {
        const auto name = juce::String (std::string (c.name));
        auto* child = findChild (*page, name);
        ASSERT_NE (child, nullptr) << name;
        EXPECT_EQ (child->getBounds(), juce::Rectangle<int> (c.x, c.y, c.width, c.height)) << name;
        EXPECT_EQ (child->isVisible(), name != "categoriesEditor") << name;
    }

    EXPECT_EQ (page->getBounds().getWidth(), 880);
    EXPECT_EQ (page->getBounds().getHeight(), 544);
    // The progress bar and the sharer overlay start hidden, and sorting by name starts on.
    EXPECT_FALSE (page->hardwareBank->progressBar->isVisible());
    EXPECT_FALSE (page->presetSharer->isVisible());
    EXPECT_TRUE (page->sortByNameToggle->getToggleState());

    // The four lists wear the librarian's scroll bars.
    for (auto* bar : { &page->presetsDisplay->table.getVerticalScrollBar(), &page->hardwareBank->table.getVerticalScrollBar(),
                       &page->categoriesEditor->table.getVerticalScrollBar() })
        EXPECT_EQ (&bar->getLookAndFeel(), &page->scrollBarLook);
}

TEST_F (LibrarianPage, TheTwoOptionsFollowTheirSettings)
{
    // A null searchSubfolders leaves that property as it is, while a null autoSend removes
    // AutoSend; the bools are the toggle states the page should show.
    struct Case { const char* what; const char* searchSubfolders; const char* autoSend; bool subfoldersOn, autoSendOn; };
    const Case cases[] = {
        { "seeded",      nullptr, nullptr, true,  false },   // the model seeds SearchSubfolders to "1"
        { "both on",     "1",     "1",     true,  true },
        { "both off",    "0",     "0",     false, false },
    };

    // The cases share one model's properties and run in order, so "seeded" must come first while
    // SearchSubfolders still holds the model's seed; the page is reset before the next build.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.searchSubfolders != nullptr)
            model->properties->setValue ("SearchSubfolders", c.searchSubfolders);
        if (c.autoSend != nullptr)
            model->properties->setValue ("AutoSend", c.autoSend);
        else
            model->properties->removeValue ("AutoSend");

        build();
        EXPECT_EQ (page->searchSubfoldersToggle->getToggleState(), c.subfoldersOn);
        EXPECT_EQ (page->presetsDisplay->searchSubfolders, c.subfoldersOn);
        // The page writes SearchSubfolders back as "1" or "0", whereas AutoSend is only read:
        // after a removal it stays empty.
        EXPECT_EQ (model->properties->getValue ("SearchSubfolders"), c.subfoldersOn ? "1" : "0");
        EXPECT_EQ (page->autoSendToggle->getToggleState(), c.autoSendOn);
        EXPECT_EQ (model->properties->getValue ("AutoSend"), c.autoSend != nullptr ? c.autoSend : "") << "nothing written";
        page.reset();
    }

    // Built off (the last case): a click turns the search of subfolders on.
    build();
    // The last case left SearchSubfolders at "0", so this single click turns it on and stores "1".
    click (*page->searchSubfoldersToggle);
    EXPECT_TRUE (page->presetsDisplay->searchSubfolders);
    EXPECT_EQ (model->properties->getValue ("SearchSubfolders"), "1");
}

TEST_F (LibrarianPage, TheSearchFieldFiltersThePresetTableAndTheClearButtonEmptiesIt)
{
    build();
    // Passing true sends the change notification, and runLoop lets whatever the editor posts reach
    // the preset table.
    page->searchEditor->setText ("pad", true);
    runLoop (5);
    EXPECT_EQ (page->presetsDisplay->searchText, "pad");
    // Checks that the table follows a typed character, not only a whole replacement of the text.
    page->searchEditor->insertTextAtCaret ("s");
    runLoop (5);
    EXPECT_EQ (page->presetsDisplay->searchText, "pads");

    click (*page->clearSearchButton);
    runLoop (5);
    EXPECT_EQ (page->searchEditor->getText(), "");
    EXPECT_EQ (page->presetsDisplay->searchText, "");
}

// selectorsNeedRebuild must be raised by a listing only when it sees the folder's files changed,
// never by the keystroke itself.
TEST_F (LibrarianPage, AKeystrokeListsTheTopBarSelectorsAgainOnlyWhenItsListingFindsTheFolderChanged)
{
    build();
    auto& table = *page->presetsDisplay;
    writePreset (table.getCurrentFolder().getChildFile ("1.syx"), "Pad");
    table.reload();
    // Waits for the reload's listing to end, so it cannot be mistaken for a listing started by a
    // search.
    ASSERT_TRUE (waitFor ([&] { return ! table.isListing(); }));

    // Whatever the page raised while it was built (the bank's listing) has landed.
    ASSERT_TRUE (waitFor ([&]
    {
        // Clears the flag and watches it for 100 ms, repeating until a whole window passes with no
        // raise, so listings left over from the build have settled.
        page->selectorsNeedRebuild = false;
        runLoop (100);
        return ! page->selectorsNeedRebuild.load();
    }));

    // "pa" lists the same files as the reload did, so the flag must stay down.
    page->searchEditor->setText ("pa", true);
    runLoop (5);
    ASSERT_TRUE (waitFor ([&] { return ! table.isListing(); }));
    EXPECT_FALSE (page->selectorsNeedRebuild.load()) << "nothing changed on disk";

    // The second file is written before the search, so the next listing finds the folder changed.
    writePreset (table.getCurrentFolder().getChildFile ("2.syx"), "Pad 2");
    page->searchEditor->setText ("pad", true);
    runLoop (5);
    ASSERT_TRUE (waitFor ([&] { return ! table.isListing(); }));
    EXPECT_TRUE (page->selectorsNeedRebuild.load());
}

TEST_F (LibrarianPage, TheCategoryEditorTakesThePresetTablesPlaceAndTheShareButtonWaits)
{
    build();
    click (*page->editCategoriesToggle);
    EXPECT_TRUE (page->categoriesEditor->isVisible());
    EXPECT_FALSE (page->presetsDisplay->isVisible());
    EXPECT_FALSE (page->shareButton->isEnabled());

    // A renamed category: the selectors and the preset table show it.
    page->selectorsNeedRebuild = false;
    // A name with an ampersand and angle brackets checks that it is stored and read back
    // unchanged; renaming alone must raise the rebuild flag.
    page->categoriesEditor->changeName (1, "Keys & <Bells>");
    EXPECT_TRUE (page->selectorsNeedRebuild.load());
    EXPECT_EQ (CategoryFile (model->categoriesFile).getName (0), "Keys & <Bells>");

    click (*page->editCategoriesToggle);
    EXPECT_FALSE (page->categoriesEditor->isVisible());
    EXPECT_TRUE (page->presetsDisplay->isVisible());
    EXPECT_TRUE (page->shareButton->isEnabled());
}

TEST_F (LibrarianPage, TheShareButtonWaitsWhileASharingRuns)
{
    // A service that refuses at once.
    model->properties->setValue ("PresetSharingAddress", "http://127.0.0.1:9");
    // A short timeout bounds the attempt in case the refusal does not come, keeping it within the
    // wait below.
    model->properties->setValue ("PresetSharingTimeout", 3);
    build();

    LibraryTempFolder t;
    writePreset (t / "Shared.syx", "Shared");
    // share() returns true once a sharing has started, and the button stays disabled for as long
    // as isSharing() holds.
    ASSERT_TRUE (page->presetSharer->share ({ t / "Shared.syx" }));
    EXPECT_FALSE (page->shareButton->isEnabled());

    ASSERT_TRUE (waitFor ([this] { return ! page->presetSharer->isSharing(); }, 10000));
    EXPECT_TRUE (page->shareButton->isEnabled());
    // Exactly one alert: the failure is reported once.
    EXPECT_EQ (alerts.getAlerts().size(), 1u) << "the failed upload is told";
}

//==============================================================================
TEST_F (LibrarianPage, ANewFolderIsMadeWhereTheTreeSaysAndNeverMergesIntoAnother)
{
    build();
    const auto library = page->presetsBrowser->libraryFolder;
    ASSERT_TRUE (library.isDirectory());
    // An existing Pads folder with a file in it, so the refusal below can be shown to leave its
    // content alone.
    library.getChildFile ("Pads").createDirectory();
    writePreset (library.getChildFile ("Pads/Old.syx"), "Old");

    // typed goes to the fake name dialog, made is the folder expected afterwards (trimmed of
    // spaces), and refused means one alert and no change on disk.
    struct Case { const char* typed; bool cancelled; const char* made; bool refused; };
    const Case cases[] = {
        { "Basses",      false, "Basses", false },
        { "  Leads  ",   false, "Leads",  false },
        { "Drones",      true,  nullptr,  false },
        { "Pads",        false, nullptr,  true },    // exists: refused, not merged
        { "../Outside",  false, nullptr,  true },
        { "a/b",         false, nullptr,  true },
        { "",            false, nullptr,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.typed + "\"");
        // The listing and alert count are taken per case because folders made by earlier cases
        // (Basses, Leads) stay.
        const auto before = folderListing (library);
        const auto alertsBefore = alerts.getAlerts().size();
        dialogs->folderName = c.typed;
        dialogs->cancel = c.cancelled;

        click (*page->newFolderButton);

        if (c.made != nullptr)
            EXPECT_TRUE (library.getChildFile (c.made).isDirectory());
        else
            EXPECT_EQ (folderListing (library), before);
        // A cancelled dialog makes neither a folder nor an alert.
        EXPECT_EQ (alerts.getAlerts().size(), alertsBefore + (c.refused ? 1 : 0));
        if (c.refused)
            EXPECT_EQ (alerts.getAlerts().back().title, "Couldn't create the folder");
    }

    EXPECT_EQ (folderListing (library.getChildFile ("Pads")), "Old.syx");
    // "../Outside" must not create anything beside the library folder.
    EXPECT_FALSE (library.getParentDirectory().getChildFile ("Outside").exists());
}

//==============================================================================
TEST_F (LibrarianPage, OneRowIsActiveInOneTableAtMost)
{
    build();
    auto* bank = page->hardwareBank.get();
    auto* presets = page->presetsDisplay.get();

    // table picks which table gets row 4 as active; any other pointer, or null, clears the active
    // row in both to -1.
    const struct { const char* what; const void* table; int bankRow, presetRow; } cases[] = {
        { "bank",   bank,    4, -1 },
        { "preset", presets, -1, 4 },
        { "other",  this,    -1, -1 },
        { "none",   nullptr, -1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both start at row 9, so a cleared table reads -1 rather than an unchanged value.
        bank->setActiveRow (9);
        presets->setActiveRow (9);
        page->setRowActive (4, c.table);
        EXPECT_EQ (bank->getActiveRow(), c.bankRow);
        EXPECT_EQ (presets->activeRow, c.presetRow);
    }
}

TEST_F (LibrarianPage, ShowingThePageChecksTheConnectionUnlessTheBankIsInSync)
{
    build();
    // The two messages, as hex, that showing the page sends to check the connection.
    const std::vector<juce::String> check { "B0 7B 00", "F0 04 08 06 05 00 00 00 00 00 00 00 00 00 00 00 F7" };

    page->setVisible (true);
    EXPECT_EQ (sent(), check);
    EXPECT_FALSE (page->hardwareBank->statusLabel->isVisible());

    // Hiding the page raises the rebuild flag for the selectors.
    page->fadeOutAndHide();
    EXPECT_FALSE (page->isVisible());
    EXPECT_TRUE (page->selectorsNeedRebuild.load());

    // With the bank marked in sync and the sent record cleared, showing again must send nothing.
    page->hardwareBank->slots.setInSync (true);
    midi.provider->clearSent();
    page->fadeInAndShow();
    EXPECT_TRUE (page->isVisible());
    EXPECT_TRUE (sent().empty());
}

TEST_F (LibrarianPage, SavingWithNothingToSaveSaysSoAndAsksForNoFile)
{
    build();
    // No bank has come from the hardware, so exporting alerts and never asks for a file.
    page->exportBankPresetsSysex();
    EXPECT_EQ (dialogs->saveAsked, 0);
    ASSERT_EQ (alerts.getAlerts().size(), 1u);
    EXPECT_EQ (alerts.getAlerts()[0].title, "Couldn't get hardware content");
    EXPECT_EQ (alerts.getAlerts()[0].message, "Please try check your MIDI connection and try again");
}

TEST_F (LibrarianPage, ASelectedRowIsMarkedTheSameWhateverPartOfItIsRepainted)
{
    build();

    // Both tables are TableListBoxModels; width is each one's row width in pixels.
    struct Case { const char* what; juce::TableListBoxModel& model; int width; };
    const Case cases[] = {
        { "bank",         *page->hardwareBank,   224 },
        { "preset table", *page->presetsDisplay, 305 },
    };
    const int height = 20;

    for (const auto& c : cases)
    {
        // Paints row 0 as selected into a transparent image, limited to the clip, as a partial
        // repaint would be.
        auto paintRow = [&] (juce::Rectangle<int> clip)
        {
            juce::Image image (juce::Image::ARGB, c.width, height, true);
            juce::Graphics g (image);
            g.reduceClipRegion (clip);
            c.model.paintRowBackground (g, 0, c.width, height, true);
            return image;
        };

        const auto whole = paintRow ({ 0, 0, c.width, height });
        // Pixel (10, 10) of the full paint must be covered, or the comparison below would pass on
        // two empty images.
        EXPECT_NE (whole.getPixelAt (10, 10).getAlpha(), 0) << c.what << ": the selection is marked";

        // Pieces such as a caret, a scroll bar or a drop mark repaint.
        for (const auto piece : { juce::Rectangle<int> (c.width - 40, 0, 25, height), juce::Rectangle<int> (150, 5, 100, 10),
                                  juce::Rectangle<int> (5, 0, 30, height) })
        {
            // The three pieces are a strip near the right edge, a band across the middle and a
            // strip at the left.
            const auto part = paintRow (piece);
            for (int y = piece.getY(); y < piece.getBottom(); ++y)
                for (int x = piece.getX(); x < piece.getRight(); ++x)
                {
                    // Edges of the grid lines may round one step apart.
                    const auto a = part.getPixelAt (x, y), b = whole.getPixelAt (x, y);
                    // Alpha and red may differ by at most 2, so each pixel of a piece must match
                    // the full paint at the same place.
                    ASSERT_LE (std::abs ((int) a.getAlpha() - (int) b.getAlpha()), 2)
                        << c.what << " at " << x << "," << y << " repainting " << piece.toString();
                    ASSERT_LE (std::abs ((int) a.getRed() - (int) b.getRed()), 2) << c.what << " at " << x << "," << y;
                }
        }
    }
}
