// The visual layer of a document: pictures through the cache, panel windows and the windowed
// form-control kinds.
#include "html/gui/DocHost.h"

#include <algorithm>

#include "html/HtmlParse.h"
#include "html/ImageKind.h"
#include "html/gui/DocRoot.h"
#include "html/gui/FormControls.h"
#include "html/gui/GifAnimator.h"
#include "html/gui/HtmlModule.h"
#include "html/gui/ImageLoad.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/DiskNames.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Graphics.h"

namespace {

// Pictures bigger than this are not read.
constexpr int64_t kMaxPictureBytes = int64_t{1} << 30;

// A picture from its bytes: GIF bytes make a GIF whatever the name says; an animated GIF stays one, a
// still one becomes a bitmap with its transparency as a mask; anything else goes to the bitmap loader.
std::unique_ptr<TBitmapItem> PictureFromBytes(const std::string& Bytes)
{
    // Empty bytes give no picture without opening a stream.
    if (Bytes.empty())
        return nullptr;
    return PictureOr<std::unique_ptr<TBitmapItem>>(nullptr, [&]() -> std::unique_ptr<TBitmapItem> {
        // The bytes are copied into a memory stream, which is then rewound so the readers start at
        // the first byte.
        TMemoryStream stream;
        stream.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        stream.SetPosition(0);
        const TImageType kind = DetectImageKind(Bytes);
        if (kind == Gif || kind == Gif89) {
            bool still = true;
            auto gif = CreateAGifFromStream(stream, still);
            // An animated GIF is kept whole with transparency kind 2.
            if (gif && !still)
                return std::make_unique<TBitmapItem>(std::move(gif), nullptr, uint8_t{2});
            if (gif) {
                const TDibImage* frame = gif->GetStaticBitmap();
                if (!frame)
                    return nullptr;
                std::unique_ptr<TBitmap> mask;
                if (const TDibImage* m = gif->GetMask())
                    mask = DibToBitmap(*m);
                // A still frame gets kind 2 when it has a mask and 0 otherwise.
                const uint8_t transparent = mask ? 2 : 0;
                return std::make_unique<TBitmapItem>(DibToBitmap(*frame), std::move(mask), transparent);
            }
            // When the GIF reader gave nothing, the stream is rewound and the bytes go to the
            // general loader.
            stream.SetPosition(0);
        }
        uint8_t transparent = 0;
        std::unique_ptr<TBitmap> mask;
        auto bitmap = LoadImageFromStream(&stream, transparent, mask);
        if (!bitmap)
            return nullptr;
        // The transparency kind is kept only when the loader actually returned a mask.
        const uint8_t maskKind = mask ? transparent : uint8_t{0};
        return std::make_unique<TBitmapItem>(std::move(bitmap), std::move(mask), maskKind);
    });
}

// Pictures from files: only regular files, opened without waiting and read within the size limit, so
// a page naming a device or a FIFO gets the error picture at once. A name that is not there as written
// is looked for ignoring case. PNG pictures come from files only.
std::unique_ptr<TBitmapItem> LoadPictureFile(const std::string& Name, bool& Pending)
{
    // Files never wait, so Pending stays false.
    Pending = false;
    std::string bytes;
    if (!ReadRegularFile(Name, kMaxPictureBytes, bytes)) {
        core::TFileStatus status;
        // When the name exists as written but could not be read, it is not retried under another
        // case.
        if (core::FileStatus(Name, status) == 0)
            return nullptr;
        // Style sheets lower-case their url() names: "images/top.gif" finds "Images/Top.gif".
        const std::string other = NameOnDiskIgnoringCase(Name);
        if (other.empty() || !ReadRegularFile(other, kMaxPictureBytes, bytes))
            return nullptr;
    }
    // PNG bytes go to LoadPngWithMask with their mask; every other kind goes through
    // PictureFromBytes.
    if (DetectImageKind(bytes) == Png) {
        uint8_t transparent = 0;
        std::unique_ptr<TBitmap> mask;
        auto bitmap = LoadPngWithMask(bytes, transparent, mask);
        if (!bitmap)
            return nullptr;
        return std::make_unique<TBitmapItem>(std::move(bitmap), std::move(mask), transparent);
    }
    return PictureFromBytes(bytes);
}

} // namespace

// The host starts with a cache of its own and with file loading. It registers itself on the
// document so that Of finds it.
THtmlDocumentHost::THtmlDocumentHost(TSectionList& ADocument, TWinControl* APaintPanel)
    : Document(ADocument), PaintPanel(APaintPanel), FOwnCache(std::make_unique<TStringBitmapList>())
{
    Cache = FOwnCache.get();
    LoadPicture = LoadPictureFile;
    Document.Host = this;
}

THtmlDocumentHost::~THtmlDocumentHost()
{
    // What the document's objects took from here goes back first.
    Document.Clear();
    // The document is cleared first, so its objects give back their cache users while Host still
    // points here.
    Document.Host = nullptr;
}

void THtmlDocumentHost::ShowControls(TSectionList& ADocument) { ::ShowControls(ADocument); }

void THtmlDocumentHost::DocumentCleared()
{
    Animator.reset();
    PaintedGifs.clear();
    DropBackground();
}

void THtmlDocumentHost::DropBackground()
{
    BackgroundBitmap = nullptr;
    BackgroundMask = nullptr;
    FBackgroundFrame.reset();
    FBackgroundFrameMask.reset();
    FPattern.reset();
    FPatternMask.reset();
    // Releases the cache user that FetchImage counted for the background, but only when a key was
    // kept.
    if (!FBackgroundKey.empty() && Cache)
        Cache->ReleaseUser(FBackgroundKey);
    FBackgroundKey.clear();
    // Clearing these lets the next GetBackgroundBitmap fetch again.
    BackgroundLoaded = false;
    BackgroundPending = false;
}

TBitmap* THtmlDocumentHost::GetBackgroundBitmap()
{
    // A fetch happens at most once until DropBackground; after a failed attempt, this keeps
    // returning null.
    if (!Document.ShowImages || BackgroundLoaded || Document.BackgroundImage.empty() || BackgroundBitmap)
        return BackgroundBitmap;
    BackgroundLoaded = true;
    std::string name = Document.BackgroundImage;
    if (ExpandName)
        name = ExpandName(name);
    const std::string upper = UpperCase(Trim(name));
    bool pending = false, fromCache = false;
    std::string key;
    // A name already pending is not fetched again. The background joins the pending list without
    // an object, and DeliverImage recognises it by that.
    TBitmapItem* item = PendingImages.IndexOf(upper) >= 0 ? nullptr : FetchImage(name, pending, fromCache, key);
    if (!item) {
        if (pending || PendingImages.IndexOf(upper) >= 0) {
            BackgroundPending = true;
            if (PendingImages.IndexOf(upper) < 0)
                PendingImages.Add(upper);
        }
        return nullptr;
    }
    FBackgroundKey = key;
    // For a GIF, its static frame and mask are converted into bitmaps owned here; the cache keeps
    // the GIF itself.
    if (item->Gif) {
        if (const TDibImage* frame = item->Gif->GetStaticBitmap()) {
            FBackgroundFrame = DibToBitmap(*frame);
            if (const TDibImage* m = item->Gif->GetMask())
                FBackgroundFrameMask = DibToBitmap(*m);
        }
        BackgroundBitmap = FBackgroundFrame.get();
        BackgroundMask = FBackgroundFrameMask.get();
    } else {
        BackgroundBitmap = item->Bitmap.get();
        BackgroundMask = item->Mask.get();
    }
    // A picture without pixels counts as none.
    if (BackgroundBitmap && (BackgroundBitmap->Width() <= 0 || BackgroundBitmap->Height() <= 0)) {
        BackgroundBitmap = nullptr;
        BackgroundMask = nullptr;
    }
    return BackgroundBitmap;
}

void THtmlDocumentHost::ReloadBackground()
{
    DropBackground();
    GetBackgroundBitmap();
}

bool THtmlDocumentHost::DeliverImage(const std::string& Src, const std::string& Bytes)
{
    const std::string key = UpperCase(Trim(Src));
    std::vector<TImageObj*> waiting;
    bool background = false;
    // Walks backwards, so deleting an entry does not shift the indices still to visit. Every
    // pending entry under the key is removed.
    for (int i = PendingImages.Count() - 1; i >= 0; --i) {
        if (PendingImages.Strings(i) != key)
            continue;
        if (auto* img = dynamic_cast<TImageObj*>(PendingImages.Objects(i)))
            waiting.push_back(img);
        else
            background = true; // the background waits without an object
        PendingImages.Delete(i);
    }
    if (waiting.empty() && !background)
        return false;
    std::unique_ptr<TBitmapItem> item = PictureFromBytes(Bytes);
    // A picture without pixels counts as one that did not arrive.
    if (item && (item->Gif ? item->Gif->Width <= 0 || item->Gif->Height <= 0
                           : !item->Bitmap || item->Bitmap->Width() <= 0 || item->Bitmap->Height() <= 0))
        item.reset();
    const bool arrived = item != nullptr;
    if (arrived) {
        // Cached without a user of its own: each waiting image takes one when it fetches. A picture
        // already cached under the name stays (its users hold it).
        Cache->AddImage(key, item);
        if (!item)
            Cache->ReleaseUser(key);
    }
    for (TImageObj* img : waiting) {
        // Without its stand-in the image fetches again at the next layout and finds the picture cached.
        img->State.reset();
        img->Image = nullptr;
        img->Mask = nullptr;
        // A failed picture gets the stock images and LoadFailed, so it is not fetched again.
        if (!arrived) {
            img->Image = StockBitmap(1001);
            img->Mask = StockBitmap(1005);
            img->Transparent = 1;
            img->LoadFailed = true;
        }
    }
    if (background) {
        BackgroundPending = false;
        // After a failure, BackgroundLoaded stays true and no fetch is retried. On arrival, the
        // fetch runs now and finds the picture in the cache.
        BackgroundLoaded = !arrived;
        if (arrived)
            GetBackgroundBitmap();
    }
    return true;
}

TBitmap* THtmlDocumentHost::BackgroundPattern(TBitmap*& Mask)
{
    Mask = nullptr;
    TBitmap* bmp = BackgroundBitmap;
    if (!bmp || bmp->Width() <= 0 || bmp->Height() <= 0)
        return nullptr;
    // A mask smaller than the picture is ignored.
    TBitmap* mask = BackgroundMask;
    if (mask && (mask->Width() < bmp->Width() || mask->Height() < bmp->Height()))
        mask = nullptr;
    const int bw = bmp->Width(), bh = bmp->Height();
    // These are the repeats needed to reach BackgroundPatternSide each way. For example, with a
    // side of 64 and a 10x80 picture: nx = (64+9)/10 = 7 and ny = (64+79)/80 = 1, giving a 70x80
    // pattern.
    const int nx = (BackgroundPatternSide + bw - 1) / bw, ny = (BackgroundPatternSide + bh - 1) / bh;
    // A picture already at least the side in both directions is returned as it is.
    if (nx == 1 && ny == 1) {
        Mask = mask;
        return bmp;
    }
    // The pattern is rebuilt only when the picture or its mask has changed since the last build.
    if (!FPattern || FPatternOf != bmp || FPatternMaskOf != mask) {
        FPatternOf = bmp;
        FPatternMaskOf = mask;
        FPatternMask.reset();
        auto repeat = [&](TBitmap& From) {
            auto b = std::make_unique<TBitmap>();
            b->SetPixelFormat(pf24bit);
            b->SetSize(nx * bw, ny * bh);
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    b->Canvas()->Draw(x * bw, y * bh, &From);
            return b;
        };
        FPattern = repeat(*bmp);
        if (mask)
            FPatternMask = repeat(*mask);
    }
    Mask = FPatternMask.get();
    return FPattern.get();
}

THtmlDocumentHost* THtmlDocumentHost::Of(const TSectionList* ADocument) noexcept
{
    // A null document gives null. Otherwise the document's Host is taken to be this type.
    return ADocument ? static_cast<THtmlDocumentHost*>(ADocument->Host) : nullptr;
}

TBitmapItem* THtmlDocumentHost::FetchImage(const std::string& Name, bool& Pending, bool& FromCache, std::string& Key)
{
    Pending = false;
    FromCache = false;
    // The key is the trimmed, upper-cased name, the same form used by the cache and the pending
    // list.
    Key = UpperCase(Trim(Name));
    int index;
    if (Cache->Find(Key, index)) {
        FromCache = true;
        return Cache->TakeImage(index);
    }
    std::unique_ptr<TBitmapItem> item;
    try {
        // Only one source is asked: the bitmap handler if set, else the stream handler, else
        // LoadPicture.
        if (Document.OnBitmapRequest) {
            // The host's bitmap stays the host's: the cache keeps a copy.
            TBitmap* bitmap = nullptr;
            TColor color = -1;
            Document.OnBitmapRequest(Document.TheOwner, Name, bitmap, color);
            if (bitmap && bitmap->Width() > 0 && bitmap->Height() > 0) {
                auto copy = std::make_unique<TBitmap>();
                copy->Assign(*bitmap);
                std::unique_ptr<TBitmap> mask;
                // A colour of -1 means there is no transparent colour. Any other value makes a
                // mask from that colour.
                if (color != -1)
                    mask = MakeImageMask(*copy, true, color);
                const uint8_t transparent = mask ? 2 : 0;
                item = std::make_unique<TBitmapItem>(std::move(copy), std::move(mask), transparent);
            }
        } else if (Document.OnImageRequest) {
            TMemoryStream* stream = nullptr;
            Document.OnImageRequest(Document.TheOwner, Name, stream);
            // Getting the document's WaitStream back means the picture will come later, so it is
            // marked pending.
            if (stream && stream == Document.WaitStream) {
                Pending = true;
            } else if (stream && stream->Size() > 0) {
                // At most kMaxPictureBytes are read. A shorter read shrinks the string to what was
                // actually read.
                std::string bytes(static_cast<std::size_t>(std::min<int64_t>(stream->Size(), kMaxPictureBytes)), '\0');
                stream->SetPosition(0);
                bytes.resize(static_cast<std::size_t>(stream->Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
                item = PictureFromBytes(bytes);
            }
        } else if (LoadPicture) {
            item = LoadPicture(Name, Pending);
        }
    } catch (const Exception&) {
        item.reset(); // a host that fails gives no picture, as a picture that cannot be read shows none
    } catch (const std::bad_alloc&) {
        item.reset();
    }
    if (!item) {
        // On failure the key is cleared, so callers have no cache user to release.
        Key.clear();
        return nullptr;
    }
    index = Cache->AddImage(Key, item);
    return Cache->Item(index);
}

TCanvas& THtmlDocumentHost::TextCanvas()
{
    // The screen canvas is created on first use and then kept.
    if (!FTextCanvas)
        FTextCanvas = std::make_unique<TScreenCanvas>();
    return *FTextCanvas;
}

void THtmlDocumentHost::AddAnimated(TGIFImage* Gif)
{
    // A GIF is added only once.
    if (std::find(AnimatedGifs.begin(), AnimatedGifs.end(), Gif) == AnimatedGifs.end())
        AnimatedGifs.push_back(Gif);
}

void THtmlDocumentHost::RemoveAnimated(TGIFImage* Gif)
{
    // The GIF is removed from both the animated and the painted lists.
    AnimatedGifs.erase(std::remove(AnimatedGifs.begin(), AnimatedGifs.end(), Gif), AnimatedGifs.end());
    PaintedGifs.erase(std::remove(PaintedGifs.begin(), PaintedGifs.end(), Gif), PaintedGifs.end());
}

std::unique_ptr<TFormControlObj> THtmlDocumentHost::CreateFormControl(TSectionList* ADocument, int Pos,
                                                                      TFormControlKind Kind,
                                                                      const TAttributeList& Attributes,
                                                                      const TProperties* Props, TCellBasic* OwnerCell)
{
    // Without a paint panel there are no windowed controls, and null is returned.
    if (!PaintPanel)
        return nullptr;
    return MakeFormControl(*ADocument, Pos, Kind, Attributes, Props, OwnerCell);
}

void THtmlDocumentHost::CreatePanel(TPanelObj& Obj)
{
    if (!PaintPanel)
        return;
    auto panel = std::make_unique<ThvPanel>(nullptr);
    panel->SetParent(PaintPanel);
    // The panel starts off-screen at 30x20, and the size attributes override that.
    panel->SetBounds(-400, -400, 30, 20);
    if (Obj.HeightAttr > 0)
        panel->SetHeight(Obj.HeightAttr);
    if (Obj.WidthAttr > 0)
        panel->SetWidth(Obj.WidthAttr);
    // The name must be an identifier not yet used by another panel of the page.
    if (Document.Panels.empty())
        FPanelNames.clear(); // a new page
    const std::string upper = UpperCase(Obj.PanelName);
    // A name used by another panel of the page, compared ignoring case, leaves this window
    // unnamed.
    if (!Obj.PanelName.empty() && !FPanelNames.count(upper)) {
        try {
            panel->SetName(Obj.PanelName);
            FPanelNames.insert(upper);
        } catch (const EComponentError&) {
            // Not an identifier: the window stays unnamed.
        }
    }
    panel->SetCaption("");
    Obj.Panel = panel.get();
    Obj.Window = std::move(panel);
    if (Document.OnPanelCreate)
        Document.OnPanelCreate(Document.TheOwner, Obj.PanelName, Obj.PanelType, Obj.PanelSrc, Obj.Panel);
    // The size is read after OnPanelCreate, so the handler can resize the panel.
    Obj.ObjHeight = Obj.Panel->Height();
    Obj.ObjWidth = Obj.Panel->Width();
}

void THtmlDocumentHost::ClonePanel(TPanelObj& Clone, const TPanelObj& Source, TSectionList* /*Document*/)
{
    if (!Source.Panel || !PaintPanel)
        return;
    auto panel = std::make_unique<ThvPanel>(nullptr);
    panel->SetParent(PaintPanel);
    // The clone copies the bounds, FVisible and colour, and its window stays hidden.
    panel->SetBounds(Source.Panel->Left(), Source.Panel->Top(), Source.Panel->Width(), Source.Panel->Height());
    panel->FVisible = Source.Panel->FVisible;
    panel->SetColor(Source.Panel->Color());
    panel->SetVisible(false);
    Clone.Panel = panel.get();
    Clone.Window = std::move(panel);
}

TColor PageBackground(const TSectionList& Document)
{
    // Uses the document's colour if set, else the host's, else clWindow when there is no host.
    if (Document.Background != NoColor)
        return Document.Background;
    const THtmlDocumentHost* host = THtmlDocumentHost::Of(&Document);
    return host ? host->Background : clWindow;
}
