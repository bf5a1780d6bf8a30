/*
 * Tests the folder tree (Presetsbrowser) over a library in a test home. It covers showing only
 * folders, moving dropped presets into a folder without replacing a file, copying files from
 * outside under a free name, hover selection and tinting during a drag, and renaming and deleting
 * folders from the right-click menu. It also covers folders whose names begin with '~' and reading
 * large folders away from the message thread. The FolderTree fixture builds the browser in open
 * and waits for the expected row count. Its helpers read row names, find a row's y, replay a drag
 * as enter, move and drop, and send right clicks through fileClicked. A last group runs the tree
 * on a real X screen with symbolic link loops, and watches how long the message loop leaves a
 * posted message waiting.
 */
#include <gtest/gtest.h>

#include "librarian/DragDescription.h"
#include "librarian/LibraryFileActions.h"
#include "librarian/Presetsbrowser.h"
#include "model/DataLocations.h"
#include "tests/LibraryInTestHome.h"
#include "tests/GeneratedLibrary.h"
#include "tests/LibraryTestSupport.h"
#include "tests/ScopedFolderReadWatch.h"
#include "tests/TestSupport.h"

#include <X11/Xlib.h>
#include <iostream>
#include <unistd.h>

namespace
{
    /** The folder tree on its own (no page) over a library in a test home. */
    struct FolderTree : LibraryInTestHome
    {
        std::unique_ptr<Presetsbrowser> browser;

        void open (int expectedRows)
        {
            // A fresh browser on each call. Building it starts the folder scan.
            browser = std::make_unique<Presetsbrowser> (nullptr);
            browser->setBounds (0, 0, 266, 446);
            browser->setVisible (true);
            // Waits for both the row count and the end of loading; on failure it prints the rows
            // seen.
            ASSERT_TRUE (waitFor ([&] { return rowNames().size() == expectedRows && ! browser->isLoading(); }))
                << rowNames().joinIntoString ("|");
        }

        FileTreeBrowser& tree() const   { return *browser->tree; }

        juce::StringArray rowNames() const
        {
            juce::StringArray names;
            for (int row = 0; row < tree().getNumRowsInTree(); ++row)
                names.add (juce::File (tree().getItemOnRow (row)->getUniqueName()).getFileName());
            return names;
        }

        /** The y of a row's middle, in the tree's coordinates; below the rows for -1. */
        int yOf (int row) const
        {
            // For -1, a point 5 pixels above the tree's bottom edge, under the rows of these small
            // libraries.
            if (row < 0)
                return tree().getHeight() - 5;
            // An open folder's position covers its subfolders too.
        auto* item = tree().getItemOnRow (row);
        // Adds half a row height to the top of the item's position, since that area also covers
        // any open subfolders and its centre could fall on them.
        return item->getItemPosition (true).getY() + item->getItemHeight() / 2;
        }

        int rowOf (const juce::String& name) const   { return rowNames().indexOf (name); }

        void dropItems (const juce::String& description, int row)
        {
            const juce::DragAndDropTarget::SourceDetails details (description, nullptr, { 20, yOf (row) });
            // Enter, move and drop come in the order a real drag sends them, so the drop sees the
            // folder selected and the tint set by the move.
            tree().itemDragEnter (details);
            tree().itemDragMove (details);
            tree().itemDropped (details);
        }

        void rightClick (const juce::File& folder)
        {
            auto source = juce::Desktop::getInstance().getMainMouseSource();
            const auto now = juce::Time::getCurrentTime();
            const juce::MouseEvent e (source, {}, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                      &tree(), &tree(), now, {}, now, 1, false);
            // A right click on a folder opens its menu; the scripted dialogs answer it.
            browser->fileClicked (folder, e);
        }

        juce::File in (const juce::String& path) const   { return library.getChildFile (path); }
    };
}

TEST_F (FolderTree, ShowsEveryFolderOfTheLibraryOpenAndNoFiles)
{
    writePreset (in ("Pads/Warm/warm.syx"), "Warm");
    writePreset (in ("Leads/lead.syx"), "Lead");
    writePreset (in ("root.syx"), "Root");
    in ("Empty").createDirectory();

    // Four folders, including the nested Warm. No row is shown for root.syx or any other file.
    open (4);
    auto names = rowNames();
    // Sorted first, because only the set of folders is checked, not their order in the tree.
    names.sort (true);
    EXPECT_EQ (names.joinIntoString ("|"), "Empty|Leads|Pads|Warm");
    // The library itself is the selected folder at the start.
    EXPECT_EQ (browser->getSelectedFolder(), library);
}

TEST_F (FolderTree, PresetsDroppedOnAFolderMoveThereAndNeverReplaceAFileOfTheSameName)
{
    writePreset (in ("a.syx"), "A");
    writePreset (in ("b.syx"), "B");
    writePreset (in ("User/b.syx"), "User B");
    writePreset (in ("User/Sub/c.syx"), "C");
    open (2);

    // b.syx already exists in User, so the dropped one arrives as "b copy 1.syx" and the existing
    // file keeps its preset.
    dropItems (DragDescription::forPresetFiles ({ in ("a.syx"), in ("b.syx") }), rowOf ("User"));
    EXPECT_EQ (folderListing (library), "User");
    EXPECT_EQ (folderListing (in ("User")), "Sub|a.syx|b copy 1.syx|b.syx");
    EXPECT_EQ (presetNameIn (in ("User/b.syx")), "User B");
    EXPECT_EQ (presetNameIn (in ("User/b copy 1.syx")), "B");
    EXPECT_TRUE (alerts.getAlerts().empty());

    // Dropped below the folders: into the library itself.
    dropItems (DragDescription::forPresetFiles ({ in ("User/Sub/c.syx") }), -1);
    // c.syx moves out of User/Sub into the library, leaving Sub empty.
    EXPECT_EQ (folderListing (library), "User|c.syx");
    // The tint is cleared once the drop is done.
    EXPECT_FALSE (tree().dragHighlight);
}

TEST_F (FolderTree, FilesFromOutsideAreCopiedUnderAFreeName)
{
    in ("User").createDirectory();
    LibraryTempFolder desktop;
    writePreset (desktop / "x.syx", "X");
    (desktop / "notes.txt").replaceWithText ("notes");
    open (1);

    for (int i = 0; i < 2; ++i)
        tree().filesDropped ({ (desktop / "x.syx").getFullPathName(), (desktop / "notes.txt").getFullPathName() }, 20, yOf (rowOf ("User")));

    EXPECT_EQ (folderListing (in ("User")), "notes copy 1.txt|notes.txt|x copy 1.syx|x.syx");
    EXPECT_EQ (folderListing (desktop.folder), "notes.txt|x.syx");
}

TEST_F (FolderTree, AHoveringDragSelectsTheFolderUnderItAndTintsTheTreeOverTheEmptyArea)
{
    in ("A").createDirectory();
    in ("B").createDirectory();
    open (2);
    const juce::DragAndDropTarget::SourceDetails overB ("x", nullptr, { 20, yOf (rowOf ("B")) });
    const juce::DragAndDropTarget::SourceDetails below ("x", nullptr, { 20, yOf (-1) });

    // Entering over B selects B without tinting the tree.
    tree().itemDragEnter (overB);
    EXPECT_EQ (browser->getSelectedFolder(), in ("B"));
    EXPECT_FALSE (tree().dragHighlight);

    // Moving below the rows selects the library and tints the tree.
    tree().itemDragMove (below);
    EXPECT_EQ (browser->getSelectedFolder(), library);
    EXPECT_TRUE (tree().dragHighlight);

    tree().itemDragExit (below);
    EXPECT_FALSE (tree().dragHighlight);
    // After the exit the tree's highlight colour is light yellow at 0.15 alpha.
    EXPECT_EQ (tree().rowLook.findColour (juce::DirectoryContentsDisplayComponent::highlightColourId),
               juce::Colours::lightyellow.withAlpha (0.15f));

    // A description of no known kind moves nothing.
    writePreset (in ("keep.syx"), "Keep");
    // An unknown kind of description: the drop is ignored and the files stay where they are.
    dropItems ("CategoriesEditor:3", rowOf ("A"));
    EXPECT_EQ (folderListing (library), "A|B|keep.syx");
}

TEST_F (FolderTree, RenamingAFolderChecksTheNameAndNeverMergesItIntoAnother)
{
    writePreset (in ("Pads/pad.syx"), "Pad");
    writePreset (in ("Leads/lead.syx"), "Lead");
    open (2);

    struct Case { bool ok; const char* typed; const char* expectedFolders; bool refused; };
    // Trace: Cancel changes nothing. "Leads" is taken, so it is refused rather than merged. A
    // parent reference, an empty name or a colon is refused with an alert. "Soft Pads" succeeds.
    const Case cases[] = {
        { false, "Soft",     "Leads|Pads",  false },   // Cancel
        { true,  "Leads",    "Leads|Pads",  true },    // taken: no merge
        { true,  "../Out",   "Leads|Pads",  true },
        { true,  "",         "Leads|Pads",  true },
        { true,  "a:b",      "Leads|Pads",  true },
        { true,  "Soft Pads", "Leads|Soft Pads", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto alertsBefore = alerts.getAlerts().size();
        // Item 2 of the folder menu is Rename; dialogs.names gives the dialog's OK state and the
        // typed text.
        dialogs.menuChoices = { 2 };
        dialogs.names = { { c.ok, c.typed } };
        // The last case renames Pads, so the test right-clicks whichever of the two folders
        // exists.
        const auto pads = in ("Pads").isDirectory() ? in ("Pads") : in ("Soft Pads");
        rightClick (pads);

        EXPECT_EQ (dialogs.asked.back().title, "Rename Folder");
        // The question and the folder's current name, joined by '|'.
        EXPECT_EQ (dialogs.asked.back().text, "Please enter the new name for the folder :|Pads");
        EXPECT_EQ (folderListing (library), c.expectedFolders);
        EXPECT_EQ (alerts.getAlerts().size(), alertsBefore + (c.refused ? 1 : 0));
    }

    EXPECT_EQ (folderListing (in ("Leads")), "lead.syx");
    EXPECT_EQ (folderListing (in ("Soft Pads")), "pad.syx");
    // The tree updates its rows after the rename, so the check waits for them.
    EXPECT_TRUE (waitFor ([&] { return rowOf ("Soft Pads") >= 0 && rowOf ("Pads") < 0; }));
    EXPECT_EQ (dialogs.asked[0].text, "1 New folder|2 Rename|3 Reveal in finder|4 Delete");
}

TEST_F (FolderTree, ARenamedSelectedFolderStaysSelectedUnderItsNewName)
{
    in ("Pads/Warm").createDirectory();
    open (2);
    // Selects a subfolder of the folder about to be renamed.
    tree().setSelectedFile (in ("Pads/Warm"));
    ASSERT_TRUE (waitFor ([&] { return browser->getSelectedFolder() == in ("Pads/Warm"); }));

    dialogs.menuChoices = { 2 };
    dialogs.names = { { true, "Soft" } };
    rightClick (in ("Pads"));

    // Renaming the parent moves the selection to the same subfolder under its new path.
    EXPECT_TRUE (waitFor ([&] { return browser->getSelectedFolder() == in ("Soft/Warm"); }))
        << browser->getSelectedFolder().getFullPathName();
}

TEST_F (FolderTree, DeletingAFolderAsksFirstAndMovesItWithEverythingInItToTheTrash)
{
    writePreset (in ("Old/Sub/a.syx"), "A");
    in ("Keep").createDirectory();
    open (3);

    // Both menus answer Delete (item 4); the first confirmation is declined and the second
    // accepted.
    dialogs.menuChoices = { 4, 4 };
    dialogs.confirmations = { false, true };
    rightClick (in ("Old"));
    EXPECT_EQ (folderListing (library), "Keep|Old");
    EXPECT_EQ (dialogs.asked.back().title, "Folder is about to be deleted");
    EXPECT_EQ (dialogs.asked.back().text, "\"Old\"\n\nAre you sure you want to move it to the trash ?");

    rightClick (in ("Old"));
    EXPECT_EQ (folderListing (library), "Keep");
    // The folder keeps its inner structure in the trash: Old/Sub/a.syx.
    EXPECT_EQ (folderListing (home.getHome().getChildFile (".local/share/Trash/files/Old/Sub")), "a.syx");
    EXPECT_TRUE (waitFor ([&] { return rowNames().joinIntoString ("|") == "Keep"; })) << rowNames().joinIntoString ("|");
}

TEST_F (FolderTree, AFolderWhoseNameBeginsWithATildeIsShownRenamedAndDeletedAsItself)
{
    // untouched() at the end checks that the deletes below left this alone.
    const NobodysHome nobodysHome;
    // "~root" names a home that exists: the tree must show the library's folder, not /root.
    childNamed (library, "~root").createDirectory();
    writePreset (childNamed (library, "~nobody/pad.syx"), "Pad");
    ASSERT_NO_FATAL_FAILURE (open (2));

    juce::StringArray paths;
    for (int row = 0; row < tree().getNumRowsInTree(); ++row)
        paths.add (tree().getItemOnRow (row)->getUniqueName());
    // Sorted descending, so "~root" and "~nobody" compare in a fixed order.
    paths.sort (false);
    EXPECT_EQ (paths, (juce::StringArray { childNamed (library, "~nobody").getFullPathName(),
                                           childNamed (library, "~root").getFullPathName() }));

    // Renamed to "~": typed in the tree, a child of the library.
    dialogs.menuChoices = { 2 };
    dialogs.names = { { true, "~" } };
    // The typed "~" must become a folder named "~" inside the library.
    rightClick (childNamed (library, "~nobody"));
    EXPECT_TRUE (childNamed (library, "~/pad.syx").existsAsFile());
    EXPECT_TRUE (waitFor ([&] { return rowOf ("~") >= 0 && ! browser->isLoading(); }));

    // Deleted from the tree: this folder goes to the trash, not a home folder.
    dialogs.menuChoices = { 4 };
    dialogs.confirmations = { true };
    // Deleting "~" must move the library's folder to the trash, with its content.
    rightClick (childNamed (library, "~"));
    EXPECT_EQ (folderListing (library), "~root");
    EXPECT_TRUE (childNamed (LibraryFileActions::getTrashFolder(), "files/~/pad.syx").existsAsFile());
    EXPECT_TRUE (alerts.getAlerts().empty());
    EXPECT_TRUE (nobodysHome.untouched());
}

TEST_F (FolderTree, AFolderOfThousandsOfPresetsIsReadOnTheScanThreadAnEntryAtATime)
{
    // Listing folders alone, JUCE passes over every file of a folder in one
    // step: on the message thread when a listing begins, and on the scan
    // thread with no stop between the files. The tree lists entry by entry:
    // the message thread reads an entry or two to begin, the scan thread the
    // rest, and a listing stops between any two.
    constexpr int presets = 2000;
    // A folder of 2000 generated presets, linked into the library in two ways.
    GeneratedLibrary generated (presets);
    ASSERT_TRUE (generated.made);

    // Linked as the library itself, the tree has no folder rows. Linked as "Sub", it has one.
    struct Case { const char* what; const char* linkName; int rows; };
    const Case cases[] = {
        { "the presets in the library itself", nullptr, 0 },
        { "the presets in a folder of the library", "Sub", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        removeEverything (library);
        // The parent must exist before a symbolic link can be made at the library's path.
        library.getParentDirectory().createDirectory();
        if (c.linkName == nullptr)
        {
            ASSERT_TRUE (generated.folder.createSymbolicLink (library, false));
        }
        else
        {
            library.createDirectory();
            ASSERT_TRUE (generated.folder.createSymbolicLink (library.getChildFile (c.linkName), false));
        }

        // Atomic because the watch may count reads from the scan thread and the message thread at
        // once.
        std::atomic<int> messageThreadReads { 0 }, otherReads { 0 };
        {
            ScopedFolderReadWatch watch ([&] (const juce::File& folder)
            {
                // Counts only reads of the generated folder, and sorts them by the thread that
                // made them.
                if (folder == generated.folder)
                    ++(juce::MessageManager::existsAndIsCurrentThread() ? messageThreadReads : otherReads);
            });

            ASSERT_NO_FATAL_FAILURE (open (c.rows));
            // Each entry is a call; the few the message thread read to begin are not read again.
            EXPECT_TRUE (waitFor ([&] { return otherReads.load() + messageThreadReads.load() > presets; }, 20000))
                << "the scan thread did not read the folder";
            EXPECT_LT (messageThreadReads.load(), 10) << "the message thread read the folder's entries";

            // Counts the message thread again after a refresh, which must not read the entries on
            // that thread either.
            messageThreadReads = 0;
            browser->refresh();
            EXPECT_TRUE (waitFor ([&] { return ! browser->isLoading() && rowNames().size() == c.rows; }));
            EXPECT_LT (messageThreadReads.load(), 10) << "the message thread read the folder's entries again";
            // Destroys the browser while the watch is still alive, before the next case replaces
            // the library.
            browser.reset();
        }
    }
}

//==============================================================================
namespace
{
    /** What a tree did while its folders were read: how long the message loop
        kept a posted message waiting at worst, the most rows it had, and
        whether its rows stopped changing. */
    struct TreeWatch
    {
        double longestAnswerMs = 0;
        int mostRows = 0;
        bool settled = false;
    };

    /** Runs the message loop, a posted message at a time, until the tree's rows
        have stayed the same for half a second, they pass rowLimit, or 20
        seconds have gone. A message thread that never comes back from one
        message is caught by the time limit of runOnAScreenOfItsOwn. */
    TreeWatch watchUntilSettled (const juce::TreeView& tree, int rowLimit)
    {
        const auto now = [] { return juce::Time::getMillisecondCounterHiRes(); };
        auto* messageManager = juce::MessageManager::getInstance();
        TreeWatch watch;
        int lastRows = -1;
        auto sameSince = now();

        // Stops after 20 seconds, or as soon as the most rows seen pass rowLimit.
        for (const auto end = now() + 20000; now() < end && watch.mostRows <= rowLimit;)
        {
            // Shared, so that a message which runs only after the 5 second wait still writes to a
            // live flag.
            const auto answered = std::make_shared<bool> (false);
            const auto posted = now();
            juce::MessageManager::callAsync ([answered] { *answered = true; });
            // Runs the loop in 1 ms slices until the posted message has run, or 5 seconds have
            // passed.
            while (! *answered && now() < posted + 5000)
                messageManager->runDispatchLoopUntil (1);
            watch.longestAnswerMs = juce::jmax (watch.longestAnswerMs, now() - posted);

            const auto rows = tree.getNumRowsInTree();
            watch.mostRows = juce::jmax (watch.mostRows, rows);
            // Any change in the row count starts the half second again.
            if (rows != lastRows)
            {
                lastRows = rows;
                sameSince = now();
            }
            else if (now() - sameSince > 500)
            {
                watch.settled = true;
                break;
            }
            // Gives the tree a few more milliseconds of message loop between two checks.
            messageManager->runDispatchLoopUntil (5);
        }
        return watch;
    }

    // An Xlib error handler that returns 0, so errors from the X server do not end the process as
    // the default handler does.
    int ignoreXError (Display*, XErrorEvent*)   { return 0; }
}

TEST (FolderTreeOnScreen, AFolderReachedAgainThroughALinkIsShownButNotOpenedAndTheWindowKeepsAnswering)
{
    // Runs only when the environment variable is set and a display exists; otherwise it is
    // skipped.
    if (std::getenv ("SORVANTA_ON_SCREEN") == nullptr || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "run under an X server by FolderTreeLinks.OnARealScreen";

    XSetErrorHandler (ignoreXError);
    ScopedTestHome home;
    AlertRecorder alerts;
    const auto library = DataLocations::getLibraryFolder();
    library.getChildFile ("Factory Presets/Basses").createDirectory();
    library.getChildFile ("User").createDirectory();
    const auto libraryPath = library.getFullPathName();
    const auto factoryPath = library.getChildFile ("Factory Presets").getFullPathName();

    struct Case
    {
        const char* what;
        // A target of "." points back at User itself, which makes a loop.
        std::vector<std::pair<const char*, juce::String>> links;   // "ln -s target link", the link in the library
        const char* rows;
    };
    // Trace: a link back to its own folder, to the library or to / is shown as a row but not
    // opened. A link to Factory Presets, which is reached through no other path above it, is
    // opened and shows Basses.
    const Case cases[] = {
        { "two links to their own folder", { { "User/a", "." }, { "User/b", "." } }, "Factory Presets|Basses|User|a|b" },
        { "a link to the library",          { { "User/lib", libraryPath } },          "Factory Presets|Basses|User|lib" },
        { "a link to /",                    { { "User/root", "/" } },                 "Factory Presets|Basses|User|root" },
        { "all of them at once",            { { "User/a", "." }, { "User/b", "." }, { "User/lib", libraryPath }, { "User/root", "/" } },
                                            "Factory Presets|Basses|User|a|b|lib|root" },
        { "a link to a folder beside it, opened as any folder", { { "User/factory", factoryPath } },
                                            "Factory Presets|Basses|User|factory|Basses" },
    };

    for (const auto& c : cases)
    {
        for (const auto& [link, target] : c.links)
            ASSERT_EQ (::symlink (target.toRawUTF8(), library.getChildFile (link).getFullPathName().toRawUTF8()), 0) << link;

        {
            // The tree painted on a screen, as the user sees it. Before the
            // mend, the message thread never came back from it.
            Presetsbrowser browser (nullptr);
            browser.setBounds (100, 100, 266, 446);
            // Added to the desktop with a title bar, so that the tree is painted on the real
            // screen.
            browser.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            browser.setVisible (true);

            // 50 rows is the limit: a tree that goes past it is growing through a loop.
            const auto watch = watchUntilSettled (*browser.tree, 50);
            EXPECT_LE (watch.mostRows, 50) << c.what << ": the tree kept growing";
            EXPECT_TRUE (watch.settled) << c.what;
            EXPECT_LT (watch.longestAnswerMs, 2000.0) << c.what << ": the message loop stopped answering";

            juce::StringArray rows;
            // Reads at most 50 rows, so a tree that grew too much still gives a short result.
            for (int row = 0; row < juce::jmin (50, browser.tree->getNumRowsInTree()); ++row)
                rows.add (juce::File (browser.tree->getItemOnRow (row)->getUniqueName()).getFileName());
            EXPECT_EQ (rows.joinIntoString ("|"), c.rows) << c.what;
            std::cout << "[          ] " << c.what << ": " << rows.size() << " rows, the longest wait for the message loop "
                      << juce::roundToInt (watch.longestAnswerMs) << " ms\n";

            // Removed from the desktop before the browser goes out of scope at the closing brace.
            browser.removeFromDesktop();
        }

        // Removes only the links, so that the next case starts with plain folders.
        for (const auto& [link, target] : c.links)
            library.getChildFile (link).deleteFile();
    }
}

TEST (FolderTreeLinks, OnARealScreen)
{
    // Starts the FolderTreeOnScreen tests through runOnAScreenOfItsOwn, which gives them a screen
    // and the time limit mentioned above watchUntilSettled.
    runOnAScreenOfItsOwn ("FolderTreeOnScreen.*");
}
