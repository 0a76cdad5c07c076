// Picture loading for the viewer: files and streams to bitmaps (BMP, GIF, JPEG, PNG), masks, display
// adaptation, transparent drawing, printing through copies and the halftone palette.
#pragma once

#include "html/GifImage.h"
#include "html/ImageKind.h"
#include "platform/gui/Bitmap.h"

#include <memory>
#include <string>
#include <vector>

class TMemoryStream;
class TStream;

// The display facts of the viewer's module state, in the decoders' terms.
TGifDisplay CurrentGifDisplay();

// Pixel buffers to bitmaps and back (8-bit bitmaps stay 8-bit; everything else reads as 24 bits).
std::unique_ptr<TBitmap> DibToBitmap(const TDibImage& dib);
TDibImage BitmapToDib(TBitmap& bitmap);

// Detection from the first 11 bytes of a file; an error opening the file propagates.
TImageType GetImageKindOfFile(const std::string& FileName);
bool GetGIFTransparentColor(TStream& Stream, TColor& Color); // the stream's position is kept
bool GetGIFTransparentColorOfFile(const std::string& FileName, TColor& Color);

// GIF images from a file or a stream: nil when the file cannot be read or is not a usable GIF.
std::unique_ptr<TGIFImage> CreateAGif(const std::string& FileName, bool& NonAnimated);
std::unique_ptr<TGIFImage> CreateAGifFromStream(TStream& Stream, bool& NonAnimated);

// Loading never raises: failures give nil. Transparent: 0 none, 1 lower-left pixel, 2 GIF colour,
// 3 PNG colour. Mask is set only for a picture loaded with one.
std::unique_ptr<TBitmap> LoadImageFromFile(const std::string& FileName, bool AdaptToDisplay);
std::unique_ptr<TBitmap> LoadImageWithMask(const std::string& FileName, uint8_t& Transparent,
                                           std::unique_ptr<TBitmap>& Mask);
// PNG data read from a file, as true colour: its transparency (an alpha channel or a transparent
// colour) gives the mask, Transparent 3; a picture without has none (Transparent 0).
std::unique_ptr<TBitmap> LoadPngWithMask(std::string_view Bytes, uint8_t& Transparent, std::unique_ptr<TBitmap>& Mask);
std::unique_ptr<TBitmap> LoadImageFromStream(TMemoryStream* Stream, uint8_t& Transparent,
                                             std::unique_ptr<TBitmap>& Mask);

// The bitmap to keep for the display: Bitmap itself or its replacement.
std::unique_ptr<TBitmap> AdaptBitmap(std::unique_ptr<TBitmap> Bitmap);
// The colour-reduced copy for an 8-bit display; a device-dependent bitmap is copied as it is.
std::unique_ptr<TBitmap> DitherBitmap(TBitmap& Bitmap);

// Monochrome mask of Bitmap's size: white where the pixel has Color (the lower-left pixel's colour
// without UseColor). nil on failure.
std::unique_ptr<TBitmap> MakeImageMask(TBitmap& Bitmap, bool UseColor, TColor Color);
// Draws Bitmap stretched into (X, Y, W, H), leaving the pixels the mask marks white untouched.
// A monochrome canvas is left unchanged.
void DrawTransparentStretched(TCanvas& Canvas, TBitmap& Bitmap, TBitmap& Mask, int X, int Y, int W, int H);

// The 256-colour halftone palette of 8-bit displays ($00BBGGRR), and storing it as ThePalette.
std::vector<TColor> HalftonePalette();
void MakeHalftonePalette();
std::vector<TColor> CopyPalette(const std::vector<TColor>& Palette);

// Printing: the bitmap stretched onto the canvas (screens and printers draw it alike).
void PrintBitmapDIB(TCanvas& Canvas, int X, int Y, int W, int H, TBitmap& Bitmap);
// First with Second ORed onto it (a tiled picture and its mask: transparent parts print white).
void PrintMaskedBitmapDIB(TCanvas& Canvas, int X, int Y, int W, int H, TBitmap& First, TBitmap& Second);

// One opaque run of a masked picture printed row by row: source columns [SourceLeft, SourceRight)
// of SourceRow, drawn into the destination rectangle.
struct TPrintRun {
    int SourceRow = 0, SourceLeft = 0, SourceRight = 0;
    int X = 0, Y = 0, W = 0, H = 0;
    friend bool operator==(const TPrintRun&, const TPrintRun&) = default;
};
// The runs of a picture of PictureWidth x PictureHeight with Mask (nonzero = transparent, row-major)
// drawn at (X, Y, W, H).
std::vector<TPrintRun> MaskedBitmapRuns(int X, int Y, int W, int H, int PictureWidth, int PictureHeight,
                                        const std::vector<uint8_t>& Mask);
// Sends only the opaque runs of Image (Mask white where transparent) to the canvas.
void PrintMaskedBitmapRows(TCanvas& Canvas, int X, int Y, int W, int H, TBitmap& Image, TBitmap& Mask);
