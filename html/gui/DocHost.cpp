// The visual layer of a document: pictures through the cache, panel windows and the windowed
// form-control kinds.
#include "html/gui/DocHost.h"

#include <algorithm>

#include "html/HtmlParse.h"
#include "html/gui/DocRoot.h"
#include "html/gui/FormControls.h"
#include "html/gui/GifAnimator.h"
#include "html/gui/ImageLoad.h"
#include "platform/core/FileUtils.h"
#include "platform/core/PasString.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Graphics.h"

namespace {

// Pictures from files: an animated GIF stays a GIF, everything else becomes a bitmap.
std::unique_ptr<TBitmapItem> LoadPictureFile(const std::string& Name, bool& Pending)
{
    Pending = false;
    try {
        if (!FileExists(Name))
            return nullptr;
        const TImageType kind = GetImageKindOfFile(Name);
        if (kind == Gif || kind == Gif89) {
            bool nonAnimated = true;
            if (auto gif = CreateAGif(Name, nonAnimated); gif && !nonAnimated)
                return std::make_unique<TBitmapItem>(std::move(gif), nullptr, uint8_t{2});
        }
        uint8_t transparent = 0;
        std::unique_ptr<TBitmap> mask;
        auto bitmap = LoadImageWithMask(Name, transparent, mask);
        if (!bitmap)
            return nullptr;
        return std::make_unique<TBitmapItem>(std::move(bitmap), std::move(mask), transparent);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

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
    Document.Host = nullptr;
}

void THtmlDocumentHost::ShowControls(TSectionList& ADocument) { ::ShowControls(ADocument); }

void THtmlDocumentHost::DocumentCleared()
{
    Animator.reset();
    PaintedGifs.clear();
}

THtmlDocumentHost* THtmlDocumentHost::Of(const TSectionList* ADocument) noexcept
{
    return ADocument ? static_cast<THtmlDocumentHost*>(ADocument->Host) : nullptr;
}

TBitmapItem* THtmlDocumentHost::FetchImage(const std::string& Name, bool& Pending, bool& FromCache, std::string& Key)
{
    Pending = false;
    FromCache = false;
    Key = UpperCase(Trim(Name));
    int index;
    if (Cache->Find(Key, index)) {
        FromCache = true;
        return Cache->TakeImage(index);
    }
    std::unique_ptr<TBitmapItem> item = LoadPicture ? LoadPicture(Name, Pending) : nullptr;
    if (!item) {
        Key.clear();
        return nullptr;
    }
    index = Cache->AddImage(Key, item);
    return Cache->Item(index);
}

TCanvas& THtmlDocumentHost::TextCanvas()
{
    if (!FTextCanvas)
        FTextCanvas = std::make_unique<TScreenCanvas>();
    return *FTextCanvas;
}

void THtmlDocumentHost::AddAnimated(TGIFImage* Gif)
{
    if (std::find(AnimatedGifs.begin(), AnimatedGifs.end(), Gif) == AnimatedGifs.end())
        AnimatedGifs.push_back(Gif);
}

void THtmlDocumentHost::RemoveAnimated(TGIFImage* Gif)
{
    AnimatedGifs.erase(std::remove(AnimatedGifs.begin(), AnimatedGifs.end(), Gif), AnimatedGifs.end());
    PaintedGifs.erase(std::remove(PaintedGifs.begin(), PaintedGifs.end(), Gif), PaintedGifs.end());
}

std::unique_ptr<TFormControlObj> THtmlDocumentHost::CreateFormControl(TSectionList* ADocument, int Pos,
                                                                      TFormControlKind Kind,
                                                                      const TAttributeList& Attributes,
                                                                      const TProperties* Props, TCellBasic* OwnerCell)
{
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
    panel->SetBounds(-400, -400, 30, 20);
    if (Obj.HeightAttr > 0)
        panel->SetHeight(Obj.HeightAttr);
    if (Obj.WidthAttr > 0)
        panel->SetWidth(Obj.WidthAttr);
    // The name must be an identifier not yet used by another panel of the page.
    if (Document.Panels.empty())
        FPanelNames.clear(); // a new page
    const std::string upper = UpperCase(Obj.PanelName);
    if (!Obj.PanelName.empty() && !FPanelNames.count(upper)) {
        try {
            panel->SetName(Obj.PanelName);
            FPanelNames.insert(upper);
        } catch (...) {
            // Not an identifier: the window stays unnamed.
        }
    }
    panel->SetCaption("");
    Obj.Panel = panel.get();
    Obj.Window = std::move(panel);
    if (Document.OnPanelCreate)
        Document.OnPanelCreate(Document.TheOwner, Obj.PanelName, Obj.PanelType, Obj.PanelSrc, Obj.Panel);
    Obj.ObjHeight = Obj.Panel->Height();
    Obj.ObjWidth = Obj.Panel->Width();
}

void THtmlDocumentHost::ClonePanel(TPanelObj& Clone, const TPanelObj& Source, TSectionList* /*Document*/)
{
    if (!Source.Panel || !PaintPanel)
        return;
    auto panel = std::make_unique<ThvPanel>(nullptr);
    panel->SetParent(PaintPanel);
    panel->SetBounds(Source.Panel->Left(), Source.Panel->Top(), Source.Panel->Width(), Source.Panel->Height());
    panel->FVisible = Source.Panel->FVisible;
    panel->SetColor(Source.Panel->Color());
    panel->SetVisible(false);
    Clone.Panel = panel.get();
    Clone.Window = std::move(panel);
}
