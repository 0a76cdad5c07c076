// The demo window driven off-screen: keys, mouse, menu short-cuts, posted messages, a chained window
// procedure, the clipboard, owner drawing, the caret, scroll bars and the message box for an exception.
#include "GuiEvents.h"
#include "demo/DemoForm.h"

#include "platform/gui/EventBridge.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Ime.h"
#include "platform/gui/Keyboard.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

using guitest::Pump;

class DemoFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->SetTitle("Kovra demo");
        form.reset(new TDemoForm(nullptr));
        form->Show();
        form->Widget()->activateWindow();
        QApplication::setActiveWindow(form->Widget());
        Pump();
        SetDialogResponder([this](TDialogRequest& r) {
            requests.push_back(r);
            if (r.kind == TDialogRequest::Kind::Open) {
                static_cast<TOpenDialog*>(r.dialog)->FileName = "/tmp/picked.txt";
                r.result = 1;
            }
            return true;
        });
    }
    void TearDown() override
    {
        SetDialogResponder(nullptr);
        Application->OnMessage = nullptr;
        form.release()->Free();
        Pump();
    }
    QWidget* EditorKeys() { return form->Editor1->Widget(); }
    QWidget* EditorMouse() { return static_cast<QAbstractScrollArea*>(form->Editor1->Widget())->viewport(); }
    std::string Status() { return form->StatusBar1->Panels()->Items(0)->Text(); }

    std::unique_ptr<TDemoForm> form;
    std::vector<TDialogRequest> requests;
};

TEST_F(DemoFormTest, BuiltFromItsDescription)
{
    EXPECT_EQ(form->Caption(), "Kovra demo");
    EXPECT_EQ(form->Name(), "DemoForm");
    EXPECT_EQ(form->Menu(), form->MainMenu1);
    EXPECT_EQ(form->ListBox1->Items()->Count(), 3);
    EXPECT_EQ(form->StatusBar1->Panels()->Count(), 3);
    EXPECT_EQ(form->StatusBar1->Panels()->Items(1)->Style(), psOwnerDraw);
    EXPECT_EQ(form->Pages->ActivePageIndex(), 0);
    EXPECT_TRUE(form->Large1->Checked());
    // Aligned controls fill the client area: the status bar at the bottom, the pages above it.
    EXPECT_EQ(form->StatusBar1->Top() + form->StatusBar1->Height(), form->ClientHeight());
    EXPECT_EQ(form->Pages->Height(), form->ClientHeight() - form->StatusBar1->Height());
    EXPECT_EQ(Status(), "Ready"); // OnCreate ran
}

TEST_F(DemoFormTest, KeysReachTheCustomControl)
{
    guitest::Type(EditorKeys(), "ab");
    guitest::Key(EditorKeys(), Qt::Key_Return, Qt::NoModifier, "\r");
    guitest::Type(EditorKeys(), "cd");
    guitest::Key(EditorKeys(), Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(form->Editor1->Text(), "ab\r\nc");
    // OnKeyDown consumes F5: the status changes and no character follows.
    guitest::Key(EditorKeys(), Qt::Key_F5);
    EXPECT_EQ(Status(), "F5");
    EXPECT_EQ(form->Editor1->Text(), "ab\r\nc");
    EXPECT_EQ(GetKeyState(VK_F5) & 0x8000, 0);
}

TEST_F(DemoFormTest, MouseClickSelectsAListEntry)
{
    auto* list = static_cast<QListWidget*>(form->ListBox1->Widget());
    QRect r = list->visualItemRect(list->item(2));
    guitest::Click(list->viewport(), r.center());
    Pump();
    EXPECT_EQ(form->ListBox1->ItemIndex(), 2);
    EXPECT_EQ(Status(), "Gamma");
}

TEST_F(DemoFormTest, MenuShortCutsRunTheirItems)
{
    guitest::SystemKey(form->Widget(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(form->ListBox1->Items()->Count(), 4);
    EXPECT_EQ(form->ListBox1->Items()->Strings(3), "Item 1");
    guitest::SystemKey(form->Widget(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->ListBox1->Items()->Count(), 0);
    // Ctrl+O asks the open dialog (answered by the test) and shows the chosen name.
    guitest::SystemKey(form->Widget(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(Status(), "/tmp/picked.txt");
}

TEST_F(DemoFormTest, MenuCopiesAndPastesThroughTheClipboard)
{
    // Copy: the editor's code-page bytes reach other programs as Unicode text with CR LF.
    form->Editor1->Lines = {"\xCF\xF0\xE8\xE2\xE5\xF2", "two"}; // Cyrillic "Privet"
    guitest::SystemKey(form->Widget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442\r\ntwo"));
    EXPECT_EQ(form->ListBox1->Items()->Count(), 3); // Ctrl+C is not Ctrl+Shift+C
    // Paste: another program's text (Unicode, LF line ends) arrives as code-page bytes.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\u0436\nz"));
    form->Editor1->Lines = {"a"};
    guitest::SystemKey(form->Widget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->Editor1->Text(), "a\xE6\r\nz");
}

TEST_F(DemoFormTest, InputMethodTextReachesTheControl)
{
    form->Pages->SetActivePageIndex(1);
    Pump();
    QWidget* w = EditorKeys();
    HWND handle = form->Editor1->Handle();
    // Without handling of its own the control gets the composed text as characters.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\u0436a"));
    QApplication::sendEvent(w, &commit);
    EXPECT_EQ(form->Editor1->Text(),
              "\xE6"
              "a");
    // A control that answers WM_IME_COMPOSITION reads the result string and gets no characters.
    std::string got;
    TWndMethod old = form->Editor1->WindowProc;
    form->Editor1->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_IME_COMPOSITION && (m.LParam & GCS_RESULTSTR)) {
            HIMC context = ImmGetContext(handle);
            got.resize(static_cast<std::size_t>(ImmGetCompositionString(context, GCS_RESULTSTR, nullptr, 0)));
            ImmGetCompositionString(context, GCS_RESULTSTR, got.data(), static_cast<DWORD>(got.size()));
            ImmReleaseContext(handle, context);
            return;
        }
        old(m);
    };
    QApplication::sendEvent(w, &commit);
    form->Editor1->WindowProc = old;
    EXPECT_EQ(got,
              "\xE6"
              "a");
    EXPECT_EQ(form->Editor1->Text(),
              "\xE6"
              "a");
    EXPECT_EQ(ImmGetCompositionString(ImmGetContext(handle), GCS_RESULTSTR, nullptr, 0), 0); // only while delivered
    // The input method places its window where the control says.
    ASSERT_TRUE(ImmSetCompositionWindow(ImmGetContext(handle), Point(30, 15)));
    QInputMethodQueryEvent query(Qt::ImCursorRectangle | Qt::ImEnabled);
    QApplication::sendEvent(w, &query);
    EXPECT_EQ(query.value(Qt::ImCursorRectangle).toRect().topLeft(), EditorMouse()->mapTo(w, QPoint(30, 15)));
    EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
}

TEST_F(DemoFormTest, MenuCaptionsShowShortCutTexts)
{
    TMenuItem* clear = static_cast<TMenuItem*>(form->FindComponent("ClearList1"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->ShortCut(), TextToShortCut("Ctrl+Shift+C"));
    EXPECT_EQ(FromQString(clear->Action()->text()), "C&lear List\tCtrl+Shift+C");
    auto* line = static_cast<TMenuItem*>(form->FindComponent("N1"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->Action()->isSeparator());
    EXPECT_TRUE(line->Action()->text().isEmpty()); // no "-" drawn on the line
    EXPECT_EQ(line->Caption(), "-");
}

TEST_F(DemoFormTest, MenuBarShowsTheTitleItHoldsAfterEscape)
{
    auto* bar = form->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QAction* title = bar->actions().value(0);
    const QRect r = bar->actionGeometry(title);
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    auto highlighted = [&] {
        QImage image = bar->grab(r).toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (highlight & 0xFFFFFF);
        return n;
    };
    form->Editor1->SetFocus();
    Pump();
    EXPECT_EQ(highlighted(), 0);
    // A click opens the title's menu; Escape closes it and leaves the bar holding the keyboard on that
    // title, which it must show as selected.
    guitest::Click(bar, r.center());
    Pump();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    guitest::Key(popup, Qt::Key_Escape);
    Pump();
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(bar->hasFocus());
    EXPECT_GT(highlighted(), r.width() * r.height() / 4);
    // A second Escape gives the keys back to the control that had them.
    guitest::Key(bar, Qt::Key_Escape);
    Pump();
    EXPECT_EQ(highlighted(), 0);
    ASSERT_NE(QApplication::focusWidget(), bar);
    guitest::Type(QApplication::focusWidget(), "qz");
    EXPECT_EQ(form->Editor1->Text(), "qz");
}

// Menu letters with a Cyrillic layout active: the keys give Cyrillic letters, with the window system's codes
// of the keys whose Latin letters the menus name (X key codes: 26 is E, 39 is S).
TEST_F(DemoFormTest, MenuLettersWorkInAnotherKeyboardLayout)
{
    auto cyrillic = [](QWidget* w, unsigned code, QChar typed) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, typed.toUpper().unicode(), Qt::NoModifier, code, 0, 0, QString(typed));
            QApplication::sendEvent(w, &e);
        }
        Pump();
    };
    auto action = [this](const char* name) { return static_cast<TMenuItem*>(form->FindComponent(name))->Action(); };
    auto* bar = form->Widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(form->Small1->Checked());
    // In an open menu: "&Small" on the key of S.
    guitest::Click(bar, bar->actionGeometry(action("View1")).center());
    Pump();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    cyrillic(popup, 39, QChar(0x44B));
    EXPECT_TRUE(form->Small1->Checked());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // In the bar holding the keyboard after Escape: "&Edit" on the key of E opens its menu.
    guitest::Click(bar, bar->actionGeometry(action("File1")).center());
    Pump();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    guitest::Key(QApplication::activePopupWidget(), Qt::Key_Escape);
    Pump();
    ASSERT_TRUE(bar->hasFocus());
    cyrillic(bar, 26, QChar(0x443));
    popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->actions().contains(action("AddItem1")));
    guitest::Key(popup, Qt::Key_Escape);
    guitest::Key(bar, Qt::Key_Escape);
    Pump();
}

// Alt with the letter of a menu title in Cyrillic (a translated menu) opens that menu. The keys come as a
// window system with a Latin layout beside the Cyrillic one gives them to the control: the Latin letter of
// the key's place as the key, the Cyrillic letter as the text, so the window's own short-cuts miss the
// title. A letter of no title changes nothing, and no letter is typed.
TEST_F(DemoFormTest, AltWithTheCyrillicLetterOfAMenuTitleOpensIt)
{
    auto item = [this](const char* name) { return static_cast<TMenuItem*>(form->FindComponent(name)); };
    item("Edit1")->SetCaption("&\xCF\xF0\xE0\xE2\xEA\xE0"); // "&Pravka" in Cyrillic
    Pump();
    const std::string text = form->Editor1->Text();
    auto altKey = [this](int place, QChar typed) {
        guitest::Key(EditorKeys(), place, Qt::AltModifier, QString(typed));
        Pump();
    };
    altKey(Qt::Key_A, QChar(0x444)); // a letter of no title
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    altKey(Qt::Key_G, QChar(0x43F)); // the title's letter, typed in small
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->actions().contains(item("AddItem1")->Action()));
    EXPECT_EQ(static_cast<QMenu*>(popup)->activeAction(), item("AddItem1")->Action());
    EXPECT_EQ(form->Editor1->Text(), text);
    guitest::Key(popup, Qt::Key_Escape);
    Pump();
}

TEST_F(DemoFormTest, RadioItemsOfAGroupUncheckEachOther)
{
    QActionGroup* group = form->Small1->Action()->actionGroup();
    EXPECT_TRUE(group && group->isExclusive()); // drawn with a round mark
    form->Small1->Action()->trigger();
    EXPECT_TRUE(form->Small1->Checked());
    EXPECT_FALSE(form->Large1->Checked());
    EXPECT_EQ(form->Editor1->Font()->Size(), 8);
}

TEST_F(DemoFormTest, PostedMessagesArriveInOrderThroughOnMessage)
{
    std::vector<UINT> seen;
    Application->OnMessage = [&](TMsg& msg, bool& handled) {
        if (msg.message != WM_DEMO_ADD)
            return;
        seen.push_back(static_cast<UINT>(msg.wParam));
        handled = msg.wParam == 2; // the filter may swallow a message
    };
    for (WPARAM i = 1; i <= 4; ++i)
        EXPECT_TRUE(PostMessage(form->Handle(), WM_DEMO_ADD, i, 0));
    EXPECT_TRUE(form->Posted.empty()); // nothing before the loop runs
    Pump();
    EXPECT_EQ(seen, (std::vector<UINT>{1, 2, 3, 4}));
    EXPECT_EQ(form->Posted, (std::vector<int>{1, 3, 4}));
}

TEST_F(DemoFormTest, MessagesForAFreedWindowAreDropped)
{
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    HWND handle = panel->Handle();
    EXPECT_TRUE(PostMessage(handle, WM_USER + 1, 0, 0));
    delete panel;
    Pump(); // must not reach the freed panel
    EXPECT_FALSE(PostMessage(handle, WM_USER + 1, 0, 0));
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 0, 0), 0);
}

TEST_F(DemoFormTest, ChainedWindowProcedureSeesAndFiltersMessages)
{
    std::string chars;
    TWndMethod old = form->Editor1->WindowProc;
    form->Editor1->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_CHAR) {
            chars += static_cast<char>(m.WParam);
            if (m.WParam == 'x')
                return; // swallowed: the control never sees it
        }
        old(m);
    };
    guitest::Type(EditorKeys(), "axb");
    EXPECT_EQ(chars, "axb");
    EXPECT_EQ(form->Editor1->Text(), "ab");
    // Perform goes through the chain too.
    form->Editor1->Perform(WM_CHAR, 'y', 0);
    EXPECT_EQ(form->Editor1->Text(), "aby");
    form->Editor1->WindowProc = old;
    guitest::Type(EditorKeys(), "x");
    EXPECT_EQ(form->Editor1->Text(), "abyx");
}

TEST_F(DemoFormTest, OwnerDrawnPanelIsPaintedByItsHandler)
{
    form->StatusBar1->Repaint();
    QImage image = form->StatusBar1->Widget()->grab().toImage();
    TRect r = form->StatusBar1->PanelRect(1);
    QColor c = image.pixelColor(r.Right - 3, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(FromQColor(c), form->PanelColor);
    // The text panel keeps the bar's colour.
    TRect first = form->StatusBar1->PanelRect(0);
    EXPECT_EQ(FromQColor(image.pixelColor(first.Right - 3, (first.Top + first.Bottom) / 2)), ColorToRGB(clBtnFace));
}

TEST_F(DemoFormTest, CaretFollowsFocus)
{
    form->Pages->SetActivePageIndex(1);
    Pump();
    form->Editor1->SetFocus();
    Pump();
    ASSERT_TRUE(form->Editor1->Focused());
    EXPECT_TRUE(gui::CaretVisible());
    guitest::Type(EditorKeys(), "abc");
    TPoint p;
    EXPECT_TRUE(GetCaretPos(p));
    form->Editor1->Canvas()->Font()->Assign(*form->Editor1->Font());
    EXPECT_EQ(p.X, 2 + form->Editor1->Canvas()->TextWidth("abc"));
    // The caret is drawn inverted at its place.
    QImage image = EditorMouse()->grab().toImage();
    EXPECT_EQ(image.pixelColor(p.X, p.Y + 2), QColor(Qt::black));
    form->Pages->SetActivePageIndex(0);
    form->ListBox1->SetFocus();
    Pump();
    EXPECT_FALSE(gui::CaretVisible());
}

TEST_F(DemoFormTest, WheelAndScrollBarMoveTheView)
{
    form->Pages->SetActivePageIndex(1);
    Pump();
    TDemoEditor* ed = form->Editor1;
    ed->Lines.assign(200, "line");
    ed->UpdateBar();
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(ed->Handle(), SB_VERT, si));
    EXPECT_EQ(si.nMax, 199);
    guitest::Wheel(EditorMouse(), -WHEEL_DELTA);
    EXPECT_EQ(ed->TopLine, 3);
    guitest::Wheel(EditorMouse(), -60);
    EXPECT_EQ(ed->TopLine, 3); // half a notch waits for the other half
    guitest::Wheel(EditorMouse(), -60);
    EXPECT_EQ(ed->TopLine, 6);
    // A line-down request from the bar arrives as WM_VSCROLL.
    ed->Perform(WM_VSCROLL, MakeWParam(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(ed->TopLine, 7);
    EXPECT_EQ(GetScrollPos(ed->Handle(), SB_VERT), 7);
}

TEST_F(DemoFormTest, ExceptionReachingTheLoopIsShownAndTheLoopGoesOn)
{
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Bad thing", "Bad thing."}, {"Done.", "Done."}, {"Why?", "Why?."}, {"Stop!", "Stop!"}, {"", ""}};
    for (const Case& c : cases) {
        requests.clear();
        form->Editor1->OnKeyPress = [&](TObject*, char&) { throw Exception(c.message); };
        guitest::Type(EditorKeys(), "q");
        ASSERT_EQ(requests.size(), 1u) << c.message;
        EXPECT_EQ(requests[0].kind, TDialogRequest::Kind::MessageBox);
        EXPECT_EQ(requests[0].text, c.shown);
        EXPECT_EQ(requests[0].caption, "Kovra demo");
        EXPECT_EQ(requests[0].flags & 0xF0, static_cast<UINT>(MB_ICONERROR));
    }
    // EAbort is silent, and the control keeps working afterwards.
    requests.clear();
    form->Editor1->OnKeyPress = [](TObject*, char&) { Abort(); };
    guitest::Type(EditorKeys(), "q");
    EXPECT_TRUE(requests.empty());
    form->Editor1->OnKeyPress = nullptr;
    guitest::Type(EditorKeys(), "ok");
    EXPECT_EQ(form->Editor1->Text(), "ok"); // the failed key presses added nothing
}

TEST_F(DemoFormTest, DroppedFilesArriveInOrder)
{
    std::vector<std::string> got;
    TPoint at;
    form->Pages->SetActivePageIndex(1);
    Pump();
    form->Editor1->SetAcceptFiles(true);
    form->Editor1->OnDropFiles = [&](TObject*, int x, int y, const std::vector<std::string>& files) {
        got = files;
        at = Point(x, y);
    };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/b.txt"), QUrl::fromLocalFile("/tmp/a.txt")});
    // A drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(7, 9), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(EditorMouse(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(7, 9), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(EditorMouse(), &drop);
    EXPECT_EQ(got, (std::vector<std::string>{"/tmp/b.txt", "/tmp/a.txt"}));
    EXPECT_EQ(at, Point(7, 9));
}

} // namespace
