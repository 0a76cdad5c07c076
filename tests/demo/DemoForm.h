// The demo window: a form read from Demo.form with a custom-drawn text control (caret, scroll bar, wheel).
#pragma once

#include "platform/gui/Application.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FormReader.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

#include <algorithm>
#include <string>
#include <vector>

// A small text control: typed characters append to the last line, Enter starts a line, Backspace deletes.
// It shows the caret at the end of the text while focused, and a vertical bar over its lines.
class TDemoEditor : public TCustomControl {
public:
    // Tab stop lets the control take focus from the keyboard. Its window styles come from the
    // CreateParams override below.
    explicit TDemoEditor(TComponent* AOwner) : TCustomControl(AOwner)
    {
        SetTabStop(true);
        RecreateWnd();
    }

    // Lines always holds at least one line: it starts with one empty line and Backspace never
    // removes the last one. Lines.back() in KeyPress and PlaceCaret relies on this.
    std::vector<std::string> Lines{std::string()};
    // Index of the line drawn at the top. It is always taken back from SetScrollInfo, so it stays
    // inside the range the bar allows.
    int TopLine = 0;
    // Keeps wheel movement smaller than one WHEEL_DELTA notch from one wheel event to the next.
    int WheelRemainder = 0;
    // Fires after typing changed the lines.
    TNotifyEvent OnChange;

    // The canvas gets the control's font first so measuring matches painting. "Wg" spans ascent
    // and descent. The minimum of 1 keeps the division in UpdateBar from dividing by zero.
    int LineHeight()
    {
        Canvas()->Font()->Assign(*Font());
        return std::max(Canvas()->TextHeight("Wg"), 1);
    }
    std::string Text() const
    {
        // Joins lines with CR LF and adds none after the last one. {"a","b"} gives "a\r\nb", and
        // the single starting empty line gives "".
        std::string s;
        for (std::size_t i = 0; i < Lines.size(); ++i)
            s += (i ? "\r\n" : "") + Lines[i];
        return s;
    }
    // The range covers one step per line, and the page is the number of whole lines that fit, at
    // least 1. For example, a client height of 100 with 16-pixel lines gives a page of 6.
    // SIF_DISABLENOSCROLL keeps the bar visible but disabled when everything fits.
    void UpdateBar()
    {
        SCROLLINFO si;
        si.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = static_cast<int>(Lines.size()) - 1;
        si.nPage = static_cast<UINT>(std::max(ClientHeight() / LineHeight(), 1));
        si.nPos = TopLine;
        TopLine = SetScrollInfo(Handle(), SB_VERT, si, true);
    }
    void PlaceCaret()
    {
        Canvas()->Font()->Assign(*Font());
        // The caret goes after the last line's text, at the same 2-pixel offset Paint uses. Its
        // row counts from TopLine, so when the last line is below the view, the caret lies below
        // the client area.
        int y = (static_cast<int>(Lines.size()) - 1 - TopLine) * LineHeight();
        SetCaretPos(2 + Canvas()->TextWidth(Lines.back()), y);
    }

protected:
    void CreateParams(TCreateParams& params) override
    {
        TCustomControl::CreateParams(params);
        params.Style |= WS_VSCROLL;
        params.ExStyle |= WS_EX_CLIENTEDGE;
    }
    void Paint() override
    {
        TCanvas* c = Canvas();
        // The background is cleared first, then lines from TopLine downward are drawn. Lines past
        // the bottom are still drawn and clipped.
        c->Brush()->SetColor(Color());
        c->FillRect(ClientRect());
        c->Font()->Assign(*Font());
        int h = LineHeight();
        for (int i = TopLine; i < static_cast<int>(Lines.size()); ++i)
            c->TextOut(2, (i - TopLine) * h, Lines[static_cast<std::size_t>(i)]);
    }
    void KeyPress(char& key) override
    {
        // The base handler runs first, so an OnKeyPress handler can change the key before it is
        // used here.
        TCustomControl::KeyPress(key);
        if (key == '\r')
            Lines.emplace_back();
        else if (key == '\b') {
            if (!Lines.back().empty())
                Lines.back().pop_back();
            else if (Lines.size() > 1)
                Lines.pop_back();
        } else if (static_cast<unsigned char>(key) >= 32)
            Lines.back() += key;
        else
            return;
        // The bar is updated before the caret because UpdateBar can move TopLine, which PlaceCaret
        // uses.
        UpdateBar();
        PlaceCaret();
        Invalidate();
        if (OnChange)
            OnChange(this);
    }
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override
    {
        TCustomControl::MouseDown(button, shift, x, y);
        // Clicking takes focus, and the WM_SETFOCUS branch then creates the caret.
        SetFocus();
    }
    bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override
    {
        // If the base handler dealt with the wheel, nothing scrolls here.
        if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
            return true;
        WheelRemainder += wheelDelta;
        // Integer division truncates toward zero, so the remainder keeps the wheel's sign. Two
        // 60-unit steps give 0 notches with 60 left, then 1 notch with 0 left. Each notch moves 3
        // lines, and positive deltas scroll up.
        int notches = WheelRemainder / WHEEL_DELTA;
        WheelRemainder %= WHEEL_DELTA;
        ScrollTo(TopLine - notches * 3);
        return true;
    }
    void WndProc(TMessage& m) override
    {
        switch (m.Msg) {
        case WM_SETFOCUS:
            // The caret is 2 pixels wide and one line tall. It exists only while focused, and
            // WM_KILLFOCUS destroys it.
            CreateCaret(Handle(), 2, LineHeight());
            PlaceCaret();
            ShowCaret(Handle());
            break;
        case WM_KILLFOCUS: DestroyCaret(); break;
        case WM_VSCROLL:
            switch (LoWord(m.WParam)) {
            case SB_LINEUP: ScrollTo(TopLine - 1); break;
            case SB_LINEDOWN: ScrollTo(TopLine + 1); break;
            case SB_THUMBTRACK:
            // The thumb position is the high word of WParam read as a signed 16-bit value.
            case SB_THUMBPOSITION: ScrollTo(static_cast<SHORT>(HiWord(m.WParam))); break;
            default: break;
            }
            // Scroll messages are fully handled here and never reach the base WndProc.
            return;
        case WM_SIZE: UpdateBar(); break;
        default: break;
        }
        TCustomControl::WndProc(m);
    }

private:
    // Sets only the position. SetScrollInfo returns the clamped value, so a request like -3 at the
    // top becomes 0.
    void ScrollTo(int line)
    {
        SCROLLINFO si;
        si.fMask = SIF_POS;
        si.nPos = line;
        TopLine = SetScrollInfo(Handle(), SB_VERT, si, true);
        PlaceCaret();
        Invalidate();
    }
};

// The private message that adds a list entry (WParam is the entry's number).
constexpr UINT WM_DEMO_ADD = WM_USER + 100;

class TDemoForm : public TForm {
public:
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* Small1 = nullptr;
    TMenuItem* Large1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TPageControl* Pages = nullptr;
    TListBox* ListBox1 = nullptr;
    TDemoEditor* Editor1 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    std::vector<int> Posted; // numbers of the WM_DEMO_ADD messages, in arrival order
    // Incremented before use, so the first added entry is "Item 1".
    int AddCount = 0;
    TColor PanelColor = static_cast<TColor>(0x00C08000);

    // The resources folder the description is read from.
    static inline std::string Resources = KOVRA_RESOURCES;

    // The editor class, the handlers and the fields are all registered before ReadForm, so the
    // reader can create TDemoEditor and bind each name in Demo.form. The bound fields stay null
    // until ReadForm runs.
    explicit TDemoForm(TComponent* AOwner) : TForm(AOwner)
    {
        RegisterComponentClass<TDemoEditor>("TDemoEditor", "TCustomControl");
        RegisterHandler("FormCreate", &TDemoForm::FormCreate);
        RegisterHandler("FormCloseQuery", &TDemoForm::FormCloseQuery);
        RegisterHandler("Open1Click", &TDemoForm::Open1Click);
        RegisterHandler("Exit1Click", &TDemoForm::Exit1Click);
        RegisterHandler("AddItem1Click", &TDemoForm::AddItem1Click);
        RegisterHandler("ClearList1Click", &TDemoForm::ClearList1Click);
        RegisterHandler("Copy1Click", &TDemoForm::Copy1Click);
        RegisterHandler("Paste1Click", &TDemoForm::Paste1Click);
        RegisterHandler("SizeClick", &TDemoForm::SizeClick);
        RegisterHandler("StatusBar1DrawPanel", &TDemoForm::StatusBar1DrawPanel);
        RegisterHandler("ListBox1DrawItem", &TDemoForm::ListBox1DrawItem);
        RegisterHandler("ListBox1Click", &TDemoForm::ListBox1Click);
        RegisterHandler("Editor1KeyDown", &TDemoForm::Editor1KeyDown);
        BindField(MainMenu1, "MainMenu1");
        BindField(Small1, "Small1");
        BindField(Large1, "Large1");
        BindField(StatusBar1, "StatusBar1");
        BindField(Pages, "Pages");
        BindField(ListBox1, "ListBox1");
        BindField(Editor1, "Editor1");
        ReadForm(Resources + "/forms/Demo.form");
    }

    // Writes to panel 0, so StatusBar1 must be bound and have at least one panel.
    void SetStatus(const std::string& text) { StatusBar1->Panels()->Items(0)->SetText(text); }

    void FormCreate(TObject*)
    {
        // OpenDialog1 is not bound from the description; it is created here, owned by the form.
        // Open1Click depends on this having run.
        OpenDialog1 = new TOpenDialog(this);
        OpenDialog1->Filter = "Text files|*.txt;*.htm|All files|*.*";
        SetStatus("Ready");
        // The owner-drawn panel shows the line count.
        Editor1->OnChange = [this](TObject*) { StatusBar1->Invalidate(); };
    }
    void FormCloseQuery(TObject*, bool& canClose) { canClose = true; }
    void Open1Click(TObject*)
    {
        if (OpenDialog1->Execute())
            SetStatus(OpenDialog1->FileName);
    }
    void Exit1Click(TObject*) { Close(); }
    void AddItem1Click(TObject*) { ListBox1->Items()->Add("Item " + std::to_string(++AddCount)); }
    void ClearList1Click(TObject*) { ListBox1->Items()->Clear(); }
    // The editor's text goes to the clipboard as text; pasted text is typed into the editor, so CR LF
    // starts a line.
    void Copy1Click(TObject*) { Clipboard().SetAsText(Editor1->Text()); }
    void Paste1Click(TObject*)
    {
        // Dropping LF turns each CR LF into one '\r', and so into one new line. Each character
        // goes through WM_CHAR to KeyPress, so OnChange fires once per character. The unsigned
        // cast keeps high bytes from becoming negative.
        for (char c : Clipboard().AsText())
            if (c != '\n')
                Editor1->Perform(WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    void SizeClick(TObject* sender)
    {
        auto* item = static_cast<TMenuItem*>(sender);
        item->SetChecked(true);
        // The sender's Tag is used as the font size.
        Editor1->Font()->SetSize(item->Tag());
    }
    void StatusBar1DrawPanel(TStatusBar* bar, TStatusPanel*, const TRect& rect)
    {
        TCanvas* c = bar->Canvas();
        c->Brush()->SetColor(PanelColor);
        c->FillRect(rect);
        c->Font()->SetColor(clWhite);
        // The clear brush keeps the text from painting a box over the filled colour. The count is
        // redrawn through the OnChange hook set in FormCreate.
        c->Brush()->SetStyle(bsClear);
        c->TextOut(rect.Left + 4, rect.Top + 1, "Lines: " + std::to_string(Editor1->Lines.size()));
    }
    void ListBox1DrawItem(TWinControl*, int index, TRect rect, TOwnerDrawState state)
    {
        TCanvas* c = ListBox1->Canvas();
        c->FillRect(rect);
        // A colour mark before each entry.
        TRect mark = Rect(rect.Left + 2, rect.Top + 4, rect.Left + 14, rect.Bottom - 4);
        c->Brush()->SetColor((state & odSelected) ? clWhite : static_cast<TColor>(0x000080FF));
        c->FillRect(mark);
        c->Brush()->SetStyle(bsClear);
        c->TextOut(rect.Left + 20, rect.Top + 3, ListBox1->Items()->Strings(index));
    }
    void ListBox1Click(TObject*)
    {
        // ItemIndex is below zero when nothing is selected, so the status is left unchanged then.
        int i = ListBox1->ItemIndex();
        if (i >= 0)
            SetStatus(ListBox1->Items()->Strings(i));
    }
    void Editor1KeyDown(TObject*, WORD& key, TShiftState shift)
    {
        // F5 counts as a command of its own and is consumed (no character follows).
        if (key == VK_F5 && shift.Empty()) {
            SetStatus("F5");
            // Zeroing the key consumes F5, but only when pressed with no modifiers.
            key = 0;
        }
    }

protected:
    void WndProc(TMessage& m) override
    {
        // The private message is handled before the base WndProc and never reaches it.
        if (m.Msg == WM_DEMO_ADD) {
            Posted.push_back(static_cast<int>(m.WParam));
            ListBox1->Items()->Add("Posted " + std::to_string(m.WParam));
            return;
        }
        TForm::WndProc(m);
    }
};
