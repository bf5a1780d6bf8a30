#pragma once

/** What the model may ask of the librarian page of an open editor. The page
    implements it; the model holds a non-owning pointer while the page lives. */
class LibrarianHooks
{
public:
    virtual ~LibrarianHooks() = default;
};
