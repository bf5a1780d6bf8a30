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

    /** Starts in bankFileFolder(). */
    virtual void chooseBankFileToLoad (std::function<void (const juce::File&)> chosen);

    /** Proposes "Sorvanta Bank" in bankFileFolder(); a name typed without an
        extension gets ".syx", so the import dialog lists the file. Warns
        before a chosen file is replaced, also one that only the added
        extension names. */
    virtual void chooseBankFileToSave (std::function<void (const juce::File&)> chosen);

    /** "New Folder": "Please enter the name for the folder:", Cancel and OK. */
    virtual void askForFolderName (std::function<void (const juce::String&)> named);

    static constexpr const char* bankFilePattern = "*.syx";

    /** Where the bank file dialogs start: the folder of the bank file last
        loaded or saved while it exists, else the documents folder, else the
        home folder; never a folder that is not there (a fresh home has no
        desktop folder, and the dialogs then fail or start with its name typed). */
    static juce::File bankFileFolder();

    /** The file a bank is saved to: ".syx" added to a name without an extension. */
    static juce::File withBankExtension (const juce::File& chosen);

protected:
    /** The system's dialog, starting at `start` (a folder, or a proposed file
        in one); answers only when a file was chosen. */
    virtual void askForFile (const juce::String& title, const juce::File& start, bool toSave,
                             std::function<void (const juce::File&)> chosen);

private:
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Component::SafePointer<juce::AlertWindow> folderNameWindow;

    /** Stands for this object as the asker of the questions it puts through
        LibraryDialogs, so that they close with it, as its own windows do.
        Never shown. */
    juce::Component asker;

    JUCE_DECLARE_NON_COPYABLE (LibrarianDialogs)
};
