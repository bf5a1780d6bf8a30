#include "librarian/RenameGesture.h"
#include "librarian/LibraryDialogs.h"

bool RenameGesture::offer (const juce::MouseEvent& event, bool isMenuClick, juce::Component& cell,
                           std::function<void()> rename)
{
    if (isMenuClick)
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Rename");
        juce::Component::SafePointer<juce::Component> target (&cell);
        // At the pointer, where the hand is, not beside the cell.
        const auto options = juce::PopupMenu::Options().withTargetComponent (&cell)
                                 .withTargetScreenArea (juce::Rectangle<int>().withPosition (event.getMouseDownScreenPosition()));
        LibraryDialogs::chooseFromMenu (cell, menu, options,
                                        [target, rename = std::move (rename)] (int chosen) mutable
                                        {
                                            // The menu hands the focus back as it goes; the
                                            // editor opens once that is done, so it keeps it.
                                            if (chosen == 1)
                                                juce::MessageManager::callAsync ([target, rename = std::move (rename)]
                                                {
                                                    if (target != nullptr)
                                                        rename();
                                                });
                                        });
        return true;
    }

    if (event.mods.isAltDown())
    {
        rename();
        return true;
    }

    return false;
}
