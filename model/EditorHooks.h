#pragma once

/** What the model may ask of an open editor window. The editor implements
    it; the model holds a non-owning pointer while the editor lives. */
class EditorHooks
{
public:
    virtual ~EditorHooks() = default;
};
