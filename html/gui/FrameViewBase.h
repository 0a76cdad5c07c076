// The base of the frame viewer: a windowed control that frame-set documents are read into (see
// html/FrameSetParse.h) through its four abstract operations. It paints no background of its own, so
// the frames it holds do not flicker. It is a custom control so that it has a window to hold them.
#pragma once

#include "html/FrameSetParse.h"
#include "platform/gui/Controls.h"

class TFrameViewBase : public TCustomControl, public TFrameSetTarget {
public:
    explicit TFrameViewBase(TComponent* AOwner);

    TObject* EventSender() override { return this; }
    void WndProc(TMessage& Message) override;
};
