// Metafiles as QPicture recordings, replayed scaled into a rectangle.
#include "platform/gui/Metafile.h"

#include <QPainter>
#include <QPicture>

TMetafile::TMetafile() : picture_(std::make_unique<QPicture>()) {}
TMetafile::~TMetafile() = default;

// Zero width and height make DrawOn draw nothing until a new recording sets a frame.
void TMetafile::Clear()
{
    *picture_ = QPicture();
    width_ = height_ = 0;
}

void TMetafile::DrawOn(TCanvas& canvas, const TRect& r)
{
    // Without a frame, a picture or a painter there is nothing to replay.
    if (width_ <= 0 || height_ <= 0 || picture_->isNull())
        return;
    QPainter* p = canvas.Painter();
    if (!p)
        return;
    p->save();
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->translate(r.Left, r.Top);
    // The frame is scaled onto r. For example, an 800×600 frame drawn into a 400×300 rectangle
    // gets a scale of 0.5 on both axes after moving to r's corner; save and restore leave the
    // canvas painter as it was.
    p->scale(static_cast<double>(r.Width()) / width_, static_cast<double>(r.Height()) / height_);
    p->drawPicture(0, 0, *picture_);
    p->restore();
}

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, QPaintDevice* reference) : TCanvas(), metafile_(metafile)
{
    if (!metafile_)
        return;
    // Every new canvas starts an empty recording. The frame comes from the reference device only
    // when the metafile has none, and the font uses the device's vertical resolution.
    metafile_->Picture() = QPicture();
    SetDevice(&metafile_->Picture());
    SetReferenceDevice(reference);
    if (reference) {
        if (metafile_->Width() == 0)
            metafile_->SetWidth(reference->width());
        if (metafile_->Height() == 0)
            metafile_->SetHeight(reference->height());
        Font()->SetPixelsPerInch(GetDeviceCaps(LOGPIXELSY));
    }
}

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, TCanvas* referenceCanvas)
    : TMetafileCanvas(metafile, referenceCanvas ? referenceCanvas->ReferenceDevice() : nullptr)
{}

TMetafileCanvas::~TMetafileCanvas()
{
    ReleasePainter(); // ends the recording
    // A frame still zero after recording is taken from the drawing's bounds. For example, a
    // rightmost pixel at x = 199 gives a width of 200.
    if (metafile_ && (metafile_->Width() == 0 || metafile_->Height() == 0)) {
        QRect bounds = metafile_->Picture().boundingRect();
        if (metafile_->Width() == 0)
            metafile_->SetWidth(bounds.right() + 1);
        if (metafile_->Height() == 0)
            metafile_->SetHeight(bounds.bottom() + 1);
    }
}
