// TTitleBar on a plain widget the form places above its menu; a watch on the form's window reports what
// changes the bar's look.
#include "platform/gui/TitleBar.h"

#include "platform/gui/EventBridge.h"
#include "platform/gui/Forms.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace {

// The bar's widget: paints through the control, as high as the control wants.
class TitleBarWidget : public QWidget {
public:
    explicit TitleBarWidget(TTitleBar* control) : control_(control) { setAttribute(Qt::WA_OpaquePaintEvent); }
    QSize sizeHint() const override { return QSize(100, control_->PreferredHeight()); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        gui::EventBridge::PaintControl(control_, control_->Canvas(), this, event->rect());
    }

private:
    TTitleBar* control_;
};

} // namespace

class TTitleBar::Watch : public QObject {
public:
    Watch(TTitleBar& bar, QWidget* window) : QObject(bar.Widget()), bar_(bar), window_(window)
    {
        window->installEventFilter(this);
        bar.Widget()->installEventFilter(this);
    }
    ~Watch() override
    {
        if (window_)
            window_->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_) {
            if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
                bar_.SystemSettingsChanged();
            return false;
        }
        switch (event->type()) {
        case QEvent::ActivationChange: bar_.ActivationChanged(window_->isActiveWindow()); break;
        case QEvent::WindowTitleChange:
        case QEvent::WindowStateChange:
        case QEvent::WindowIconChange: bar_.WindowChanged(); break;
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange: bar_.SystemSettingsChanged(); break;
        default: break;
        }
        return false;
    }

private:
    TTitleBar& bar_;
    QPointer<QWidget> window_;
};

// A child control of the form, so that a form being freed frees the bar while its window still holds the
// bar's widget.
TTitleBar::TTitleBar(TForm* Form) : TControl(nullptr), form_(Form), canvas_(std::make_unique<TCanvas>())
{
    AttachWidget(new TitleBarWidget(this));
    SetParent(form_);
    watch_ = new Watch(*this, form_->Widget());
    form_->SetTitleBar(Widget());
}

TTitleBar::~TTitleBar()
{
    // The watch goes first: events of the window or of the widget freed after this must not reach a bar that is
    // half gone.
    delete watch_;
    // Without a parent the form is being freed and takes its window down itself.
    if (Parent() && form_->TitleBar() == Widget())
        form_->SetTitleBar(nullptr);
}

bool TTitleBar::Available()
{
    const QString name = QGuiApplication::platformName();
    return name == "xcb" || name.startsWith("wayland") || name == "offscreen" || name == "windows" || name == "cocoa";
}

void TTitleBar::Relayout() { form_->SetTitleBar(Widget()); }

bool TTitleBar::WindowActive(const TForm& Form) { return Form.Widget()->isActiveWindow(); }

void TTitleBar::BeginWindowMove(int X, int Y)
{
    QWidget* window = Widget()->window();
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove())
        return;
    moving_ = true;
    pressScreen_ = ClientToScreen(Point(X, Y));
    pressWindow_ = Point(window->pos().x(), window->pos().y());
}

void TTitleBar::WndProc(TMessage& message)
{
    if (moving_ && (message.Msg == WM_MOUSEMOVE || message.Msg == WM_LBUTTONUP)) {
        const TPoint at = ClientToScreen(Point(message.XPos(), message.YPos()));
        Widget()->window()->move(pressWindow_.X + at.X - pressScreen_.X, pressWindow_.Y + at.Y - pressScreen_.Y);
        if (message.Msg == WM_LBUTTONUP)
            moving_ = false;
        else
            return;
    }
    TControl::WndProc(message);
}

void TTitleBar::DrawWindowIcon(TCanvas& Canvas, const TForm& Form, int X, int Y, int Size)
{
    QIcon icon = Form.Widget()->windowIcon();
    if (icon.isNull())
        icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton);
    if (QPainter* p = Canvas.Painter())
        p->drawPixmap(X, Y, icon.pixmap(Size, Size));
}
