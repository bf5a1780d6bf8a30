#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The questions the librarian page asks the user: which bank file to load,
    where to save a bank, the name of a new folder. None of them blocks: each
    answers later, on the message thread, and only when the user chose a file
    or pressed OK (a cancelled question never answers).

    The program shows the system's file dialogs and an alert window with a
    text field; tests derive from this class and answer in the user's place. */
class LibrarianDialogs
{
public:
    LibrarianDialogs();
    virtual ~LibrarianDialogs();

    virtual void chooseBankFileToLoad (std::function<void (const juce::File&)> chosen);

    /** Warns before a chosen file is replaced. */
    virtual void chooseBankFileToSave (std::function<void (const juce::File&)> chosen);

    /** "New Folder": "Please enter the name for the folder:", Cancel and OK. */
    virtual void askForFolderName (std::function<void (const juce::String&)> named);

    static constexpr const char* bankFilePattern = "*.syx";

private:
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Component::SafePointer<juce::AlertWindow> folderNameWindow;

    JUCE_DECLARE_NON_COPYABLE (LibrarianDialogs)
};
