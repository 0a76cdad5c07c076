// Extra controls: panels and bevels drawn with 3D edges, the splitter's drag, the drag line, radio groups,
// speed buttons.
#include "platform/gui/ExtCtrls.h"

#include "platform/gui/Application.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/WidgetStrings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>

// ---------------------------------------------------------------- panel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

TPanel::TPanel(TComponent* AOwner) : TCustomPanel(AOwner)
{
    // Neither clicks nor Tab give the panel the focus (nothing sets it as a tab stop).
    Widget()->setFocusPolicy(Qt::NoFocus);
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
    // A width of zero or less becomes 1, so a bevel that is not bvNone never vanishes through its
    // width; SetBevelWidth(0) paints like SetBevelWidth(1).
    bevelWidth_ = std::max(width, 1);
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    // Fresh params carry WS_BORDER only for bsSingle, so going back to bsNone hands
    // ApplyCreateParams a set without the border bit.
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
    // The whole client area is filled first, so bevels and caption are drawn over the panel colour
    // and nothing from an earlier paint shows through.
    c->FillRect(r);
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        // Only bvLowered puts the shadow top-left; bvRaised and bvSpace both take the highlight
        // there, so bvSpace draws like a raised edge.
        TColor topLeft = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        TColor bottomRight = cut == bvLowered ? clBtnHighlight : clBtnShadow;
        c->Frame3D(r, topLeft, bottomRight, bevelWidth_);
    };
    // The outer bevel goes down before the inner one, each from r as Frame3D leaves it.
    bevel(bevelOuter_);
    bevel(bevelInner_);
    std::string caption = Caption();
    if (caption.empty())
        return;
    // A clear brush keeps TextOut from painting a background box over the fill and the bevels.
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(*Font());
    int w = c->TextWidth(caption);
    int h = c->TextHeight(caption);
    // Example with r = 0..185 and w = 45: left gives x = 2, right gives 185 - 45 - 2 = 138, centre
    // gives (0 + 185 - 45) / 2 = 70.
    int x = alignment_ == taLeftJustify    ? r.Left + 2
            : alignment_ == taRightJustify ? r.Right - w - 2
                                           : (r.Left + r.Right - w) / 2;
    // The caption is centred vertically: r.Top 0, r.Bottom 41 and h 13 give y = (0 + 41 - 13) / 2
    // = 14.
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
    // bsLowered puts the shadow first (top and left) and the highlight second; bsRaised swaps
    // them.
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
        // bsFrame is two single-colour frames one pixel apart: with w = h = 50, the outer spans
        // 0..49 in the first colour and the inner 1..50 in the second, giving a grooved or ridged
        // line.
        TRect outer = Rect(0, 0, w - 1, h - 1);
        c->Frame3D(outer, first, first, 1);
        TRect inner = Rect(1, 1, w, h);
        c->Frame3D(inner, second, second, 1);
        break;
    }
    // Each line shape is two one-pixel lines side by side; bottom and right lines use h - 2 / h -
    // 1 and w - 2 / w - 1 so both stay inside the control.
    case bsTopLine: line(first, 0, 0, w, 0), line(second, 0, 1, w, 1); break;
    case bsBottomLine: line(first, 0, h - 2, w, h - 2), line(second, 0, h - 1, w, h - 1); break;
    case bsLeftLine: line(first, 0, 0, 0, h), line(second, 1, 0, 1, h); break;
    case bsRightLine: line(first, w - 2, 0, w - 2, h), line(second, w - 1, 0, w - 1, h); break;
    // bsSpacer paints nothing; the control only takes up room.
    case bsSpacer: break;
    }
}

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(0, 0, 105, 105); }

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TBitmap>())
{
    SetBounds(0, 0, 105, 105);
    // Any change to the bitmap repaints the image; this handler replaces whatever OnChange the
    // bitmap had.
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
    // With an empty picture nothing is drawn, not even a background.
    if (picture_->Empty())
        return;
    // The picture starts at its natural size at the origin. Stretch fills the client area. Center
    // moves it by half the spare room: a 45x25 picture in a 105x105 control goes to (30, 40). A
    // picture larger than the control gets a negative offset.
    TRect r = Bounds(0, 0, picture_->Width(), picture_->Height());
    if (stretch_)
        r = ClientRect();
    else if (center_)
        OffsetRect(r, (Width() - r.Width()) / 2, (Height() - r.Height()) / 2);
    // Without stretch, r has the picture's own size, so StretchDraw copies it unscaled.
    Canvas()->StretchDraw(r, picture_.get());
}

// ---------------------------------------------------------------- splitter

// Escape during a drag stops it: the splitter takes no keys itself, so it watches the application's.
class TSplitter::KeyWatch : public QObject {
public:
    // The filter sees every event in the application while a KeyWatch exists; the splitter keeps
    // one only for the length of a drag.
    explicit KeyWatch(TSplitter& owner) : owner_(owner) { qApp->installEventFilter(this); }
    ~KeyWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Escape is taken only while sizing; any other key, or Escape when no drag runs, goes on
        // to its target.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            owner_.Sizing()) {
            owner_.StopSizing();
            // Returning true swallows the Escape, so no widget sees the key that cancelled the
            // drag.
            return true;
        }
        return false;
    }

private:
    TSplitter& owner_;
};

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner)
{
    ClicksOnRelease = false;
    SetAlign(alLeft);
    // The default is a 3-pixel bar on the left edge with the horizontal-split cursor.
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
}

TSplitter::~TSplitter() { HideLine(); }

void TSplitter::SetBeveled(bool on)
{
    // Setting the same value again skips the repaint.
    if (beveled_ == on)
        return;
    beveled_ = on;
    Invalidate();
}

TControl* TSplitter::FindControl() const
{
    TWinControl* parent = Parent();
    if (!parent)
        return nullptr;
    TPoint p;
    switch (Align()) {
    // The probe point sits one pixel outside the bar on its aligned side: a left-aligned bar at
    // Left 100 tests x = 99; a right-aligned bar at Left 100, Width 3 tests x = 103.
    case alLeft: p = Point(Left() - 1, Top()); break;
    case alRight: p = Point(Left() + Width(), Top()); break;
    case alTop: p = Point(Left(), Top() - 1); break;
    case alBottom: p = Point(Left(), Top() + Height()); break;
    default: return nullptr;
    }
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        // The bar itself, hidden controls and disabled controls never count; the first other
        // control in ControlCount order that holds the point wins.
        if (c == this || !c->Visible() || !c->Enabled())
            continue;
        TRect r = Bounds(c->Left(), c->Top(), c->Width(), c->Height());
        // A zero-width or zero-height control is grown one pixel toward the top-left, giving it
        // the span [Left - 1, Left) to test instead of no span at all.
        if (r.Right == r.Left)
            --r.Left;
        if (r.Bottom == r.Top)
            --r.Top;
        if (p.X >= r.Left && p.X < std::max(r.Right, r.Left + 1) && p.Y >= r.Top && p.Y < std::max(r.Bottom, r.Top + 1))
            return c;
    }
    return nullptr;
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    // The base handler runs first, so OnMouseDown fires for every button; only a left press with a
    // parent can start sizing.
    if (button != mbLeft || !Parent())
        return;
    control_ = FindControl();
    // With no neighbour, control_ stays null and MouseMove and MouseUp do nothing for this press.
    if (!control_)
        return;
    // Later positions are measured from this point in the bar's own coordinates.
    downPos_ = Point(x, y);
    // The largest size: the parent's extent less MinSize and every control on the same two sides, plus the
    // sized control's own extent.
    const bool across = !Horizontal();
    maxSize_ = (across ? Parent()->ClientWidth() : Parent()->ClientHeight()) - MinSize;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        TControl* c = Parent()->Controls(i);
        if (!c->Visible())
            continue;
        if (across && (c->Align() == alLeft || c->Align() == alRight))
            maxSize_ -= c->Width();
        else if (!across && (c->Align() == alTop || c->Align() == alBottom))
            maxSize_ -= c->Height();
    }
    // Example: parent 400 wide, MinSize 30, a left panel of 100 and this 3-pixel bar, both
    // left-aligned: 400 - 30 - 100 - 3 + 100 = 367.
    maxSize_ += across ? control_->Width() : control_->Height();
    oldSize_ = newSize_ = across ? control_->Width() : control_->Height();
    // The watch lives until StopSizing resets it, so it is created once per drag.
    if (!keyWatch_)
        keyWatch_ = std::make_unique<KeyWatch>(*this);
    // The line appears at once over the bar itself (split 0); rsNone and rsUpdate show no line.
    if (ResizeStyle == rsLine || ResizeStyle == rsPattern)
        ShowLine(0);
}

int TSplitter::CalcNewSize(int x, int y) const
{
    // Only movement along the drag axis counts: x for a vertical bar, y for a horizontal one.
    const int s = Horizontal() ? y - downPos_.Y : x - downPos_.X;
    const int size = Horizontal() ? control_->Height() : control_->Width();
    const bool grows = Align() == alLeft || Align() == alTop;
    // A left or top control grows as the bar moves away from it; a right or bottom control
    // shrinks. A left control of 100 dragged 40 pixels right asks for 140; a right one would ask
    // for 60.
    const int newSize = grows ? size + s : size - s;
    // The result lies in MinSize..maxSize_; if maxSize_ is below MinSize, MinSize wins, so the
    // result is never below MinSize.
    return std::max(MinSize, std::min(newSize, std::max(maxSize_, MinSize)));
}

bool TSplitter::DoCanResize(int& newSize)
{
    bool accept = true;
    if (OnCanResize)
        OnCanResize(this, newSize, accept);
    // CalcNewSize never goes below MinSize, so with AutoSnap a drag reaching the minimum snaps to
    // 0 unless OnCanResize raised the size.
    if (accept && AutoSnap && newSize <= MinSize)
        newSize = 0;
    return accept;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!control_)
        return;
    int newSize = CalcNewSize(x, y);
    // A rejected size leaves newSize_ and the line where the last accepted move put them.
    if (!DoCanResize(newSize))
        return;
    const int size = Horizontal() ? control_->Height() : control_->Width();
    newSize_ = newSize;
    // split is the line's offset from the bar: a left control going from 100 to 140 gives +40; a
    // right control doing the same gives -40, since its bar moves left.
    const int split = (Align() == alLeft || Align() == alTop) ? newSize - size : size - newSize;
    // rsUpdate resizes on every move; rsNone only records newSize_, applied on release.
    if (ResizeStyle == rsUpdate)
        ApplySize();
    else if (ResizeStyle == rsLine || ResizeStyle == rsPattern)
        ShowLine(split);
}

// Sets the control's size (a bottom or right control keeps its far edge), lays out the parent, fires OnMoved.
void TSplitter::ApplySize()
{
    if (!control_)
        return;
    switch (Align()) {
    case alLeft: control_->SetWidth(newSize_); break;
    case alRight:
        // A right-aligned control keeps its right edge: Left 300, Width 100, new size 140 gives
        // Left 260.
        control_->SetBounds(control_->Left() + control_->Width() - newSize_, control_->Top(), newSize_,
                            control_->Height());
        break;
    case alTop: control_->SetHeight(newSize_); break;
    case alBottom:
        control_->SetBounds(control_->Left(), control_->Top() + control_->Height() - newSize_, control_->Width(),
                            newSize_);
        break;
    default: return;
    }
    // Laying out the parent again moves the bar and the other aligned controls to follow the new
    // size.
    if (Parent())
        Parent()->AlignControls();
    // OnMoved fires on every apply, so under rsUpdate it fires on each mouse move.
    oldSize_ = newSize_;
    Repaint();
    if (OnMoved)
        OnMoved(this);
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!control_)
        return;
    // The line goes first so the repaint after the resize is not covered; ApplySize must come
    // before StopSizing, which clears control_.
    HideLine();
    ApplySize();
    StopSizing();
}

void TSplitter::StopSizing()
{
    HideLine();
    keyWatch_.reset();
    // A second stop finds control_ already null and fires no extra OnMoved. After Escape, OnMoved
    // fires although no size was applied.
    if (!control_)
        return;
    // control_ is cleared before OnMoved, so Sizing() is already false inside the handler.
    control_ = nullptr;
    if (OnMoved)
        OnMoved(this);
}

// The line where the bar will be: a dark strip of the bar's size over the parent, split pixels away.
void TSplitter::ShowLine(int split)
{
    if (!Parent() || !Parent()->ClientWidget())
        return;
    if (!line_) {
        // The line is made once per drag and parented to the parent's client widget, so the bar's
        // Left and Top serve as its coordinates.
        line_ = new QWidget(Parent()->ClientWidget());
        // Mouse events pass through the line instead of stopping at it.
        line_->setAttribute(Qt::WA_TransparentForMouseEvents);
        line_->setAutoFillBackground(true);
        QPalette pal = line_->palette();
        pal.setColor(QPalette::Window, ResizeStyle == rsPattern ? QColor(96, 96, 96) : QColor(0, 0, 0));
        line_->setPalette(pal);
    }
    // rsPattern draws a band as thick as the bar, rsLine a 2-pixel line; a vertical bar at Left
    // 100 with split 40 puts it at x = 140.
    if (Horizontal())
        line_->setGeometry(Left(), Top() + split, Width(), ResizeStyle == rsPattern ? Height() : 2);
    else
        line_->setGeometry(Left() + split, Top(), ResizeStyle == rsPattern ? Width() : 2, Height());
    line_->show();
    // Raising keeps the line above the sized control and the other siblings.
    line_->raise();
}

void TSplitter::HideLine()
{
    // Deleting a null pointer does nothing, so HideLine runs harmlessly after MouseUp, StopSizing
    // and the destructor alike.
    delete line_;
    line_ = nullptr;
}

// Ends a drag whose release is lost: a focus change anywhere in the program, or the program no longer
// active. (A capture taken by another control reaches the dragging control as WM_CAPTURECHANGED.)
class TDragLine::Watch : public QObject {
public:
    explicit Watch(TDragLine* line) : QObject(qApp), line_(line)
    {
        // Any focus change counts, including one between two widgets of this program.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) { Lost(); });
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                Lost();
        });
    }
    ~Watch() override { Detach(); }
    // Stops watching; the object may then be deleted later, even from inside its own handler.
    void Detach()
    {
        if (!line_)
            return;
        line_ = nullptr;
        // Drops every connection from qApp to this object, so neither lambda can call Lost again.
        disconnect(qApp, nullptr, this, nullptr);
    }

private:
    void Lost()
    {
        // line_ is copied first because Detach clears it.
        TDragLine* line = line_;
        if (!line || !line->Visible())
            return;
        // Detaching before OnLost means focus changes made by the handler itself do not fire it
        // again.
        Detach(); // once
        if (line->OnLost)
            Application->Guard(line, [&]() { line->OnLost(line); });
    }
    TDragLine* line_;
};

TDragLine::TDragLine(TComponent* AOwner) : TGraphicControl(AOwner)
{
    // Clicks fall through the line to the controls beneath it.
    Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    Widget()->setAutoFillBackground(true);
    SetColor(0x404040); // dark grey: seen on light pages and on dark ones
    // The line starts hidden; ShowAt is what shows it and starts the watch.
    SetVisible(false);
}

TDragLine::~TDragLine() { StopWatch(); }

void TDragLine::ShowAt(const TRect& R)
{
    // A rectangle with Right < Left or Bottom < Top gives a zero size instead of a negative one.
    SetBounds(R.Left, R.Top, std::max(R.Width(), 0), std::max(R.Height(), 0));
    // The watch starts only when a hidden line becomes visible, so repeated ShowAt calls during
    // one drag keep a single watch; the base SetVisible is called so this override's StopWatch is
    // not run.
    if (!Visible()) {
        TGraphicControl::SetVisible(true);
        watch_ = std::make_unique<Watch>(this);
    }
    // Bringing it to the front on every call keeps it above siblings added since the last one.
    BringToFront();
}

void TDragLine::SetVisible(bool visible)
{
    // The watch stops before the line hides, so no OnLost can fire for a hidden line.
    if (!visible)
        StopWatch();
    TGraphicControl::SetVisible(visible);
}

void TDragLine::StopWatch()
{
    if (!watch_)
        return;
    watch_->Detach();
    // release leaves watch_ null, so a later StopWatch does nothing, and hands the object to Qt's
    // deferred deletion.
    watch_.release()->deleteLater();
}

void TSplitter::Paint()
{
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
    if (beveled_) {
        // Bevel lines along the bar: light on the leading side, shadow on the trailing one.
        TRect r = ClientRect();
        Canvas()->Pen()->SetColor(clBtnHighlight);
        // A horizontal bar gets a light line along its top and a shadow along its last row
        // (r.Bottom - 1); a vertical bar gets the same on its left and right columns.
        if (Horizontal()) {
            Canvas()->MoveTo(r.Left, r.Top);
            Canvas()->LineTo(r.Right, r.Top);
            Canvas()->Pen()->SetColor(clBtnShadow);
            Canvas()->MoveTo(r.Left, r.Bottom - 1);
            Canvas()->LineTo(r.Right, r.Bottom - 1);
        } else {
            Canvas()->MoveTo(r.Left, r.Top);
            Canvas()->LineTo(r.Left, r.Bottom);
            Canvas()->Pen()->SetColor(clBtnShadow);
            Canvas()->MoveTo(r.Right - 1, r.Top);
            Canvas()->LineTo(r.Right - 1, r.Bottom);
        }
    }
    // OnPaint runs after the default painting, so it draws over the fill and bevel.
    if (OnPaint)
        OnPaint(this);
}

// ---------------------------------------------------------------- radio group

TRadioGroup::TRadioGroup(TComponent* AOwner) : TWinControl(AOwner), box_(new QGroupBox)
{
    AttachWidget(box_);
    SetBounds(0, 0, 185, 105);
    // The grid layout belongs to box_; Rebuild finds it again through box_->layout().
    new QGridLayout(box_);
    gui::StringsAccess a;
    // Items reads and writes lines_ through these callbacks, and each change rebuilds every
    // button.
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
        // The selection is cleared only when its index falls off the end: with A, B, C and index
        // 2, removing A gives -1; with index 1, removing A leaves index 1, now on C.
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
    // Empties the layout one item at a time, deleting each radio button and its layout item.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int n = static_cast<int>(lines_.size());
    // rows = ceil(n / columns): 5 items in 2 columns give 3 rows. Buttons fill column by column,
    // so item 3 lands at row 0, column 1. With no items, rows is 0 and the loop does not run.
    int rows = (n + columns_ - 1) / std::max(columns_, 1);
    for (int i = 0; i < n; ++i) {
        auto* b = new QRadioButton(ToQString(lines_[static_cast<std::size_t>(i)]), box_);
        b->setChecked(i == itemIndex_);
        // i is captured by value, so each button sets its own index before Click runs.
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
    // Any index outside -1..count-1 becomes -1 (no selection): with 5 items, 7 gives -1.
    if (index < -1 || index >= static_cast<int>(lines_.size()))
        index = -1;
    itemIndex_ = index;
    Rebuild();
}

void TRadioGroup::SetColumns(int columns)
{
    // Columns are kept within 1..16: 0 gives 1, 20 gives 16.
    columns_ = std::clamp(columns, 1, 16);
    Rebuild();
}

std::string TRadioGroup::GetText() const { return TControl::GetText(); }

void TRadioGroup::SetText(std::string_view text)
{
    TControl::SetText(text);
    // The text is kept on the control and also shown as the group box title.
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
    // Only grouped buttons toggle: an up button goes down, and a down button goes up only with
    // AllowAllUp.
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
    // An ungrouped button is checkable only while down, so it otherwise acts as a plain push
    // button.
    button_->setCheckable(groupIndex_ != 0 || down);
    button_->setChecked(down);
    // Pressing a grouped button releases the others with the same GroupIndex under the same
    // parent; the recursive SetDown(false) does no scan of its own.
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
    // With resizing off, the page keeps the size UpdatePage gives it and the area scrolls over it.
    area_->setWidgetResizable(false);
    AttachWidget(area_);
    SetBounds(0, 0, 185, 41);
}

QWidget* TScrollBox::ClientWidget() const { return page_; }

void TScrollBox::InsertControl(TControl* control)
{
    // The page grows after each insert so the new child can be scrolled to.
    TWinControl::InsertControl(control);
    UpdatePage();
}

void TScrollBox::UpdatePage()
{
    // The page is at least the viewport's size. With a 180x36 viewport and a child at Left 150,
    // Width 100, it becomes 250 wide.
    int w = area_->viewport()->width(), h = area_->viewport()->height();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        w = std::max(w, c->Left() + c->Width());
        h = std::max(h, c->Top() + c->Height());
    }
    page_->resize(w, h);
}

int TScrollBox::ViewWidth() const { return area_->viewport()->width(); }
int TScrollBox::ViewHeight() const { return area_->viewport()->height(); }
int TScrollBox::HorzPosition() const { return area_->horizontalScrollBar()->value(); }
void TScrollBox::SetHorzPosition(int value) { area_->horizontalScrollBar()->setValue(value); }
int TScrollBox::VertPosition() const { return area_->verticalScrollBar()->value(); }
void TScrollBox::SetVertPosition(int value) { area_->verticalScrollBar()->setValue(value); }

void TScrollBox::SetScrollBarsVisible(bool on)
{
    const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    area_->setHorizontalScrollBarPolicy(policy);
    area_->setVerticalScrollBarPolicy(policy);
}

// Only the vertical policy is read, since SetScrollBarsVisible gives both bars the same one.
bool TScrollBox::ScrollBarsVisible() const { return area_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn; }

// ---------------------------------------------------------------- spin edit

TSpinEdit::TSpinEdit(TComponent* AOwner) : TWinControl(AOwner), spin_(new QSpinBox)
{
    AttachWidget(spin_);
    SetTabStop(true);
    SetBounds(0, 0, 121, 22);
    // The default range is 0..100.
    spin_->setRange(0, 100);
    // QSpinBox emits valueChanged for SetValue as well as user edits, so OnChange fires for both.
    QObject::connect(spin_, &QSpinBox::valueChanged, [this](int) {
        Application->Guard(this, [this]() {
            if (OnChange)
                OnChange(this);
        });
    });
}

void TSpinEdit::SelectAll() { spin_->selectAll(); }

int TSpinEdit::Value() const { return spin_->value(); }
void TSpinEdit::SetValue(int value) { spin_->setValue(value); }
int TSpinEdit::MinValue() const { return spin_->minimum(); }
int TSpinEdit::MaxValue() const { return spin_->maximum(); }
int TSpinEdit::Increment() const { return spin_->singleStep(); }
void TSpinEdit::SetIncrement(int value) { spin_->setSingleStep(value); }

// MinValue = MaxValue = 0 means no limits, as on the platform.
void TSpinEdit::SetMinValue(int value) { spin_->setMinimum(value == 0 && spin_->maximum() == 0 ? INT32_MIN : value); }

// The test here is minimum <= 0, not == 0: with a minimum of -10, SetMaxValue(0) gives a maximum
// of INT32_MAX, not 0.
void TSpinEdit::SetMaxValue(int value) { spin_->setMaximum(value == 0 && spin_->minimum() <= 0 ? INT32_MAX : value); }

// QSpinBox text includes any prefix and suffix.
std::string TSpinEdit::GetText() const { return FromQString(spin_->text()); }
// Text that is not a number becomes 0, and setValue keeps the value inside the current range.
void TSpinEdit::SetText(std::string_view text) { spin_->setValue(ToQString(text).toInt()); }
