// Images on the platform: obtaining the picture, the alternate box, painting with the link border,
// the hover switch of ACTIVE GIFs, and the cache users an image takes and gives back.
#include <algorithm>

#include "html/DocModel.h"
#include "html/gui/DocHost.h"
#include "html/gui/GifDraw.h"
#include "html/gui/HtmlDraw.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/ImageLoad.h"
#include "platform/core/PasString.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Graphics.h"

namespace {

// Pointers to these stock pictures are compared against Image and Mask below to tell the pending
// picture and the failure picture (with its mask) from loaded ones.
TBitmap* DefaultBitmap() { return StockBitmap(1002); }
TBitmap* ErrorBitmap() { return StockBitmap(1001); }
TBitmap* ErrorBitmapMask() { return StockBitmap(1005); }

// What an image took for its picture; freeing it gives back exactly that.
class TImagePicture final : public TImagePictureState {
public:
    explicit TImagePicture(TImageObj& Owner) noexcept : FOwner(Owner) {}
    // Undoes each registration the image made: it takes the owner out of the host's pending list,
    // takes its own GIF copy out of the host's animation list, and gives back the cache user taken
    // under Key for Item.
    ~TImagePicture() override
    {
        if (FPendingIn) {
            const int i = FPendingIn->PendingImages.IndexOfObject(&FOwner);
            if (i >= 0)
                FPendingIn->PendingImages.Delete(i);
        }
        if (OwnGif && FAnimatedIn)
            FAnimatedIn->RemoveAnimated(OwnGif.get());
        if (Cache)
            Cache->ReleaseItem(Key, Item);
    }

    // Builds the clone's state. The clone records a cache entry only when its host's cache accepts
    // a new user of it, so the clone's destructor releases only what was actually taken.
    std::unique_ptr<TImagePictureState> CloneFor(TImageObj& Clone) const override
    {
        auto r = std::make_unique<TImagePicture>(Clone);
        THtmlDocumentHost* host = THtmlDocumentHost::Of(Clone.Document);
        if (Cache && host) {
            // The same picture entry, even one the viewer's cache has retired since.
            TBitmapItem* item = Item;
            int index;
            // When the clone's host uses another cache, or no entry was recorded, Key is looked up
            // in the clone host's cache instead.
            if (host->Cache != Cache || !item)
                item = host->Cache->Find(Key, index) ? host->Cache->Item(index) : nullptr;
            if (host->Cache->AddItemUser(item)) {
                r->Cache = host->Cache;
                r->Key = Key;
                r->Item = item;
            }
        }
        // Each image keeps its own frame position and animation, so the clone gets a separate copy
        // and its Gif is pointed at that copy.
        if (OwnGif) {
            // An animation of its own over the same frames.
            r->OwnGif = TGIFImage::CreateCopy(*OwnGif);
            Clone.Gif = r->OwnGif.get();
        }
        // A picture held only through another document's cache entry is not borrowed.
        if (Clone.Image && !r->Cache && Clone.Image != DefaultBitmap() && Clone.Image != ErrorBitmap())
            Clone.Image = nullptr, Clone.Mask = nullptr;
        return r;
    }

    void SetPending(THtmlDocumentHost* Host) noexcept { FPendingIn = Host; }
    void SetAnimatedIn(THtmlDocumentHost* Host) noexcept { FAnimatedIn = Host; }

    TStringBitmapList* Cache = nullptr; // the cache user taken (nil: none)
    std::string Key;
    TBitmapItem* Item = nullptr; // the entry taken under Key
    // The image's Gif points into this copy; the cache entry keeps the frames it decoded.
    std::unique_ptr<TGIFImage> OwnGif;
    // The still picture made by GetStaticBitmap, built once and kept here.
    std::unique_ptr<TBitmap> StaticBitmap;

private:
    TImageObj& FOwner;
    // The host whose PendingImages lists the owner; it is set only after the owner was added
    // there.
    THtmlDocumentHost* FPendingIn = nullptr;
    // The host the OwnGif was added to for animation.
    THtmlDocumentHost* FAnimatedIn = nullptr;
};

// Creates the state on first use. The cast relies on State holding a TImagePicture, which is what
// this function and CloneFor create.
TImagePicture& PictureOf(TImageObj& Img)
{
    if (!Img.State)
        Img.State = std::make_unique<TImagePicture>(Img);
    return static_cast<TImagePicture&>(*Img.State);
}

// True for a GIF with no size or no frames, and for a missing or zero-sized bitmap.
bool EmptyPicture(const TBitmapItem& Item)
{
    if (Item.Gif)
        return Item.Gif->Width <= 0 || Item.Gif->Height <= 0 || Item.Gif->NumFrames() == 0;
    return !Item.Bitmap || Item.Bitmap->Width() <= 0 || Item.Bitmap->Height() <= 0;
}

// Selects the alternate text's font, remembering the canvas font.
class TAltFont {
public:
    // Its destructor puts the saved font back, including when measuring throws.
    explicit TAltFont(TCanvas& Canvas) : FCanvas(Canvas), FSaved(*Canvas.Font())
    {
        Canvas.Font()->SetName("Arial");
        Canvas.Font()->SetSize(8);
    }
    ~TAltFont() { FCanvas.Font()->Assign(FSaved); }

private:
    TCanvas& FCanvas;
    TFont FSaved;
};

} // namespace

// Fetches only while images are shown and the image has no picture yet, so later layout passes
// reuse the picture and only recompute the size.
void TImageObj::FetchAndSize(TCanvas& Canvas, int AWidth, TFontObj* FontRun)
{
    THtmlDocumentHost* host = THtmlDocumentHost::Of(Document);
    const bool show = !Document || Document->ShowImages;
    if (show && !HasPicture()) {
        bool pending = false, fromCache = false;
        TBitmapItem* item = nullptr;
        std::string key, upper;
        if (!Source.empty() && host) {
            // The expanded name is stored back into Source, so later calls and the pending key
            // both use it.
            if (host->ExpandName)
                Source = host->ExpandName(Source);
            upper = UpperCase(Trim(Source));
            // The pending list is keyed by the trimmed upper-case name. A name that is already
            // pending is not fetched a second time.
            if (host->PendingImages.IndexOf(upper) >= 0)
                pending = true;
            else
                item = host->FetchImage(Source, pending, fromCache, key);
        }
        TImagePicture& state = PictureOf(*this);
        // The user FetchImage took under key is released before the image falls through to the
        // failure branch.
        if (item && EmptyPicture(*item)) {
            // A picture without pixels is shown as one that failed.
            host->Cache->ReleaseUser(key);
            item = nullptr;
        }
        if (item) {
            state.Cache = host->Cache;
            state.Key = key;
            state.Item = item;
            if (item->Gif) {
                // Every image animates on its own, over the frames the cache decoded once.
                state.OwnGif = TGIFImage::CreateCopy(*item->Gif);
                Gif = state.OwnGif.get();
                // An ACTIVE GIF stays still until SetHover. A GIF with a single frame is never
                // registered for animation.
                if (Active) {
                    Gif->SetAnimate(false);
                } else if (Gif->IsAnimated()) {
                    Gif->SetAnimate(true);
                    host->AddAnimated(Gif);
                    state.SetAnimatedIn(host);
                }
            } else {
                Image = item->Bitmap.get();
                Mask = item->Mask.get();
                // A zero Transparency leaves the image's own Transparent value as it was.
                if (item->Transparency != 0)
                    Transparent = item->Transparency;
            }
        } else if (pending && host) {
            Image = DefaultBitmap();
            // The image is listed under upper once, and the state remembers the host so the
            // destructor can remove the entry.
            if (host->PendingImages.IndexOf(upper) < 0) {
                host->PendingImages.AddObject(upper, this);
                state.SetPending(host);
            }
        } else {
            // Failure shows the error picture with its mask, lower-left transparency (1), and sets
            // LoadFailed.
            Image = ErrorBitmap();
            Mask = ErrorBitmapMask();
            Transparent = 1;
            LoadFailed = true;
        }
    }
    // With images hidden, the pending picture's size is measured and any GIF is ignored.
    TBitmap* p = show ? Image : DefaultBitmap();
    const TGIFImage* g = show ? Gif : nullptr;
    const int h0 = g ? g->Height : p ? p->Height() : 0;
    const int w0 = g ? g->Width : p ? p->Width() : 0;
    const bool placeholder = (Image && Image == ErrorBitmap()) || (p && p == DefaultBitmap());
    const bool altMode = !show || (p && p == ErrorBitmap()) || (Image && Image == DefaultBitmap());
    int tw = 0, th = 0;
    // Alt text is measured in 8-point Arial only in alt mode and only when ImageKnown is false.
    // For example, an extent of 40 x 13 gives tw 42 and th 13.
    if (altMode && !ImageKnown && !AltText.empty()) {
        TAltFont font(Canvas);
        const TSize e = Canvas.TextExtent(AltText);
        tw = e.cx + 2;
        th = e.cy;
    }
    SizeFromPicture(h0, w0, placeholder, altMode, AWidth, tw, th, FontRun && !FontRun->LinkUrl().empty());
}

// TopY and BaselineY are document coordinates. Subtracting ScrollY gives canvas coordinates, and
// DrawY is stored back in document coordinates.
void TImageObj::Paint(TCanvas& Canvas, int X, int TopY, int BaselineY, TFontObj* FontRun)
{
    THtmlDocumentHost* host = THtmlDocumentHost::Of(Document);
    const bool show = !Document || Document->ShowImages;
    const int sy = host ? host->ScrollY : 0;
    const int bl = BaselineY - sy;
    TBitmap* p = show ? Image : DefaultBitmap();
    TGIFImage* g = show ? Gif : nullptr;
    // Only bitmaps are drawn through a mask; a GIF draws its own transparency.
    TBitmap* m = show && !g ? Mask : nullptr;
    const bool altMode = !show || (p && p == ErrorBitmap()) || (p && p == DefaultBitmap());

    Canvas.Brush()->SetStyle(bsClear);
    const TColor fontColor = Canvas.Font()->Color();
    // Black 8-point Arial is used for alt text, and the saved font is restored at the end.
    const TFont savedFont = *Canvas.Font();
    Canvas.Font()->SetColor(clBlack);
    Canvas.Font()->SetSize(8);
    Canvas.Font()->SetName("Arial");

    int t;
    switch (Align) {
    case ATop:
    case ALeft:
    case ARight: t = TopY - sy + VSpaceT; break;
    // Centres the object on half the font's character height above the descent. Example: bl 100,
    // descent 3, charHeight 14, ObjHeight 30, VSpaceT 2, VSpaceB 2 gives t = 100 + 3 - 7 - 15 =
    // 81.
    case AMiddle: {
        // Without a font run (backgrounds, markers) the text metrics count as 0.
        const int descent = FontRun ? FontRun->Descent() : 0;
        const int charHeight = FontRun ? FontRun->CharHeight() : 0;
        t = bl + descent - charHeight / 2 - (ObjHeight - VSpaceT + VSpaceB) / 2;
        break;
    }
    // Any other alignment sits the object's bottom, below VSpaceB, on the baseline.
    default: t = bl - ObjHeight - VSpaceB; break;
    }
    DrawX = X;
    DrawY = t;
    // A link border takes one pixel on each side, so the picture moves in by one.
    if (LinkBorder) {
        ++DrawX;
        ++DrawY;
    }
    // In alt mode the stock picture is drawn only in a box of at least 24 x 24, inset by 4; the
    // alt text starts at X + 24 to clear it.
    if (!altMode || (ImageHeight >= 24 && ImageWidth >= 24)) {
        if (altMode)
            DrawImage(Canvas, DrawX + 4, DrawY + 4, p, g, m);
        else
            DrawImage(Canvas, DrawX, DrawY, p, g, m);
    }
    DrawY += sy;
    T3DRectStyle style;
    style.Printing = host && host->Printing;
    style.Background = Document ? PageBackground(*Document) : clWindow;
    // An alt box without a link gets a 3D frame and text in the caller's font colour. With a link,
    // the text and a plain rectangle of ObjWidth x ObjHeight take the link's colour.
    if (altMode && !LinkBorder) {
        Canvas.Font()->SetColor(fontColor);
        if (!AltText.empty())
            WrapTextInRect(Canvas, X + 24, t + 4, X + ImageWidth - 2, t + ImageHeight - 1, AltText);
        Draw3DRect(style, Canvas, X, t, X + ImageWidth - 1, t + ImageHeight - 1, false);
    } else if (LinkBorder) {
        const TColor c = FontRun ? FontRun->TheFont().Color : clBlack;
        Canvas.Pen()->SetColor(c);
        Canvas.Font()->SetColor(c);
        if (altMode && !AltText.empty())
            WrapTextInRect(Canvas, X + 24, t + 4, X + ImageWidth - 2, t + ImageHeight - 1, AltText);
        Canvas.Brush()->SetStyle(bsClear);
        Canvas.Rectangle(X, t, X + ObjWidth, t + ObjHeight);
    }
    Canvas.Font()->Assign(savedFont);
}

void TImageObj::DrawImage(TCanvas& Canvas, int X, int Y, TBitmap* Picture, TGIFImage* AGif, TBitmap* PictureMask)
{
    THtmlDocumentHost* host = THtmlDocumentHost::Of(Document);
    const bool printing = host && host->Printing;
    // On screen a GIF is recorded once in PaintedGifs, marked visible, and drawn over the cell's
    // background colour when the cell has one, else over the page background.
    if (AGif && !printing) {
        if (host && std::find(host->PaintedGifs.begin(), host->PaintedGifs.end(), AGif) == host->PaintedGifs.end())
            host->PaintedGifs.push_back(AGif);
        AGif->SetVisible(true);
        TGifPageBackground page;
        if (const TColor* cell = OwnerCell ? OwnerCell->CellBackground() : nullptr) {
            page.CellHasColor = true;
            page.CellColor = *cell;
        }
        page.DocumentColor = Document ? PageBackground(*Document) : clWindow;
        page.ScrollY = host ? host->ScrollY : 0;
        DrawGif(*AGif, Canvas, page, X, Y, ImageWidth, ImageHeight);
        return;
    }
    // A picture that cannot be drawn leaves its place empty; the paint goes on.
    PictureOr(false, [&] {
        // Stock pictures keep their natural size; every other picture is stretched to ImageWidth x
        // ImageHeight.
        const bool stock = Picture && (Picture == DefaultBitmap() || Picture == ErrorBitmap());
        if (printing) {
            std::unique_ptr<TBitmap> frame, frameMask;
            // When printing, a GIF's current frame and mask become bitmaps. Having a mask sets
            // Transparent to 2 so the frame prints masked.
            if (AGif) {
                if (const TDibImage* b = AGif->GetBitmap())
                    frame = DibToBitmap(*b);
                if (const TDibImage* mk = AGif->GetMask()) {
                    frameMask = DibToBitmap(*mk);
                    Transparent = 2;
                }
                Picture = frame.get();
                PictureMask = frameMask.get();
            }
            if (!Picture)
                return true;
            const int w = stock ? Picture->Width() : ImageWidth;
            const int h = stock ? Picture->Height() : ImageHeight;
            // Masked printing sends only the opaque runs; the error picture always prints through
            // its mask.
            if (PictureMask && (Transparent != 0 || Picture == ErrorBitmap()))
                PrintMaskedBitmapRows(Canvas, X, Y, w, h, *Picture, *PictureMask);
            else
                PrintBitmapDIB(Canvas, X, Y, w, h, *Picture);
            return true;
        }
        if (!Picture)
            return true;
        if (PictureMask && (Transparent != 0 || Picture == ErrorBitmap())) {
            // The error picture is drawn through its mask at its own size.
            const bool own = Picture == ErrorBitmap();
            DrawTransparentStretched(Canvas, *Picture, *PictureMask, X, Y, own ? Picture->Width() : ImageWidth,
                                     own ? Picture->Height() : ImageHeight);
        } else if (!stock) {
            Canvas.StretchDraw(Rect(X, Y, X + ImageWidth, Y + ImageHeight), Picture);
        } else {
            Canvas.Draw(X, Y, Picture);
        }
        return true;
    });
}

// Gives nil for the failure picture, and also when there is neither a GIF still frame nor an
// Image. Otherwise the first result is kept and returned again.
TBitmap* TImageObj::GetStaticBitmap()
{
    if (Image && Image == ErrorBitmap())
        return nullptr;
    TImagePicture& state = PictureOf(*this);
    if (state.StaticBitmap)
        return state.StaticBitmap.get();
    if (Gif) {
        if (const TDibImage* b = Gif->GetStaticBitmap())
            state.StaticBitmap = DibToBitmap(*b);
    } else if (Image) {
        state.StaticBitmap = std::make_unique<TBitmap>();
        state.StaticBitmap->Assign(*Image);
    }
    return state.StaticBitmap.get();
}

void TImageObj::SetHover(bool Value)
{
    // Only ACTIVE GIFs react, and only to a change of hover.
    if (Value == Hover || !Active || !Gif)
        return;
    THtmlDocumentHost* host = THtmlDocumentHost::Of(Document);
    if (!Value) {
        // Leaving stops the animation, shows frame 1 again and takes the GIF off the host's
        // animation list.
        Gif->SetAnimate(false);
        Gif->SetCurrentFrame(1);
        if (host)
            host->RemoveAnimated(Gif);
    } else if (Gif->NumFrames() == 2) {
        Gif->SetCurrentFrame(2);
    } else {
        Gif->SetAnimate(true);
        if (host) {
            host->AddAnimated(Gif);
            PictureOf(*this).SetAnimatedIn(host);
        }
    }
    Hover = Value;
}
