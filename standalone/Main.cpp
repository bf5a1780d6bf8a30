/*
 * Starts the JUCE application whose one window holds the editor.
 */
#include "standalone/SorvantaEditorApplication.h"

START_JUCE_APPLICATION (SorvantaEditorApplication)
