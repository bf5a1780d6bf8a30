/*
 * Starts MidiPortHandlerApplication as the program's JUCE application entry point.
 */
#include "porthandler/MidiPortHandlerApplication.h"

START_JUCE_APPLICATION (MidiPortHandlerApplication)
