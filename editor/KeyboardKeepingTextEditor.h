#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A text editor that keeps the keyboard while it is open for typing.

    When a window gets the focus back from the system (a pop-up menu or a
    dialog has just closed; on Linux this arrives a moment later), JUCE hands
    the keyboard to the component that held it before, without telling the
    one that holds it now. An edit opened from a menu lost its keys that way
    to whatever the right click had focused (a table's row, a label), with
    its text still selected and the caret shown. This editor takes the
    keyboard back when it loses it without being told; a loss it is told of
    (the user clicked elsewhere, pressed Tab, switched windows) it leaves
    alone. Message thread only. */
class KeyboardKeepingTextEditor : public juce::TextEditor,
                                  private juce::FocusChangeListener
{
public:
    explicit KeyboardKeepingTextEditor (const juce::String& name = {});
    ~KeyboardKeepingTextEditor() override;

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

    /** Why the editor last lost the keyboard. */
    FocusChangeType getLastLoss() const noexcept    { return lastLoss; }

private:
    void globalFocusChanged (juce::Component* focused) override;

    bool holdsKeyboard = false;
    FocusChangeType lastLoss = focusChangedDirectly;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardKeepingTextEditor)
};
