// Standard controls on Qt widgets; their Qt signals become the class library's events.
#include "platform/gui/StdCtrls.h"

#include "platform/core/StringList.h"
#include "platform/gui/Application.h"
#include "platform/gui/EventBridge.h"
#include "platform/gui/SharedStyle.h"
#include "platform/gui/WidgetStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionComplex>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Runs an event handler from a Qt signal: exceptions go to the application as from the event loop.
template <class F>
void Fire(TObject* sender, F&& f)
{
    // Fire lets the application receive an exception from an event handler rather than having it
    // cross Qt's signal dispatch.
    Application->Guard(sender, std::forward<F>(f));
}

TForm* FormOf(TControl* control)
{
    // The walk starts at the control itself, so a form finds itself. A control with no form above
    // it gets nullptr.
    for (TControl* c = control; c; c = c->Parent())
        if (auto* form = dynamic_cast<TForm*>(c))
            return form;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner), label_(new QLabel)
{
    ClicksOnRelease = true;
    label_->setTextFormat(Qt::PlainText);
    AttachWidget(label_);
    // The label takes its parent's colour and fills no background, so the parent shows through it.
    SetParentColor(true);
    label_->setAutoFillBackground(false);
    ApplyAlignment();
}

std::string TLabel::GetText() const { return TControl::GetText(); }

void TLabel::SetText(std::string_view text)
{
    // The raw caption, ampersands included, is kept for GetText; only the shown text is changed.
    TControl::SetText(text);
    // "&" marks an accelerator in a label's caption; "&&" shows one "&".
    QString shown = ToQString(text);
    // "&&" is parked as \x01 so that removing the single marks spares it. "Save && &Quit" shows as
    // "Save & Quit".
    shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    shown.remove(QLatin1Char('&'));
    shown.replace(QChar(1), QLatin1Char('&'));
    label_->setText(shown);
    // A size fitted to the text only happens while AdjustSize's conditions hold.
    AdjustSize();
}

void TLabel::ApplyAlignment()
{
    Qt::Alignment a = alignment_ == taCenter         ? Qt::AlignHCenter
                      : alignment_ == taRightJustify ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    a |= layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    label_->setAlignment(a);
}

void TLabel::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    ApplyAlignment();
}

void TLabel::SetLayout(TTextLayout layout)
{
    layout_ = layout;
    ApplyAlignment();
}

void TLabel::SetWordWrap(bool on)
{
    wordWrap_ = on;
    label_->setWordWrap(on);
    AdjustSize();
}

void TLabel::SetAutoSize(bool on)
{
    autoSize_ = on;
    AdjustSize();
}

void TLabel::SetTransparent(bool on) { transparent_ = on; }

void TLabel::AdjustSize()
{
    // Auto size applies only to an unwrapped label that is not aligned. The label keeps its left
    // and top and takes Qt's size hint.
    if (!autoSize_ || wordWrap_ || Align() != alNone)
        return;
    QSize size = label_->sizeHint();
    SetBounds(Left(), Top(), size.width(), size.height());
}

// ---------------------------------------------------------------- buttons

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner), button_(new QPushButton)
{
    AttachWidget(button_);
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
    // Qt's click signal is routed through Click so that ModalResult handling runs for mouse and
    // keyboard presses alike.
    QObject::connect(button_, &QPushButton::clicked, [this]() { Fire(this, [this]() { Click(); }); });
}

void TButton::Click()
{
    // The form's modal result is set before the base class's Click runs.
    if (ModalResult != mrNone)
        if (TForm* form = FormOf(this))
            form->SetModalResult(ModalResult);
    TWinControl::Click();
}

void TButton::WndProc(TMessage& message)
{
    if (message.Msg == CM_DIALOGKEY) {
        // Enter clicks the default button and Escape clicks the cancel button. Result 1 tells the
        // sender the key was taken. Other dialog keys return without reaching the base class.
        if ((message.WParam == VK_RETURN && Default()) || (message.WParam == VK_ESCAPE && Cancel)) {
            Click();
            message.Result = 1;
        }
        return;
    }
    TWinControl::WndProc(message);
}

std::string TButton::GetText() const { return TControl::GetText(); }

void TButton::SetText(std::string_view text)
{
    TControl::SetText(text);
    button_->setText(ToQString(text));
}

void TButton::SetDefault(bool on)
{
    default_ = on;
    button_->setDefault(on);
    // The button is made both default and auto-default, so Enter in the dialog presses it.
    button_->setAutoDefault(on);
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    struct KindInfo {
        const char* caption;
        TModalResult result;
    };
    // The table is indexed by kind, so its entries must follow the order of TBitBtnKind. Entry 0
    // is never read, because bkCustom returns first.
    static const KindInfo kinds[] = {{"", mrNone},          {"OK", mrOk},       {"Cancel", mrCancel},
                                     {"&Help", mrNone},     {"&Yes", mrYes},    {"&No", mrNo},
                                     {"&Close", mrNone},    {"Abort", mrAbort}, {"&Retry", mrRetry},
                                     {"&Ignore", mrIgnore}, {"&All", mrAll}};
    if (kind == bkCustom)
        return;
    SetText(kinds[kind].caption);
    ModalResult = kinds[kind].result;
    if (kind == bkOK || kind == bkYes)
        SetDefault(true);
    if (kind == bkCancel || kind == bkNo)
        Cancel = true;
}

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner), edit_(new QLineEdit)
{
    AttachWidget(edit_);
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
    // Qt emits textChanged for text set by code as well as typed text, so OnChange also runs after
    // SetText.
    QObject::connect(edit_, &QLineEdit::textChanged, [this]() {
        Modified = true;
        Fire(this, [this]() {
            if (OnChange)
                OnChange(this);
        });
    });
}

std::string TEdit::GetText() const { return FromQString(edit_->text()); }

void TEdit::SetText(std::string_view text)
{
    // Setting the same text does nothing: OnChange does not run and Modified keeps its value.
    if (GetText() == text)
        return;
    edit_->setText(ToQString(text));
    // This comes after setText because the textChanged handler has just set Modified to true.
    Modified = false;
}

// 32767 is QLineEdit's default limit and stands for "no limit" (0). SetMaxLength(0) therefore
// reads back 0, and so does SetMaxLength(32767).
int TEdit::MaxLength() const { return edit_->maxLength() == 32767 ? 0 : edit_->maxLength(); }
void TEdit::SetMaxLength(int length) { edit_->setMaxLength(length > 0 ? length : 32767); }
bool TEdit::ReadOnly() const { return edit_->isReadOnly(); }
void TEdit::SetReadOnly(bool on) { edit_->setReadOnly(on); }

void TEdit::SetPasswordChar(char c)
{
    passwordChar_ = c;
    // Any non-zero character switches to password echo. Qt shows its own mask character, not c.
    edit_->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

// With no selection, the cursor position counts as the selection start.
int TEdit::SelStart() const { return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition(); }
void TEdit::SetSelStart(int start) { edit_->setCursorPosition(start); }
int TEdit::SelLength() const { return static_cast<int>(edit_->selectedText().size()); }
void TEdit::SetSelLength(int length) { edit_->setSelection(SelStart(), length); }
std::string TEdit::SelText() const { return FromQString(edit_->selectedText()); }
void TEdit::SelectAll() { edit_->selectAll(); }

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner), edit_(new QPlainTextEdit)
{
    AttachWidget(edit_);
    // Tab moves on to the next control, as from an edit; a memo types no tabs.
    edit_->setTabChangesFocus(true);
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 185, 89);
    SetScrollBars(ssNone);
    gui::StringsAccess a;
    QPlainTextEdit* e = edit_;
    // The lines are the document's blocks.
    a.count = [e]() {
        // An empty document still has one block, which counts as no lines. "a\n" has two blocks
        // and so two lines, the second empty.
        int n = e->document()->blockCount();
        return (n == 1 && e->document()->isEmpty()) ? 0 : n;
    };
    a.get = [e](int i) { return FromQString(e->document()->findBlockByNumber(i).text()); };
    a.put = [e](int i, const std::string& s) {
        // Selecting the block and then moving to its start and end selects the block's text
        // without its line separator, so only that text is replaced.
        QTextCursor c(e->document()->findBlockByNumber(i));
        c.select(QTextCursor::BlockUnderCursor);
        c.movePosition(QTextCursor::StartOfBlock);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(ToQString(s));
    };
    a.insert = [e](int i, const std::string& s) {
        QTextDocument* d = e->document();
        int n = (d->blockCount() == 1 && d->isEmpty()) ? 0 : d->blockCount();
        // Into an empty memo, the line becomes the whole text, so no leading empty line appears.
        if (n == 0) {
            e->setPlainText(ToQString(s));
            return;
        }
        QTextCursor c(d);
        // An index at or past the end appends after a new separator. Otherwise the line and a
        // separator go in before line i, so inserting "x" at 1 into "a", "b" gives "a", "x", "b".
        if (i >= n) {
            c.movePosition(QTextCursor::End);
            c.insertText(QStringLiteral("\n") + ToQString(s));
        } else {
            c = QTextCursor(d->findBlockByNumber(i));
            c.insertText(ToQString(s) + QStringLiteral("\n"));
        }
    };
    a.remove = [e](int i) {
        QTextDocument* d = e->document();
        QTextBlock b = d->findBlockByNumber(i);
        QTextCursor c(b);
        if (b.next().isValid()) {
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        } else if (b.previous().isValid()) {
            c.movePosition(QTextCursor::PreviousBlock);
            c.movePosition(QTextCursor::EndOfBlock);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        } else {
            c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        }
        c.removeSelectedText();
    };
    a.clear = [e]() { e->clear(); };
    lines_ = std::make_unique<gui::WidgetStrings>(std::move(a));
    // This also fires for text set by code, so SetText runs OnChange.
    QObject::connect(edit_, &QPlainTextEdit::textChanged, [this]() {
        Fire(this, [this]() {
            if (OnChange)
                OnChange(this);
        });
    });
}

TMemo::~TMemo() = default;

std::vector<std::string> TMemo::VisualLines() const
{
    std::vector<std::string> lines;
    QTextDocument* doc = edit_->document();
    if (doc->isEmpty())
        return lines;
    // Each line broken as the window breaks it: at word boundaries within the viewport's width.
    // A window not shown yet has had no resize: its viewport is estimated from its own width.
    int viewport = edit_->viewport()->width();
    // Once the memo is visible, the viewport width is used as it is. Before that, the estimate
    // subtracts the frame on both sides and an always-shown vertical bar.
    if (!edit_->isVisible()) {
        viewport = edit_->width() - 2 * edit_->frameWidth();
        if (edit_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
            viewport -= edit_->verticalScrollBar()->sizeHint().width();
    }
    // The document margin on both sides is taken off, and the width is at least 1, so a tiny memo
    // still breaks into lines.
    const qreal width = std::max<qreal>(1, viewport - 2 * doc->documentMargin());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        // Without word wrap, each block is one line, exactly as stored.
        if (!wordWrap_ || text.isEmpty()) {
            lines.push_back(FromQString(text));
            continue;
        }
        QTextLayout layout(text, edit_->font());
        QTextOption option;
        // A word longer than the width is broken inside the word.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(width);
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            lines.push_back(FromQString(text.mid(line.textStart(), line.textLength())));
        }
    }
    return lines;
}

std::string TMemo::GetText() const
{
    // Lines end with CR LF in the text of a memo.
    std::string s = FromQString(edit_->toPlainText());
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Every LF gains a CR before it: "a\nb" reads back as "a\r\nb".
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void TMemo::SetText(std::string_view text)
{
    std::string s;
    s.reserve(text.size());
    // Every CR is dropped, so "a\r\nb" becomes "a\nb". A lone CR does not start a line.
    for (char c : text)
        if (c != '\r')
            s += c;
    edit_->setPlainText(ToQString(s));
}

bool TMemo::ReadOnly() const { return edit_->isReadOnly(); }
void TMemo::SetReadOnly(bool on) { edit_->setReadOnly(on); }

void TMemo::SetWordWrap(bool on)
{
    wordWrap_ = on;
    edit_->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle style)
{
    scrollBars_ = style;
    // Each bar is either always on or always off; none appears only when needed.
    edit_->setHorizontalScrollBarPolicy(style == ssHorizontal || style == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                                 : Qt::ScrollBarAlwaysOff);
    edit_->setVerticalScrollBarPolicy(style == ssVertical || style == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                             : Qt::ScrollBarAlwaysOff);
}

void TMemo::Clear() { edit_->clear(); }

// ---------------------------------------------------------------- check box, radio button

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner), box_(new QCheckBox)
{
    AttachWidget(box_);
    SetTabStop(true);
    SetBounds(0, 0, 97, 17);
    // stateChanged also fires for SetChecked and SetState, so code that changes the box clicks it
    // too.
    QObject::connect(box_, &QCheckBox::stateChanged, [this]() { Fire(this, [this]() { Click(); }); });
}

bool TCheckBox::Checked() const { return box_->checkState() == Qt::Checked; }
void TCheckBox::SetChecked(bool on) { box_->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

TCheckBoxState TCheckBox::State() const
{
    switch (box_->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

void TCheckBox::SetState(TCheckBoxState state)
{
    box_->setCheckState(state == cbChecked ? Qt::Checked : state == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

bool TCheckBox::AllowGrayed() const { return box_->isTristate(); }
void TCheckBox::SetAllowGrayed(bool on) { box_->setTristate(on); }
std::string TCheckBox::GetText() const { return TControl::GetText(); }

void TCheckBox::SetText(std::string_view text)
{
    TControl::SetText(text);
    box_->setText(ToQString(text));
}

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner), button_(new QRadioButton)
{
    AttachWidget(button_);
    SetTabStop(true);
    SetBounds(0, 0, 113, 17);
    QObject::connect(button_, &QRadioButton::toggled, [this](bool on) {
        // Only the button that becomes checked clicks. The one unchecked by exclusivity stays
        // silent.
        if (on)
            Fire(this, [this]() { Click(); });
    });
}

bool TRadioButton::Checked() const { return button_->isChecked(); }
void TRadioButton::SetChecked(bool on) { button_->setChecked(on); }
void TRadioButton::SetAutoExclusive(bool on) { button_->setAutoExclusive(on); }
std::string TRadioButton::GetText() const { return TControl::GetText(); }

void TRadioButton::SetText(std::string_view text)
{
    TControl::SetText(text);
    button_->setText(ToQString(text));
}

// ---------------------------------------------------------------- list box

// Draws owner-drawn items through the list box's DrawItem and sizes them through MeasureItem.
class ListDelegate : public QStyledItemDelegate {
public:
    // The view does not own its delegate: the list widget, its parent, frees it.
    ListDelegate(TCustomListBox* box, QObject* parent) : QStyledItemDelegate(parent), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Standard lists are drawn by Qt. Owner-draw styles go to DrawItem on the box's canvas.
        if (box_->style_ == lbStandard) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        TOwnerDrawState state = 0;
        if (option.state & QStyle::State_Selected)
            state |= odSelected;
        if (option.state & QStyle::State_HasFocus)
            state |= odFocused;
        if (!(option.state & QStyle::State_Enabled))
            state |= odDisabled;
        TCanvas* canvas = box_->canvas_.get();
        // The canvas is bound to Qt's painter only for this item. The brush and font colours are
        // preset so that DrawItem and its default fill use the selection colours.
        canvas->BeginPaint(painter, FromQRect(option.rect));
        canvas->SetFont(*box_->Font());
        canvas->Brush()->SetColor((state & odSelected) ? clHighlight : box_->Color());
        canvas->Font()->SetColor((state & odSelected) ? clHighlightText : box_->Font()->Color());
        // Guard hands a handler's exception to the application, so EndPaint still runs.
        Application->Guard(box_, [&]() { box_->DrawItem(index.row(), FromQRect(option.rect), state); });
        canvas->EndPaint();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (box_->style_ == lbStandard)
            return QStyledItemDelegate::sizeHint(option, index);
        // A fixed style uses ItemHeight for every row. The variable style lets MeasureItem change
        // that starting value for each row.
        int height = box_->itemHeight_;
        if (box_->style_ == lbOwnerDrawVariable)
            Application->Guard(box_, [&]() { box_->MeasureItem(index.row(), height); });
        // The view stretches each entry across itself; a width of its own would make a list whose vertical bar
        // appears later scroll sideways.
        return QSize(1, height);
    }

private:
    TCustomListBox* box_;
};

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), list_(new QListWidget), canvas_(std::make_unique<TCanvas>())
{
    AttachWidget(list_);
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
    // The list widget, as the delegate's parent, frees it.
    list_->setItemDelegate(new ListDelegate(this, list_));
    list_->setUniformItemSizes(false);
    gui::StringsAccess a;
    QListWidget* l = list_;
    a.count = [l]() { return l->count(); };
    a.get = [l](int i) { return FromQString(l->item(i)->text()); };
    a.put = [l](int i, const std::string& s) { l->item(i)->setText(ToQString(s)); };
    a.insert = [this, l](int i, const std::string& s) {
        const QString text = ToQString(s);
        if (sorted_) {
            // A sorted list keeps the order of the platform's list box: letters compared without their case,
            // an item going in after the items that sort equal to it.
            int lo = 0, hi = l->count();
            while (lo < hi) {
                const int mid = (lo + hi) / 2;
                if (QString::compare(l->item(mid)->text(), text, Qt::CaseInsensitive) <= 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            i = lo;
        }
        l->insertItem(i, text);
    };
    // takeItem gives up ownership of the row, so the item is deleted here.
    a.remove = [l](int i) { delete l->takeItem(i); };
    a.clear = [l]() { l->clear(); };
    // Painting is switched off during a batch update and back on after it.
    a.updating = [l](bool on) { l->setUpdatesEnabled(!on); };
    items_ = std::make_unique<gui::WidgetStrings>(std::move(a));
    QObject::connect(list_, &QListWidget::itemClicked, [this]() { Fire(this, [this]() { Click(); }); });
    QObject::connect(list_, &QListWidget::currentRowChanged, [this](int) {
        // Keyboard moves click the list box too, as on the platform.
        if (!list_->underMouse())
            Fire(this, [this]() { Click(); });
    });
}

TCustomListBox::~TCustomListBox() = default;

int TCustomListBox::Count() const { return list_->count(); }
int TCustomListBox::ItemIndex() const { return list_->currentRow(); }

void TCustomListBox::SetItemIndex(int index)
{
    // With signals blocked, selecting from code runs no Click.
    QSignalBlocker block(list_);
    list_->setCurrentRow(index);
    // In single selection, exactly the row at index ends up selected, and -1 clears the selection.
    // In multi-selection, only the current row moves.
    if (!multiSelect_) {
        list_->clearSelection();
        if (index >= 0 && index < list_->count())
            list_->item(index)->setSelected(true);
    }
}

void TCustomListBox::SetMultiSelect(bool on)
{
    multiSelect_ = on;
    list_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TCustomListBox::Selected(int index) const
{
    if (index < 0 || index >= list_->count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return list_->item(index)->isSelected();
}

void TCustomListBox::SetSelected(int index, bool on)
{
    if (index < 0 || index >= list_->count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    list_->item(index)->setSelected(on);
}

// Without multi-selection, SelCount is -1, not the number of selected rows.
int TCustomListBox::SelCount() const { return multiSelect_ ? static_cast<int>(list_->selectedItems().size()) : -1; }

void TCustomListBox::SetSorted(bool on)
{
    sorted_ = on;
    // Texts are sorted stably and written back over the same rows. ResetObjects is then called,
    // because each row now holds another text. Turning sorting off keeps the present order.
    if (on) {
        QStringList texts;
        for (int i = 0; i < list_->count(); ++i)
            texts << list_->item(i)->text();
        std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        for (int i = 0; i < list_->count(); ++i)
            list_->item(i)->setText(texts[i]);
        static_cast<gui::WidgetStrings*>(items_.get())->ResetObjects();
    }
}

void TCustomListBox::SetStyle(TListBoxStyle style)
{
    style_ = style;
    // Uniform sizes let the view take one row's height for every row, which holds only for the
    // fixed style. doItemsLayout asks the delegate again for row sizes.
    list_->setUniformItemSizes(style == lbOwnerDrawFixed);
    list_->doItemsLayout();
    list_->viewport()->update();
}

void TCustomListBox::SetItemHeight(int height)
{
    // A height of 0 or less is ignored.
    itemHeight_ = height > 0 ? height : itemHeight_;
    list_->doItemsLayout();
}

int TCustomListBox::TopIndex() const
{
    // The row at the viewport's top-left corner. An empty list gives 0.
    QListWidgetItem* item = list_->itemAt(0, 0);
    return item ? list_->row(item) : 0;
}

void TCustomListBox::SetTopIndex(int index)
{
    if (index >= 0 && index < list_->count())
        list_->scrollToItem(list_->item(index), QAbstractItemView::PositionAtTop);
}

int TCustomListBox::ItemAtPos(TPoint p, bool existing) const
{
    QListWidgetItem* item = list_->itemAt(p.X, p.Y);
    if (item)
        return list_->row(item);
    // A point over no row gives -1 when existing is set, and otherwise Count, the position past
    // the last row.
    return existing ? -1 : list_->count();
}

TRect TCustomListBox::ItemRect(int index) const
{
    // An index out of range gives an empty rectangle.
    if (index < 0 || index >= list_->count())
        return {};
    return FromQRect(list_->visualItemRect(list_->item(index)));
}

void TCustomListBox::Clear() { items_->Clear(); }

void TCustomListBox::DrawItem(int index, const TRect& rect, TOwnerDrawState state)
{
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    // The fill uses the brush the delegate set for the row, and the text starts 2 pixels in.
    canvas_->FillRect(rect);
    canvas_->TextOut(rect.Left + 2, rect.Top, items_->Strings(index));
}

void TCustomListBox::MeasureItem(int index, int& height)
{
    // Without a handler, the height stays as the delegate passed it.
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

// ---------------------------------------------------------------- combo box

namespace {

// A combo box's parts laid out as forms expect: the arrow button exactly as wide as a vertical
// scroll bar inside a two-pixel frame, and the text one pixel inside that frame, so a client
// width of scroll bar + text + 10 shows the whole text.
class ComboPartsStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        if (control != CC_ComboBox || (part != SC_ComboBoxArrow && part != SC_ComboBoxEditField))
            return QProxyStyle::subControlRect(control, option, part, widget);
        constexpr int frame = 2;
        const QRect r = option->rect;
        // Suppose SM_CXVSCROLL is 17 and the box is 145 x 21. The arrow then covers x 126..142 and
        // y 2..18. The edit field starts at x 3 and is 123 wide. The arrow's width is clamped so
        // it never exceeds the space inside the frame.
        const int arrow = std::clamp(GetSystemMetrics(SM_CXVSCROLL), 0, std::max(r.width() - 2 * frame, 0));
        const QRect arrowRect(r.right() - frame - arrow + 1, r.top() + frame, arrow, r.height() - 2 * frame);
        const QRect rect = part == SC_ComboBoxArrow
                               ? arrowRect
                               : QRect(r.left() + frame + 1, r.top() + frame,
                                       std::max(arrowRect.left() - (r.left() + frame + 1), 0), r.height() - 2 * frame);
        // visualRect mirrors the parts for right-to-left layouts.
        return visualRect(option->direction, r, rect);
    }
};

} // namespace

void TComboBox::SetItemIcon(int Index, HICON Icon)
{
    if (Index >= 0 && Index < combo_->count())
        combo_->setItemIcon(Index, Icon ? *Icon : QIcon());
}

TComboBox::TComboBox(TComponent* AOwner, TComboBoxStyle Style) : TWinControl(AOwner), combo_(new QComboBox)
{
    // All combo boxes share one ComboPartsStyle, which the application owns.
    combo_->setStyle(SharedStyle<ComboPartsStyle>());
    AttachWidget(combo_);
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
    // With NoInsert, pressing Enter in the edit part does not add the typed text as an item.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    SetStyle(Style);
    gui::StringsAccess a;
    QComboBox* c = combo_;
    a.count = [c]() { return c->count(); };
    // Items are stored in shown form and converted on every read and write, so SetFileNameItems
    // can change the conversion.
    a.get = [this, c](int i) { return FromShown(c->itemText(i)); };
    a.put = [this, c](int i, const std::string& s) { c->setItemText(i, ToShown(s)); };
    a.insert = [this, c](int i, const std::string& s) {
        // Inserting must not change the edit text of a drop-down combo.
        QString text = c->currentText();
        bool editable = c->isEditable();
        // Signals are blocked, so inserting runs no OnSelect or OnChange.
        QSignalBlocker block(c);
        int current = c->currentIndex();
        c->insertItem(i, ToShown(s));
        // The current index is restored, shifted by one when the new item goes in before or at it:
        // current 2 with an insert at 1 becomes 3. A combo with no item chosen stays without one.
        // This matters because Qt chooses the first item when one is added to an empty combo.
        if (current < 0 || editable) {
            c->setCurrentIndex(current >= i ? current + 1 : current);
            if (editable)
                c->setEditText(text);
        }
    };
    a.remove = [c](int i) {
        // Removing and clearing keep the text typed in an editable combo.
        QSignalBlocker block(c);
        QString text = c->currentText();
        c->removeItem(i);
        if (c->isEditable())
            c->setEditText(text);
    };
    a.clear = [c]() {
        QSignalBlocker block(c);
        QString text = c->currentText();
        c->clear();
        if (c->isEditable())
            c->setEditText(text);
    };
    items_ = std::make_unique<gui::WidgetStrings>(std::move(a));
    // activated fires only for the user's choice. OnSelect runs, then OnChange, then Click.
    QObject::connect(combo_, &QComboBox::activated, [this](int) {
        Fire(this, [this]() {
            if (OnSelect)
                OnSelect(this);
            if (OnChange)
                OnChange(this);
            Click();
        });
    });
    QObject::connect(combo_, &QComboBox::editTextChanged, [this](const QString&) {
        // A non-editable combo reports changes only through activated.
        if (combo_->isEditable())
            Fire(this, [this]() {
                if (OnChange)
                    OnChange(this);
            });
    });
}

TComboBox::~TComboBox() = default;

int TComboBox::ItemIndex() const
{
    // A typed text that differs from the chosen item's text means no item is chosen. After picking
    // "bar" and typing "foo", the index is -1.
    if (combo_->isEditable() && combo_->currentIndex() >= 0 &&
        combo_->currentText() != combo_->itemText(combo_->currentIndex()))
        return -1;
    return combo_->currentIndex();
}

void TComboBox::SetItemIndex(int index)
{
    QSignalBlocker block(combo_);
    combo_->setCurrentIndex(index);
    // On an editable combo, -1 also empties the edit text.
    if (index < 0 && combo_->isEditable())
        combo_->setEditText(QString());
}

void TComboBox::SetStyle(TComboBoxStyle style)
{
    style_ = style;
    combo_->setEditable(style == csDropDown || style == csSimple);
}

void TComboBox::SetDropDownCount(int count)
{
    dropDownCount_ = count;
    // Qt is always given at least one visible row.
    combo_->setMaxVisibleItems(std::max(count, 1));
}

void TComboBox::SetSorted(bool on)
{
    sorted_ = on;
    if (on) {
        // Unlike the list box, the combo sorts through its model's own comparison.
        combo_->model()->sort(0);
        static_cast<gui::WidgetStrings*>(items_.get())->ResetObjects();
    }
}

// A non-editable combo has no line edit and reports 0.
int TComboBox::MaxLength() const { return combo_->lineEdit() ? combo_->lineEdit()->maxLength() : 0; }

void TComboBox::SetMaxLength(int length)
{
    if (combo_->lineEdit())
        combo_->lineEdit()->setMaxLength(length > 0 ? length : 32767);
}

bool TComboBox::DroppedDown() const { return combo_->view() && combo_->view()->isVisible(); }

void TComboBox::SetDroppedDown(bool on)
{
    if (on) {
        // OnDropDown runs before the list opens, so it can still fill the items.
        if (OnDropDown)
            OnDropDown(this);
        combo_->showPopup();
    } else {
        combo_->hidePopup();
    }
}

void TComboBox::Clear()
{
    items_->Clear();
    SetText("");
}

std::string TComboBox::GetText() const { return FromShown(combo_->currentText()); }

void TComboBox::SetText(std::string_view text)
{
    QSignalBlocker block(combo_);
    if (combo_->isEditable()) {
        combo_->setEditText(ToShown(text));
    } else {
        // A non-editable combo selects the item whose text matches exactly, with case. No match
        // sets the index to -1.
        combo_->setCurrentIndex(combo_->findText(ToShown(text), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    }
}

void TComboBox::SetFileNameItems(bool on)
{
    if (on == fileNames_)
        return;
    QSignalBlocker block(combo_);
    // The texts are read with the old conversion and written back with the new one, so the stored
    // strings stay the same while their shown form changes.
    const std::string text = GetText();
    std::vector<std::string> items;
    for (int i = 0; i < combo_->count(); ++i)
        items.push_back(FromShown(combo_->itemText(i)));
    fileNames_ = on;
    for (int i = 0; i < combo_->count(); ++i)
        combo_->setItemText(i, ToShown(items[static_cast<std::size_t>(i)]));
    if (combo_->isEditable())
        combo_->setEditText(ToShown(text));
}

QString TComboBox::ToShown(std::string_view text) const { return fileNames_ ? PathToQString(text) : ToQString(text); }

std::string TComboBox::FromShown(const QString& text) const
{
    return fileNames_ ? PathFromQString(text) : FromQString(text);
}

// ---------------------------------------------------------------- group box

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner), box_(new QGroupBox)
{
    AttachWidget(box_);
    SetBounds(0, 0, 185, 105);
}

// The group box itself holds the child controls.
QWidget* TGroupBox::ClientWidget() const { return box_; }
std::string TGroupBox::GetText() const { return TControl::GetText(); }

void TGroupBox::SetText(std::string_view text)
{
    TControl::SetText(text);
    box_->setTitle(ToQString(text));
}

// ---------------------------------------------------------------- scroll bar

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner), bar_(new QScrollBar(Qt::Horizontal))
{
    AttachWidget(bar_);
    SetTabStop(true);
    SetBounds(0, 0, 121, 17);
    // The default range is 0..100 with the position at 0.
    SetParams(0, 0, 100);
    QObject::connect(bar_, &QScrollBar::actionTriggered, [this](int action) { Action(action); });
    // Releasing the thumb sends scPosition with the released position and then sets it.
    // scEndScroll then reports whatever position SetPosition left.
    QObject::connect(bar_, &QScrollBar::sliderReleased, [this]() {
        int pos = bar_->sliderPosition();
        Fire(this, [&]() {
            if (OnScroll)
                OnScroll(this, scPosition, pos);
            SetPosition(pos);
            int end = position_;
            if (OnScroll)
                OnScroll(this, scEndScroll, end);
        });
    });
}

void TScrollBar::SetKind(TScrollBarKind kind)
{
    kind_ = kind;
    bar_->setOrientation(kind == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    // The width and height are swapped when the shape does not match the kind: a 121 x 17 bar made
    // vertical becomes 17 x 121.
    if ((kind == sbVertical) != (Height() > Width()))
        SetBounds(Left(), Top(), Height(), Width());
}

void TScrollBar::SetPageSize(int v)
{
    // A negative page size counts as 0.
    pageSize_ = std::max(v, 0);
    SetParams(position_, min_, max_);
}

void TScrollBar::SetParams(int position, int min, int max)
{
    // The check comes before any change, so a bad range leaves the bar as it was.
    if (max < min)
        throw EInvalidOperation("Scroll bar property out of range");
    // The last position leaves a full page in view. With range 0..100 and page 10, last is 91, and
    // a position of 95 becomes 91. A page of 0 or 1 gives last = max.
    int last = max - std::max(pageSize_ - 1, 0);
    position = std::clamp(position, min, std::max(min, last));
    bool changed = position != position_;
    min_ = min;
    max_ = max;
    position_ = position;
    // applying_ makes Action ignore the actions Qt triggers while the new settings are applied.
    applying_ = true;
    bar_->setRange(min, std::max(min, last));
    // Clicking the trough steps by the larger of the page size and LargeChange.
    bar_->setPageStep(std::max(pageSize_, LargeChange));
    bar_->setSingleStep(SmallChange);
    bar_->setValue(position);
    applying_ = false;
    // OnChange runs only when the position actually moved.
    if (changed && OnChange)
        Fire(this, [this]() { OnChange(this); });
}

int TScrollBar::SetScrollInfo(const SCROLLINFO& info, bool redraw)
{
    int min = min_, max = max_;
    if (info.fMask & SIF_RANGE) {
        min = info.nMin;
        // A maximum below the minimum is raised to the minimum instead of raising an error.
        max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE)
        pageSize_ = static_cast<int>(std::min<UINT>(info.nPage, static_cast<UINT>(max) - static_cast<UINT>(min) + 1));
    SetParams((info.fMask & SIF_POS) ? info.nPos : position_, min, max);
    if (info.fMask & SIF_DISABLENOSCROLL)
        SetEnabled(static_cast<long long>(max_) - min_ + 1 > pageSize_);
    if (redraw)
        bar_->update();
    return position_;
}

bool TScrollBar::GetScrollInfo(SCROLLINFO& info) const
{
    if (info.fMask & SIF_RANGE) {
        info.nMin = min_;
        info.nMax = max_;
    }
    if (info.fMask & SIF_PAGE)
        info.nPage = static_cast<UINT>(pageSize_);
    if (info.fMask & SIF_POS)
        info.nPos = position_;
    if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = bar_->isSliderDown() ? bar_->sliderPosition() : position_;
    return true;
}

void TScrollBar::Action(int action)
{
    // Actions triggered by SetParams or by the reset below are ignored.
    if (applying_)
        return;
    TScrollCode code;
    int pos = position_;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = scLineDown;
        pos += SmallChange;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = scLineUp;
        pos -= SmallChange;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = scPageDown;
        // A page step moves by LargeChange, not by the page size.
        pos += LargeChange;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = scPageUp;
        pos -= LargeChange;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = scTop;
        pos = min_;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = scBottom;
        pos = max_;
        break;
    case QAbstractSlider::SliderMove:
        code = scTrack;
        // While dragging, the handler sees the thumb's position. The position is only committed on
        // release.
        pos = bar_->sliderPosition();
        break;
    default: return;
    }
    Fire(this, [&]() {
        if (OnScroll)
            OnScroll(this, code, pos);
        if (code != scTrack)
            SetPosition(pos);
    });
    // The bar shows the position the handler left (or the tracked one while dragging).
    applying_ = true;
    // After a step, the thumb goes back to the committed position, so it shows any change the
    // handler or SetPosition made.
    if (code != scTrack)
        bar_->setSliderPosition(position_);
    applying_ = false;
}
