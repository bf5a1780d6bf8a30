#pragma once

#include <juce_core/juce_core.h>

/** Where the program's named pipes live.

    On Linux JUCE makes a pipe from two FIFOs, <path>_in and <path>_out, and
    puts a bare name under /tmp, where any local user could make the FIFOs
    first and so talk to whoever opens them. Our pipes keep their names but
    live in a folder only the user can reach: the session's runtime folder
    ($XDG_RUNTIME_DIR) when it is private, otherwise a folder of our own in
    the temporary folder ($TMPDIR or /tmp), made with mode 0700 and used only
    while it is still the user's and private. Other platforms keep JUCE's own
    naming. */
class PipeLocation
{
public:
    /** What to hand JUCE's pipe calls for the pipe of that name (a full path on
        Linux). Empty when no private place can be had: then no pipe may be
        made or looked for. */
    static juce::String getPath (const juce::String& pipeName);

    /** True when both FIFOs of the pipe at that path exist, that is when a
        server has made them (or left them behind). Never blocks: it only looks
        at the folder. Always true where pipes are not made of files. */
    static bool fifosExist (const juce::String& path);
};
