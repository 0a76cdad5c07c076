// The frame viewer's base: the background counts as erased, nothing is painted for it.
#include "html/gui/FrameViewBase.h"

TFrameViewBase::TFrameViewBase(TComponent* AOwner) : TCustomControl(AOwner) {}

void TFrameViewBase::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_ERASEBKGND) {
        Message.Result = 1;
        return;
    }
    TCustomControl::WndProc(Message);
}
