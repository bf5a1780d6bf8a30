/*
 * Tests DragAndDropTableListBox against a model that logs each callback the list box forwards,
 * together with the model's isDragging and dragRow at that moment. A cached-image stub counts
 * repaint requests, since the list has no window to paint in. Item drags must track the row under
 * the pointer, repainting only when that row changes. Drops must name the row and clear the drag
 * state before the model hears of them. File drags must be taken only when the first file ends in
 * .syx, whatever its case, and must set and clear isDragging without touching dragRow.
 */
#include <gtest/gtest.h>

#include "librarian/DragAndDropTableListBox.h"

#include <vector>

namespace
{
    /** A model that records what the list box tells it, and the drag state
        at the moment it is told. */
    struct RecordingModel : DragAndDropTableListBoxModel
    {
        // One snapshot per callback; the two Seen fields copy the model's drag state at call time,
        // so a test can tell whether the list box cleared it before or after telling the model.
        struct Call
        {
            juce::String what;
            int row;
            bool draggingSeen;
            int dragRowSeen;
        };
        std::vector<Call> calls;

        // Five rows of 20 pixels end at y 99, which the drop cases below rely on.
        int getNumRows() override { return 5; }
        void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
        void paintCell (juce::Graphics&, int, int, int, int, bool) override {}

        void record (const char* what, int row) { calls.push_back ({ what, row, isDragging, dragRow }); }

        void itemDropped (const juce::DragAndDropTarget::SourceDetails&, int row) override { record ("drop", row); }
        void itemDragEnter (const juce::DragAndDropTarget::SourceDetails&, int row) override { record ("enter", row); }
        void itemDragMove (const juce::DragAndDropTarget::SourceDetails&, int row) override { record ("move", row); }
        void itemDragExit (const juce::DragAndDropTarget::SourceDetails&, int row) override { record ("exit", row); }
        // File callbacks carry no row, so they record 0.
        void fileDragEnter (const juce::StringArray&, int, int) override { record ("fileEnter", 0); }
        void fileDragExit (const juce::StringArray&) override { record ("fileExit", 0); }
        void filesDropped (const juce::StringArray&, int, int) override { record ("files", 0); }
    };

    /** Counts the repaints a component asks for (it has no window to paint in). */
    struct RepaintCounter : juce::CachedComponentImage
    {
        int& count;
        explicit RepaintCounter (int& c) : count (c) {}
        void paint (juce::Graphics&) override {}
        // Every invalidation, whatever its area, counts as one repaint.
        bool invalidateAll() override { ++count; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
        void releaseResources() override {}
    };

    /** Five rows of 20 pixels and no header: rows cover y 0 to 99 of a
        200-pixel list, so a pointer at y 150 is below the last row. */
    struct DragAndDropList : ::testing::Test
    {
        RecordingModel model;
        DragAndDropTableListBox list;
        int repaints = 0;

        DragAndDropList()
        {
            list.setModel (&model);
            list.getHeader().addColumn ("only", 1, 200);
            list.setHeaderHeight (0);
            list.setRowHeight (20);
            list.setBounds (0, 0, 200, 200);
            list.setVisible (true);
            // Installed after the layout calls, so their repaints are not counted and the first
            // count comes from the drag itself.
            list.setCachedComponentImage (new RepaintCounter (repaints));
        }

        // Detaches the model while the list and the model both still exist.
        ~DragAndDropList() override { list.setModel (nullptr); }

        // Only the position matters to the list box: x 50 is inside the one column, and y picks
        // the row by y / 20.
        static juce::DragAndDropTarget::SourceDetails at (int y)
        {
            return { "HardwareBank3", nullptr, { 50, y } };
        }
    };
}

TEST_F (DragAndDropList, AnItemDragFollowsTheRowUnderThePointerAndRepaintsOnlyWhenTheRowChanges)
{
    list.itemDragEnter (at (5));
    EXPECT_TRUE (model.isDragging);
    EXPECT_EQ (model.dragRow, 0);
    EXPECT_EQ (model.calls.back().row, 0);
    const auto afterEnter = repaints;
    EXPECT_GT (afterEnter, 0);

    // y 15 and y 19 both fall in row 0 (y 0 to 19), so the row is unchanged and nothing repaints.
    list.itemDragMove (at (15));   // still row 0
    list.itemDragMove (at (19));
    EXPECT_EQ (repaints, afterEnter);
    EXPECT_EQ (model.dragRow, 0);

    // 45 / 20 = 2, so the row changes and a repaint follows.
    list.itemDragMove (at (45));
    EXPECT_EQ (model.dragRow, 2);
    EXPECT_EQ (model.calls.back().what, "move");
    EXPECT_EQ (model.calls.back().row, 2);
    EXPECT_GT (repaints, afterEnter);

    // Below the rows the drag row becomes -1, but the drag itself continues.
    list.itemDragMove (at (150));  // past the last row
    EXPECT_EQ (model.dragRow, -1);
    EXPECT_TRUE (model.isDragging);

    const auto beforeExit = repaints;
    list.itemDragExit (at (45));
    EXPECT_EQ (model.calls.back().what, "exit");
    // The exit is forwarded as row 0 even though the pointer is over row 2.
    EXPECT_EQ (model.calls.back().row, 0);   // an exit always names row 0
    EXPECT_FALSE (model.isDragging);
    EXPECT_EQ (model.dragRow, -1);
    EXPECT_GT (repaints, beforeExit);
}

TEST_F (DragAndDropList, ADropNamesTheRowUnderThePointerOrMinusOneBelowTheLastAndClearsTheStateFirst)
{
    // y 99 is the last pixel of row 4, and y 100 is the first pixel below it.
    const struct { int y, row; } cases[] = { { 45, 2 }, { 99, 4 }, { 100, -1 }, { 150, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        model.calls.clear();
        list.itemDragEnter (at (c.y));
        list.itemDragMove (at (c.y));
        const auto before = repaints;
        list.itemDropped (at (c.y));

        ASSERT_EQ (model.calls.back().what, "drop");
        EXPECT_EQ (model.calls.back().row, c.row);
        // These two checks show the state was cleared before the drop was forwarded.
        EXPECT_FALSE (model.calls.back().draggingSeen);   // the owner paints no highlight any more
        EXPECT_EQ (model.calls.back().dragRowSeen, -1);
        EXPECT_FALSE (model.isDragging);
        EXPECT_EQ (model.dragRow, -1);
        EXPECT_GT (repaints, before);
    }
}

TEST_F (DragAndDropList, OnlyAFileDragWhoseFirstFileIsAPresetIsTaken)
{
    // Only the ending counts: .syx followed by more text, syx without a dot, no extension and an
    // empty list are all refused.
    const struct { juce::StringArray files; bool taken; } cases[] = {
        { { "/presets/Bass.syx" },                         true },
        { { "/presets/BASS.SYX" },                         true },
        { { "/presets/Bass.Syx", "/presets/notes.txt" },   true },
        { { "/presets/notes.txt", "/presets/Bass.syx" },   false },   // the first file decides
        { { "/presets/Bass.syx.txt" },                     false },
        { { "/presets/syx" },                              false },
        { { "/presets/Bass" },                             false },
        { {},                                              false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (list.isInterestedInFileDrag (c.files), c.taken) << c.files.joinIntoString (", ");
}

TEST_F (DragAndDropList, AFileDragMarksTheListAndLeavesTheDragRowAlone)
{
    const juce::StringArray files { "/presets/Bass.syx" };
    // Set in advance so the test can show that file drags never move it.
    model.dragRow = 3;

    list.fileDragEnter (files, 50, 45);
    EXPECT_TRUE (model.isDragging);
    EXPECT_EQ (model.dragRow, 3);

    const auto before = repaints;
    list.filesDropped (files, 50, 45);
    ASSERT_EQ (model.calls.back().what, "files");
    // Unlike an item drop, the files are forwarded while isDragging is still set.
    EXPECT_TRUE (model.calls.back().draggingSeen);   // the owner acts before the state is cleared
    EXPECT_FALSE (model.isDragging);
    EXPECT_EQ (model.dragRow, 3);
    EXPECT_GT (repaints, before);

    list.fileDragEnter (files, 50, 45);
    list.fileDragExit (files);
    EXPECT_EQ (model.calls.back().what, "fileExit");
    EXPECT_FALSE (model.isDragging);
    EXPECT_EQ (model.dragRow, 3);
}
