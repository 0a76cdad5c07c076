// Forms: the top-level window with menu bar and client area, placement, modal loop and close protocol.
#include "platform/gui/Forms.h"

#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/EventBridge.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/Menus.h"
#include "platform/gui/SharedStyle.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace gui {

namespace {

// Menu titles drawn as a desktop draws them: while the bar holds the keyboard (after Alt, or after Escape
// closed a menu), its current title shows selected as it does while its menu is open; styles that mark a
// title only while its menu is down would leave the bar waiting for a letter without a sign of it.
class MenuBarStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem shown = *item;
                shown.state |= State_Sunken;
                QProxyStyle::drawControl(element, &shown, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

// The menu bar of a form. A menu opened with the mouse and closed with Escape leaves the bar holding the
// keyboard, waiting for a menu letter (its title shows selected); when another window (a dialog) takes the
// activation meanwhile, the bar would stay the window's focus, and the keys typed after the dialog closed
// would reach no control. So the bar hands the window's focus back to the control that had it before.
class FormMenuBar : public QMenuBar {
public:
    explicit FormMenuBar(QWidget* parent) : QMenuBar(parent)
    {
        setStyle(SharedStyle<MenuBarStyle>());
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (now == this && old && old != this && old->window() == window())
                before_ = old;
        });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Menu letters work in every keyboard layout, as Alt with them does.
        if (auto latin = MenuLetterKey(*event, actions())) {
            QMenuBar::keyPressEvent(latin.get());
            event->setAccepted(latin->isAccepted());
            return;
        }
        QMenuBar::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QMenuBar::focusOutEvent(event);
        if (event->reason() == Qt::ActiveWindowFocusReason && window()->focusWidget() == this && before_ &&
            before_->isVisible() && before_->isEnabled())
            before_->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<QWidget> before_;
};

// The window of a form: a title bar of the program's own (when it has one) on top, then the menu bar, the
// client area below them; a window with such a bar draws its frame itself and sizes by it.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm* form) : form_(form) {}
    QMenuBar* menuBar = nullptr;
    QWidget* client = nullptr;
    QPointer<QWidget> titleBar;

    void LayoutParts()
    {
        const int f = form_->TitleFrameWidth();
        const int inner = std::max(width() - 2 * f, 0);
        int top = f;
        if (titleBar && !titleBar->isHidden()) {
            const int h = titleBar->sizeHint().height();
            titleBar->setGeometry(f, top, inner, h);
            top += h;
        }
        if (menuBar && !menuBar->isHidden()) {
            const int h = menuBar->sizeHint().height();
            menuBar->setGeometry(f, top, inner, h);
            top += h;
        }
        if (client)
            client->setGeometry(f, top, inner, std::max(height() - top - f, 0));
        update();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        LayoutParts();
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (form_->CloseRequested())
            event->accept();
        else
            event->ignore();
    }
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        if (!event->spontaneous())
            form_->WindowShown();
    }
    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        if (!event->spontaneous() && form_->OnHide)
            Application->Guard(form_, [this]() { form_->OnHide(form_); });
    }
    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange)
            form_->WindowActivated(isActiveWindow());
        else if (event->type() == QEvent::WindowStateChange) {
            form_->WindowStateChanged();
            LayoutParts();
        }
    }
    // The frame of a window with a title bar of its own: a raised edge in the face colour.
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        const int f = form_->TitleFrameWidth();
        if (f <= 0)
            return;
        QPainter p(this);
        const QRect r = rect();
        p.setPen(ToQColor(cl3DLight));
        p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        p.setPen(ToQColor(clBtnHighlight));
        p.drawLine(r.left() + 1, r.top() + 1, r.right() - 2, r.top() + 1);
        p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 2);
        p.setPen(ToQColor(cl3DDkShadow));
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.setPen(ToQColor(clBtnShadow));
        p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
        p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }
    // Sizing by the frame: the window system sizes the window when it can, else the window follows the mouse.
    Qt::Edges EdgesAt(QPoint p) const
    {
        const TBorderStyle style = form_->BorderStyle();
        if (!titleBar || (style != bsSizeable && style != bsSizeToolWin))
            return {};
        return Qt::Edges(
            static_cast<int>(FrameEdgesAt(Point(p.x(), p.y()), width(), height(), form_->TitleFrameWidth(), kCorner)));
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint pos = event->position().toPoint();
        if (sizing_ && (event->buttons() & Qt::LeftButton)) {
            const QPoint d = event->globalPosition().toPoint() - pressGlobal_;
            QRect g = pressGeometry_;
            if (sizing_ & Qt::LeftEdge)
                g.setLeft(std::min(g.left() + d.x(), g.right() - kLeast));
            if (sizing_ & Qt::RightEdge)
                g.setRight(std::max(g.right() + d.x(), g.left() + kLeast));
            if (sizing_ & Qt::TopEdge)
                g.setTop(std::min(g.top() + d.y(), g.bottom() - kLeast));
            if (sizing_ & Qt::BottomEdge)
                g.setBottom(std::max(g.bottom() + d.y(), g.top() + kLeast));
            setGeometry(g);
            return;
        }
        const Qt::Edges e = EdgesAt(pos);
        if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge))
            setCursor(Qt::SizeFDiagCursor);
        else if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge))
            setCursor(Qt::SizeBDiagCursor);
        else if (e & (Qt::LeftEdge | Qt::RightEdge))
            setCursor(Qt::SizeHorCursor);
        else if (e)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        QWidget::mouseMoveEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const Qt::Edges e = EdgesAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && e) {
            if (windowHandle() && windowHandle()->startSystemResize(e))
                return;
            sizing_ = e;
            pressGlobal_ = event->globalPosition().toPoint();
            pressGeometry_ = geometry();
            return;
        }
        QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        sizing_ = {};
        QWidget::mouseReleaseEvent(event);
    }

private:
    static constexpr int kCorner = 16;
    static constexpr int kLeast = 50;
    TForm* form_;
    Qt::Edges sizing_;
    QPoint pressGlobal_;
    QRect pressGeometry_;
};

} // namespace gui

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner)
{
    // Activation follows the windows from the first one on, so a window gets it back after a modal one.
    Application->InstallActivationWatch();
    auto* w = new gui::FormWidget(this);
    client_ = new QWidget(w);
    client_->setAutoFillBackground(true);
    w->client = client_;
    w->resize(320, 240);
    AttachWidget(w);
    w->setAutoFillBackground(true);
    SetBounds(0, 0, 320, 240);
    SetVisible(false);
}

TForm::~TForm()
{
    if (menu_)
        menu_->DetachFrom(this);
    menu_ = nullptr;
}

void TForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == opRemove && component == menu_) {
        menu_->DetachFrom(this);
        menu_ = nullptr;
        if (menuBar_)
            menuBar_->setVisible(false);
    }
}

QWidget* TForm::InputWidget() const { return client_; }

void TForm::SetWindowState(TWindowState state)
{
    windowState_ = state;
    if (!Widget()->isVisible())
        return;
    switch (state) {
    case wsNormal: Widget()->showNormal(); break;
    case wsMinimized: Widget()->showMinimized(); break;
    case wsMaximized: Widget()->showMaximized(); break;
    }
}

void TForm::WindowStateChanged()
{
    const Qt::WindowStates states = Widget()->windowState();
    // Only a shown window has a state of the window system's; a hidden one keeps the state it will show in.
    if (!Widget()->isVisible())
        return;
    windowState_ = (states & Qt::WindowMinimized)   ? wsMinimized
                   : (states & Qt::WindowMaximized) ? wsMaximized
                                                    : wsNormal;
}

TRect FitOntoScreen(int Left, int Top, int Width, int Height)
{
    constexpr int kLeast = 50;
    int width = Width;
    int height = Height;
    int left = Left;
    int top = Top;
    QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) {
        constexpr int kFar = 16000;
        width = std::clamp(width, kLeast, kFar);
        height = std::clamp(height, kLeast, kFar);
        left = std::clamp(left, -kFar, kFar);
        top = std::clamp(top, -kFar, kFar);
        return TRect{left, top, left + width, top + height};
    }
    const QRect area = screen->availableVirtualGeometry();
    width = std::clamp(width, std::min(kLeast, area.width()), area.width());
    height = std::clamp(height, std::min(kLeast, area.height()), area.height());
    left = std::clamp(left, area.left(), area.left() + area.width() - width);
    top = std::clamp(top, area.top(), area.top() + area.height() - height);
    return TRect{left, top, left + width, top + height};
}

void TForm::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    ApplyWindowFlags();
    if (style == bsDialog || style == bsSingle || style == bsToolWindow)
        Widget()->setFixedSize(Width(), Height());
    else
        Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Widget()->setMinimumSize(0, 0);
    static_cast<gui::FormWidget*>(Widget())->LayoutParts();
}

void TForm::SetFormStyle(TFormStyle style)
{
    formStyle_ = style;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags()
{
    Qt::WindowFlags flags = Qt::Window;
    switch (borderStyle_) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog; break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
    }
    if (titleBar_)
        flags |= Qt::FramelessWindowHint;
    if (formStyle_ == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    if (Widget()->windowFlags() == flags)
        return;
    const bool shown = Widget()->isVisible();
    Widget()->setWindowFlags(flags);
    if (shown)
        Widget()->show();
}

void TForm::SetTitleBar(QWidget* bar)
{
    auto* w = static_cast<gui::FormWidget*>(Widget());
    if (titleBar_ == bar) {
        w->LayoutParts();
        return;
    }
    if (titleBar_ && titleBar_->parentWidget() == w)
        titleBar_->hide();
    titleBar_ = bar;
    w->titleBar = bar;
    w->setMouseTracking(bar != nullptr);
    if (!bar)
        w->unsetCursor();
    if (bar) {
        bar->setParent(w);
        bar->show();
    }
    ApplyWindowFlags();
    w->LayoutParts();
}

int TForm::TitleFrameWidth() const
{
    if (!titleBar_ || borderStyle_ == bsNone || (Widget()->windowState() & Qt::WindowMaximized))
        return 0;
    return borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin ? 4 : 3;
}

unsigned FrameEdgesAt(TPoint p, int width, int height, int frame, int corner)
{
    if (frame <= 0 || p.X < 0 || p.Y < 0 || p.X >= width || p.Y >= height)
        return 0;
    const bool inFrame = p.X < frame || p.Y < frame || p.X >= width - frame || p.Y >= height - frame;
    if (!inFrame)
        return 0;
    unsigned edges = 0;
    if (p.X < corner)
        edges |= Qt::LeftEdge;
    else if (p.X >= width - corner)
        edges |= Qt::RightEdge;
    if (p.Y < corner)
        edges |= Qt::TopEdge;
    else if (p.Y >= height - corner)
        edges |= Qt::BottomEdge;
    return edges;
}

void TForm::SetBorderIcons(TBorderIcons icons)
{
    borderIcons_ = icons;
    Widget()->setWindowFlag(Qt::WindowMinimizeButtonHint, (icons & biMinimize) != 0);
    Widget()->setWindowFlag(Qt::WindowMaximizeButtonHint, (icons & biMaximize) != 0);
    Widget()->setWindowFlag(Qt::WindowSystemMenuHint, (icons & biSystemMenu) != 0);
}

void TForm::SetMenu(TMainMenu* menu)
{
    auto* w = static_cast<gui::FormWidget*>(Widget());
    if (menu_)
        menu_->DetachFrom(this);
    menu_ = menu;
    if (menu_)
        menu_->FreeNotification(this);
    if (!w->menuBar) {
        w->menuBar = new gui::FormMenuBar(w);
        // The menu bar uses the desktop's menu font, as its drop-down menus do, not the form's font.
        w->menuBar->setFont(QApplication::font("QMenu"));
        menuBar_ = w->menuBar;
    }
    w->menuBar->clear();
    if (menu_)
        menu_->AttachTo(this, w->menuBar);
    w->menuBar->setVisible(menu_ != nullptr);
    w->LayoutParts();
}

QMenuBar* TForm::MenuBar() const { return menuBar_; }

TWinControl* TForm::ActiveControl() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != Widget())
        return nullptr;
    for (TControl* c = TControl::FromWidget(focus); c; c = c->Parent())
        if (auto* win = dynamic_cast<TWinControl*>(c))
            return win == this ? nullptr : win;
    return nullptr;
}

void TForm::SetActiveControl(TWinControl* control)
{
    if (control)
        control->SetFocus();
}

void TForm::PlaceWindow()
{
    if (positioned_)
        return;
    positioned_ = true;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect area = screen->availableGeometry();
    TForm* main = Application ? Application->MainForm() : nullptr;
    switch (position_) {
    case poScreenCenter:
    case poDefaultPosOnly:
        SetBounds(area.x() + (area.width() - Width()) / 2, area.y() + (area.height() - Height()) / 2, Width(),
                  Height());
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        auto* ownerForm = dynamic_cast<TForm*>(Owner());
        TForm* centre = position_ == poOwnerFormCenter && ownerForm ? ownerForm : main;
        if (centre && centre != this)
            SetBounds(centre->Left() + (centre->Width() - Width()) / 2,
                      centre->Top() + (centre->Height() - Height()) / 2, Width(), Height());
        break;
    }
    default: break;
    }
}

void TForm::SetVisible(bool show)
{
    if (show == Visible())
        return;
    if (show) {
        PlaceWindow();
        TWinControl::SetVisible(true);
        switch (windowState_) {
        case wsMaximized: Widget()->showMaximized(); break;
        case wsMinimized: Widget()->showMinimized(); break;
        default: Widget()->show(); break;
        }
        Widget()->raise();
        Widget()->activateWindow();
    } else {
        TWinControl::SetVisible(false);
    }
}

void TForm::WindowShown()
{
    if (OnShow)
        Application->Guard(this, [this]() { OnShow(this); });
}

void TForm::WindowActivated(bool active)
{
    Application->Guard(this, [&]() {
        if (active && OnActivate)
            OnActivate(this);
        else if (!active && OnDeactivate)
            OnDeactivate(this);
    });
}

bool TForm::CloseQuery()
{
    // Its questions are asked over this form, whichever window was active when it was closed.
    const TDialogOwner owner(this);
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close()
{
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    bool canClose = false;
    Application->Guard(this, [&]() { canClose = CloseQuery(); });
    if (!canClose)
        return;
    TCloseAction action = caHide;
    Application->Guard(this, [&]() {
        if (OnClose)
            OnClose(this, action);
    });
    switch (action) {
    case caNone: return;
    case caMinimize: Widget()->showMinimized(); return;
    case caFree: Release(); [[fallthrough]];
    case caHide:
        if (Application && Application->MainForm() == this) {
            SetVisible(false);
            Application->Terminate();
        } else {
            SetVisible(false);
        }
        return;
    }
}

bool TForm::CloseRequested()
{
    // The window's close button: the close protocol decides; Qt never closes the window itself.
    Close();
    return false;
}

TModalResult TForm::ShowModal()
{
    if (modal_ || Visible())
        throw EInvalidOperation("Cannot make a visible window modal");
    modal_ = true;
    modalResult_ = mrNone;
    Widget()->setWindowModality(Qt::ApplicationModal);
    SetVisible(true);
    QPointer<QWidget> guard = Widget();
    while (guard) {
        // Sleeps until something happens: a result is set or the window goes only in answer to an event.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (!guard)
            break;
        if (modalResult_ != mrNone) {
            // The close protocol runs once a result is set; caNone keeps the window open.
            bool canClose = true;
            Application->Guard(this, [&]() { canClose = CloseQuery(); });
            TCloseAction action = caHide;
            if (canClose)
                Application->Guard(this, [&]() {
                    if (OnClose)
                        OnClose(this, action);
                });
            if (!canClose || action == caNone) {
                modalResult_ = mrNone;
                continue;
            }
            break;
        }
        if (!Widget()->isVisible()) {
            modalResult_ = mrCancel;
            break;
        }
    }
    modal_ = false;
    if (guard) {
        // Hidden while still modal: the window system forgets a modal window only when it hides as one, and
        // a window it did not forget is looked at again after it is gone.
        SetVisible(false);
        Widget()->setWindowModality(Qt::NonModal);
    }
    return modalResult_;
}

void TForm::Release()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [guard = QPointer<QWidget>(Widget()), this]() {
        if (guard)
            Free();
    });
}

void TForm::Free()
{
    if (!destroyed_) {
        destroyed_ = true;
        if (OnDestroy)
            Application->Guard(this, [this]() { OnDestroy(this); });
    }
    delete this;
}

void TForm::DoCreate()
{
    if (OnCreate)
        Application->Guard(this, [this]() { OnCreate(this); });
}

bool TForm::KeyPreviewOn() const { return keyPreview_; }

void TForm::WndProc(TMessage& message)
{
    if (message.Msg == WM_CLOSE) {
        Close();
        return;
    }
    TWinControl::WndProc(message);
}

void TForm::SetCaptionText(std::string_view text)
{
    TControl::SetText(text);
    Widget()->setWindowTitle(ToQString(text));
}

void TForm::SetText(std::string_view text) { SetCaptionText(text); }

void TForm::ReadForm(const std::string& fileName)
{
    TFormReader reader(*this, fileName);
    reader.Read();
    DoCreate();
}

const std::any* TForm::FindHandler(std::string_view name) const
{
    auto it = handlers_.find(name);
    return it == handlers_.end() ? nullptr : &it->second;
}
