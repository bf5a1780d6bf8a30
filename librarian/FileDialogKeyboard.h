#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The file dialogs JUCE draws itself (on Linux when the desktop offers
    none) open with the keyboard on their folder list, so a name typed at
    once went nowhere and Return saved under the proposed name. This gives
    the dialog's file name field the keyboard, now and whenever the dialog's
    window gets it back. Message thread only. */
class FileDialogKeyboard
{
public:
    /** Call right after a file chooser was launched; a system dialog (no
        window of JUCE's) is left alone. Return in the empty field says why
        nothing happens. */
    static void giveToFileNameField();

    static constexpr const char* noNameTitle = "No file name";
    static constexpr const char* noNameMessage = "Type a name for the file, or choose one in the list.";
};
