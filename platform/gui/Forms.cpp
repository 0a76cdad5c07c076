// Forms: the top-level window with menu bar and client area, placement, modal loop and close protocol.
#include "platform/gui/Forms.h"

#include "platform/gui/Application.h"
#include "platform/gui/EventBridge.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/Menus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace gui {

// The window of a form: menu bar on top, the client area below it.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm* form) : form_(form) {}
    QMenuBar* menuBar = nullptr;
    QWidget* client = nullptr;

    void LayoutParts()
    {
        int top = 0;
        if (menuBar && !menuBar->isHidden()) {
            top = menuBar->sizeHint().height();
            menuBar->setGeometry(0, 0, width(), top);
        }
        if (client)
            client->setGeometry(0, top, width(), std::max(height() - top, 0));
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
        else if (event->type() == QEvent::WindowStateChange)
            form_->WindowStateChanged();
    }

private:
    TForm* form_;
};

} // namespace gui

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner)
{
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
    Qt::WindowFlags flags = Qt::Window;
    switch (style) {
    case bsNone: flags |= Qt::FramelessWindowHint; break;
    case bsDialog: flags = Qt::Dialog; break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool; break;
    default: break;
    }
    bool shown = Widget()->isVisible();
    Widget()->setWindowFlags(flags);
    if (style == bsDialog || style == bsSingle || style == bsToolWindow)
        Widget()->setFixedSize(Width(), Height());
    else
        Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Widget()->setMinimumSize(0, 0);
    if (shown)
        Widget()->show();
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
        w->menuBar = new QMenuBar(w);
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
        Widget()->setWindowModality(Qt::NonModal);
        SetVisible(false);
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
