// The input method: text composed in it reaches a control as WM_IME_COMPOSITION with GCS_RESULTSTR, and
// the control places the composition window and sets its font through the input context.
#pragma once

#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"

#include <string>

class QWidget;
class QInputMethodEvent;
class QInputMethodQueryEvent;
class TWinControl;

// LParam bits of WM_IME_COMPOSITION and the WM_IME_NOTIFY code for an open-status change.
enum : DWORD { GCS_COMPSTR = 0x0008, GCS_RESULTSTR = 0x0800 };
enum : WPARAM { IMN_SETOPENSTATUS = 0x0008 };

struct TInputContext;
using HIMC = TInputContext*;

// The input context of a windowed control; null for an unknown handle.
HIMC ImmGetContext(HWND handle);
bool ImmReleaseContext(HWND handle, HIMC context);
// GCS_RESULTSTR: the composed text being delivered (Windows-1251 bytes, no NUL). Returns its byte
// count and copies at most bufferLength bytes when buffer is given; 0 outside WM_IME_COMPOSITION.
long ImmGetCompositionString(HIMC context, DWORD index, void* buffer, DWORD bufferLength);
// The composition window's place (client coordinates) and font, told to the desktop's input method.
bool ImmSetCompositionWindow(HIMC context, TPoint position);
bool ImmSetCompositionFont(HIMC context, const TFont& font);

namespace gui {
// Delivers committed text from the input method to a control: WM_IME_COMPOSITION first; when the
// control leaves it to the default handling, the bytes follow as WM_CHAR messages.
void DeliverInputMethodText(TWinControl* control, const QInputMethodEvent& event);
// Answers the input method's questions about the caret rectangle and font; false when not answered.
bool AnswerInputMethodQuery(TWinControl* control, QWidget* widget, QInputMethodQueryEvent& event);
// The control is going away.
void ForgetInputContext(TWinControl* control);
} // namespace gui
