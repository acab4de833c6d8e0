// Events are std::function members named as the system names them; the
// publisher raises one only when it is set, with a pointer to itself as
// Sender. TObject is the common base of everything that can be a Sender.
#pragma once

#include <functional>
#include <utility>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject *Sender)>;

// Calls the event when a handler is set.
template <class Event, class... Args>
inline void Raise(const Event &event, Args &&...args)
{
    if (event)
        event(std::forward<Args>(args)...);
}
