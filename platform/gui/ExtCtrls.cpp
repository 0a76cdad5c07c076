// Extra controls: panels and bevels drawn with 3D edges, the splitter's drag, radio groups, speed buttons.
#include "platform/gui/ExtCtrls.h"

#include "platform/gui/Application.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/WidgetStrings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

// ---------------------------------------------------------------- panel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

void TCustomPanel::SetBevelOuter(TBevelCut cut)
{
    bevelOuter_ = cut;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut cut)
{
    bevelInner_ = cut;
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int width)
{
    bevelWidth_ = std::max(width, 1);
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    TCreateParams params;
    if (style == bsSingle)
        params.Style |= WS_BORDER;
    ApplyCreateParams(params);
}

void TCustomPanel::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    Invalidate();
}

void TCustomPanel::Paint()
{
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        TColor topLeft = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        TColor bottomRight = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        c->Frame3D(r, topLeft, bottomRight, bevelWidth_);
    };
    bevel(bevelOuter_);
    bevel(bevelInner_);
    std::string caption = Caption();
    if (caption.empty())
        return;
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(*Font());
    int w = c->TextWidth(caption);
    int h = c->TextHeight(caption);
    int x = alignment_ == taLeftJustify    ? r.Left + 2
            : alignment_ == taRightJustify ? r.Right - w - 2
                                           : (r.Left + r.Right - w) / 2;
    c->TextOut(x, (r.Top + r.Bottom - h) / 2, caption);
}

// ---------------------------------------------------------------- bevel, paint box, image

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape shape)
{
    shape_ = shape;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle style)
{
    style_ = style;
    Invalidate();
}

void TBevel::Paint()
{
    TCanvas* c = Canvas();
    TColor first = style_ == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor second = style_ == bsLowered ? clBtnHighlight : clBtnShadow;
    int w = Width(), h = Height();
    auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
        c->Pen()->SetColor(color);
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    TRect r = ClientRect();
    switch (shape_) {
    case bsBox: c->Frame3D(r, first, second, 1); break;
    case bsFrame: {
        TRect outer = Rect(0, 0, w - 1, h - 1);
        c->Frame3D(outer, first, first, 1);
        TRect inner = Rect(1, 1, w, h);
        c->Frame3D(inner, second, second, 1);
        break;
    }
    case bsTopLine: line(first, 0, 0, w, 0), line(second, 0, 1, w, 1); break;
    case bsBottomLine: line(first, 0, h - 2, w, h - 2), line(second, 0, h - 1, w, h - 1); break;
    case bsLeftLine: line(first, 0, 0, 0, h), line(second, 1, 0, 1, h); break;
    case bsRightLine: line(first, w - 2, 0, w - 2, h), line(second, w - 1, 0, w - 1, h); break;
    case bsSpacer: break;
    }
}

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TBitmap>())
{
    SetBounds(0, 0, 105, 105);
    picture_->OnChange = [this](TObject*) { Invalidate(); };
}

TImage::~TImage() = default;

void TImage::SetStretch(bool on)
{
    stretch_ = on;
    Invalidate();
}

void TImage::SetCenter(bool on)
{
    center_ = on;
    Invalidate();
}

void TImage::Paint()
{
    if (picture_->Empty())
        return;
    TRect r = Bounds(0, 0, picture_->Width(), picture_->Height());
    if (stretch_)
        r = ClientRect();
    else if (center_)
        OffsetRect(r, (Width() - r.Width()) / 2, (Height() - r.Height()) / 2);
    Canvas()->StretchDraw(r, picture_.get());
}

// ---------------------------------------------------------------- splitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
    ClicksOnRelease = false;
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
}

TControl* TSplitter::ResizeControl() const
{
    TWinControl* parent = Parent();
    if (!parent)
        return nullptr;
    // The neighbour on the splitter's anchored side: the control whose edge touches it.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (c == this || !c->Visible() || c->Align() != Align())
            continue;
        switch (Align()) {
        case alLeft:
            if (c->Left() + c->Width() == Left())
                return c;
            break;
        case alRight:
            if (c->Left() == Left() + Width())
                return c;
            break;
        case alTop:
            if (c->Top() + c->Height() == Top())
                return c;
            break;
        case alBottom:
            if (c->Top() == Top() + Height())
                return c;
            break;
        default: break;
        }
    }
    return nullptr;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    control_ = ResizeControl();
    if (!control_)
        return;
    sizing_ = true;
    down_ = ClientToScreen(Point(x, y));
    startSize_ = (Align() == alLeft || Align() == alRight) ? control_->Width() : control_->Height();
}

bool TSplitter::CanResize(int& newSize)
{
    bool accept = true;
    if (OnCanResize)
        OnCanResize(this, newSize, accept);
    return accept;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!sizing_ || !control_)
        return;
    TPoint p = ClientToScreen(Point(x, y));
    int delta = 0;
    switch (Align()) {
    case alLeft: delta = p.X - down_.X; break;
    case alRight: delta = down_.X - p.X; break;
    case alTop: delta = p.Y - down_.Y; break;
    case alBottom: delta = down_.Y - p.Y; break;
    default: return;
    }
    int newSize = std::max(startSize_ + delta, 0);
    if (newSize < MinSize)
        newSize = AutoSnap ? 0 : MinSize;
    if (!CanResize(newSize))
        return;
    if (Align() == alLeft || Align() == alRight)
        control_->SetWidth(newSize);
    else
        control_->SetHeight(newSize);
    if (Parent())
        Parent()->AlignControls();
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (sizing_)
        StopSizing();
}

void TSplitter::StopSizing()
{
    sizing_ = false;
    control_ = nullptr;
    if (OnMoved)
        OnMoved(this);
}

void TSplitter::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
    if (OnPaint)
        OnPaint(this);
}

// ---------------------------------------------------------------- radio group

TRadioGroup::TRadioGroup(TComponent* AOwner) : TWinControl(AOwner), box_(new QGroupBox)
{
    AttachWidget(box_);
    SetBounds(0, 0, 185, 105);
    new QGridLayout(box_);
    gui::StringsAccess a;
    a.count = [this]() { return static_cast<int>(lines_.size()); };
    a.get = [this](int i) { return lines_[static_cast<std::size_t>(i)]; };
    a.put = [this](int i, const std::string& s) {
        lines_[static_cast<std::size_t>(i)] = s;
        Rebuild();
    };
    a.insert = [this](int i, const std::string& s) {
        lines_.insert(lines_.begin() + i, s);
        Rebuild();
    };
    a.remove = [this](int i) {
        lines_.erase(lines_.begin() + i);
        if (itemIndex_ >= static_cast<int>(lines_.size()))
            itemIndex_ = -1;
        Rebuild();
    };
    a.clear = [this]() {
        lines_.clear();
        itemIndex_ = -1;
        Rebuild();
    };
    items_ = std::make_unique<gui::WidgetStrings>(std::move(a));
}

TRadioGroup::~TRadioGroup() = default;

QWidget* TRadioGroup::ClientWidget() const { return box_; }

void TRadioGroup::Rebuild()
{
    auto* grid = static_cast<QGridLayout*>(box_->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int n = static_cast<int>(lines_.size());
    int rows = (n + columns_ - 1) / std::max(columns_, 1);
    for (int i = 0; i < n; ++i) {
        auto* b = new QRadioButton(ToQString(lines_[static_cast<std::size_t>(i)]), box_);
        b->setChecked(i == itemIndex_);
        QObject::connect(b, &QRadioButton::clicked, [this, i]() {
            Application->Guard(this, [&]() {
                itemIndex_ = i;
                Click();
            });
        });
        grid->addWidget(b, rows ? i % rows : 0, rows ? i / rows : 0);
    }
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index < -1 || index >= static_cast<int>(lines_.size()))
        index = -1;
    itemIndex_ = index;
    Rebuild();
}

void TRadioGroup::SetColumns(int columns)
{
    columns_ = std::clamp(columns, 1, 16);
    Rebuild();
}

std::string TRadioGroup::GetText() const { return TControl::GetText(); }

void TRadioGroup::SetText(std::string_view text)
{
    TControl::SetText(text);
    box_->setTitle(ToQString(text));
}

// ---------------------------------------------------------------- speed button

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner), button_(new QToolButton)
{
    AttachWidget(button_);
    SetBounds(0, 0, 23, 22);
    QObject::connect(button_, &QToolButton::clicked, [this]() { Application->Guard(this, [this]() { Click(); }); });
}

void TSpeedButton::Click()
{
    if (groupIndex_ != 0) {
        if (!down_)
            SetDown(true);
        else if (AllowAllUp)
            SetDown(false);
    }
    TControl::Click();
}

void TSpeedButton::SetDown(bool down)
{
    down_ = down;
    button_->setCheckable(groupIndex_ != 0 || down);
    button_->setChecked(down);
    if (down && groupIndex_ != 0 && Parent()) {
        for (int i = 0; i < Parent()->ControlCount(); ++i) {
            auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
            if (other && other != this && other->groupIndex_ == groupIndex_ && other->down_)
                other->SetDown(false);
        }
    }
}

void TSpeedButton::SetFlat(bool on)
{
    flat_ = on;
    button_->setAutoRaise(on);
}

std::string TSpeedButton::GetText() const { return TControl::GetText(); }

void TSpeedButton::SetText(std::string_view text)
{
    TControl::SetText(text);
    button_->setText(ToQString(text));
}

// ---------------------------------------------------------------- scroll box

TScrollBox::TScrollBox(TComponent* AOwner) : TWinControl(AOwner), area_(new QScrollArea), page_(new QWidget)
{
    area_->setWidget(page_);
    area_->setWidgetResizable(false);
    AttachWidget(area_);
    SetBounds(0, 0, 185, 41);
}

QWidget* TScrollBox::ClientWidget() const { return page_; }

void TScrollBox::InsertControl(TControl* control)
{
    TWinControl::InsertControl(control);
    UpdatePage();
}

void TScrollBox::UpdatePage()
{
    int w = area_->viewport()->width(), h = area_->viewport()->height();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        w = std::max(w, c->Left() + c->Width());
        h = std::max(h, c->Top() + c->Height());
    }
    page_->resize(w, h);
}

// ---------------------------------------------------------------- spin edit

TSpinEdit::TSpinEdit(TComponent* AOwner) : TWinControl(AOwner), spin_(new QSpinBox)
{
    AttachWidget(spin_);
    SetTabStop(true);
    SetBounds(0, 0, 121, 22);
    spin_->setRange(0, 100);
    QObject::connect(spin_, &QSpinBox::valueChanged, [this](int) {
        Application->Guard(this, [this]() {
            if (OnChange)
                OnChange(this);
        });
    });
}

int TSpinEdit::Value() const { return spin_->value(); }
void TSpinEdit::SetValue(int value) { spin_->setValue(value); }
int TSpinEdit::MinValue() const { return spin_->minimum(); }
int TSpinEdit::MaxValue() const { return spin_->maximum(); }
int TSpinEdit::Increment() const { return spin_->singleStep(); }
void TSpinEdit::SetIncrement(int value) { spin_->setSingleStep(value); }

// MinValue = MaxValue = 0 means no limits, as on the platform.
void TSpinEdit::SetMinValue(int value) { spin_->setMinimum(value == 0 && spin_->maximum() == 0 ? INT32_MIN : value); }

void TSpinEdit::SetMaxValue(int value) { spin_->setMaximum(value == 0 && spin_->minimum() <= 0 ? INT32_MAX : value); }

std::string TSpinEdit::GetText() const { return FromQString(spin_->text()); }
void TSpinEdit::SetText(std::string_view text) { spin_->setValue(ToQString(text).toInt()); }
