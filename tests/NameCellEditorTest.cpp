#include <gtest/gtest.h>

#include "librarian/NameCellEditor.h"
#include "tests/TestSupport.h"

#include <X11/Xlib.h>

namespace
{
    struct TestCell : NameCellEditor
    {
        PanelLibrarian* getLibrarian() const override     { return nullptr; }
        void rename (const juce::String& typed) override  { renamed.add (typed); }
        void cancelEditing() override                     { stopEditing(); }

        juce::StringArray renamed;
    };

    /** A window holding a cell and a text box beside it, as the librarian's
        tables sit beside its search field. */
    struct CellWindow : juce::Component
    {
        CellWindow()
        {
            setWantsKeyboardFocus (true);
            addAndMakeVisible (cell);
            addAndMakeVisible (elsewhere);
            cell.nameLabel.setText ("Old Name", juce::dontSendNotification);
            cell.setBounds (10, 10, 200, 20);
            elsewhere.setBounds (10, 40, 200, 20);
            setBounds (100, 100, 240, 80);
        }

        TestCell cell;
        juce::TextEditor elsewhere;
    };

    int ignoreXError (Display*, XErrorEvent*)   { return 0; }

    bool hasCaret (const juce::Component& c)
    {
        for (auto* child : c.getChildren())
            if (dynamic_cast<juce::CaretComponent*> (child) != nullptr || hasCaret (*child))
                return true;
        return false;
    }
}

// A caret blinks on a timer even in a hidden editor; every visible row has
// one, so only an open rename may have a caret.
TEST (NameCell, HasACaretOnlyWhileARenameIsOpen)
{
    CellWindow window;
    auto& cell = window.cell;
    EXPECT_FALSE (hasCaret (cell)) << "a cell that only shows its name";

    cell.startEditing();
    EXPECT_TRUE (hasCaret (cell.nameEditor)) << "the rename shows no caret";

    cell.stopEditing();
    EXPECT_FALSE (hasCaret (cell)) << "after the rename";

    cell.startEditing();
    EXPECT_TRUE (hasCaret (cell.nameEditor)) << "a second rename";
}

TEST (NameCellOnScreen, TheEditStaysOpenWhenTheWindowTakesTheFocusBackAndEndsWhenTheUserMovesOn)
{
    if (std::getenv ("SORVANTA_ON_SCREEN") == nullptr || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "run under an X server by NameCell.FocusOnARealScreen";

    XSetErrorHandler (ignoreXError);
    CellWindow window;
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (waitFor ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 5000))
        << "the window never got the keyboard";

    auto& cell = window.cell;
    cell.startEditing();
    ASSERT_TRUE (waitFor ([&] { return cell.nameEditor.hasKeyboardFocus (false); }, 2000));

    // What a closing pop-up menu leads to: the window hands the focus to
    // itself, as it does to what held it before the menu.
    window.grabKeyboardFocus();
    ASSERT_TRUE (deliverPendingMessages());   // the editor hears of its loss through a message
    EXPECT_TRUE (cell.isEditing()) << "the rename closed when the window took the focus back";
    EXPECT_TRUE (waitFor ([&] { return cell.nameEditor.hasKeyboardFocus (false); }, 3000)) << "the typing would go elsewhere";

    // The user types and commits.
    cell.nameEditor.setText ("New Name");
    cell.textEditorReturnKeyPressed (cell.nameEditor);
    EXPECT_EQ (cell.renamed, juce::StringArray ("New Name"));
    EXPECT_FALSE (cell.isEditing());

    // A second rename, left for the text box beside it: the edit ends
    // without renaming, and the box keeps the focus.
    cell.startEditing();
    ASSERT_TRUE (waitFor ([&] { return cell.nameEditor.hasKeyboardFocus (false); }, 2000));
    window.elsewhere.grabKeyboardFocus();
    EXPECT_TRUE (waitFor ([&] { return ! cell.isEditing(); }, 2000)) << "the edit stayed open";
    // What the loss set off (the focus listeners, the messages they post) has run.
    ASSERT_TRUE (deliverPendingMessages());
    ASSERT_TRUE (deliverPendingMessages());
    EXPECT_FALSE (cell.nameEditor.hasKeyboardFocus (false)) << "the cell took the focus back from the text box";
    EXPECT_EQ (cell.renamed.size(), 1);

    window.removeFromDesktop();
}

TEST (NameCell, FocusOnARealScreen)
{
    runOnAScreenOfItsOwn ("NameCellOnScreen.*");
}
