// The document root on the platform: layout with the form controls sized and the animation timer,
// the document paint, controls after a scroll, hover tracking.
#include "html/gui/DocRoot.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "html/gui/CanvasLayout.h"
#include "html/gui/DocHost.h"
#include "html/gui/FormControls.h"
#include "html/gui/GifAnimator.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"

int LayoutDocument(TCanvas& Canvas, TSectionList& Document, int Y, int AWidth, int AHeight, int& MaxWidth, int& Curs)
{
    THtmlDocumentHost* host = THtmlDocumentHost::Of(&Document);
    if (host && host->Animator && !Document.Printing)
        host->Animator->Clear(); // stopped while the pictures start again
    for (const auto& form : Document.FormList)
        form->SizeControls(Canvas);
    TCanvasLayout layout(Canvas);
    const int h = Document.Layout(layout, Y, AWidth, AHeight, MaxWidth, Curs);
    if (host && !Document.Printing) {
        for (TGIFImage* gif : host->AnimatedGifs) {
            gif->SetAnimate(false);
            gif->SetCurrentFrame(1);
            gif->SetAnimate(true);
        }
        // One timer for the document, made at its first layout on the screen.
        if (!host->Animator)
            host->Animator = std::make_unique<TGifAnimator>([host](const TRect& R) {
                if (host->PaintPanel)
                    InvalidateRect(host->PaintPanel->Handle(), &R, false);
            });
        for (TGIFImage* gif : host->AnimatedGifs)
            host->Animator->Add(gif);
    }
    ShowControls(Document);
    Document.RegisterPositionsOnce();
    return h;
}

int PaintDocument(TDocPainter& Painter, const TRect& Clip, int ClipWidth, int X, int Y, const TRect* PlaceIn)
{
    TSectionList& doc = Painter.Doc;
    doc.PageBottom = doc.ScrollY + Clip.Bottom;
    THtmlDocumentHost* host = THtmlDocumentHost::Of(&doc);
    // A print copy borrows the viewer's host for its pictures: the screen's paint state is put back
    // after the page and its animation is left alone.
    THtmlDocumentHost* const borrowed = host && doc.Printing ? host : nullptr;
    const auto restore =
        OnScopeExit([borrowed, scrollY = borrowed ? borrowed->ScrollY : 0, printing = borrowed && borrowed->Printing] {
            if (borrowed) {
                borrowed->ScrollY = scrollY;
                borrowed->Printing = printing;
            }
        });
    if (host) {
        // The window moved its contents by what it scrolled since the last paint on the screen.
        const int64_t shift = int64_t(host->ScrollY) - doc.ScrollY;
        host->ScrollY = doc.ScrollY;
        host->Printing = doc.Printing;
        if (!doc.Printing) {
            host->PaintedGifs.clear();
            if (host->Animator)
                host->Animator->BeginPaint(Clip, static_cast<int>(std::clamp<int64_t>(shift, INT_MIN / 2, INT_MAX / 2)),
                                           PlaceIn);
        }
    }
    // No palette is selected: the platform draws in true colour, and on a display of 8 bits or fewer the
    // pictures were reduced to the shared palette when they were loaded (the module's ColorBits).
    Painter.DrawList.Items.clear();
    const int r = Painter.PaintCell(doc, doc.LaidWidth, Clip, ClipWidth, X, Y, 0, 0);
    Painter.DrawImages();
    const bool windows = !doc.FormControls.empty() || !doc.Panels.empty();
    const bool clipHoldsAll = PlaceIn && Clip.Left <= PlaceIn->Left && Clip.Top <= PlaceIn->Top &&
                              Clip.Right >= PlaceIn->Right && Clip.Bottom >= PlaceIn->Bottom;
    if (PlaceIn && windows && !doc.Printing && !clipHoldsAll) {
        Painter.PlaceOnly = true;
        Painter.PaintCell(doc, doc.LaidWidth, *PlaceIn, ClipWidth, X, Y, 0, 0);
        Painter.PlaceOnly = false;
    }
    if (host && !doc.Printing)
        for (TGIFImage* gif : host->PaintedGifs)
            gif->DrawnOnScreen = true; // only these advance at the next ticks
    if (doc.ScrollChanged && !doc.Printing) {
        // Placed windows first, then the others go out of sight.
        Painter.ApplyPlacements();
        ShowControls(doc);
        for (TPanelObj* p : doc.Panels)
            if (!p->ShowIt && p->Panel)
                p->Panel->Hide();
        doc.ScrollChanged = false;
    }
    return r;
}

void ShowControls(TSectionList& Document)
{
    if (Document.Printing || Document.FormControls.empty())
        return;
    bool focusInside = false;
    for (TFormControlObj* c : Document.FormControls)
        if (auto* w = dynamic_cast<TWindowedFormControlObj*>(c); w && w->TheControl && w->TheControl->Focused())
            focusInside = true;
    for (TFormControlObj* c : Document.FormControls) {
        auto* w = dynamic_cast<TWindowedFormControlObj*>(c);
        if (!w || !w->HostControl() || c->Showing)
            continue;
        if (focusInside)
            c->ParkOutOfSight(); // the focused control keeps the focus
        else
            w->HostControl()->Hide();
    }
}
bool TSectionList::HoverLinkAtPoint(TLayoutCanvas& Canvas, int X, int Y, std::unique_ptr<TUrlTarget>& Link,
                                    TFormControlObj*& FormControl, bool& HoverChanged)
{
    TFontObj* oldLink = HoverLink;
    TImageObj* oldImage = HoverImage;
    HoverLink = nullptr;
    HoverImage = nullptr;
    const bool r = LinkAtPoint(Canvas, X, Y, Link, FormControl);
    HoverChanged = false;
    if (HoverLink != oldLink) {
        if (LinksActive) {
            if (oldLink)
                oldLink->MarkHoverRun(LinkList, false);
            if (HoverLink)
                HoverLink->MarkHoverRun(LinkList, true);
        }
        // Runs of one link hover together: a move between them is no change.
        const bool sameLink =
            oldLink && HoverLink && oldLink->LinkID() == HoverLink->LinkID() && oldLink->LinkID() != 0;
        HoverChanged = LinksActive && !sameLink;
    }
    if (HoverImage != oldImage) {
        if (oldImage)
            oldImage->SetHover(false);
        if (HoverImage)
            HoverImage->SetHover(true);
        HoverChanged = true;
    }
    return r;
}

bool TSectionList::ClearHover()
{
    const bool any = HoverLink || HoverImage;
    if (HoverLink && LinksActive)
        HoverLink->MarkHoverRun(LinkList, false);
    if (HoverImage)
        HoverImage->SetHover(false);
    HoverLink = nullptr;
    HoverImage = nullptr;
    return any;
}
