#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/KeyboardKeepingLabel.h"
#include "editor/KeyboardKeepingTextEditor.h"

class PanelLibrarian;

/** A table cell that shows a preset name and renames it in place: the name
    in a label, and over it a text editor that stays hidden until the table
    starts a rename. While the cell only shows its name, clicks and double
    clicks pass through to the table's row, which selects, loads and drags.

    Return commits the typed name when it differs from the one shown (the
    label tells only a change): the editor closes, then `rename` runs. An
    unchanged name leaves the editor open. Escape asks the table to end
    editing (`cancelEditing`). The tables' cells derive from this and say
    what a rename does. Message thread only. */
class NameCellEditor : public juce::Component,
                       public juce::Label::Listener,
                       public juce::TextEditor::Listener
{
public:
    NameCellEditor();
    ~NameCellEditor() override;

    /** Opens the editor with the label's text, all of it selected; the cell
        takes clicks while the editor is open (to place the caret). */
    void startEditing();

    /** Shows the label again and passes clicks to the row. */
    void stopEditing();

    bool isEditing() const                         { return nameEditor.isVisible(); }

    void resized() override;
    void labelTextChanged (juce::Label*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    /** The librarian's list text colour. */
    static inline const juce::Colour textColour { 200, 150, 50 };

    juce::Font cellFont;
    KeyboardKeepingLabel nameLabel;
    KeyboardKeepingTextEditor nameEditor;

protected:
    /** The librarian whose preset selectors list these names; null for a
        table on its own. */
    virtual PanelLibrarian* getLibrarian() const = 0;

    /** A changed name was committed; the editor is closed by now. The table
        may refresh its cells, this one included, so nothing may follow it. */
    virtual void rename (const juce::String& typed) = 0;

    /** Escape: the table ends editing. */
    virtual void cancelEditing() = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameCellEditor)
};
