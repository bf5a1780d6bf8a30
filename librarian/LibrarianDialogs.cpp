#include "librarian/LibrarianDialogs.h"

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

    auto* window = new juce::AlertWindow ("New Folder", {}, juce::MessageBoxIconType::NoIcon);
    window->addTextBlock ("Please enter the name for the folder:");
    window->addTextEditor ("text", {});
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));

    for (auto* child : window->getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight
                                       | juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
            button->setSize (button->getWidth(), 20);
            button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
            button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
            button->setColour (juce::TextButton::buttonColourId,
                               button->getButtonText() == "OK" ? juce::Colours::grey : juce::Colours::lightgrey);
        }
    }

    folderNameWindow = window;
    window->enterModalState (true, juce::ModalCallbackFunction::create ([window, named = std::move (named)] (int result)
    {
        if (result == 1)
            named (window->getTextEditorContents ("text"));
    }), true);
}
