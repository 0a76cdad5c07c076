// TKeyWatch: every key of the program and its activation, heard once, whichever window has the focus.
#pragma once

#include "platform/gui/Messages.h"

#include <functional>
#include <memory>

// While it lives, OnKey hears each key press (auto-repeat presses too) and each release (not those of
// auto-repeat) of any window of the program, dialogs included, once, before the window handles it; a
// release names the key its press named. The key state table (GetKeyState) already holds the key's new
// state then. OnActivate hears the program becoming
// the active one. Nothing is taken away from the windows.
class TKeyWatch {
public:
    TKeyWatch();
    ~TKeyWatch();
    TKeyWatch(const TKeyWatch&) = delete;
    TKeyWatch& operator=(const TKeyWatch&) = delete;

    std::function<void(WORD Key, bool Down)> OnKey;
    std::function<void()> OnActivate;

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};
