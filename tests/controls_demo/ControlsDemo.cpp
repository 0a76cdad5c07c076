// The drawn controls' demo: a window with the gradient caption bar, both collapsible splitters (one
// collapsed), four rounded buttons (plain, hovered, pressed, ellipse) and the colour picker with its pop-up
// open on the comb; a second window shows the inactive caption. Run by hand or under Xvfb for a screenshot
// (with "plain": nothing pressed or opened).
#include "controls/ColorPicker.h"
#include "controls/GradientCaption.h"
#include "controls/obrSplitter.h"
#include "controls/tavRoundedButton.h"

#include "platform/gui/Application.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <string>

namespace {

// Creates a panel docked by align. The size becomes the width for alLeft or alRight and the height
// for any other docking except alClient, where it is ignored because the panel takes the room that
// is left.
TPanel* MakePanel(TWinControl* parent, TAlign align, int size, TColor color, const char* caption)
{
    auto* p = new TPanel(parent);
    p->SetParent(parent);
    p->SetAlign(align);
    if (align == alLeft || align == alRight)
        p->SetWidth(size);
    else if (align != alClient)
        p->SetHeight(size);
    p->SetColor(color);
    p->SetCaption(caption);
    return p;
}

// Creates a 10-pixel splitter placed at offset at. For alLeft, at is a left edge and the bar is
// vertical; for every other align it is a top edge and the bar is horizontal. Callers pass the
// size of the panel created just before, so the splitter starts where that panel ends.
TobrSplitter* MakeSplitter(TWinControl* parent, TAlign align, int at)
{
    auto* s = new TobrSplitter(parent);
    s->SetParent(parent);
    s->SetAlign(align);
    if (align == alLeft)
        s->SetLeft(at), s->SetWidth(10);
    else
        s->SetTop(at), s->SetHeight(10);
    s->MinSize = 1;
    return s;
}

// Fills the caption bar's three texts: company, application name and the document text exactly as
// passed, so the leading " - " comes from the caller.
TGradientCaption* MakeCaption(TForm* form, const char* document)
{
    auto* cap = new TGradientCaption(form);
    cap->CompanyText()->SetCaption("Brem");
    cap->CompanyText()->SetFontKind(fkSystemBI);
    cap->AppNameText()->SetCaption("Kovra 16");
    cap->AppNameText()->SetFontKind(fkSystemB);
    cap->CaptionText()->SetCaption(document);
    cap->SetColorLeftActive(clSilver);
    return cap;
}

void Send(QWidget* w, QEvent::Type type, QPoint p)
{
    // Enter events carry no position, so a plain QEvent of that type is sent and p is unused.
    if (type == QEvent::Enter) {
        QEvent e(type);
        QApplication::sendEvent(w, &e);
        return;
    }
    // Every other type becomes a left-button mouse event at p in widget coordinates, with the
    // global position worked out by mapToGlobal.
    QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Application->Initialize();
    Application->SetTitle("Kovra controls demo");

    // The second window is created and shown before the main form, so the main form is the window
    // shown last.
    auto* inactive = new TForm(nullptr);
    inactive->SetBounds(560, 500, 380, 140);
    MakeCaption(inactive, " - inactive.txt");
    MakePanel(inactive, alClient, 0, clBtnFace, "Another window (inactive)");

    auto* form = new TForm(nullptr);
    form->SetBounds(30, 30, 760, 440);
    MakeCaption(form, " - readme.txt");
    // Creation order sets the layout: the 177-wide Files panel, then the splitter at 177 right
    // after it, then the client panel in the rest. The right side repeats this top-down with 90.
    MakePanel(form, alLeft, 177, clWindow, "Files");
    MakeSplitter(form, alLeft, 177);
    TPanel* right = MakePanel(form, alClient, 0, clBtnFace, "");
    MakePanel(right, alTop, 90, clWindow, "Folders (collapsed)");
    TobrSplitter* collapsed = MakeSplitter(right, alTop, 90);
    TPanel* body = MakePanel(right, alClient, 0, clBtnFace, "");

    const char* captions[] = {"OK", "Cancel", "Paste as Line", "Paste as autoselect"};
    const int widths[] = {81, 81, 121, 129};
    TtavRoundedButton* buttons[4];
    // x moves on by each width plus a 12-pixel gap, placing the buttons at 20, 113, 206 and 339.
    int x = 20;
    for (int i = 0; i < 4; ++i) {
        auto* b = new TtavRoundedButton(body);
        b->SetParent(body);
        b->SetBounds(x, 30, widths[i], 27);
        b->SetColor(static_cast<TColor>(0xC9BAB4));
        b->SetCaption(captions[i]);
        if (i == 3)
            b->SetShape(rbsOctagon);
        buttons[i] = b;
        x += widths[i] + 12;
    }
    auto* picker = new TColorPickerButton(body);
    picker->SetParent(body);
    picker->SetBounds(20, 90, 45, 22);
    picker->SetCustomText("More...");
    picker->SetFlat(true);
    picker->SetTransparent(false);
    picker->SetSelectionColor(clWhite);

    inactive->Show();
    form->Show();
    // The top splitter of the right side is switched to its maximized state only after both forms
    // are shown.
    collapsed->SetMaximized(true);
    // "plain" leaves the buttons and the picker as they start, for trying them by hand.
    if (argc > 1 && std::string(argv[1]) == "plain")
        return QApplication::exec();
    // The events are sent 300 ms after exec starts, with the event loop running. The by-reference
    // capture holds because main's locals outlive exec. Button 1 only receives Enter. Button 2
    // receives Enter and then a press at (40, 13), inside its 121×27 bounds, with no release.
    // Buttons 0 and 3 are left alone.
    QTimer::singleShot(300, [&]() {
        Send(buttons[1]->Widget(), QEvent::Enter, QPoint());
        Send(buttons[2]->Widget(), QEvent::Enter, QPoint());
        Send(buttons[2]->Widget(), QEvent::MouseButtonPress, QPoint(40, 13));
        picker->SetDroppedDown(true);
        TColorPopup* popup = picker->Popup();
        // The popup's layout is read only after SetDroppedDown(true). The custom-text area gets a
        // full press and release 5 px right and 3 px down from its corner. The comb then gets a
        // press with no release.
        const TRect custom = popup->Layout().customRect;
        popup->MouseDown(Point(custom.Left + 5, custom.Top + 3));
        popup->MouseUp(Point(custom.Left + 5, custom.Top + 3));
        const TRect comb = popup->Layout().comb;
        popup->MouseDown(Point(comb.Left + 63 + 20, comb.Top + 63));
    });
    return QApplication::exec();
}
