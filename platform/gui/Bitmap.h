// TBitmap: an off-screen picture with its own canvas, pixel formats, scan lines, masks and BMP files.
#pragma once

#include "platform/gui/Graphics.h"

#include <memory>
#include <string>
#include <vector>

class TStream;

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

// Pixels live in a QImage whose layout matches the pixel format, so ScanLine rows read as the
// platform's device-independent rows: pf24bit = B, G, R bytes; pf32bit/pfDevice = B, G, R, x;
// pf8bit = palette indexes; pf1bit = bits, most significant first (0 black, 1 white).
// pf4bit keeps one byte per pixel and pf15bit/pf16bit keep 32 bits per pixel.
// Newly exposed pixels are white.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const override;
    int Height() const override;
    void SetWidth(int width);
    void SetHeight(int height);
    // A size the memory cannot hold raises EOutOfResources and keeps the picture.
    void SetSize(int width, int height);

    TCanvas* Canvas();

    TPixelFormat PixelFormat() const noexcept { return pixelFormat_; }
    void SetPixelFormat(TPixelFormat format);
    bool Monochrome() const noexcept { return pixelFormat_ == pf1bit; }
    void SetMonochrome(bool on);
    // The first byte of a row (0 = top); null outside the picture.
    void* ScanLine(int row);
    // Palette of 8-bit and 1-bit pictures (empty for true colour).
    std::vector<TColor> PaletteEntries() const;
    void SetPaletteEntries(const std::vector<TColor>& entries);

    // tmAuto: the colour of the bottom-left pixel; tmFixed: the colour set.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color); // clDefault returns to tmAuto
    TTransparentMode TransparentMode() const noexcept { return transparentMode_; }
    void SetTransparentMode(TTransparentMode mode) { transparentMode_ = mode; }

    void Assign(const TBitmap& source);
    // BMP files (other formats Qt reads are accepted too). EFOpenError when the file cannot be
    // opened, EInvalidGraphic when the data is not a picture.
    void LoadFromFile(const std::string& fileName);
    void LoadFromStream(TStream& stream);
    void SaveToFile(const std::string& fileName);
    void SaveToStream(TStream& stream);
    // BMP data in memory (the file format), for streams and clipboard data.
    void LoadFromBytes(std::string_view data);
    // Any picture the toolkit reads (PNG among them) as a 24-bit picture, with, for a picture with an
    // alpha channel or a transparent colour, its mask as Mask makes one: white where a pixel is less
    // than half opaque. Gives false (mask untouched) for pictures without transparency.
    bool LoadTrueColourWithAlphaMask(std::string_view data, TBitmap& mask);
    std::string SaveToBytes() const;

    // Turns the picture into its monochrome mask: white where it had transparentColor, black elsewhere.
    void Mask(TColor transparentColor);

    void DrawOn(TCanvas& canvas, const TRect& r) override;

    // The pixels, for code that works with Qt directly. Close the canvas first when changing them.
    const QImage& Image() const;
    QImage& Image();
    void SetImage(const QImage& image);

private:
    void Reformat(TPixelFormat format);
    void Load(const QImage& img, std::string_view data);
    std::unique_ptr<QImage> image_;
    std::unique_ptr<TCanvas> canvas_;
    TPixelFormat pixelFormat_ = pfDevice;
    TColor transparentColor_ = clDefault;
    TTransparentMode transparentMode_ = tmAuto;
};
