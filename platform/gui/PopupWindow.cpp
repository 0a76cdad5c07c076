// TPopupWindow on a Qt pop-up widget: the widget paints through the control, the event bridge brings its
// mouse and keys, and a watch turns Qt's own closing of a pop-up into Dismissed.
#include "platform/gui/PopupWindow.h"

#include "platform/gui/EventBridge.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QWidget>

namespace {

// The pop-up's widget: paints through the control on its canvas.
class PopupWidget : public QWidget {
public:
    explicit PopupWidget(TPopupWindow* control)
        : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), control_(control)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        gui::EventBridge::PaintControl(control_, control_->Canvas(), this, event->rect());
    }

private:
    TPopupWindow* control_;
};

} // namespace

// Hears of the widget hidden by Qt (an outside press, the desktop) and of the application's deactivation.
class TPopupWindow::Watch : public QObject {
public:
    explicit Watch(TPopupWindow& popup) : QObject(popup.Widget()), popup_(popup)
    {
        popup.Widget()->installEventFilter(this);
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive && popup_.IsOpen())
                popup_.Dismiss();
        });
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !popup_.closing_)
            popup_.Dismiss();
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (!popup_.Widget()->rect().contains(p)) {
                popup_.Dismiss();
                return true;
            }
        }
        return false;
    }

private:
    TPopupWindow& popup_;
};

TPopupWindow::TPopupWindow(TComponent* AOwner) : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>())
{
    AttachWidget(new PopupWidget(this));
    SetVisible(false);
    watch_ = new Watch(*this);
}

// The watch goes before the control's own parts: the widget, hidden as the base class frees it, must not
// reach a pop-up that is half gone.
TPopupWindow::~TPopupWindow()
{
    closing_ = true;
    delete watch_;
}

void TPopupWindow::PopupAt(const TRect& Bounds)
{
    SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
    SetVisible(true);
    Widget()->raise();
    Invalidate();
}

void TPopupWindow::CloseUp()
{
    closing_ = true;
    SetVisible(false);
    closing_ = false;
}

bool TPopupWindow::IsOpen() const { return Widget()->isVisible(); }

void TPopupWindow::Dismiss()
{
    CloseUp();
    Dismissed();
}

TRect TPopupWindow::WorkArea(const TControl* Near)
{
    QScreen* screen = nullptr;
    if (Near && Near->Widget())
        screen = Near->Widget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? FromQRect(screen->availableGeometry()) : Rect(0, 0, 1 << 15, 1 << 15);
}
