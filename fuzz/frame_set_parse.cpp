// Fuzz target of frame-set documents: arbitrary bytes through the check and the reader, with a frame
// viewer that keeps every set it makes and checks that the reader only uses sets it was given, and
// every event handler assigned (the include handler inserts markup).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "html/FrameSetParse.h"
#include "platform/core/StringList.h"

namespace {

class TCheckingView : public TFrameSetTarget {
public:
    TCheckingView() { FKnown.insert(&FTop); }
    TObject* Top() { return &FTop; }
    void ParserAddFrame(TObject* Set, TAttributeList&, const std::string&) override { Check(Set); }
    TObject* ParserNewFrameSet(TObject* Set) override
    {
        Check(Set);
        FSets.push_back(std::make_unique<TObject>());
        FKnown.insert(FSets.back().get());
        return FSets.back().get();
    }
    void ParserFrameSetAttributes(TObject* Set, TAttributeList&) override { Check(Set); }
    void ParserEndFrameSet(TObject* Set) override { Check(Set); }
    TObject* EventSender() override { return &FTop; }

private:
    void Check(TObject* Set) const
    {
        if (!FKnown.count(Set))
            std::abort();
    }
    TObject FTop;
    std::vector<std::unique_ptr<TObject>> FSets;
    std::set<TObject*> FKnown;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size > 1 << 18)
        return 0;
    TCheckingView view;
    view.OnInclude = [](TObject*, const std::string& Command, std::unique_ptr<TStringList>, std::string& Buffer) {
        Buffer = Command.empty() ? "" : "<frameset><frame src=inc></frameset>";
    };
    view.OnScript = [](TObject*, const std::string&, const std::string&, std::unique_ptr<char[]>) {};
    view.OnSoundRequest = [](TObject*, const std::string&, int, bool) {};
    TFrameSetSource source;
    source.Kind = TInputKind::Buffer;
    source.Buffer = reinterpret_cast<const char*>(Data);
    source.BuffSize = Size;
    try {
        IsFrameSetDocument(source, view);
        ParseFrameSet(view, view.Top(), source,
                      [](TObject*, const std::string&, const std::string& Name, const std::string&) {
                          if (Name == "x")
                              throw Exception("handler fault");
                      });
    } catch (...) {
        std::abort(); // only a source that cannot be read raises, and a buffer always can
    }
    return 0;
}
