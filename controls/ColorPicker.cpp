// The colour picker button and its pop-up: cell layout, the colour comb, hit tests, the keyboard walk,
// colour matching and placement as pure functions; the pop-up window and the button on them.
#include "controls/ColorPicker.h"

#include "platform/gui/FormReader.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/SystemFonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cpk {

const std::array<ColorEntry, 65>& ColorTable()
{
    static const std::array<ColorEntry, 65> table = {{
        {"Black", 0x000000},
        {"Brown", 0x003399},
        {"Olive Green", 0x003333},
        {"Dark Green", 0x003300},
        {"Dark Teal", 0x663300},
        {"Dark blue", 0x800000},
        {"Indigo", 0x993333},
        {"Gray-80%", 0x333333},
        {"Dark Red", 0x000080},
        {"Orange", 0x0066FF},
        {"Dark Yellow", 0x008080},
        {"Green", 0x008000},
        {"Teal", 0x808000},
        {"Blue", 0xFF0000},
        {"Blue-Gray", 0x996666},
        {"Gray-50%", 0x808080},
        {"Red", 0x0000FF},
        {"Light Orange", 0x0099FF},
        {"Lime", 0x00CC99},
        {"Sea Green", 0x669933},
        {"Aqua", 0xCCCC33},
        {"Light Blue", 0xFF6633},
        {"Violet", 0x800080},
        {"Grey-40%", 0x969696},
        {"Pink", 0xFF00FF},
        {"Gold", 0x00CCFF},
        {"Yellow", 0x00FFFF},
        {"Bright Green", 0x00FF00},
        {"Turquoise", 0xFFFF00},
        {"Sky Blue", 0xFFCC00},
        {"Plum", 0x663399},
        {"Gray-25%", 0xC0C0C0},
        {"Rose", 0xCC99FF},
        {"Tan", 0x99CCFF},
        {"Light Yellow", 0x99FFFF},
        {"Light Green", 0xCCFFCC},
        {"Light Turquoise", 0xFFFFCC},
        {"Pale Blue", 0xFFCC99},
        {"Lavender", 0xFF99CC},
        {"White", 0xFFFFFF},
        {"system color: scroll bar", SysColor(0)},
        {"system color: background", SysColor(1)},
        {"system color: active caption", SysColor(2)},
        {"system color: inactive caption", SysColor(3)},
        {"system color: menu", SysColor(4)},
        {"system color: window", SysColor(5)},
        {"system color: window frame", SysColor(6)},
        {"system color: menu text", SysColor(7)},
        {"system color: window text", SysColor(8)},
        {"system color: caption text", SysColor(9)},
        {"system color: active border", SysColor(10)},
        {"system color: inactive border", SysColor(11)},
        {"system color: application workspace", SysColor(12)},
        {"system color: highlight", SysColor(13)},
        {"system color: highlight text", SysColor(14)},
        {"system color: button face", SysColor(15)},
        {"system color: button shadow", SysColor(16)},
        {"system color: gray text", SysColor(17)},
        {"system color: button text", SysColor(18)},
        {"system color: inactive caption text", SysColor(19)},
        {"system color: button highlight", SysColor(20)},
        {"system color: 3D dark shadow", SysColor(21)},
        {"system color: 3D light", SysColor(22)},
        {"system color: info text", SysColor(23)},
        {"system color: info background", SysColor(24)},
    }};
    return table;
}

int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

namespace {
constexpr double kCos30 = 0.86602540378443864676;
constexpr double kSin30 = 0.5;
constexpr int kRows = (kNamedCount + kColumns - 1) / kColumns;
constexpr int kSystemRows = (kSystemCount + kColumns - 1) / kColumns;

// (0.5 cos a, 0.5 sin a) for a = 90, 30, -30, -90, -150, -210 degrees.
const std::array<std::pair<double, double>, 6>& Corners()
{
    static const std::array<std::pair<double, double>, 6> corners = [] {
        std::array<std::pair<double, double>, 6> c{};
        const double angles[] = {90, 30, -30, -90, -150, -210};
        for (int i = 0; i < 6; ++i) {
            const double a = angles[i] * 3.14159265358979323846 / 180.0;
            c[static_cast<std::size_t>(i)] = {0.5 * std::cos(a), 0.5 * std::sin(a)};
        }
        return c;
    }();
    return corners;
}
} // namespace

TSize TextBox(TSize measured, int margin) { return TSize{measured.cx + 2 * margin, measured.cy + 4 * margin + 2}; }

PopupLayout LayOut(const PopupSettings& s)
{
    PopupLayout l;
    const int m = s.margin, sp = s.spacing, B = kBoxSize;
    const int tw = s.text.cx, th = s.text.cy;
    l.textSize = s.text;
    l.window = Rect(0, 0, kColumns * B + 2 * m + 2 * sp, kRows * B + 4 * m);
    l.combSize = static_cast<int>(kColumns * B * 7 / 16.0);
    l.radius = RoundEven(l.combSize / double(kLevels - 1) + 0.5);
    const int R = l.radius, C = l.combSize;
    if (s.defaultCell) {
        l.window.Right = std::max(l.window.Right, tw);
        l.defaultRect = Rect(m + sp, 2 * m, l.window.Right - m - sp, 2 * m + th);
        l.window.Bottom += th + 2 * m;
    }
    if (s.systemColors)
        l.window.Bottom += kSystemRows * B + 2 * m;
    if (s.customCell) {
        l.window.Right = std::max(l.window.Right, tw);
        l.customRect = Rect(m + sp, l.window.Bottom, l.window.Right - m - sp, l.window.Bottom + th);
        TRect p = Rect(0, 0, B, B);
        InflateRect(p, -(m + 1), -(m + 1));
        OffsetRect(p, l.customRect.Right - B - m, l.customRect.Top + (th - p.Bottom - m - 1) / 2);
        l.preview = p;
        l.window.Bottom += th + 2 * m;
    }
    l.comb = Rect(m + sp, l.window.Bottom, m + sp + 2 * C, l.window.Bottom + 2 * C);
    l.grey = Rect(l.comb.Left, l.comb.Bottom - 4, l.comb.Left + RoundEven(kCos30 * 17 * R / 2) + 6 * R,
                  l.comb.Bottom + 2 * R);
    l.slider = Rect(l.comb.Right, l.comb.Top + R, l.comb.Right + 20, l.comb.Bottom - R);
    l.combHeight = 2 * m + l.grey.Bottom;
    return l;
}

TRect CellRect(const PopupSettings& s, const PopupLayout& l, int Index)
{
    const int m = s.margin, B = kBoxSize;
    const int r = Index / kColumns, c = Index % kColumns;
    int top = r * B + 2 * m;
    if (s.defaultCell)
        top += l.textSize.cy;
    if (Index >= kNamedCount)
        top += 3 * m;
    const int left = c * B + m + s.spacing;
    return Rect(left, top, left + B, top + B);
}

int CellAtPos(const PopupSettings& s, const PopupLayout& l, TPoint P)
{
    if (s.customCell && PtInRect(l.customRect, P))
        return kCustomCell;
    if (s.defaultCell && PtInRect(l.defaultRect, P))
        return kDefaultCell;
    const int last = s.systemColors ? kNamedCount + kSystemCount : kNamedCount;
    for (int i = 0; i < last; ++i)
        if (PtInRect(CellRect(s, l, i), P))
            return i;
    return kNoCell;
}

int RowColToIndex(const PopupSettings& s, int Row, int Column)
{
    if (Row == kCustomCell || Column == kCustomCell)
        return s.customCell ? kCustomCell : kNoCell;
    if (Row == kDefaultCell || Column == kDefaultCell)
        return s.defaultCell ? kDefaultCell : kNoCell;
    if (Column < 0 || Column >= kColumns || Row < 0)
        return kNoCell;
    if (Row < kRows) {
        const int i = Row * kColumns + Column;
        return i < kNamedCount ? i : kNoCell;
    }
    if (s.systemColors && Row - kRows < kSystemRows) {
        const int i = kNamedCount + (Row - kRows) * kColumns + Column;
        return i < kNamedCount + kSystemCount ? i : kNoCell;
    }
    return kNoCell;
}

TPoint IndexToRowCol(int Index)
{
    if (Index == kCustomCell || Index == kDefaultCell)
        return Point(Index, Index);
    return Point(Index % kColumns, Index / kColumns);
}

int Walk(const PopupSettings& s, int Current, Key K)
{
    const int last = s.systemColors ? kNamedCount + kSystemCount - 1 : kNamedCount - 1;
    const int custom = s.customCell ? kCustomCell : kNoCell;
    const int def = s.defaultCell ? kDefaultCell : kNoCell;
    auto firstOf = [](std::initializer_list<int> cells) {
        for (int c : cells)
            if (c != kNoCell)
                return c;
        return 0;
    };
    if (Current < kDefaultCell || Current == kNoCell || Current > last)
        return 0;
    switch (K) {
    case Key::Left:
    case Key::Up: {
        if (Current == kDefaultCell)
            return firstOf({custom, last});
        if (Current == kCustomCell)
            return last;
        const int r = Current / kColumns, c = Current % kColumns;
        if (K == Key::Left) {
            if (c > 0)
                return RowColToIndex(s, r, c - 1);
            if (r > 0)
                return RowColToIndex(s, r - 1, kColumns - 1);
        } else if (r > 0) {
            return RowColToIndex(s, r - 1, c);
        }
        return firstOf({def, custom, last});
    }
    case Key::Right: {
        if (Current == kDefaultCell)
            return 0;
        if (Current == kCustomCell)
            return firstOf({def, 0});
        const int r = Current / kColumns, c = Current % kColumns;
        const int next = c + 1 < kColumns ? RowColToIndex(s, r, c + 1) : RowColToIndex(s, r + 1, 0);
        return next != kNoCell ? next : firstOf({custom, def, 0});
    }
    case Key::Down: {
        if (Current == kCustomCell)
            return firstOf({def, 0});
        if (Current == kDefaultCell)
            return 0;
        const int r = Current / kColumns, c = Current % kColumns;
        const int next = RowColToIndex(s, r + 1, c);
        return next != kNoCell ? next : firstOf({custom, def, 0});
    }
    }
    return 0;
}

std::vector<HexCell> CombCells(int C, double Red, double Green, double Blue)
{
    struct Rgb {
        double r, g, b;
    };
    static constexpr Rgb kCornerColors[6] = {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
    const Rgb centre{Red, Green, Blue};
    const double d = kCos30 * 2 * C;
    const auto& corners = Corners();
    auto color = [](const Rgb& c) { return RGB(RoundEven(255 * c.r), RoundEven(255 * c.g), RoundEven(255 * c.b)); };
    auto mix = [](const Rgb& a, const Rgb& b, double t) {
        return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
    };
    std::vector<HexCell> cells;
    cells.reserve(static_cast<std::size_t>(6 * kLevels * (kLevels - 1) / 2 + 1));
    cells.push_back({0, 0, color(centre)});
    for (int k = 0; k < 6; ++k) {
        const int k1 = (k + 1) % 6;
        const double ax = d * corners[static_cast<std::size_t>(k)].second,
                     ay = d * corners[static_cast<std::size_t>(k)].first;
        const double bx = d * corners[static_cast<std::size_t>(k1)].second,
                     by = d * corners[static_cast<std::size_t>(k1)].first;
        for (int j = 1; j < kLevels; ++j) {
            const double f = double(j) / (kLevels - 1);
            const double px = ax * f, py = ay * f, qx = bx * f, qy = by * f;
            const Rgb pc = mix(centre, kCornerColors[k], f), qc = mix(centre, kCornerColors[k1], f);
            for (int t = 0; t < j; ++t) {
                const double u = double(t) / j;
                cells.push_back({RoundEven(px + (qx - px) * u), RoundEven(py + (qy - py) * u), color(mix(pc, qc, u))});
            }
        }
    }
    return cells;
}

std::vector<HexCell> GreyCells(int R)
{
    const int dx = RoundEven(kCos30 * R / 2), dy = RoundEven((kSin30 + 1) * R / 2);
    std::vector<HexCell> cells;
    cells.push_back({R, R, RGB(255, 255, 255)});
    for (int i = 1; i <= 15; ++i) {
        const int level = (16 - i) * 15;
        const int y = 3 * (R / 4) + (((i - 1) % 2 == 1) ? dy : 0);
        cells.push_back({3 * R + (i - 1) * dx, y, RGB(level, level, level)});
    }
    cells.push_back({16 * dx + 3 * R + R, R, RGB(0, 0, 0)});
    return cells;
}

std::vector<TPoint> Hexagon(int cx, int cy, int s)
{
    std::vector<TPoint> points;
    for (const auto& [x, y] : Corners())
        points.push_back(Point(RoundEven(cx + s * x), RoundEven(cy + s * y)));
    return points;
}

namespace {
bool Within(const HexCell& c, TPoint p, int r)
{
    const long long dx = p.X - c.x, dy = p.Y - c.y;
    return dx * dx + dy * dy <= static_cast<long long>(r) * r;
}
} // namespace

int CombCellAt(const std::vector<HexCell>& cells, TPoint P, int R)
{
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (Within(cells[i], P, R / 2))
            return static_cast<int>(i);
    return -1;
}

int GreyCellAt(const std::vector<HexCell>& cells, TPoint P, int R)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const bool big = i == 0 || i + 1 == cells.size();
        if (Within(cells[i], P, big ? R : R / 2))
            return static_cast<int>(i);
    }
    return -1;
}

Match CellOfColor(const PopupSettings& s, TColor Color, const std::vector<HexCell>& comb,
                  const std::vector<HexCell>& grey)
{
    const auto& table = ColorTable();
    if (Color == clNone)
        return {};
    if (Color == clDefault)
        return {s.defaultCell ? kDefaultCell : kNoCell, 0};
    const bool system = (static_cast<std::uint32_t>(Color) & 0x80000000u) != 0;
    if (system && s.systemColors) {
        for (int i = kNamedCount; i < kNamedCount + kSystemCount; ++i)
            if (table[static_cast<std::size_t>(i)].color == Color)
                return {i, 0};
    }
    const TColor rgb = ColorToRGB(Color);
    for (int i = 0; i < kNamedCount; ++i)
        if (table[static_cast<std::size_t>(i)].color == rgb)
            return {i, 0};
    if (s.systemColors && !system) {
        for (int i = kNamedCount; i < kNamedCount + kSystemCount; ++i)
            if (ColorToRGB(table[static_cast<std::size_t>(i)].color) == rgb)
                return {i, 0};
    }
    if (s.customCell) {
        for (std::size_t i = 0; i < grey.size(); ++i)
            if (grey[i].color == rgb)
                return {kCustomCell, -static_cast<int>(i) - 1};
        for (std::size_t i = 0; i < comb.size(); ++i)
            if (comb[i].color == rgb)
                return {kCustomCell, static_cast<int>(i) + 1};
    }
    return {};
}

TPoint Place(const TRect& Button, TSize Size, const TRect& Screen)
{
    int left = Button.Left - 1, top = Button.Bottom;
    if (top + Size.cy > Screen.Bottom) {
        top = Screen.Bottom - Size.cy;
        if (top < Button.Top)
            top = Button.Top - Size.cy;
    }
    if (left + Size.cx > Screen.Right)
        left = Screen.Right - Size.cx;
    left = std::max(left, Screen.Left);
    return Point(left, top);
}

FacePlacement PlaceFace(int Width, int Height, TSize Glyph, TSize Text, TButtonLayout Layout, int Margin, int Spacing)
{
    FacePlacement f;
    const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    if (horizontal) {
        f.glyph.Y = (Height - Glyph.cy + 1) / 2;
        f.text.Top = (Height - Text.cy + 1) / 2;
    } else {
        f.glyph.X = (Width - Glyph.cx + 1) / 2;
        f.text.Left = (Width - Text.cx + 1) / 2;
    }
    if (Glyph.cx == 0 || Glyph.cy == 0 || Text.cx == 0 || Text.cy == 0)
        Spacing = 0;
    const int room = horizontal ? Width : Height;
    const int g = horizontal ? Glyph.cx : Glyph.cy;
    const int t = horizontal ? Text.cx : Text.cy;
    int margin = Margin, spacing = Spacing;
    if (margin == -1) {
        if (spacing == -1)
            margin = spacing = (room - g - t) / 3;
        else
            margin = (room - (g + spacing + t) + 1) / 2;
    } else if (spacing == -1) {
        spacing = (room - margin - g - t) / 2;
    }
    int gp = 0, tp = 0;
    switch (Layout) {
    case blGlyphLeft:
    case blGlyphTop:
        gp = margin;
        tp = gp + g + spacing;
        break;
    case blGlyphRight:
    case blGlyphBottom:
        gp = room - margin - g;
        tp = gp - spacing - t;
        break;
    }
    if (horizontal) {
        f.glyph.X = gp;
        f.text.Left = tp;
    } else {
        f.glyph.Y = gp;
        f.text.Top = tp;
    }
    f.text.Right = f.text.Left + Text.cx;
    f.text.Bottom = f.text.Top + Text.cy;
    return f;
}

} // namespace cpk

// ---------------------------------------------------------------- the pop-up window

class TColorPopup::PopupWidget : public QWidget {
public:
    explicit PopupWidget(TColorPopup* popup) : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), popup_(popup)
    {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }
    TColorPopup* popup_;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!popup_)
            return;
        TBitmap bitmap(width(), height());
        popup_->Paint(*bitmap.Canvas());
        bitmap.Canvas()->ReleasePainter();
        QPainter p(this);
        p.drawImage(0, 0, bitmap.Image());
    }
    static TPoint At(QMouseEvent* e)
    {
        const QPoint p = e->position().toPoint();
        return Point(p.x(), p.y());
    }
    void mouseMoveEvent(QMouseEvent* e) override { popup_->MouseMove(At(e), (e->buttons() & Qt::LeftButton) != 0); }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            popup_->MouseDown(At(e));
        else if (!rect().contains(e->position().toPoint()))
            popup_->Cancel();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            popup_->MouseUp(At(e));
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const bool alt = (e->modifiers() & Qt::AltModifier) != 0;
        const QString text = e->text();
        const char accel = text.size() == 1 ? static_cast<char>(text.at(0).toLatin1()) : '\0';
        if (!popup_->KeyDown(e->key(), alt, accel))
            QWidget::keyPressEvent(e);
    }
    // Qt hides a popup by itself on an outside press or when the application loses the focus.
    void hideEvent(QHideEvent* e) override
    {
        QWidget::hideEvent(e);
        if (popup_)
            popup_->Cancel();
    }
};

TColorPopup::TColorPopup(TColorPickerButton* Owner) : button_(Owner), widget_(new PopupWidget(this))
{
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, widget_, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            Cancel();
    });
    AdjustLayout();
}

TColorPopup::~TColorPopup()
{
    widget_->popup_ = nullptr;
    delete widget_;
}

QWidget* TColorPopup::Widget() const noexcept { return widget_; }

void TColorPopup::Measure()
{
    defaultText_ = button_->DefaultText();
    customText_ = button_->CustomText();
    settings_.defaultCell = !defaultText_.empty();
    settings_.customCell = !customText_.empty();
    settings_.systemColors = button_->ShowSystemColors();
    settings_.spacing = std::max(button_->PopupSpacing(), 0);
    settings_.text = TSize{0, 0};
    if (settings_.defaultCell || settings_.customCell) {
        const QFontMetrics fm(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        const QString d = ToQString(defaultText_), c = ToQString(customText_);
        const TSize measured{std::max(fm.horizontalAdvance(d), fm.horizontalAdvance(c)), fm.height()};
        settings_.text = cpk::TextBox(measured, settings_.margin);
    }
}

void TColorPopup::AdjustLayout()
{
    Measure();
    layout_ = cpk::LayOut(settings_);
    grey_ = cpk::GreyCells(layout_.radius);
    comb_.clear();
    if (!settings_.customCell && selected_ == cpk::kCustomCell)
        selected_ = cpk::kNoCell;
    if (widget_->isVisible())
        AdjustWindow();
}

const std::vector<cpk::HexCell>& TColorPopup::CombCells()
{
    if (comb_.empty())
        comb_ = cpk::CombCells(layout_.combSize, intensity_, intensity_, intensity_);
    return comb_;
}

void TColorPopup::SetSelectedColor(TColor Color)
{
    const cpk::Match m = cpk::CellOfColor(settings_, Color, CombCells(), grey_);
    selected_ = m.cell;
    customIndex_ = m.customIndex;
    widget_->update();
}

void TColorPopup::SetSpacing(int Value)
{
    Value = std::max(Value, 0);
    if (settings_.spacing == Value)
        return;
    AdjustLayout();
    widget_->update();
}

void TColorPopup::AdjustWindow()
{
    const int height = selected_ == cpk::kCustomCell ? layout_.combHeight : layout_.window.Bottom;
    const TSize size{layout_.window.Right, height};
    const TPoint topLeft = button_->ClientToScreen(Point(0, 0));
    const TRect buttonRect = Rect(topLeft.X, topLeft.Y, topLeft.X + button_->Width(), topLeft.Y + button_->Height());
    QScreen* screen = nullptr;
    if (button_->Parent())
        screen = button_->Parent()->Widget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    const TPoint at = cpk::Place(buttonRect, size, FromQRect(area));
    widget_->setGeometry(at.X, at.Y, size.cx, size.cy);
    widget_->show();
    widget_->update();
}

void TColorPopup::Hide()
{
    QToolTip::hideText();
    widget_->hide();
}

void TColorPopup::Cancel()
{
    if (button_->DroppedDown())
        EndSelection(true);
}

TColor TColorPopup::CustomColor() const
{
    if (customIndex_ > 0 && static_cast<std::size_t>(customIndex_ - 1) < comb_.size())
        return comb_[static_cast<std::size_t>(customIndex_ - 1)].color;
    if (customIndex_ < 0 && static_cast<std::size_t>(-customIndex_ - 1) < grey_.size())
        return grey_[static_cast<std::size_t>(-customIndex_ - 1)].color;
    return clNone;
}

void TColorPopup::EndSelection(bool Cancelled)
{
    if (!Cancelled) {
        if (selected_ >= 0) {
            button_->SetSelectionColor(cpk::ColorTable()[static_cast<std::size_t>(selected_)].color);
        } else if (selected_ == cpk::kCustomCell) {
            CombCells();
            if (customIndex_ != 0)
                button_->SetSelectionColor(CustomColor());
        } else {
            button_->DefaultSelect();
        }
    }
    button_->SetDroppedDown(false);
}

void TColorPopup::SelectCell(int Index)
{
    const bool wasCustom = selected_ == cpk::kCustomCell;
    selected_ = Index;
    if ((Index == cpk::kCustomCell) != wasCustom && widget_->isVisible())
        AdjustWindow();
    widget_->update();
}

void TColorPopup::CombTracking(TPoint P)
{
    if (selected_ != cpk::kCustomCell)
        return;
    const cpk::PopupLayout& l = layout_;
    if ((tracking_ == 0 && PtInRect(l.slider, P)) || (tracking_ == 3 && P.X >= l.slider.Left && P.X < l.slider.Right)) {
        tracking_ = 3;
        const double v = 1.0 - double(P.Y - l.slider.Top) / (l.slider.Bottom - l.slider.Top);
        intensity_ = std::clamp(v, 0.0, 1.0);
        comb_.clear();
    } else if (PtInRect(l.grey, P) && (tracking_ == 0 || tracking_ == 2)) {
        tracking_ = 2;
        const int i = cpk::GreyCellAt(grey_, Point(P.X - l.grey.Left, P.Y - l.grey.Top), l.radius);
        if (i >= 0)
            customIndex_ = -(i + 1);
    } else if (PtInRect(l.comb, P) && (tracking_ == 0 || tracking_ == 1)) {
        tracking_ = 1;
        const int i = cpk::CombCellAt(CombCells(), Point(P.X - l.comb.Left - l.combSize, P.Y - l.comb.Top - l.combSize),
                                      l.radius);
        if (i >= 0)
            customIndex_ = i + 1;
    } else {
        customIndex_ = 0;
    }
    widget_->update();
}

void TColorPopup::MouseMove(TPoint P, bool LeftDown)
{
    int cell = cpk::CellAtPos(settings_, layout_, P);
    if (cell != hover_) {
        hover_ = cell;
        widget_->update();
    }
    const bool inside = P.X >= 0 && P.Y >= 0 && P.X < widget_->width() && P.Y < widget_->height();
    if (cell == cpk::kNoCell && inside && LeftDown)
        CombTracking(P);
    ShowHintAt(P, LeftDown);
}

void TColorPopup::MouseDown(TPoint P)
{
    const bool inside = P.X >= 0 && P.Y >= 0 && P.X < widget_->width() && P.Y < widget_->height();
    if (!inside) {
        Cancel();
        return;
    }
    leftDown_ = true;
    const int cell = cpk::CellAtPos(settings_, layout_, P);
    hover_ = cell;
    if (cell == cpk::kNoCell)
        CombTracking(P);
    widget_->update();
}

void TColorPopup::MouseUp(TPoint P)
{
    leftDown_ = false;
    const int cell = cpk::CellAtPos(settings_, layout_, P);
    const int ended = tracking_;
    tracking_ = 0;
    if (cell == cpk::kNoCell && (selected_ != cpk::kCustomCell || customIndex_ == 0)) {
        widget_->update();
        return;
    }
    // Over no cell the custom cell stays selected (a release after tracking in the comb area).
    if (cell != cpk::kNoCell)
        SelectCell(cell);
    if (selected_ == cpk::kCustomCell && (ended == 1 || ended == 2)) {
        EndSelection(false);
        return;
    }
    if (selected_ == cpk::kNoCell || selected_ == cpk::kCustomCell) {
        widget_->update();
        return;
    }
    EndSelection(false);
}

namespace {
// The accelerator of a caption ("&More..." → 'm'), or 0.
char Accelerator(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const char c = text[i + 1];
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return 0;
}
} // namespace

bool TColorPopup::KeyDown(int QtKey, bool Alt, char Accel)
{
    const int cur = hover_ != cpk::kNoCell ? hover_ : selected_;
    auto walk = [&](cpk::Key k) {
        hover_ = cur == cpk::kNoCell ? 0 : cpk::Walk(settings_, cur, k);
        widget_->update();
        return true;
    };
    switch (QtKey) {
    case Qt::Key_Left: return walk(cpk::Key::Left);
    case Qt::Key_Right: return walk(cpk::Key::Right);
    case Qt::Key_Up: return walk(cpk::Key::Up);
    case Qt::Key_Down: return walk(cpk::Key::Down);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        selected_ = hover_;
        EndSelection(false);
        return true;
    case Qt::Key_Escape: EndSelection(true); return true;
    default: break;
    }
    if (Alt && Accel) {
        const char a = Accel >= 'A' && Accel <= 'Z' ? static_cast<char>(Accel - 'A' + 'a') : Accel;
        if (settings_.defaultCell && a == Accelerator(defaultText_)) {
            selected_ = cpk::kDefaultCell;
            EndSelection(false);
            return true;
        }
        if (selected_ != cpk::kCustomCell && settings_.customCell && a == Accelerator(customText_)) {
            SelectCell(cpk::kCustomCell);
            return true;
        }
    }
    return false;
}

void TColorPopup::ShowHintAt(TPoint P, bool LeftDown)
{
    lastHint_.clear();
    if (!button_->ShowHint())
        return;
    const int cell = cpk::CellAtPos(settings_, layout_, P);
    QRect area;
    int timeout = -1;
    QPoint at = widget_->mapToGlobal(QPoint(P.X, P.Y + 16));
    if (cell >= 0) {
        lastHint_ = cpk::ColorTable()[static_cast<std::size_t>(cell)].name;
        area = ToQRect(cpk::CellRect(settings_, layout_, cell));
    } else if (cell == cpk::kNoCell) {
        const cpk::PopupLayout& l = layout_;
        char buf[64];
        if (selected_ == cpk::kCustomCell && PtInRect(l.slider, P)) {
            std::snprintf(buf, sizeof buf, "Intensity: %d%%", cpk::RoundEven(100 * intensity_));
            lastHint_ = buf;
            at = widget_->mapToGlobal(QPoint(l.slider.Right, P.Y - 8));
            timeout = 5000;
        } else if (selected_ == cpk::kCustomCell && (PtInRect(l.grey, P) || PtInRect(l.comb, P))) {
            TColor color = clNone;
            if (LeftDown) {
                color = CustomColor();
            } else {
                const int g = cpk::GreyCellAt(grey_, Point(P.X - l.grey.Left, P.Y - l.grey.Top), l.radius);
                const int c = cpk::CombCellAt(
                    CombCells(), Point(P.X - l.comb.Left - l.combSize, P.Y - l.comb.Top - l.combSize), l.radius);
                if (g >= 0 && PtInRect(l.grey, P))
                    color = grey_[static_cast<std::size_t>(g)].color;
                else if (c >= 0)
                    color = comb_[static_cast<std::size_t>(c)].color;
            }
            if (color != clNone) {
                std::snprintf(buf, sizeof buf, "red: %d, green: %d, blue: %d", GetRValue(color), GetGValue(color),
                              GetBValue(color));
                lastHint_ = buf;
                timeout = 5000;
            }
        } else if (button_->OnHint) {
            button_->OnHint(button_, cpk::kNoCell, lastHint_);
        }
    } else {
        if (button_->OnHint)
            button_->OnHint(button_, cell, lastHint_);
        if (lastHint_.empty())
            lastHint_ = button_->Hint();
        area = ToQRect(cell == cpk::kCustomCell ? layout_.customRect : layout_.defaultRect);
    }
    if (lastHint_.empty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(at, ToQString(lastHint_), widget_, area, timeout);
}

void TColorPopup::Paint(TCanvas& Canvas)
{
    TCanvas& c = Canvas;
    const cpk::PopupSettings& s = settings_;
    const cpk::PopupLayout& l = layout_;
    const int m = s.margin;
    const TRect client = Rect(0, 0, widget_->width(), widget_->height());
    {
        TFont font = SystemGeneralFont();
        font.SetColor(clBtnText);
        c.Font()->Assign(font);
    }
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clBtnFace);
    c.FillRect(client);

    // Background and edge of a cell by its state.
    auto cellFrame = [&](TRect r, int index) {
        const bool sel = index == selected_, hov = index == hover_;
        c.Brush()->SetColor(sel && !hov ? clBtnHighlight : clBtnFace);
        c.FillRect(r);
        if (sel)
            c.DrawEdge(r, EDGE_SUNKEN, BF_RECT);
        else if (hov)
            c.DrawEdge(r, leftDown_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    };
    auto text = [&](const TRect& r, const std::string& t) {
        const std::string shown = StripHotkey(t);
        c.Brush()->SetStyle(bsClear);
        c.TextOut(r.Left + (r.Right - r.Left - c.TextWidth(shown)) / 2,
                  r.Top + (r.Bottom - r.Top - c.TextHeight(shown)) / 2, shown);
        c.Brush()->SetStyle(bsSolid);
    };

    if (s.defaultCell) {
        TRect r = l.defaultRect;
        InflateRect(r, -1, -1);
        cellFrame(r, cpk::kDefaultCell);
        TRect inner = l.defaultRect;
        InflateRect(inner, -(m + 1), -(m + 1));
        c.Brush()->SetColor(clBtnShadow);
        c.FrameRect(inner);
        text(l.defaultRect, defaultText_);
    }
    const int last = s.systemColors ? cpk::kNamedCount + cpk::kSystemCount : cpk::kNamedCount;
    for (int i = 0; i < last; ++i) {
        if (i == cpk::kNamedCount) {
            const int y = 5 * cpk::kBoxSize + m + (s.defaultCell ? l.defaultRect.Bottom : 0);
            TRect line = Rect(m + s.spacing, y, client.Right - m - s.spacing, y + 2);
            c.DrawEdge(line, EDGE_ETCHED, BF_TOP);
        }
        const TRect r = cpk::CellRect(s, l, i);
        cellFrame(r, i);
        TRect swatch = r;
        InflateRect(swatch, -(m + 1), -(m + 1));
        c.Pen()->SetColor(clGray);
        c.Brush()->SetColor(cpk::ColorTable()[static_cast<std::size_t>(i)].color);
        c.Rectangle(swatch);
    }
    if (s.customCell) {
        TRect line =
            Rect(l.customRect.Left, l.customRect.Top - 2 * m, l.customRect.Right, l.customRect.Top - 2 * m + 2);
        c.DrawEdge(line, EDGE_ETCHED, BF_TOP);
        TRect r = l.customRect;
        InflateRect(r, -1, 0);
        cellFrame(r, cpk::kCustomCell);
        TRect textRect = l.customRect;
        textRect.Right = l.preview.Left;
        text(textRect, customText_);
        CombCells();
        if (customIndex_ == 0) {
            c.Brush()->SetColor(clBtnShadow);
            c.FrameRect(l.preview);
        } else {
            c.Pen()->SetColor(clGray);
            c.Brush()->SetColor(CustomColor());
            c.Rectangle(l.preview);
        }
    }
    if (selected_ == cpk::kCustomCell) {
        const int C = l.combSize, R = l.radius;
        const auto& comb = CombCells();
        c.Pen()->SetStyle(psClear);
        for (const cpk::HexCell& cell : comb) {
            c.Brush()->SetColor(cell.color);
            c.Polygon(cpk::Hexagon(l.comb.Left + C + cell.x, l.comb.Top + C + cell.y, R));
        }
        for (std::size_t i = 0; i < grey_.size(); ++i) {
            const cpk::HexCell& cell = grey_[i];
            c.Brush()->SetColor(cell.color);
            const bool big = i == 0 || i + 1 == grey_.size();
            c.Polygon(cpk::Hexagon(l.grey.Left + cell.x, l.grey.Top + cell.y, big ? 2 * R : R));
        }
        c.Pen()->SetStyle(psSolid);
        // The choice, outlined in exclusive-or white.
        if (customIndex_ != 0) {
            c.Pen()->SetColor(clWhite);
            c.Pen()->SetWidth(2);
            c.Pen()->SetMode(pmXor);
            c.Brush()->SetStyle(bsClear);
            if (customIndex_ > 0) {
                const cpk::HexCell& cell = comb[static_cast<std::size_t>(customIndex_ - 1)];
                c.Polygon(cpk::Hexagon(l.comb.Left + C + cell.x, l.comb.Top + C + cell.y, R));
            } else {
                const std::size_t i = static_cast<std::size_t>(-customIndex_ - 1);
                const bool big = i == 0 || i + 1 == grey_.size();
                c.Polygon(cpk::Hexagon(l.grey.Left + grey_[i].x, l.grey.Top + grey_[i].y, big ? 2 * R : R));
            }
            c.Pen()->SetMode(pmCopy);
            c.Pen()->SetWidth(1);
            c.Brush()->SetStyle(bsSolid);
        }
        // The slider: white at the top, black at the bottom, and its marker.
        const int n = l.slider.Bottom - l.slider.Top - 1;
        for (int i = 0; i <= n && n > 0; ++i) {
            const int g = cpk::RoundEven((n - i) * 255.0 / n);
            c.Pen()->SetColor(RGB(g, g, g));
            c.MoveTo(l.slider.Left, l.slider.Top + i);
            c.LineTo(l.slider.Left + 10, l.slider.Top + i);
        }
        const int tipX = l.slider.Left + 11, tipY = l.slider.Top + cpk::RoundEven((1 - intensity_) * n);
        c.Pen()->SetColor(clBlack);
        c.Brush()->SetColor(clBlack);
        c.Polygon(std::vector<TPoint>{Point(tipX, tipY), Point(tipX + 5, tipY - 3), Point(tipX + 5, tipY + 3)});
    }
    TRect edge = client;
    c.DrawEdge(edge, EDGE_RAISED, BF_RECT);
}

// ---------------------------------------------------------------- the button

TColorPickerButton::TColorPickerButton(TComponent* AOwner)
    : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>())
{
    SetBounds(0, 0, 45, 22);
    SetColor(clBtnFace);
    // Clicks come from the button's own press and release rules.
    ClicksOnRelease = false;
    popup_ = std::make_unique<TColorPopup>(this);
    glyph_->OnChange = [this](TObject*) { Invalidate(); };
}

TColorPickerButton::~TColorPickerButton()
{
    droppedDown_ = false;
    popup_.reset();
}

void TColorPickerButton::SetSelectionColor(TColor Value)
{
    if (selectionColor_ == Value)
        return;
    selectionColor_ = Value;
    Invalidate();
    if (droppedDown_)
        popup_->SetSelectedColor(Value);
    if (OnChange)
        OnChange(this);
}

void TColorPickerButton::SetCustomText(const std::string& Value)
{
    if (customText_ == Value)
        return;
    customText_ = Value;
    popup_->AdjustLayout();
}

void TColorPickerButton::SetDefaultText(const std::string& Value)
{
    if (defaultText_ == Value)
        return;
    defaultText_ = Value;
    popup_->AdjustLayout();
}

void TColorPickerButton::SetShowSystemColors(bool Value)
{
    if (showSystemColors_ == Value)
        return;
    showSystemColors_ = Value;
    popup_->AdjustLayout();
}

void TColorPickerButton::SetPopupSpacing(int Value)
{
    Value = std::max(Value, 0);
    if (popupSpacing_ == Value)
        return;
    popupSpacing_ = Value;
    popup_->SetSpacing(Value);
}

void TColorPickerButton::SetDropDownWidth(int Value)
{
    if (dropDownWidth_ != Value)
        dropDownWidth_ = Value, Changed();
}

void TColorPickerButton::SetDropDownArrowColor(TColor Value)
{
    if (arrowColor_ != Value)
        arrowColor_ = Value, Changed();
}

void TColorPickerButton::SetIndicatorBorder(TIndicatorBorder Value)
{
    if (indicatorBorder_ != Value)
        indicatorBorder_ = Value, Changed();
}

void TColorPickerButton::SetFlat(bool Value)
{
    if (flat_ != Value)
        flat_ = Value, Changed();
}

void TColorPickerButton::SetTransparent(bool Value)
{
    if (transparent_ != Value)
        transparent_ = Value, Changed();
}

void TColorPickerButton::SetGlyph(const TBitmap* Value)
{
    if (Value)
        glyph_->Assign(*Value);
    else
        glyph_->SetSize(0, 0);
    Changed();
}

void TColorPickerButton::SetNumGlyphs(int Value)
{
    if (Value < 1)
        return;
    Value = std::min(Value, 4);
    if (numGlyphs_ != Value)
        numGlyphs_ = Value, Changed();
}

void TColorPickerButton::SetLayout(TButtonLayout Value)
{
    if (layout_ != Value)
        layout_ = Value, Changed();
}

void TColorPickerButton::SetMargin(int Value)
{
    if (Value < -1 || margin_ == Value)
        return;
    margin_ = Value;
    Changed();
}

void TColorPickerButton::SetSpacing(int Value)
{
    if (spacing_ != Value)
        spacing_ = Value, Changed();
}

void TColorPickerButton::SetGroupIndex(int Value)
{
    if (groupIndex_ == Value)
        return;
    groupIndex_ = Value;
    UpdateExclusive();
}

void TColorPickerButton::SetAllowAllUp(bool Value)
{
    if (allowAllUp_ == Value)
        return;
    allowAllUp_ = Value;
    UpdateExclusive();
}

void TColorPickerButton::SetDown(bool Value)
{
    if (groupIndex_ == 0)
        Value = false;
    if (Value == down_)
        return;
    if (down_ && !allowAllUp_)
        return;
    down_ = Value;
    if (Value) {
        if (state_ == bsUp)
            Invalidate();
        state_ = bsExclusive;
    } else {
        state_ = bsUp;
        Repaint();
    }
    if (Value)
        UpdateExclusive();
}

void TColorPickerButton::UpdateExclusive()
{
    if (groupIndex_ == 0 || !Parent())
        return;
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
        auto* other = dynamic_cast<TColorPickerButton*>(Parent()->Controls(i));
        if (!other || other == this || other->groupIndex_ != groupIndex_)
            continue;
        if (down_ && other->down_) {
            other->down_ = false;
            other->state_ = bsUp;
            other->Invalidate();
        }
        other->allowAllUp_ = allowAllUp_;
    }
}

void TColorPickerButton::SetDroppedDown(bool Value)
{
    if (droppedDown_ == Value)
        return;
    bool allowed = true;
    if (OnDropChanging)
        OnDropChanging(this, allowed);
    if (!allowed)
        return;
    droppedDown_ = Value;
    if (Value) {
        state_ = bsDown;
        popup_->SetSelectedColor(selectionColor_);
        popup_->AdjustWindow();
    } else {
        state_ = bsUp;
        popup_->Hide();
    }
    if (OnDropChanged)
        OnDropChanged(this);
    Invalidate();
}

void TColorPickerButton::DefaultSelect()
{
    if (OnDefaultSelect)
        OnDefaultSelect(this);
}

void TColorPickerButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled())
        return;
    dropDownZone_ = x > Width() - dropDownWidth_;
    if (dropDownZone_) {
        if (!droppedDown_) {
            Repaint();
            SetDroppedDown(true);
        }
        return;
    }
    if (!down_) {
        state_ = bsDown;
        Repaint();
    }
    dragging_ = true;
}

void TColorPickerButton::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!dragging_)
        return;
    const bool inside = x >= 0 && x < Width() && y >= 0 && y <= Height();
    const TButtonState s = down_ ? bsExclusive : inside ? bsDown : bsUp;
    if (s != state_) {
        state_ = s;
        Invalidate();
    }
}

void TColorPickerButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!dragging_)
        return;
    dragging_ = false;
    const bool click = x >= 0 && x < Width() && y >= 0 && y <= Height();
    if (groupIndex_ == 0) {
        state_ = bsUp;
        mouseInControl_ = false;
        if (click)
            Invalidate();
    } else if (click) {
        SetDown(!down_);
        if (down_)
            Invalidate();
    } else {
        if (down_)
            state_ = bsExclusive;
        Invalidate();
    }
    if (click)
        Click();
    const TPoint p = ScreenToClient(GetCursorPos());
    mouseInControl_ = flat_ && p.X >= 0 && p.Y >= 0 && p.X < Width() && p.Y < Height();
}

void TColorPickerButton::DblClick()
{
    if (down_ && OnDblClick)
        OnDblClick(this);
}

void TColorPickerButton::WndProc(TMessage& message)
{
    if (message.Msg == CM_DIALOGCHAR) {
        if (IsAccel(static_cast<char>(message.WParam), Caption()) && Enabled() && Visible() && Parent() &&
            Parent()->Showing()) {
            Click();
            message.Result = 1;
        } else {
            TGraphicControl::WndProc(message);
        }
        return;
    }
    TGraphicControl::WndProc(message);
    if (message.Msg == CM_MOUSEENTER && flat_ && Enabled() && !mouseInControl_) {
        mouseInControl_ = true;
        Invalidate();
    } else if (message.Msg == CM_MOUSELEAVE && flat_ && mouseInControl_ && Enabled() && !dragging_) {
        mouseInControl_ = false;
        Invalidate();
    }
}

void TColorPickerButton::Paint()
{
    TCanvas& c = *Canvas();
    const int w = Width(), h = Height();
    if (!Enabled()) {
        state_ = bsDisabled;
        dragging_ = false;
    } else if (state_ == bsDisabled) {
        state_ = down_ && groupIndex_ != 0 ? bsExclusive : bsUp;
    }
    TRect face = Rect(0, 0, w, h);
    TRect drop = Rect(w - dropDownWidth_, 0, w, h);
    const int arrowLeft = w - dropDownWidth_ + (dropDownWidth_ + 5) / 2 - 6;
    const bool pushed = state_ == bsDown || state_ == bsExclusive;
    auto divider = [&](bool down) {
        const int x0 = w - dropDownWidth_;
        c.Pen()->SetColor(clBtnHighlight);
        c.MoveTo(down ? x0 + 1 : x0, down ? 2 : 1);
        c.LineTo(down ? x0 + 1 : x0, down ? h - 2 : h - 1);
        c.Pen()->SetColor(clBtnShadow);
        c.MoveTo(down ? x0 : x0 - 1, down ? 2 : 1);
        c.LineTo(down ? x0 : x0 - 1, down ? h - 2 : h - 1);
    };
    c.Brush()->SetStyle(bsSolid);
    if (flat_) {
        if ((state_ == bsUp || state_ == bsDisabled) && (!mouseInControl_ || state_ == bsDisabled) && !transparent_) {
            c.Brush()->SetColor(Color());
            c.FillRect(face);
        }
        if (mouseInControl_ || pushed) {
            const unsigned flags = BF_RECT | (transparent_ ? 0u : unsigned(BF_MIDDLE));
            c.Brush()->SetColor(Color());
            TRect f = face, d = drop;
            if (!dropDownZone_) {
                c.DrawEdge(f, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, flags);
                divider(pushed);
            } else if (droppedDown_) {
                c.DrawEdge(f, BDR_RAISEDINNER, flags);
                c.DrawEdge(d, BDR_SUNKENOUTER, flags);
            } else {
                c.DrawEdge(f, BDR_RAISEDINNER, flags);
                c.DrawEdge(d, BDR_RAISEDINNER, flags);
                divider(false);
            }
        }
        InflateRect(face, -1, -1);
    } else {
        c.Brush()->SetColor(Color());
        TRect f = face, d = drop;
        if (!dropDownZone_ && pushed) {
            c.DrawEdge(f, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
        } else if (dropDownZone_ && droppedDown_) {
            c.DrawEdge(f, EDGE_RAISED, BF_RECT | BF_MIDDLE);
            c.DrawEdge(d, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
        } else {
            c.DrawEdge(f, EDGE_RAISED, BF_RECT | BF_MIDDLE);
            c.DrawEdge(d, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        }
        InflateRect(face, -2, -2);
    }
    const TPoint offset = pushed && !dropDownZone_ ? Point(1, 1) : Point(0, 0);
    if (state_ == bsExclusive && !(flat_ && mouseInControl_)) {
        // A button held down in its group: the face dithered in face and highlight colours.
        TBitmap dither(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                dither.Canvas()->SetPixel(x, y, ColorToRGB((x + y) % 2 ? clBtnHighlight : clBtnFace));
        c.Brush()->SetBitmap(&dither);
        c.FillRect(face);
        c.Brush()->SetBitmap(nullptr);
    }

    // Glyph and caption.
    const TSize glyphSize = glyph_->Width() > 0 ? TSize{glyph_->Width() / numGlyphs_, glyph_->Height()} : TSize{0, 0};
    c.Font()->Assign(*Font());
    const std::string caption = StripHotkey(Caption());
    const TSize textSize = caption.empty() ? TSize{0, 0} : c.TextExtent(caption);
    const int areaW = face.Right - face.Left - dropDownWidth_, areaH = face.Bottom - face.Top;
    const cpk::FacePlacement place = cpk::PlaceFace(areaW, areaH, glyphSize, textSize, layout_, margin_, spacing_);
    const TPoint glyphAt = Point(face.Left + place.glyph.X + offset.X, face.Top + place.glyph.Y + offset.Y);
    TRect textRect = place.text;
    OffsetRect(textRect, face.Left + offset.X, face.Top + offset.Y);
    if (glyphSize.cx > 0) {
        const int image = state_ == bsDisabled ? 1 : state_ == bsDown ? 2 : state_ == bsExclusive ? 3 : 0;
        const int index = image < numGlyphs_ ? image : 0;
        TBitmap part(glyphSize.cx, glyphSize.cy);
        part.Canvas()->CopyRect(Rect(0, 0, glyphSize.cx, glyphSize.cy), glyph_->Canvas(),
                                Rect(index * glyphSize.cx, 0, (index + 1) * glyphSize.cx, glyphSize.cy));
        part.SetTransparent(true);
        if (state_ == bsDisabled && numGlyphs_ < 2) {
            // No image of its own for the disabled state: the picture's shape embossed in the 3D colours.
            const TColor clear = part.TransparentColor();
            std::vector<TPoint> ink;
            for (int y = 0; y < glyphSize.cy; ++y)
                for (int x = 0; x < glyphSize.cx; ++x)
                    if (part.Canvas()->Pixel(x, y) != clear)
                        ink.push_back(Point(glyphAt.X + x, glyphAt.Y + y));
            for (const TPoint& p : ink)
                c.SetPixel(p.X + 1, p.Y + 1, ColorToRGB(clBtnHighlight));
            for (const TPoint& p : ink)
                c.SetPixel(p.X, p.Y, ColorToRGB(clBtnShadow));
        } else {
            c.Draw(glyphAt.X, glyphAt.Y, &part);
        }
    }
    if (!caption.empty()) {
        c.Brush()->SetStyle(bsClear);
        if (state_ == bsDisabled) {
            c.Font()->SetColor(clBtnHighlight);
            c.TextOut(textRect.Left + 1, textRect.Top + 1, caption);
            c.Font()->SetColor(clBtnShadow);
        }
        c.TextOut(textRect.Left, textRect.Top, caption);
        c.Brush()->SetStyle(bsSolid);
    }

    // The colour indicator.
    TRect ind;
    if (!caption.empty()) {
        ind = Rect(textRect.Left, textRect.Bottom, textRect.Right, std::min(textRect.Bottom + 6, face.Bottom - 2));
    } else {
        ind = Rect(face.Left, face.Top, face.Right - dropDownWidth_ - 2, face.Bottom);
        InflateRect(ind, -2, -2);
        if (glyphSize.cx > 0) {
            switch (layout_) {
            case blGlyphLeft:
                ind.Left = glyphAt.X + glyphSize.cx + 4, ind.Top = glyphAt.Y, ind.Bottom = glyphAt.Y + glyphSize.cy;
                break;
            case blGlyphRight:
                ind.Right = glyphAt.X - 4, ind.Top = glyphAt.Y, ind.Bottom = glyphAt.Y + glyphSize.cy;
                break;
            case blGlyphTop: ind.Top = glyphAt.Y + glyphSize.cy + 4; break;
            case blGlyphBottom: ind.Bottom = glyphAt.Y - 4; break;
            }
        }
    }
    indicator_ = ind;
    c.Brush()->SetColor(selectionColor_);
    c.Pen()->SetColor(clBtnShadow);
    switch (indicatorBorder_) {
    case ibNone: c.FillRect(ind); break;
    case ibFlat: c.Rectangle(ind); break;
    case ibSunken:
    case ibRaised: {
        TRect r = ind;
        c.DrawEdge(r, indicatorBorder_ == ibSunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        InflateRect(r, -1, -1);
        c.Brush()->SetColor(selectionColor_);
        c.FillRect(r);
        break;
    }
    }

    // The drop-down arrow.
    const bool shifted = (dropDownZone_ && droppedDown_) || (pushed && !droppedDown_ && !dropDownZone_);
    const int ax = arrowLeft + (shifted ? 1 : 0), ay = h / 2 + (shifted ? 1 : 0);
    const std::vector<TPoint> arrow{Point(ax, ay), Point(ax + 6, ay), Point(ax + 3, ay + 3)};
    if (state_ == bsDisabled) {
        c.Pen()->SetStyle(psClear);
        c.Brush()->SetColor(clBtnShadow);
    } else {
        c.Pen()->SetColor(arrowColor_);
        c.Brush()->SetColor(arrowColor_);
    }
    c.Polygon(arrow);
    c.Pen()->SetStyle(psSolid);
}

// ---------------------------------------------------------------- form descriptions

void RegisterColorPicker()
{
    if (TClassRegistry::Instance().Find("TColorPickerButton"))
        return;
    RegisterComponentClass<TColorPickerButton>("TColorPickerButton", "TGraphicControl")
        .String(
            "Caption", [](const TColorPickerButton& b) { return b.Caption(); },
            [](TColorPickerButton& b, const std::string& s) { b.SetCaption(s); })
        .Property("SelectionColor",
                  [](TColorPickerButton& b, const TFormValue& v) { b.SetSelectionColor(v.AsColor()); })
        .Property("CustomText", [](TColorPickerButton& b, const TFormValue& v) { b.SetCustomText(v.AsString()); })
        .Property("DefaultText", [](TColorPickerButton& b, const TFormValue& v) { b.SetDefaultText(v.AsString()); })
        .Property("ShowSystemColors",
                  [](TColorPickerButton& b, const TFormValue& v) { b.SetShowSystemColors(v.AsBoolean()); })
        .Property("PopupSpacing", [](TColorPickerButton& b, const TFormValue& v) { b.SetPopupSpacing(v.AsInteger()); })
        .Property("DropDownWidth",
                  [](TColorPickerButton& b, const TFormValue& v) { b.SetDropDownWidth(v.AsInteger()); })
        .Property("DropDownArrowColor",
                  [](TColorPickerButton& b, const TFormValue& v) { b.SetDropDownArrowColor(v.AsColor()); })
        .Property("IndicatorBorder",
                  [](TColorPickerButton& b, const TFormValue& v) {
                      b.SetIndicatorBorder(v.AsEnum<TIndicatorBorder>(
                          {{"ibNone", ibNone}, {"ibFlat", ibFlat}, {"ibSunken", ibSunken}, {"ibRaised", ibRaised}}));
                  })
        .Property("Flat", [](TColorPickerButton& b, const TFormValue& v) { b.SetFlat(v.AsBoolean()); })
        .Property("Transparent", [](TColorPickerButton& b, const TFormValue& v) { b.SetTransparent(v.AsBoolean()); })
        .Property("NumGlyphs", [](TColorPickerButton& b, const TFormValue& v) { b.SetNumGlyphs(v.AsInteger()); })
        .Property("Layout",
                  [](TColorPickerButton& b, const TFormValue& v) {
                      b.SetLayout(v.AsEnum<TButtonLayout>({{"blGlyphLeft", blGlyphLeft},
                                                           {"blGlyphRight", blGlyphRight},
                                                           {"blGlyphTop", blGlyphTop},
                                                           {"blGlyphBottom", blGlyphBottom}}));
                  })
        .Property("Margin", [](TColorPickerButton& b, const TFormValue& v) { b.SetMargin(v.AsInteger()); })
        .Property("Spacing", [](TColorPickerButton& b, const TFormValue& v) { b.SetSpacing(v.AsInteger()); })
        .Property("GroupIndex", [](TColorPickerButton& b, const TFormValue& v) { b.SetGroupIndex(v.AsInteger()); })
        .Property("Down", [](TColorPickerButton& b, const TFormValue& v) { b.SetDown(v.AsBoolean()); })
        .Property("AllowAllUp", [](TColorPickerButton& b, const TFormValue& v) { b.SetAllowAllUp(v.AsBoolean()); })
        .Event("OnChange", &TColorPickerButton::OnChange)
        .Event("OnDefaultSelect", &TColorPickerButton::OnDefaultSelect)
        .Event("OnDropChanging", &TColorPickerButton::OnDropChanging)
        .Event("OnDropChanged", &TColorPickerButton::OnDropChanged)
        .Event("OnHint", &TColorPickerButton::OnHint);
}
