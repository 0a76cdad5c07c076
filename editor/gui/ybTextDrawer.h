// The text drawer: text in a fixed character cell, every byte advancing the same width whatever its style,
// with a process-wide store of measured fonts shared by all editors and a per-drawer stock of the styled
// variants of one base font.
#pragma once

#include "platform/core/Exceptions.h"
#include "platform/gui/Graphics.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class EheFontStockException : public Exception {
public:
    using Exception::Exception;
};

class EheTextDrawerException : public Exception {
public:
    using Exception::Exception;
};

// One base font's information, shared by every stock of an equal font. The key is the base font without
// italic, underline and strike-out; the weight is part of it.
struct TheFontsInfo {
    // One styled variant: made and measured on first use.
    struct Slot {
        std::unique_ptr<TFont> Font;
        int CharAdvance = 0;
        int CharHeight = 0;
    };
    int RefCount = 0;
    int LockCount = 0; // stocks that currently use the styled variants
    TFont BaseFont;
    std::string Key;
    std::array<Slot, 17> Styles;
};

// The process-wide list of font records.
class TheFontsInfoManager {
public:
    TheFontsInfoManager() = default;
    TheFontsInfoManager(const TheFontsInfoManager&) = delete;
    TheFontsInfoManager& operator=(const TheFontsInfoManager&) = delete;

    // The record of Font (made when there is none) with one more reference.
    TheFontsInfo* AcquireFontsInfo(const TFont& Font);
    // One reference less; the last one frees the record. A record still in use may not be released.
    void ReleaseFontsInfo(TheFontsInfo* Info);
    void ActivateFontsInfo(TheFontsInfo* Info);
    // The last user gives up the styled variants.
    void DeactivateFontsInfo(TheFontsInfo* Info);
    int Count() const noexcept { return static_cast<int>(list_.size()); }

private:
    std::vector<std::unique_ptr<TheFontsInfo>> list_;
};

// The one manager of the process, made on first use.
TheFontsInfoManager& GetFontsInfoManager();

// The styled variants of one base font with their cell sizes.
class TheFontStock {
public:
    explicit TheFontStock(const TFont* BaseFont);
    ~TheFontStock();
    TheFontStock(const TheFontStock&) = delete;
    TheFontStock& operator=(const TheFontStock&) = delete;

    // Raises EheFontStockException for a missing font.
    void SetBaseFont(const TFont* Value);
    // Makes Style's variant current, making and measuring it on first use.
    void SetStyle(TFontStyles Style);
    const TFont& CurrentFont() const { return *info_->Styles[slot_].Font; }
    TFontStyles Style() const noexcept { return static_cast<TFontStyles>(slot_); }
    int GetCharAdvance() const { return info_->Styles[slot_].CharAdvance; }
    int GetCharHeight() const { return info_->Styles[slot_].CharHeight; }
    TheFontsInfo* FontsInfo() const noexcept { return info_; }
    // Gives up this stock's use of the variants (the last user frees them).
    void ReleaseFontHandles();

private:
    TheFontsInfo* info_ = nullptr;
    bool active_ = false;
    std::size_t slot_ = 0;
};

// Draws text into a canvas in the fixed cell of its base font.
class TheTextDrawer {
public:
    // CalcExtentBaseStyle: the style the cell is measured in.
    TheTextDrawer(TFontStyles CalcExtentBaseStyle, const TFont* BaseFont);
    ~TheTextDrawer();
    TheTextDrawer(const TheTextDrawer&) = delete;
    TheTextDrawer& operator=(const TheTextDrawer&) = delete;

    // The cell: the advance of "M" in the base style plus the character extra, and the text height.
    int GetCharWidth() const noexcept { return baseWidth_ + charExtra_; }
    int GetCharHeight() const noexcept { return baseHeight_; }
    // Raises EheTextDrawerException for a missing font.
    void SetBaseFont(const TFont* Value);
    void SetBaseStyle(TFontStyles Value);
    TFontStyles BaseStyle() const noexcept { return baseStyle_; }
    void SetStyle(TFontStyles Value);
    TheFontStock& Stock() noexcept { return *stock_; }

    // Drawing nests on one canvas; the outermost end gives the canvas back its state.
    void BeginDrawing(TCanvas* Canvas);
    void EndDrawing();
    int DrawingCount() const noexcept { return drawingCount_; }
    void SetForeColor(TColor Value);
    void SetBackColor(TColor Value);
    void SetCharExtra(int Value);
    TColor ForeColor() const noexcept { return foreColor_; }
    TColor BackColor() const noexcept { return backColor_; }

    void TextOut(int X, int Y, std::string_view Text);
    // Options as the canvas takes them (ETO_CLIPPED, ETO_OPAQUE); every byte advances one cell.
    void ExtTextOut(int X, int Y, unsigned Options, const TRect& Rect, std::string_view Text);
    std::size_t AdvanceCount() const noexcept { return advances_.size(); }
    void ReleaseTemporaryResources() { stock_->ReleaseFontHandles(); }

private:
    void RestoreFont();

    TCanvas* canvas_ = nullptr;
    int savedState_ = 0;
    std::unique_ptr<TheFontStock> stock_;
    TFontStyles baseStyle_ = 0;
    int baseWidth_ = 1;
    int baseHeight_ = 1;
    std::vector<int> advances_;
    TColor foreColor_ = clWindowText;
    TColor backColor_ = clWindow;
    int charExtra_ = 0;
    int drawingCount_ = 0;
    int appliedStyle_ = -1; // the style of the font the canvas holds while drawing
};
