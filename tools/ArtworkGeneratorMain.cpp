// Build-time program: draws the window's pictures into a folder.
//   SorvantaArtworkGenerator <output folder> <font folder> [--sheet <png>]
// The font folder holds Digital.ttf and Futura.ttf, the faces the program embeds.

#include "tools/ArtworkGenerator.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <iostream>

// The caller's block receives the file's bytes; an unreadable or empty file returns a null
// pointer, which main reports as a load failure.
static juce::Typeface::Ptr loadFace (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! file.loadFileAsData (bytes) || bytes.isEmpty())
        return {};

    return juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
}

int main (int argc, char** argv)
{
    // Exactly two arguments are accepted, or four with "--sheet" third. Anything else exits with
    // 2, while load and write failures exit with 1.
    if (argc != 3 && ! (argc == 5 && juce::String (argv[3]) == "--sheet"))
    {
        std::cerr << "usage: " << argv[0] << " <output folder> <font folder> [--sheet <png>]\n";
        return 2;
    }

    // JUCE's GUI side is set up before any typeface is made or image drawn, and is shut down when
    // main returns.
    juce::ScopedJuceInitialiser_GUI juce;

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A relative argument is taken from the working directory.
    const auto output = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto fonts = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));

    juce::MemoryBlock futuraBytes, digitalBytes;
    auto futura = loadFace (fonts.getChildFile ("Futura.ttf"), futuraBytes);
    auto digital = loadFace (fonts.getChildFile ("Digital.ttf"), digitalBytes);

    if (futura == nullptr || digital == nullptr)
    {
        std::cerr << "cannot load the faces in " << fonts.getFullPathName() << "\n";
        return 1;
    }

    ArtworkGenerator generator (futura, digital);

    // If writing fails, the program exits before any sheet is drawn.
    if (! generator.writeAll (output))
    {
        std::cerr << "cannot write the pictures into " << output.getFullPathName() << "\n";
        return 1;
    }

    if (argc == 5)
    {
        const auto sheetFile = cwd.getChildFile (juce::String::fromUTF8 (argv[4]));
        // For example, "proof.png" gives "proof-page.png" in the same folder.
        const auto previewFile = sheetFile.getSiblingFile (sheetFile.getFileNameWithoutExtension() + "-page.png");

        for (auto [file, image] : { std::pair { sheetFile, generator.contactSheet() },
                                    std::pair { previewFile, generator.pagePreview() } })
        {
            // The old file is removed first because JUCE's FileOutputStream appends to an existing
            // file rather than replacing it.
            file.deleteFile();
            juce::FileOutputStream out (file);
            // The first failure returns 1 at once, leaving any remaining file unwritten.
            if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
                return 1;
        }
    }

    return 0;
}
