// Tests of the frame viewer's base on the offscreen platform: a frame-set document read through a
// viewer derived from it, and the background it leaves unpainted.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "html/gui/FrameViewBase.h"

namespace {

// Records each parser callback as a short phrase in Log, so the test can check the order the
// parser calls them in. Nested sets are plain objects it owns in Sets, which makes any set other
// than the view itself log as nested.
class TLoggingFrameView : public TFrameViewBase {
public:
    TLoggingFrameView() : TFrameViewBase(nullptr) {}
    // The set passed in is compared with this: frames of the top set arrive with the view itself,
    // and frames of a nested set arrive with the pointer ParserNewFrameSet returned. A frame
    // without src logs an empty name.
    void ParserAddFrame(TObject* Set, TAttributeList& Attributes, const std::string&) override
    {
        const TAttribute* src = Attributes.Find(Symb::SrcAttr);
        Log += (Set == this ? "top" : "nested") + std::string(" frame ") + (src ? src->Text : "") + "; ";
    }
    TObject* ParserNewFrameSet(TObject*) override
    {
        Sets.push_back(std::make_unique<TObject>());
        Log += "new set; ";
        return Sets.back().get();
    }
    void ParserFrameSetAttributes(TObject*, TAttributeList&) override { Log += "attributes; "; }
    // The top set's end adds no "; " separator, so the expected log ends with exactly "end top".
    void ParserEndFrameSet(TObject* Set) override { Log += Set == this ? "end top" : "end nested; "; }

    std::string Log;
    std::vector<std::unique_ptr<TObject>> Sets;
};

} // namespace

TEST(FrameViewBase, ReadsAFrameSetAndPaintsNoBackground)
{
    TLoggingFrameView view;
    TObject* sender = nullptr;
    view.OnScript = [&](TObject* Sender, const std::string&, const std::string&, std::unique_ptr<char[]>) {
        sender = Sender;
    };
    const std::string html = "<frameset><frame src=a><script>x</script><frameset><frame src=b></frameset></frameset>";
    TFrameSetSource source;
    source.Kind = TInputKind::Buffer;
    source.Buffer = html.data();
    source.BuffSize = html.size();
    ASSERT_TRUE(IsFrameSetDocument(source, view));
    // The view is both the receiver of the callbacks and the top set, which is what makes Set ==
    // this true for the outer frame set. The script inside it is not logged by any callback; it
    // reaches OnScript instead, with the view as sender.
    ParseFrameSet(view, &view, source, nullptr);
    EXPECT_EQ(view.Log, "attributes; top frame a; new set; attributes; nested frame b; end nested; end top");
    EXPECT_EQ(sender, &view);

    // A result of 1 reports the erase message as handled, so no background is drawn behind the
    // frames.
    EXPECT_EQ(view.Perform(WM_ERASEBKGND), 1);
}
