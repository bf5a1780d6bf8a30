/*
 * Gives JUCE's plug-in wrappers a new processor of the plugin flavour, which the wrapper then
 * owns.
 */
#include "model/PluginAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginAudioProcessor (PluginAudioProcessor::Flavour::plugin);
}
