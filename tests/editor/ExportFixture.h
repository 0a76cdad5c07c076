// An editor model with a general highlighter and an export host that records what reaches the clipboard,
// for the exporter tests.
#pragma once

#include "editor/export/ybExport.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

class FakeExportHost : public TybExportHost {
public:
    FakeExportHost() { previous_ = SetExportHost(this); }
    ~FakeExportHost() override { SetExportHost(previous_); }
    FakeExportHost(const FakeExportHost&) = delete;
    FakeExportHost& operator=(const FakeExportHost&) = delete;

    TybExportLook Look(const TybEditModel&) override { return look; }
    UINT RegisterFormat(std::string_view Name) override
    {
        auto [it, added] = formats_.try_emplace(std::string(Name), 0xC000u + static_cast<UINT>(formats_.size()));
        return it->second;
    }
    bool PutOnClipboard(UINT Format, std::string_view Block) override
    {
        if (refuse)
            return false;
        clipFormat = Format;
        clip.assign(Block);
        return true;
    }

    TybExportLook look;
    bool refuse = false;
    UINT clipFormat = 0;
    std::string clip;

private:
    TybExportHost* previous_ = nullptr;
    std::map<std::string, UINT> formats_;
};

// Every attribute black on white without style, so that only what a test sets shows.
inline void Plain(TtavGeneralSyn& H)
{
    for (int i = 0; i < H.GetAttribCount(); ++i) {
        TybHighLightAttributes* a = H.GetAttribute(i);
        a->SetForeground(clBlack);
        a->SetBackground(clWhite);
        a->SetStyle(0);
    }
}

struct ExportDoc {
    explicit ExportDoc(std::string_view Text, bool EditorHighlighter = true)
    {
        Plain(hl);
        model.SetAllText(Text);
        if (EditorHighlighter)
            model.SetHighLighter(&hl);
    }
    FakeExportHost host;
    TtavGeneralSyn hl;
    TybEditModel model;
};
