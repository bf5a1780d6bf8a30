/*
 * Sets up a connection whose callbacks stay off the message thread; destruction disconnects it.
 */
#include "model/ZelkInterprocessConnection.h"

ZelkInterprocessConnection::ZelkInterprocessConnection()
    : juce::InterprocessConnection (false)
{
}

ZelkInterprocessConnection::~ZelkInterprocessConnection()
{
    disconnect();
}
