#include "librarian/LibrarianDialogs.h"
#include "librarian/FileDialogKeyboard.h"
#include "librarian/LibraryDialogs.h"
#include "librarian/NameWindow.h"

namespace
{
    /** The folder of the bank file last loaded or saved, for the whole
        process (message thread only), so a page opened again starts there. */
    juce::File& lastBankFolder()
    {
        static juce::File folder;
        return folder;
    }
}

LibrarianDialogs::LibrarianDialogs() = default;

LibrarianDialogs::~LibrarianDialogs()
{
    // A question still open when the page goes is closed unanswered.
    if (folderNameWindow != nullptr)
        delete folderNameWindow.getComponent();
}

juce::File LibrarianDialogs::bankFileFolder()
{
    for (const auto& folder : { lastBankFolder(),
                                juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                                juce::File::getSpecialLocation (juce::File::userHomeDirectory) })
        if (folder != juce::File() && folder.isDirectory())
            return folder;

    return juce::File::getCurrentWorkingDirectory();
}

juce::File LibrarianDialogs::withBankExtension (const juce::File& chosen)
{
    return chosen.getFileExtension().isEmpty() ? chosen.withFileExtension ("syx") : chosen;
}

void LibrarianDialogs::askForFile (const juce::String& title, const juce::File& start, bool toSave,
                                   std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> (title, start, bankFilePattern);
    const auto flags = toSave ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting
                              : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& fc)
                          {
                              if (const auto file = fc.getResult(); file != juce::File())
                                  chosen (file);
                          });
    FileDialogKeyboard::giveToFileNameField();
}

void LibrarianDialogs::chooseBankFileToLoad (std::function<void (const juce::File&)> chosen)
{
    askForFile ("Load Bank ", bankFileFolder(), false, [chosen = std::move (chosen)] (const juce::File& file)
    {
        lastBankFolder() = file.getParentDirectory();
        chosen (file);
    });
}

void LibrarianDialogs::chooseBankFileToSave (std::function<void (const juce::File&)> chosen)
{
    // The answer comes from this object's own dialog, so never after it has gone.
    askForFile ("Save Bank as ", bankFileFolder().getChildFile ("Sorvanta Bank"), true,
                [this, chosen = std::move (chosen)] (const juce::File& file)
    {
        lastBankFolder() = file.getParentDirectory();
        const auto target = withBankExtension (file);

        // The dialog asked before replacing the file it was given; a file
        // that only the added extension names is asked about here.
        if (target != file && target.exists())
        {
            LibraryDialogs::confirm (asker, "Replace the bank file?",
                                     target.getFileName().quoted() + " already exists in this folder. Replace it?",
                                     [chosen, target] (bool ok) { if (ok) chosen (target); });
            return;
        }

        chosen (target);
    });
}

void LibrarianDialogs::askForFolderName (std::function<void (const juce::String&)> named)
{
    if (folderNameWindow != nullptr)
        delete folderNameWindow.getComponent();

    auto* window = new NameWindow ("New Folder", "Please enter the name for the folder:", {});
    folderNameWindow = window;
    window->ask ([named = std::move (named)] (bool ok, const juce::String& text)
    {
        if (ok)
            named (text);
    });
}
