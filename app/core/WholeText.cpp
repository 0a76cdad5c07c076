// The old lines are read where they stand and the new ones where they stand in the new text: finding the
// common lines copies nothing.
#include "app/core/WholeText.h"

#include "editor/store/ybSupportProcs.h"
#include "platform/core/ScopeGuard.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

constexpr std::size_t kNone = std::string_view::npos;

// The end of the line break that starts at Text[At] (a CR LF pair is one break).
std::size_t PastBreak(std::string_view Text, std::size_t At)
{
    return At + (Text[At] == '\r' && At + 1 < Text.size() && Text[At + 1] == '\n' ? 2 : 1);
}

} // namespace

bool ReplaceWholeText(TybEditModel& Editor, std::string Text)
{
    std::string_view text = Text;
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    const TybEditList& lines = Editor.Lines();
    const int count = lines.Count();

    // The common first lines. The new lines from `same` on start at `at` (kNone when there are none left);
    // the last common one stands at [prevAt, prevEnd).
    int same = 0;
    std::size_t at = 0, prevAt = 0, prevEnd = 0;
    std::array<std::string_view, 256> batch;
    for (bool go = true; go && same < count;) {
        const std::size_t got = lines.LineTexts(same, batch.size(), batch.data());
        for (std::size_t k = 0; k < got; ++k) {
            const std::size_t end = FindLineBreak(text, at);
            if (text.substr(at, end - at) != batch[k]) {
                go = false;
                break;
            }
            ++same;
            prevAt = at;
            prevEnd = end;
            at = end < text.size() ? PastBreak(text, end) : kNone;
            if (at == kNone) {
                go = false;
                break;
            }
        }
    }

    // The common last lines, among those left on both sides. While `more`, the new lines left between
    // stand at [at, end); the last common one found stands at [tailAt, tailEnd).
    int tail = 0;
    bool more = at != kNone;
    std::size_t end = text.size(), tailAt = 0, tailEnd = 0;
    for (int old = count - 1; more && old >= same; --old) {
        const std::size_t lastBreak = end == 0 ? kNone : text.find_last_of("\r\n", end - 1);
        const std::size_t start = lastBreak == kNone || lastBreak < at ? at : lastBreak + 1;
        if (text.substr(start, end - start) != lines.LineText(old))
            break;
        ++tail;
        tailAt = start;
        tailEnd = end;
        if (start == at)
            more = false;
        else
            end = lastBreak > at && text[lastBreak] == '\n' && text[lastBreak - 1] == '\r' ? lastBreak - 1 : lastBreak;
    }
    const int oldLeft = count - same - tail;
    if (count > 0 && oldLeft == 0 && !more)
        return false;

    // The change takes whole lines on both sides: when one side has none left, it takes one common line more.
    std::size_t from = at == kNone ? text.size() : at, to = end;
    if (count > 0 && (oldLeft == 0 || !more)) {
        if (same > 0) {
            --same;
            from = prevAt;
            to = more ? end : prevEnd;
        } else {
            --tail;
            from = more ? at : tailAt;
            to = tailEnd;
        }
    }

    const TPoint caret = Editor.GetCaretPosition();
    const int top = Editor.TopLine();
    {
        // A column or line selection mode would take another part of the text.
        const TSelectionMode mode = Editor.SelectionMode();
        Editor.SetSelectionMode(smNormal);
        const auto restore = OnScopeExit([&] { Editor.SetSelectionMode(mode); });
        const int last = std::max(count - tail, 1);
        const TPoint begin{1, same + 1};
        const TPoint stop{count == 0 ? 1 : static_cast<int>(lines.LineText(last - 1).size()) + 1, last};
        // An empty range is an insertion, which goes in at the caret: the caret moves to the range first.
        Editor.SetCaretPosition(begin);
        Editor.SetSelectionBegin(begin);
        Editor.SetSelectionEnd(stop);
        Text.resize(to);
        Text.erase(0, from);
        Editor.ReplaceSelection(Text);
    }
    // The view stays where it was as far as the new text reaches.
    Editor.SetCaretPosition(TPoint{caret.X, std::min(caret.Y, std::max(1, Editor.LineCount()))});
    Editor.SetTopLine(top);
    return true;
}
