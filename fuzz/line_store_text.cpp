// Fuzz target: whole-text assignment and read-back of the editor's line store, with a highlighter
// attached, must keep the store's invariants and round-trip the text.
#include "editor/model/ybEditModel.h"
#include "platform/core/Streams.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Toggles its state at every '"': a quoted string may run over many lines.
class QuoteHighlighter : public TybCustomHighLighter {
public:
    bool GetEol() override { return pos_ >= text_.size(); }
    TybRange GetRange() override { return range_; }
    void Next() override
    {
        if (pos_ < text_.size() && text_[pos_++] == '"')
            range_ ^= 1;
    }
    void SetLine(const std::string& Text, int) override
    {
        text_ = Text;
        pos_ = 0;
    }
    void SetRange(TybRange Value) override { range_ = Value; }
    void ResetRange() override { range_ = 0; }

private:
    std::string text_;
    std::size_t pos_ = 0;
    TybRange range_ = 0;
};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// The states are read through the model, which computes them as far as they are asked for.
void CheckStore(TybEditModel& m)
{
    const TybEditList& lines = m.Lines();
    Check(lines.Count() >= 1);
    TybRange range = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string_view s = lines.LineText(i);
        Check(s.find_first_of("\r\n") == std::string_view::npos);
        Check(m.LineStartRange(i) == range);
        for (char c : s)
            if (c == '"')
                range ^= 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    QuoteHighlighter highlighter;
    TybEditModel m;
    m.SetHighLighter(&highlighter);
    m.SetAllText(text);
    CheckStore(m);

    // Every byte survives: the text read back equals the input with its line breaks made CR LF.
    const std::string all = m.GetAllText();
    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\r' || text[i] == '\n')
            expected += "\r\n";
        else
            expected += text[i];
    }
    if (expected.size() < 2 || expected.compare(expected.size() - 2, 2, "\r\n") != 0)
        expected += "\r\n";
    Check(all == expected);

    // Assigning the read-back text and loading it from a stream change nothing.
    m.SetAllText(all);
    CheckStore(m);
    Check(m.GetAllText() == all);
    TStringStream stream(all);
    m.Lines().LoadFromStream(stream);
    CheckStore(m);
    Check(m.GetAllText() == all);

    // A few edits driven by the input keep the states right.
    for (std::size_t i = 0; i + 1 < size && i < 64; i += 2) {
        const int count = m.LineCount();
        const int index = data[i] % count;
        switch (data[i + 1] % 4) {
        case 0: m.Lines().Insert(index, "\"x"); break;
        case 1: m.Lines().Delete(index); break;
        case 2: m.Lines().SetStrings(index, std::string(m.Lines().LineText(index)) + "\""); break;
        default: m.Lines().Add("y\""); break;
        }
        CheckStore(m);
    }
    return 0;
}
