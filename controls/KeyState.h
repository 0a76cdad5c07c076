// The keyboard-lock monitor: tells its owner when Caps Lock, Insert, Num Lock or Scroll Lock goes down (the
// three locks again when they come up changed) and when the program becomes active, and answers each
// toggle's state.
//
// It listens through the platform's key watch (TKeyWatch), so every key still reaches every window. The
// states come from the key state table (GetKeyState): the window system's indicators where it has them, the
// presses the program saw otherwise.
#pragma once

#include "platform/core/Component.h"

#include <map>
#include <memory>

class TKeyWatch;

class TKeyState : public TComponent {
public:
    explicit TKeyState(TComponent* AOwner);
    ~TKeyState() override;

    bool GetNumLock() const;
    bool GetScrollLock() const;
    bool GetCapsLock() const;
    bool GetInsert() const;

    TNotifyEvent OnNumLock;
    TNotifyEvent OnScrollLock;
    TNotifyEvent OnCapsLock;
    TNotifyEvent OnInsert;

    // A key went down (virtual-key code); auto-repeat counts as another press.
    void KeyDown(int Key);
    // A key came up: Caps Lock, Num Lock and Scroll Lock tell their owner again when their state changed
    // since the press (the window system turns a lock off only as its key comes up).
    void KeyUp(int Key);
    // The program became active: Num, Scroll, Caps, Insert.
    void AppActivate();

private:
    std::unique_ptr<TKeyWatch> watch_;
    std::map<int, bool> pressedState_; // the state of each lock key down, read as it went down
};
