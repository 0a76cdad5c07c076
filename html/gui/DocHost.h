// The visual layer of one document: the window that hosts its panels and form controls, its picture
// cache, how pictures are fetched, the pictures still coming and the GIFs that animate. A
// THtmlDocumentHost is attached to a TSectionList (its Host) for as long as both live; the document is
// cleared before its host and its paint panel go.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "html/DocModel.h"
#include "html/gui/ImageCache.h"
#include "platform/core/StringList.h"

class TWinControl;
class TCanvas;
class TGifAnimator;

class THtmlDocumentHost : public TDocumentHost {
public:
    // Attaches itself to Document; PaintPanel parents the windows (may be nil: no windows are made).
    THtmlDocumentHost(TSectionList& Document, TWinControl* PaintPanel);
    ~THtmlDocumentHost() override;
    THtmlDocumentHost(const THtmlDocumentHost&) = delete;
    THtmlDocumentHost& operator=(const THtmlDocumentHost&) = delete;

    static THtmlDocumentHost* Of(const TSectionList* Document) noexcept;

    std::unique_ptr<TFormControlObj> CreateFormControl(TSectionList* Document, int Pos, TFormControlKind Kind,
                                                       const TAttributeList& Attributes, const TProperties* Props,
                                                       TCellBasic* OwnerCell) override;
    void CreatePanel(TPanelObj& Panel) override;
    void ClonePanel(TPanelObj& Clone, const TPanelObj& Source, TSectionList* Document) override;

    // Obtains a picture for the expanded name Name. A cached picture counts one more user; a new one
    // joins the cache with one user. Key is the cache key used (empty when nothing was taken).
    // Pending: the data is still coming. Nil with Pending false: the picture cannot be had.
    TBitmapItem* FetchImage(const std::string& Name, bool& Pending, bool& FromCache, std::string& Key);

    TSectionList& Document;
    TWinControl* PaintPanel;
    TStringBitmapList* Cache; // the document's picture cache (its own unless another is given)
    // Loads a picture (default: from the file of that name). Set Pending to say the data comes later.
    std::function<std::unique_ptr<TBitmapItem>(const std::string& Name, bool& Pending)> LoadPicture;
    // Expands an image name (nil: as written).
    std::function<std::string(const std::string& Name)> ExpandName;
    TStringList PendingImages;            // upper-cased names -> the waiting TImageObj
    std::vector<TGIFImage*> AnimatedGifs; // not owned
    std::vector<TGIFImage*> PaintedGifs;  // drawn by the last paint
    bool Printing = false;
    int ScrollY = 0;
    // The document's one animation timer (made at the first layout on the screen; gone with Clear).
    std::unique_ptr<TGifAnimator> Animator;
    void DocumentCleared() override;
    void ShowControls(TSectionList& Document) override;
    TColor Background = clWindow;

    // The canvas option texts are measured on (a screen context; tests give it fixed metrics).
    TCanvas& TextCanvas();

    // The page's background picture (the document's BackgroundImage, expanded by ExpandName), fetched
    // once per page: a still picture, or an animated GIF's first frame, with its mask. Nil when there is
    // none, when it has no pixels, or while it is still coming: then its name waits in PendingImages
    // and BackgroundPending is set. The cache use it took is given back when the document is cleared.
    TBitmap* GetBackgroundBitmap();
    TBitmap* BackgroundBitmap = nullptr; // not owned (the cache's, or FBackgroundFrame)
    TBitmap* BackgroundMask = nullptr;
    bool BackgroundLoaded = false, BackgroundPending = false;
    // Fetches the background picture again (after the images were switched on or off).
    void ReloadBackground();
    // The data of a picture that was still coming has arrived: every image and the background waiting for
    // Src (as the page names it) take the picture made from Bytes, or the error picture when Bytes make
    // none; the next layout sizes them. False when nothing waited for Src.
    bool DeliverImage(const std::string& Src, const std::string& Bytes);
    // The background picture repeated into a tile at least BackgroundPatternSide pixels each way, with its
    // mask (nil without one): a small picture is then drawn a few dozen times per paint, not thousands. Made
    // once per background picture; nil when there is none.
    TBitmap* BackgroundPattern(TBitmap*& Mask);
    static constexpr int BackgroundPatternSide = 64;

    void AddAnimated(TGIFImage* Gif);
    void RemoveAnimated(TGIFImage* Gif);

private:
    std::unique_ptr<TStringBitmapList> FOwnCache;
    std::unique_ptr<TCanvas> FTextCanvas;
    std::string FBackgroundKey;                                      // the cache entry the background took
    std::unique_ptr<TBitmap> FBackgroundFrame, FBackgroundFrameMask; // an animated background's first frame
    std::unique_ptr<TBitmap> FPattern, FPatternMask;                 // BackgroundPattern's tile
    const TBitmap *FPatternOf = nullptr, *FPatternMaskOf = nullptr;  // what it was made from
    void DropBackground();
    std::unordered_set<std::string> FPanelNames; // upper-cased names the panel windows took
};

// The colour of the page Document shows: its own (a BODY BGCOLOR, or the viewer's default handed to it),
// else its host's, else the window colour.
TColor PageBackground(const TSectionList& Document);
