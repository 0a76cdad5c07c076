// The keyboard-lock monitor on the platform's watch of every key.
#include "controls/KeyState.h"

#include "platform/core/ShortCut.h"
#include "platform/gui/KeyWatch.h"
#include "platform/gui/Keyboard.h"

TKeyState::TKeyState(TComponent* AOwner) : TComponent(AOwner), watch_(std::make_unique<TKeyWatch>())
{
    watch_->OnKey = [this](WORD Key, bool Down) {
        if (Down)
            KeyDown(Key);
        else
            KeyUp(Key);
    };
    watch_->OnActivate = [this]() { AppActivate(); };
}

TKeyState::~TKeyState() = default;

bool TKeyState::GetNumLock() const { return GetKeyState(VK_NUMLOCK) & 1; }
bool TKeyState::GetScrollLock() const { return GetKeyState(VK_SCROLL) & 1; }
bool TKeyState::GetCapsLock() const { return GetKeyState(VK_CAPITAL) & 1; }
bool TKeyState::GetInsert() const { return GetKeyState(VK_INSERT) & 1; }

namespace {

// The event and the state of a lock key; nullptr for other keys.
TNotifyEvent* LockEvent(TKeyState& Keys, int Key, bool& On)
{
    switch (Key) {
    case VK_CAPITAL: On = Keys.GetCapsLock(); return &Keys.OnCapsLock;
    case VK_NUMLOCK: On = Keys.GetNumLock(); return &Keys.OnNumLock;
    case VK_SCROLL: On = Keys.GetScrollLock(); return &Keys.OnScrollLock;
    default: return nullptr;
    }
}

} // namespace

void TKeyState::KeyDown(int Key)
{
    bool on = false;
    TNotifyEvent* event = Key == VK_INSERT ? &OnInsert : LockEvent(*this, Key, on);
    if (event != &OnInsert && event != nullptr)
        pressedState_[Key] = on;
    if (event && *event)
        (*event)(this);
}

void TKeyState::KeyUp(int Key)
{
    // The window system turns a lock off only when its key comes up: the state read at the press was still
    // the old one then, and the owner hears of the lock again.
    bool on = false;
    TNotifyEvent* event = LockEvent(*this, Key, on);
    const auto pressed = pressedState_.find(Key);
    if (event == nullptr || pressed == pressedState_.end())
        return;
    const bool changed = pressed->second != on;
    pressedState_.erase(pressed);
    if (changed && *event)
        (*event)(this);
}

void TKeyState::AppActivate()
{
    for (TNotifyEvent* event : {&OnNumLock, &OnScrollLock, &OnCapsLock, &OnInsert})
        if (*event)
            (*event)(this);
}
