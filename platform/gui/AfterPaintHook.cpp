// TAfterPaintHook on an event filter that lets the widget paint, then paints over it in the same paint event.
#include "platform/gui/AfterPaintHook.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

// A scrolling control draws its content on its viewport widget, not on itself, so psClient selects
// the viewport. Any other control, and psWindow, use the control's own widget.
QWidget* SurfaceOf(TControl& control, TAfterPaintHook::TSurface surface)
{
    QWidget* w = control.Widget();
    if (surface == TAfterPaintHook::psClient)
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area->viewport();
    return w;
}

} // namespace

class TAfterPaintHook::Filter : public QObject {
public:
    // With no surface nothing is installed and the filter never acts.
    Filter(QWidget* surface, std::function<void(TCanvas&)> paint) : surface_(surface), paint_(std::move(paint))
    {
        if (surface_)
            surface_->installEventFilter(this);
    }
    ~Filter() override
    {
        // surface_ is a QPointer, which becomes null once the widget is destroyed, so there is
        // then nothing to remove.
        if (surface_)
            surface_->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // inside_ lets the re-sent paint event pass to the widget unfiltered. This keeps the
        // filter from recursing into itself.
        if (event->type() != QEvent::Paint || inside_ || watched != surface_)
            return false;
        inside_ = true;
        // The widget paints itself first in response to this same event, so Paint draws over the
        // finished picture.
        QCoreApplication::sendEvent(watched, event);
        inside_ = false;
        QPainter painter(surface_);
        TCanvas canvas;
        canvas.BeginPaint(&painter, Rect(0, 0, surface_->width(), surface_->height()));
        paint_(canvas);
        canvas.EndPaint();
        // The event has been handled, so Qt does not deliver it to the widget a second time.
        return true;
    }
    QPointer<QWidget> surface_;
    QPointer<QWidget> window_;
    // -1 means nothing has been saved yet; the first SetMargin call records the values.
    int originalShape_ = -1; // the frame style and line width before the margin was set
    int originalLineWidth_ = 1;

private:
    std::function<void(TCanvas&)> paint_;
    bool inside_ = false;
};

TAfterPaintHook::TAfterPaintHook(TControl& Control, TSurface Surface, std::function<void(TCanvas&)> Paint)
    : filter_(std::make_unique<Filter>(SurfaceOf(Control, Surface), std::move(Paint)))
{
    // SetMargin works on the control's widget even when the painted surface is a viewport.
    filter_->window_ = Control.Widget();
}

TAfterPaintHook::~TAfterPaintHook() = default;

void TAfterPaintHook::Invalidate()
{
    if (filter_->surface_)
        filter_->surface_->update();
}

void TAfterPaintHook::SetMargin(int Width)
{
    QWidget* w = filter_->window_;
    if (!w)
        return;
    if (auto* frame = qobject_cast<QFrame*>(w)) {
        // Only the first call saves the style, so later calls always restore the control's
        // original frame, not a margin set before.
        if (filter_->originalShape_ < 0) {
            filter_->originalShape_ = frame->frameStyle();
            filter_->originalLineWidth_ = frame->lineWidth();
        }
        if (Width > 0) {
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            frame->setLineWidth(Width);
        } else {
            frame->setFrameStyle(filter_->originalShape_);
            frame->setLineWidth(filter_->originalLineWidth_);
        }
    } else {
        // A widget that is not a frame keeps its children inside equal margins on all four sides.
        w->setContentsMargins(Width, Width, Width, Width);
    }
    w->update();
}
