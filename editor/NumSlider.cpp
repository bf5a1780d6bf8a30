/*
 * Clamps to minimum and maximum, then shows the truncated whole part: 7.9 with unit ms reads "7
 * ms".
 */
#include "editor/NumSlider.h"

void NumSlider::setValue (float newValue, bool)
{
    value = newValue;
    if (minimum > value)
        value = minimum;
    if (value > maximum)
        value = maximum;

    if (valueLabel != nullptr && ! valueLabel->isBeingEdited())
        valueLabel->setText (juce::String ((int) value) + " " + unit, juce::dontSendNotification);

    repaint();
}
