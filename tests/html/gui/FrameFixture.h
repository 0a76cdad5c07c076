// Test support for frames: a frame viewer on a shown form, measuring text with fixed metrics, and a
// folder of the test's own to write frame-set documents into.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "html/DocModel.h"
#include "html/gui/FrameView.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "tests/support/TempFolder.h"

// A refresh timer the test fires itself.
class TManualTimer : public TFrameTimer {
public:
    void Start(uint32_t Milliseconds) override
    {
        Interval = Milliseconds;
        Started = true;
        ++Starts;
    }
    void Stop() override { Started = false; }
    bool Running() const override { return Started; }
    void Fire()
    {
        if (Started && OnTimer)
            OnTimer();
    }
    uint32_t Interval = 0;
    bool Started = false;
    int Starts = 0;
};

struct FrameFixture : ::testing::Test {
    kovra_test::TempFolder Dir{"frames"};
    TForm Form{nullptr};
    TFrameView* V = nullptr;
    TFixedTextMetrics Metrics{8, 16, 4};
    std::vector<TManualTimer*> Timers;

    void SetUp() override
    {
        Form.SetBounds(0, 0, 620, 420);
        V = new TFrameView(&Form);
        V->SetParent(&Form);
        V->SetTextMetrics(&Metrics);
        V->SetBounds(0, 0, 600, 400);
        V->NewTimer = [this] {
            auto t = std::make_unique<TManualTimer>();
            Timers.push_back(t.get());
            return t;
        };
        Form.Show();
    }
    void TearDown() override { FlushReleasedControls(); }

    // Writes Text into the folder (subfolders made) and returns the full name.
    std::string Write(const std::string& Name, const std::string& Text)
    {
        const std::string path = Dir / Name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << Text;
        return path;
    }
    void Load(const std::string& Name) { V->LoadFromFile(Dir / Name); }
    TfvFrame* Frame(const std::string& Name) { return V->CurFrameSet().FindFrame(Name); }
    static std::string TextOf(THtmlView* Viewer)
    {
        return Viewer ? DumpDocument(Viewer->SectionList()) : "<no viewer>";
    }
    std::string TextOf(const std::string& FrameName)
    {
        TfvFrame* f = Frame(FrameName);
        return f ? TextOf(f->Viewer()) : "<no frame>";
    }
    // Clicks a link in Viewer as the viewer would after a mouse release over it.
    bool Click(THtmlView* Viewer, const std::string& URL, const std::string& Target = "")
    {
        bool handled = false;
        Viewer->OnHotSpotClick(Viewer, URL, handled);
        (void)Target;
        return handled;
    }
};
