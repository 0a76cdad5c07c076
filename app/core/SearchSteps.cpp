// The search steps read the text through a view of the lines: a search that
// finds a match nearby reads and copies a little, one that runs on copies what
// it reads in pieces of a few megabytes at most.
#include "app/core/SearchSteps.h"

#include "strings/tavStrings.h"

#include <algorithm>
#include <array>

namespace {

// The searches read pieces of this size first and double them up to the
// largest.
constexpr std::size_t kFirstPiece = std::size_t{64} << 10;
constexpr std::size_t kLargestPiece = std::size_t{4} << 20;

void SelectAt(TybEditModel& Editor, int Position, std::size_t Length)
{
    Editor.SetSelStart(Position);
    Editor.SetSelEnd(Position + static_cast<int>(Length));
}

// Whether the lines, each followed by CR LF, are Text, read where they stand.
bool SameText(const TybEditList& Lines, std::string_view Text)
{
    if (Lines.CharsBefore(Lines.Count()) != Text.size())
        return false;
    std::array<std::string_view, 256> lines;
    std::size_t at = 0;
    for (int i = 0, n = Lines.Count(); i < n;) {
        const std::size_t got = Lines.LineTexts(i, lines.size(), lines.data());
        for (std::size_t k = 0; k < got; ++k) {
            const std::string_view line = lines[k];
            if (Text.substr(at, line.size()) != line || Text.substr(at + line.size(), 2) != "\r\n")
                return false;
            at += line.size() + 2;
        }
        i += static_cast<int>(got);
    }
    return true;
}

} // namespace

int PosTextIn(TybTextView& Text, std::string_view Sub, int Start)
{
    if (Sub.empty())
        return 0;
    std::size_t from = Start < 1 ? 0 : static_cast<std::size_t>(Start) - 1;
    for (std::size_t piece = kFirstPiece;; piece = std::min(piece * 2, kLargestPiece)) {
        const std::size_t want = std::max(piece, 2 * Sub.size());
        const std::string_view text = Text.Piece(from, want);
        if (text.size() < Sub.size())
            return 0;
        const int p = PosText(Sub, text);
        if (p > 0)
            return static_cast<int>(from) + p;
        if (text.size() < want)
            return 0;
        from += text.size() - Sub.size() + 1;
    }
}

int BackPosTextIn(TybTextView& Text, int From, std::string_view Sub)
{
    if (Sub.empty() || From < 2 || !Text.Has(static_cast<std::size_t>(From) - 2))
        return 0;
    // Pieces from the end backwards: each holds the starts up to Last (1-based)
    // and the bytes a match at Last needs.
    std::size_t last = static_cast<std::size_t>(From) - 1;
    for (std::size_t piece = kFirstPiece;; piece = std::min(piece * 2, kLargestPiece)) {
        const std::size_t from = last > piece ? last - piece : 0;
        const std::string_view text = Text.Piece(from, last - from + Sub.size() - 1);
        const int p = BackPosText(static_cast<int>(last - from) + 1, Sub, text);
        if (p > 0)
            return static_cast<int>(from) + p;
        if (from == 0)
            return 0;
        last = from;
    }
}

bool SmartFindNext(TybEditModel& Editor, TtavReplace& Engine, std::string_view Pattern, bool MatchCase)
{
    int from = Editor.GetSelStart();
    if (!Editor.HasSelection())
        --from;
    TybTextView text(Editor.Lines());
    int start = 0, end = 0;
    if (!Engine.Find(text, Pattern, from, MatchCase, start, end))
        return false;
    Editor.SetSelStart(start);
    Editor.SetSelEnd(end);
    return true;
}

void JumpToNext(TybEditModel& Editor)
{
    const std::string s = Editor.GetSelectedText();
    if (s.empty())
        return;
    TybTextView text(Editor.Lines());
    const int p = PosTextIn(text, s, Editor.GetSelStart() + static_cast<int>(s.size()));
    if (p > 0)
        SelectAt(Editor, p, s.size());
}

void JumpToPrevious(TybEditModel& Editor)
{
    const std::string s = Editor.GetSelectedText();
    if (s.empty())
        return;
    TybTextView text(Editor.Lines());
    const int p = BackPosTextIn(text, Editor.GetSelStart(), s);
    if (p > 0)
        SelectAt(Editor, p, s.size());
}

void TRegexWalk::Take(const TybEditModel& Editor, TRegex2& Engine)
{
    text_ = Editor.GetAllText();
    changes_ = Editor.Lines().ChangeCount();
    ++copies_;
    // The engine reads the text where it stands: no copy of its own.
    Engine.SetInputView(text_);
}

void TRegexWalk::Start(const TybEditModel& Editor, TRegex2& Engine, const std::string& Expression)
{
    Engine.SetExpression(Expression);
    expression_ = Expression;
    Take(Editor, Engine);
    offset_ = 0;
}

bool TRegexWalk::Next(TybEditModel& Editor, TRegex2& Engine)
{
    if (Editor.Lines().ChangeCount() != changes_) {
        if (SameText(Editor.Lines(), text_)) {
            // An edit undone, or a line put back as it was: the walk goes on where it stood.
            changes_ = Editor.Lines().ChangeCount();
        } else {
            Take(Editor, Engine);
            offset_ = Editor.GetSelStart() + static_cast<int>(Editor.GetSelectedText().size()) - 1;
        }
    }
    Engine.SetExpression(expression_);
    if (offset_ < 0 || offset_ > static_cast<int>(text_.size()))
        return false;
    Engine.SetInputView(text_);
    if (!Engine.ExecPos(offset_ + 1))
        return false;
    const int p = Engine.MatchPos(0);
    const int l = Engine.MatchLen(0);
    Editor.SetSelStart(p);
    Editor.SetSelEnd(p + l);
    // After an empty match the next search starts one character further on.
    offset_ = p + l - 1 + (l == 0 ? 1 : 0);
    return true;
}
