#include "librarian/LibrarianDialogs.h"
#include "librarian/NameWindow.h"

LibrarianDialogs::LibrarianDialogs() = default;

LibrarianDialogs::~LibrarianDialogs()
{
    // A question still open when the page goes is closed unanswered.
    if (folderNameWindow != nullptr)
        delete folderNameWindow.getComponent();
}

void LibrarianDialogs::chooseBankFileToLoad (std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> ("Load Bank ", juce::File::getSpecialLocation (juce::File::userDesktopDirectory),
                                                   bankFilePattern);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [chosen = std::move (chosen)] (const juce::FileChooser& fc)
                          {
                              if (const auto file = fc.getResult(); file != juce::File())
                                  chosen (file);
                          });
}

void LibrarianDialogs::chooseBankFileToSave (std::function<void (const juce::File&)> chosen)
{
    chooser = std::make_unique<juce::FileChooser> ("Save Bank as ",
                                                   juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                                                       .getChildFile ("Sorvanta Bank"),
                                                   bankFilePattern);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [chosen = std::move (chosen)] (const juce::FileChooser& fc)
                          {
                              if (const auto file = fc.getResult(); file != juce::File())
                                  chosen (file);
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
