#pragma once

#include "model/EditorHooks.h"

/** A stand-in for an open editor window: it counts what the model asks of it. */
class FuzzEditor : public EditorHooks
{
public:
    void startPreferencesRefresh() override    { ++refreshes; }
    void releaseModeChanged() override         { ++releaseModeChanges; }

    int refreshes = 0, releaseModeChanges = 0;
};
