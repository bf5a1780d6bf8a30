#include "librarian/PanelLibrarian.h"
#include "librarian/LibrarianPageLayout.h"

#include <BinaryData.h>

PanelLibrarian::PanelLibrarian (PluginAudioProcessor* p) : processor (p)
{
    juce::ignoreUnused (processor);
    librarianpage_final_png = juce::ImageCache::getFromMemory (BinaryData::librarianpage_final_png,
                                                               BinaryData::librarianpage_final_pngSize);
    librarianpage_back_png = juce::ImageCache::getFromMemory (BinaryData::librarianpage_back_png,
                                                              BinaryData::librarianpage_back_pngSize);
}

void PanelLibrarian::paint (juce::Graphics& g)
{
    using namespace LibrarianPageLayout;
    g.fillAll (juce::Colour (0xA0000000));
    for (const auto& picture : { librarianpage_final_png, librarianpage_back_png })
        g.drawImage (picture, 0, -pageY, pictureWidth, pictureHeight, 0, 0, picture.getWidth(), picture.getHeight());
}

void PanelLibrarian::fadeInAndShow()
{
    setVisible (true);
    toFront (false);
}

void PanelLibrarian::fadeOutAndHide()
{
    setVisible (false);
}
