#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <unordered_map>

/** The check every place that takes files from the file manager makes of
    each path first: does it name the very file that was dropped?

    On its way from the file manager a path loses what makes some names
    differ: each part of a name that is not UTF-8 becomes U+FFFD, and blanks
    at the end of the path are cut off (JUCE's drop decodes the file
    manager's URI into a String and trims it). The bytes dropped are gone by
    then, so the only proof is the folder itself: when no other entry there
    reads as the same text, the file the path names is the one that was
    dropped. When another one does, the two cannot be told apart; when the
    path names no file but other entries read as it, the file dropped is one
    of those, and its name cannot be read back from the path. Either way the
    path is refused: using it would copy a file the user did not drop.

    One object per drop: each folder is read once. No component: any thread. */
class DroppedFiles
{
public:
    /** Empty when the path can only stand for the file it names (or for
        none: reading it then says it is missing); otherwise the sentence
        that tells the user why the file was not taken. */
    juce::String refusalFor (const juce::String& path);

private:
    /** Every name in a folder as the file system holds it, by its text. */
    struct Names
    {
        std::unordered_multimap<juce::String, std::string> byText, byTextWithoutEndBlanks;
    };

    const Names& namesIn (const std::string& folder);

    std::map<std::string, Names> listings;
};
