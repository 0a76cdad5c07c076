// TMetafile and TMetafileCanvas: recorded drawings (one per preview page) replayed at any scale.
#pragma once

#include "platform/gui/Graphics.h"

#include <memory>

class QPicture;

class TMetafile : public TGraphic {
public:
    TMetafile();
    ~TMetafile() override;
    TMetafile(const TMetafile&) = delete;
    TMetafile& operator=(const TMetafile&) = delete;

    // The frame in reference-device pixels; replaying into a rectangle scales this frame onto it.
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetWidth(int width) { width_ = std::max(0, width); }
    void SetHeight(int height) { height_ = std::max(0, height); }
    void Clear();

    void DrawOn(TCanvas& canvas, const TRect& r) override;
    QPicture& Picture() noexcept { return *picture_; }

private:
    std::unique_ptr<QPicture> picture_;
    int width_ = 0;
    int height_ = 0;
};

// A canvas that records into a metafile. The reference device (a printer, a bitmap; null for the
// screen) answers device capabilities and gives the frame size when the metafile has none. The
// recording is complete when the canvas is destroyed.
class TMetafileCanvas : public TCanvas {
public:
    TMetafileCanvas(TMetafile* metafile, QPaintDevice* reference);
    TMetafileCanvas(TMetafile* metafile, TCanvas* referenceCanvas);
    ~TMetafileCanvas() override;

private:
    TMetafile* metafile_;
};
