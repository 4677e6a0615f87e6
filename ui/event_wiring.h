#pragma once

#include <wx/event.h>

// Binds or unbinds one handler: the layout classes wire their events in one list, read once to
// bind them and again to unbind them, so the two cannot drift apart.
template <typename Tag, typename Class, typename Event>
void Wire(bool bind, wxEvtHandler* source, const Tag& type, void (Class::*handler)(Event&), Class* target,
          int id = wxID_ANY) {
    if (bind) {
        source->Bind(type, handler, target, id);
    } else {
        source->Unbind(type, handler, target, id);
    }
}
