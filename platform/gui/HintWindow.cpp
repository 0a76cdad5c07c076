// THintWindow: a tool-tip window painted through its canvas.
#include "platform/gui/HintWindow.h"

#include "platform/gui/Application.h"

#include <QToolTip>
#include <QWidget>

#include <algorithm>

// The window flags make it a frameless tool-tip that shows without taking activation. It starts
// hidden both as a control and as a widget, so ActivateHint has to show both. Without an
// Application the colour falls back to clInfoBk.
THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner)
{
    Widget()->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    Widget()->setAttribute(Qt::WA_ShowWithoutActivating);
    SetVisible(false);
    Widget()->hide();
    SetColor(Application ? Application->HintColor() : clInfoBk);
    Font()->SetColor(clInfoText);
}

// Wraps the hint word by word, splitting at spaces, CR and LF. A word joins the current line
// unless the joined text measures wider than maxWidth. The first word of a line is kept even when
// it alone is wider. Example: "ab cd" where only "ab" fits gives {"ab", "cd"}.
std::vector<std::string> THintWindow::Lines(std::string_view hint, int maxWidth)
{
    TCanvas* c = Canvas();
    // The canvas takes the control's font before measuring, so the widths here match what Paint
    // draws.
    c->Font()->Assign(*Font());
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    // Running once more when i equals the size covers an empty hint and a text ending in a
    // separator; the empty word found then adds nothing.
    while (i <= hint.size()) {
        std::size_t end = hint.find_first_of(" \r\n", i);
        if (end == std::string_view::npos)
            end = hint.size();
        std::string word(hint.substr(i, end - i));
        if (!word.empty()) {
            std::string joined = line.empty() ? word : line + ' ' + word;
            if (!line.empty() && c->TextWidth(joined) > maxWidth) {
                lines.push_back(line);
                line = word;
            } else {
                line = joined;
            }
        }
        // A CR or LF ends the line even when it is empty, so blank lines stay as empty strings.
        if (end < hint.size() && (hint[end] == '\r' || hint[end] == '\n')) {
            lines.push_back(line);
            line.clear();
            // CR LF counts as one break: skipping the LF keeps it from adding a second, empty
            // line.
            if (hint[end] == '\r' && end + 1 < hint.size() && hint[end + 1] == '\n')
                ++end;
        }
        i = end + 1;
    }
    // Adds the unfinished last line. An empty hint still yields one empty line, so the rectangle
    // is one line high.
    if (!line.empty() || lines.empty())
        lines.push_back(line);
    return lines;
}

TRect THintWindow::CalcHintRect(int maxWidth, std::string_view hint)
{
    // Wrapping width is maxWidth less both margins, at least 1; with maxWidth 100 the lines wrap
    // at 94.
    std::vector<std::string> lines = Lines(hint, std::max(maxWidth - 2 * kMargin, 1));
    TCanvas* c = Canvas();
    int width = 0;
    for (const std::string& line : lines)
        width = std::max(width, c->TextWidth(line));
    // Each line is as high as "Wg". Two lines of 13 px at most 80 px wide give Rect(0, 0, 86, 30):
    // the margins add 6 across and 6 − 2 = 4 down, matching Paint's first line at y = 2.
    int height = c->TextHeight("Wg") * static_cast<int>(lines.size());
    return Rect(0, 0, width + 2 * kMargin, height + 2 * kMargin - 2);
}

void THintWindow::ActivateHint(TRect rect, std::string_view hint)
{
    // The caption is set before the emptiness check because Paint reads the text from it.
    SetCaption(hint);
    if (rect.Width() <= 0 || rect.Height() <= 0 || hint.empty()) {
        ReleaseHandle();
        return;
    }
    SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
    SetVisible(true);
    Widget()->show();
    Widget()->raise();
    // Invalidate repaints with the new caption even when the window was already showing at the
    // same bounds.
    Invalidate();
}

void THintWindow::ReleaseHandle()
{
    SetVisible(false);
    Widget()->hide();
}

// Fills the client area with Color and frames it in clWindowFrame. It draws the text with a clear
// brush and wraps it again at the client width less the margins, so a rectangle from CalcHintRect
// gives the same lines.
void THintWindow::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    c->Brush()->SetColor(clWindowFrame);
    c->FrameRect(r);
    c->Font()->Assign(*Font());
    c->Brush()->SetStyle(bsClear);
    int h = c->TextHeight("Wg");
    int y = kMargin - 1;
    for (const std::string& line : Lines(Caption(), std::max(r.Width() - 2 * kMargin, 1))) {
        c->TextOut(kMargin, y, line);
        y += h;
    }
}

void ShowHintText(TPoint ScreenPos, std::string_view Hint, const TControl* Over, const TRect& Area, int TimeoutMs)
{
    if (Hint.empty()) {
        HideHintText();
        return;
    }
    // An area with zero or negative width or height becomes a null QRect.
    const QRect area = Area.Width() > 0 && Area.Height() > 0 ? ToQRect(Area) : QRect();
    QToolTip::showText(QPoint(ScreenPos.X, ScreenPos.Y), ToQString(Hint), Over ? Over->Widget() : nullptr, area,
                       TimeoutMs);
}

void HideHintText() { QToolTip::hideText(); }
