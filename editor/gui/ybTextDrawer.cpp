// The text drawer, its font stock and the shared font records.
#include "editor/gui/ybTextDrawer.h"

#include <algorithm>

namespace {

// The record key: everything that changes the cell, without the styles a variant adds.
std::string FontKey(const TFont& Font)
{
    // Italic, underline and strike-out are left out so every style of one font shares a record;
    // bold stays, matching AcquireFontsInfo, whose base font keeps only the bold bit.
    return Font.Name() + '|' + std::to_string(Font.Height()) + '|' + ((Font.Style() & fsBold) != 0 ? "b" : "n") + '|' +
           std::to_string(static_cast<int>(Font.Charset())) + '|' + std::to_string(static_cast<int>(Font.Pitch())) +
           '|' + std::to_string(Font.PixelsPerInch());
}

// The advance of "M" (its whole box, the average width when it has none) and the text height.
void MeasureCell(const TFont& Font, int& Advance, int& Height)
{
    TCanvas canvas;
    canvas.SetFont(Font);
    const TABC abc = canvas.GetCharABCWidths('M');
    // The advance is the ABC total, e.g. A = 1, B = 6, C = 1 gives 8; a zero or negative total
    // falls back to the average width, and both results are kept at least 1.
    Advance = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    const TTextMetric metric = canvas.GetTextMetricsWithoutWidest();
    if (Advance <= 0)
        Advance = metric.tmAveCharWidth;
    Advance = std::max(Advance, 1);
    Height = std::max(std::abs(metric.tmHeight), 1);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Font records

TheFontsInfo* TheFontsInfoManager::AcquireFontsInfo(const TFont& Font)
{
    const std::string key = FontKey(Font);
    // A linear search by key; the record found or made gets one reference, so a new record starts
    // at 1.
    auto it = std::find_if(list_.begin(), list_.end(), [&](const auto& info) { return info->Key == key; });
    TheFontsInfo* info = nullptr;
    if (it != list_.end()) {
        info = it->get();
    } else {
        auto made = std::make_unique<TheFontsInfo>();
        made->BaseFont.Assign(Font);
        made->BaseFont.SetStyle(Font.Style() & fsBold);
        made->Key = key;
        info = made.get();
        list_.push_back(std::move(made));
    }
    ++info->RefCount;
    return info;
}

void TheFontsInfoManager::ReleaseFontsInfo(TheFontsInfo* Info)
{
    if (Info == nullptr)
        throw EheFontStockException("ReleaseFontsInfo: 'Info' must be specified.");
    // A record whose every reference is active may not lose one: a stock deactivates before it
    // releases, as the stock's destructor and SetBaseFont do.
    if (Info->LockCount >= Info->RefCount)
        throw EheFontStockException("Call DeactivateFontsInfo before calling this.");
    // The last reference erases the record, freeing its base font and any styled variants.
    if (Info->RefCount < 2) {
        std::erase_if(list_, [Info](const auto& info) { return info.get() == Info; });
        return;
    }
    --Info->RefCount;
}

void TheFontsInfoManager::ActivateFontsInfo(TheFontsInfo* Info) { ++Info->LockCount; }

void TheFontsInfoManager::DeactivateFontsInfo(TheFontsInfo* Info)
{
    // The lock count never goes below zero; when the last active stock leaves, the variant fonts
    // are dropped, and since SetStyle tests the font a later use makes and measures them again.
    if (--Info->LockCount <= 0) {
        Info->LockCount = 0;
        for (TheFontsInfo::Slot& slot : Info->Styles)
            slot.Font.reset();
    }
}

TheFontsInfoManager& GetFontsInfoManager()
{
    // Never destroyed: editors that outlive the program's static objects still release their records.
    static auto* manager = new TheFontsInfoManager;
    return *manager;
}

// ---------------------------------------------------------------------------------------------------------
// Font stock

TheFontStock::TheFontStock(const TFont* BaseFont) { SetBaseFont(BaseFont); }

TheFontStock::~TheFontStock()
{
    if (info_ == nullptr)
        return;
    TheFontsInfoManager& manager = GetFontsInfoManager();
    if (active_)
        manager.DeactivateFontsInfo(info_);
    manager.ReleaseFontsInfo(info_);
}

void TheFontStock::SetBaseFont(const TFont* Value)
{
    if (Value == nullptr)
        throw EheFontStockException("SetBaseFont: 'Value' must be specified.");
    TheFontsInfoManager& manager = GetFontsInfoManager();
    // Acquiring before comparing keeps one reference per stock: the same record comes back with an
    // extra reference, which is given back at once.
    TheFontsInfo* info = manager.AcquireFontsInfo(*Value);
    if (info == info_) {
        manager.ReleaseFontsInfo(info);
        return;
    }
    if (info_ != nullptr) {
        // The old record is deactivated before it is released, and active_ is cleared so SetStyle
        // activates the new one.
        if (active_)
            manager.DeactivateFontsInfo(info_);
        active_ = false;
        manager.ReleaseFontsInfo(info_);
    }
    info_ = info;
    SetStyle(Value->Style());
}

void TheFontStock::SetStyle(TFontStyles Style)
{
    // Styles has 17 slots indexed by the style value, so only 0 to 16 are accepted.
    if (Style > 16)
        throw EheFontStockException("SetStyle: style out of range");
    if (!active_) {
        GetFontsInfoManager().ActivateFontsInfo(info_);
        active_ = true;
    }
    slot_ = Style;
    TheFontsInfo::Slot& slot = info_->Styles[slot_];
    if (!slot.Font) {
        slot.Font = std::make_unique<TFont>(info_->BaseFont);
        slot.Font->SetStyle(Style);
        MeasureCell(*slot.Font, slot.CharAdvance, slot.CharHeight);
    }
}

void TheFontStock::ReleaseFontHandles()
{
    if (active_) {
        active_ = false;
        GetFontsInfoManager().DeactivateFontsInfo(info_);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Drawer

TheTextDrawer::TheTextDrawer(TFontStyles CalcExtentBaseStyle, const TFont* BaseFont)
    : stock_(std::make_unique<TheFontStock>(BaseFont)), baseStyle_(CalcExtentBaseStyle)
{
    // The stock already holds this font, so its SetBaseFont finds the same record and returns the
    // extra reference; this call adds the cell measurement and the font's style.
    SetBaseFont(BaseFont);
}

TheTextDrawer::~TheTextDrawer() = default;

void TheTextDrawer::SetBaseFont(const TFont* Value)
{
    if (Value == nullptr)
        throw EheTextDrawerException("SetBaseFont: 'Value' must be specified.");
    // The cell is measured in baseStyle_ whatever the font's own style; the advances are dropped
    // because the width may change, then the font's style becomes current.
    advances_.clear();
    stock_->SetBaseFont(Value);
    stock_->SetStyle(baseStyle_);
    baseWidth_ = stock_->GetCharAdvance();
    baseHeight_ = stock_->GetCharHeight();
    SetStyle(Value->Style());
}

void TheTextDrawer::SetBaseStyle(TFontStyles Value)
{
    if (Value == baseStyle_)
        return;
    baseStyle_ = Value;
    advances_.clear();
    // The stock switches to the base style only to be measured, then back to the style that was
    // current.
    const TFontStyles current = stock_->Style();
    stock_->SetStyle(Value);
    baseWidth_ = stock_->GetCharAdvance();
    baseHeight_ = stock_->GetCharHeight();
    SetStyle(current);
}

void TheTextDrawer::SetStyle(TFontStyles Value)
{
    // The shortcut holds only while drawing with this style already on the canvas; otherwise the
    // stock changes style and RestoreFont applies it when there is a canvas.
    if (Value == stock_->Style() && canvas_ != nullptr && appliedStyle_ == static_cast<int>(Value))
        return;
    stock_->SetStyle(Value);
    RestoreFont();
}

void TheTextDrawer::RestoreFont()
{
    if (canvas_ == nullptr)
        return;
    // The canvas font carries the drawer's colour so that no later text call brings another one back.
    TFont font(stock_->CurrentFont());
    font.SetColor(foreColor_);
    canvas_->SetFont(font);
    canvas_->SetTextColor(foreColor_);
    appliedStyle_ = static_cast<int>(stock_->Style());
}

void TheTextDrawer::BeginDrawing(TCanvas* Canvas)
{
    if (Canvas == nullptr)
        throw EheTextDrawerException("BeginDrawing: 'Canvas' must be specified.");
    // A nested begin on the same canvas only counts, another canvas while drawing raises, and the
    // first begin saves the state the outermost EndDrawing restores.
    if (Canvas != canvas_) {
        if (canvas_ != nullptr || drawingCount_ != 0)
            throw EheTextDrawerException("BeginDrawing: the drawer is drawing on another canvas.");
        canvas_ = Canvas;
        savedState_ = canvas_->SaveDC();
        RestoreFont();
        canvas_->SetBkColor(backColor_);
        canvas_->SetTextCharacterExtra(charExtra_);
    }
    ++drawingCount_;
}

void TheTextDrawer::EndDrawing()
{
    if (drawingCount_ < 1)
        throw EheTextDrawerException("EndDrawing: no drawing has begun.");
    if (--drawingCount_ == 0) {
        canvas_->RestoreDC(savedState_);
        canvas_ = nullptr;
        // -1 matches no style, so the first SetStyle of the next drawing applies its font.
        appliedStyle_ = -1;
    }
}

void TheTextDrawer::SetForeColor(TColor Value)
{
    if (Value == foreColor_)
        return;
    foreColor_ = Value;
    if (canvas_ != nullptr)
        canvas_->SetTextColor(Value);
}

void TheTextDrawer::SetBackColor(TColor Value)
{
    if (Value == backColor_)
        return;
    backColor_ = Value;
    if (canvas_ != nullptr)
        canvas_->SetBkColor(Value);
}

void TheTextDrawer::SetCharExtra(int Value)
{
    if (Value == charExtra_)
        return;
    charExtra_ = Value;
    // The cell width includes the extra, so the advances are rebuilt at the next ExtTextOut.
    advances_.clear();
    if (canvas_ != nullptr)
        canvas_->SetTextCharacterExtra(Value);
}

void TheTextDrawer::TextOut(int X, int Y, std::string_view Text)
{
    if (canvas_ != nullptr)
        canvas_->ExtTextOut(X, Y, 0, nullptr, Text, nullptr);
}

void TheTextDrawer::ExtTextOut(int X, int Y, unsigned Options, const TRect& Rect, std::string_view Text)
{
    if (canvas_ == nullptr)
        return;
    // The advances grow in blocks of 64 filled with the current cell width, e.g. 100 bytes give
    // 128 entries; every change of the cell width clears them, so no old width is reused.
    if (advances_.size() < Text.size())
        advances_.assign(Text.size() / 64 * 64 + 64, GetCharWidth());
    // Brush fills between the texts change the canvas's background colour: the drawer's colours win.
    canvas_->SetTextColor(foreColor_);
    canvas_->SetBkColor(backColor_);
    canvas_->ExtTextOut(X, Y, Options, &Rect, Text, advances_.data());
}
