#pragma once

#include <juce_core/juce_core.h>

/** A swap of two slot files on a file system that cannot exchange two names
    in one step (NFS, vfat, some FUSE file systems). There the swap takes two
    writes, and a crash between them would leave one preset in both slots and
    the other nowhere. So both presets first go into a journal beside the
    slots, ".slot-swap.<8 hex digits>.sorvanta-swap" (a name the atomic
    writer's sweep of stale temporaries leaves alone), then the two slots are
    written, and only then does the journal go.

    A journal found later (finishInterruptedSwaps, at the next start) is
    finished: a slot that still holds its preset from before the swap gets
    the other one; a slot that holds anything else was written since and is
    left as it is. Finishing again after a crash does no harm. So at every
    moment each of the two presets is in a slot or in the journal.

    Any thread; nothing is shared between calls. */
class SlotSwapJournal
{
public:
    /** Swaps the presets of two slot files of one folder; both must be proper
        preset files. On failure both slots are as they were, or the journal
        stays for the next start to finish (the message says which, and so
        does *leftForTheNextStart). */
    static juce::Result swap (const juce::File& a, const juce::File& b, bool* leftForTheNextStart = nullptr);

    /** Finishes the swaps that a crash interrupted in this folder and removes
        their journals; gives the two slot files of each swap it finished. A
        journal it cannot read or finish stays where it is. */
    static juce::Array<juce::File> finishInterruptedSwaps (const juce::File& folder);

    static bool isJournalFileName (const juce::String& fileName);
};
