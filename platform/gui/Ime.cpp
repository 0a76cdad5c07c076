// Input contexts of windowed controls on Qt's input-method events.
#include "platform/gui/Ime.h"

#include "platform/core/Cp1251.h"
#include "platform/gui/Controls.h"
#include "platform/gui/EventBridge.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace {

// A control's composition state: position is in client coordinates, placed records whether it was
// ever set, and font stays empty until ImmSetCompositionFont.
struct Context {
    TPoint position;
    bool placed = false;
    std::optional<QFont> font;
};

// One map for all controls, built on first use. An entry is made by the Imm setters and removed
// only by ForgetInputContext.
std::unordered_map<const TWinControl*, Context>& Contexts()
{
    static std::unordered_map<const TWinControl*, Context> contexts;
    return contexts;
}

// The composed text while WM_IME_COMPOSITION is being handled.
const std::string* g_result = nullptr;

// A context is the control's handle reinterpreted; this turns it back and gives null when no
// control owns the handle.
TWinControl* ControlOf(HIMC context) { return TWinControl::FindControl(reinterpret_cast<HWND>(context)); }

// The input method is asked to query the caret rectangle and font again only when the control has
// the focus.
void TellInputMethod(TWinControl* control)
{
    if (control->Focused())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImFont);
}

} // namespace

HIMC ImmGetContext(HWND handle) { return TWinControl::FindControl(handle) ? reinterpret_cast<HIMC>(handle) : nullptr; }

// There is nothing to free; any non-null context returns true.
bool ImmReleaseContext(HWND, HIMC context) { return context != nullptr; }

// Answers only for GCS_RESULTSTR and only while g_result points at text during dispatch. It
// returns the full byte count even when the copy is cut to bufferLength, so a call with a null
// buffer gives the size needed.
long ImmGetCompositionString(HIMC context, DWORD index, void* buffer, DWORD bufferLength)
{
    if (!ControlOf(context) || index != GCS_RESULTSTR || !g_result)
        return 0;
    if (buffer)
        std::memcpy(buffer, g_result->data(), std::min<std::size_t>(bufferLength, g_result->size()));
    return static_cast<long>(g_result->size());
}

bool ImmSetCompositionWindow(HIMC context, TPoint position)
{
    TWinControl* control = ControlOf(context);
    if (!control)
        return false;
    // operator[] makes the control's entry on first use.
    Context& c = Contexts()[control];
    c.position = position;
    c.placed = true;
    TellInputMethod(control);
    return true;
}

bool ImmSetCompositionFont(HIMC context, const TFont& font)
{
    TWinControl* control = ControlOf(context);
    if (!control)
        return false;
    Contexts()[control].font = font.ToQFont();
    TellInputMethod(control);
    return true;
}

namespace gui {

void DeliverInputMethodText(TWinControl* control, const QInputMethodEvent& event)
{
    // Events that only carry preedit text, with no committed string, deliver nothing.
    if (event.commitString().isEmpty())
        return;
    const std::string text = cp1251::FromUtf8(event.commitString().toStdString());
    bool toDefault;
    {
        // g_result points at the local text only while the message is dispatched. The outer value
        // is restored afterwards, so a nested delivery leaves the outer one intact.
        const std::string* outer = g_result;
        g_result = &text;
        TMessage m{WM_IME_COMPOSITION, 0, GCS_RESULTSTR, 0};
        toDefault = EventBridge::Dispatch(control, m);
        g_result = outer;
    }
    // WM_CHAR follows only when dispatch returned true and the handle still names a control; a
    // handler may have destroyed it.
    if (!toDefault || !TWinControl::FindControl(control->Handle()))
        return;
    for (char ch : text) {
        // Going through unsigned char keeps bytes above 127 from becoming negative WParam values.
        TMessage m{WM_CHAR, static_cast<unsigned char>(ch), 1, 0};
        EventBridge::Dispatch(control, m);
        // The check is repeated after each character, since any WM_CHAR handler may destroy the
        // control.
        if (!TWinControl::FindControl(control->Handle()))
            return;
    }
}

bool AnswerInputMethodQuery(TWinControl* control, QWidget* widget, QInputMethodQueryEvent& event)
{
    auto it = Contexts().find(control);
    bool answered = false;
    // ImEnabled is answered true for every control, even one with no context.
    if (event.queries() & Qt::ImEnabled) {
        event.setValue(Qt::ImEnabled, true);
        answered = true;
    }
    if (it == Contexts().end())
        return answered;
    const Context& c = it->second;
    QWidget* client = control->ClientWidget() ? control->ClientWidget() : widget;
    QFont font = c.font ? *c.font : widget->font();
    // The caret rectangle is given only once a position was placed: it is mapped from the client
    // widget into the widget, 1 px wide and as tall as the font. When no font was set, the
    // widget's font is used for that height.
    if ((event.queries() & Qt::ImCursorRectangle) && c.placed) {
        QPoint at = client->mapTo(widget, QPoint(c.position.X, c.position.Y));
        event.setValue(Qt::ImCursorRectangle, QRect(at, QSize(1, QFontMetrics(font).height())));
        answered = true;
    }
    if ((event.queries() & Qt::ImFont) && c.font) {
        event.setValue(Qt::ImFont, font);
        answered = true;
    }
    return answered;
}

void ForgetInputContext(TWinControl* control) { Contexts().erase(control); }

} // namespace gui
