// Standard controls on Qt widgets: label, button, edit, memo, check box, radio button, list box, combo box,
// group box and scroll bar.
#pragma once

#include "platform/core/StringList.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ShellIcons.h"

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QLineEdit;
class QPlainTextEdit;
class QCheckBox;
class QRadioButton;
class QListWidget;
class QComboBox;
class QScrollBar;
class QGroupBox;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom, scEndScroll };
enum TOwnerDrawStateFlag : unsigned { odSelected = 1, odGrayed = 2, odDisabled = 4, odChecked = 8, odFocused = 16 };
using TOwnerDrawState = unsigned;

using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;
using TScrollEvent = std::function<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TLabel : public TControl {
public:
    explicit TLabel(TComponent* AOwner);
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment alignment);
    TTextLayout Layout() const noexcept { return layout_; }
    void SetLayout(TTextLayout layout);
    bool WordWrap() const noexcept { return wordWrap_; }
    void SetWordWrap(bool on);
    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool on);
    bool Transparent() const noexcept { return transparent_; }
    void SetTransparent(bool on);
    TWinControl* FocusControl = nullptr;

protected:
    std::string GetText() const override;
    void SetText(std::string_view text) override;

private:
    void ApplyAlignment();
    void AdjustSize();
    QLabel* label_;
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool autoSize_ = true;
    bool transparent_ = false;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);
    // Clicking sets the form's ModalResult to this value (when not mrNone), then fires OnClick.
    TModalResult ModalResult = mrNone;
    bool Default() const noexcept { return default_; }
    void SetDefault(bool on);
    bool Cancel = false;
    void Click() override;

protected:
    // The default button takes a Return, the cancel button an Escape no other control took.
    void WndProc(TMessage& message) override;
    std::string GetText() const override;
    void SetText(std::string_view text) override;
    QPushButton* button_;

private:
    bool default_ = false;
};

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// A button with a kind that gives its caption and modal result.
class TBitBtn : public TButton {
public:
    using TButton::TButton;
    TBitBtnKind Kind() const noexcept { return kind_; }
    void SetKind(TBitBtnKind kind);

private:
    TBitBtnKind kind_ = bkCustom;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    int MaxLength() const;
    void SetMaxLength(int length);
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    char PasswordChar() const noexcept { return passwordChar_; }
    void SetPasswordChar(char c);
    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    std::string SelText() const;
    void SelectAll();
    void Clear() { SetText(""); }
    bool Modified = false;
    TNotifyEvent OnChange;

protected:
    std::string GetText() const override;
    void SetText(std::string_view text) override;

private:
    QLineEdit* edit_;
    char passwordChar_ = 0;
};

class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;
    TStrings* Lines() const noexcept { return lines_.get(); }
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    bool WordWrap() const noexcept { return wordWrap_; }
    void SetWordWrap(bool on);
    TScrollStyle ScrollBars() const noexcept { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    // The lines as shown: each line of the text broken where the window wraps it (a line not yet laid
    // out counts as one).
    std::vector<std::string> VisualLines() const;
    void Clear();
    TNotifyEvent OnChange;

protected:
    std::string GetText() const override;
    void SetText(std::string_view text) override;

private:
    QPlainTextEdit* edit_;
    std::unique_ptr<TStrings> lines_;
    bool wordWrap_ = true;
    TScrollStyle scrollBars_ = ssNone;
};

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const;
    // Setting it fires OnClick, as on the platform.
    void SetChecked(bool on);
    TCheckBoxState State() const;
    void SetState(TCheckBoxState state);
    bool AllowGrayed() const;
    void SetAllowGrayed(bool on);

protected:
    std::string GetText() const override;
    void SetText(std::string_view text) override;

private:
    QCheckBox* box_;
};

class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner);
    bool Checked() const;
    void SetChecked(bool on);
    // On (the default): the radio buttons of one parent uncheck each other, and the only checked one
    // cannot be unchecked. Off: each button is checked and unchecked alone.
    void SetAutoExclusive(bool on);

protected:
    std::string GetText() const override;
    void SetText(std::string_view text) override;

private:
    QRadioButton* button_;
};

class TCustomListBox : public TWinControl {
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;
    TStrings* Items() const noexcept { return items_.get(); }
    int Count() const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool MultiSelect() const noexcept { return multiSelect_; }
    void SetMultiSelect(bool on);
    bool Selected(int index) const;
    void SetSelected(int index, bool on);
    int SelCount() const;
    bool Sorted() const noexcept { return sorted_; }
    void SetSorted(bool on);
    TListBoxStyle Style() const noexcept { return style_; }
    void SetStyle(TListBoxStyle style);
    int ItemHeight() const noexcept { return itemHeight_; }
    void SetItemHeight(int height);
    int TopIndex() const;
    void SetTopIndex(int index);
    // The index of the item at a client point, -1 when none (with existing false, the end position).
    int ItemAtPos(TPoint p, bool existing) const;
    TRect ItemRect(int index) const;
    void Clear();
    // Valid during OnDrawItem.
    TCanvas* Canvas() noexcept { return canvas_.get(); }

    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

protected:
    // Draws one owner-drawn item: OnDrawItem, or the text on the highlight when no handler is set.
    virtual void DrawItem(int index, const TRect& rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);

private:
    friend class ListDelegate;
    QListWidget* list_;
    std::unique_ptr<TStrings> items_;
    std::unique_ptr<TCanvas> canvas_;
    bool multiSelect_ = false;
    bool sorted_ = false;
    TListBoxStyle style_ = lbStandard;
    int itemHeight_ = 16;
};

class TListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;
};

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner) : TComboBox(AOwner, csDropDown) {}
    // A box made with its style at once: a list-only box never makes an edit field it would drop.
    TComboBox(TComponent* AOwner, TComboBoxStyle Style);
    ~TComboBox() override;
    TStrings* Items() const noexcept { return items_.get(); }
    int ItemIndex() const;
    void SetItemIndex(int index);
    TComboBoxStyle Style() const noexcept { return style_; }
    void SetStyle(TComboBoxStyle style);
    // Shows Icon (kept by the caller) before item Index; nullptr shows none.
    void SetItemIcon(int Index, HICON Icon);
    int DropDownCount() const noexcept { return dropDownCount_; }
    void SetDropDownCount(int count);
    bool Sorted() const noexcept { return sorted_; }
    void SetSorted(bool on);
    int MaxLength() const;
    void SetMaxLength(int length);
    bool DroppedDown() const;
    void SetDroppedDown(bool on);
    void Clear();
    // Items and text that are file names: the system's bytes, shown as the system names them rather than
    // as 8-bit text.
    bool FileNameItems() const noexcept { return fileNames_; }
    void SetFileNameItems(bool on);
    // Text edits and choices from the list.
    TNotifyEvent OnChange;
    // A choice from the list.
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;

protected:
    std::string GetText() const override;
    void SetText(std::string_view text) override;

private:
    QString ToShown(std::string_view text) const;
    std::string FromShown(const QString& text) const;
    QComboBox* combo_;
    std::unique_ptr<TStrings> items_;
    TComboBoxStyle style_ = csDropDown;
    int dropDownCount_ = 8;
    bool sorted_ = false;
    bool fileNames_ = false;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    QWidget* ClientWidget() const override;

protected:
    std::string GetText() const override;
    void SetText(std::string_view text) override;

private:
    QGroupBox* box_;
};

class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* AOwner);
    TScrollBarKind Kind() const noexcept { return kind_; }
    void SetKind(TScrollBarKind kind);
    int Min() const noexcept { return min_; }
    int Max() const noexcept { return max_; }
    int Position() const noexcept { return position_; }
    int PageSize() const noexcept { return pageSize_; }
    void SetMin(int v) { SetParams(position_, v, max_); }
    void SetMax(int v) { SetParams(position_, min_, v); }
    void SetPosition(int v) { SetParams(v, min_, max_); }
    void SetPageSize(int v);
    void SetParams(int position, int min, int max);
    // The fields info.fMask names (SIF_RANGE, SIF_PAGE, SIF_POS) set at once, as for a scroll-bar
    // window; with SIF_DISABLENOSCROLL the bar is disabled while its page covers the whole range and
    // enabled otherwise. Returns the position. Values are 32-bit throughout.
    int SetScrollInfo(const SCROLLINFO& info, bool redraw);
    // Fills the fields info.fMask names; SIF_TRACKPOS gives the thumb's position while it is dragged.
    bool GetScrollInfo(SCROLLINFO& info) const;
    int SmallChange = 1;
    int LargeChange = 1;
    TScrollEvent OnScroll;
    TNotifyEvent OnChange;

private:
    void Action(int action);
    QScrollBar* bar_;
    TScrollBarKind kind_ = sbHorizontal;
    int min_ = 0, max_ = 100, position_ = 0, pageSize_ = 0;
    bool applying_ = false;
};
