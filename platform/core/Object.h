// TObject, the common base of objects held in object slots and owning lists, and the notify event type.
#pragma once

#include <functional>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;
};

// An event without arguments beyond its sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;
