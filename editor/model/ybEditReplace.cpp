// The editor's one replacement routine (delete the selection by mode, insert in a mode), the line break,
// deletion, paste and drop, and the store wrappers through which every change reaches the history.
#include "editor/model/ybEditModel.h"

#include "editor/store/ybSupportProcs.h"
#include "platform/core/PasString.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Cuts Text at CR LF, lone CR and lone LF into views of it; a text ending in a line break ends with an
// empty piece.
std::vector<std::string_view> SplitPieces(std::string_view Text)
{
    std::vector<std::string_view> pieces;
    std::size_t p = 0;
    for (;;) {
        const std::size_t q = FindLineBreak(Text, p);
        pieces.push_back(Text.substr(p, q - p));
        if (q >= Text.size())
            break;
        p = q + ((Text[q] == '\r' && q + 1 < Text.size() && Text[q + 1] == '\n') ? 2 : 1);
    }
    return pieces;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Replacement

void TybEditModel::ReplaceSelection(const std::string& Text)
{
    WithLockAndUpdate(*this, [&] {
        if (HasSelection())
            DeleteSelectedText(urReplaceDelete);
        // The insertion starts where the deletion left the caret: for a column or line block that is not
        // the earlier selection end.
        const TPoint start = caret_;
        std::shared_ptr<const TUndoImage> image = Captured([&] { ReplaceSelectionRaw(Text); });
        // The text went in as a stream, so the record reads its range as a stream whatever the selection
        // mode: undoing it as a column or line block would remove the wrong text.
        AddUndoRecord(urInsert, start, caret_, std::string(), smNormal, std::move(image));
    });
}

void TybEditModel::ReplaceSelectionInMode(TSelectionMode Mode, const std::string& Text, int* Width)
{
    WithLockAndUpdate(*this, [&] {
        // A caret left on a line that was removed behind the editor's back is brought back first.
        if (caret_.Y > LineCount() || caret_.Y < 1)
            SetCaretPosition(caret_);
        const TPoint b = GetSelectionBegin(), e = GetSelectionEnd();
        if (HasSelection())
            DeleteSelection(b, e);
        if (!Text.empty()) {
            switch (Mode) {
            case smNormal: InsertNormal(Text); break;
            case smColumn: InsertColumn(Text, Width); break;
            case smLine: InsertLines(Text); break;
            }
        }
        if (LineCount() == 0)
            StoreAdd(std::string());
        if (caret_.Y < 1)
            SetCaretPosition(TPoint{caret_.X, 1});
    });
}

void TybEditModel::DeleteSelection(TPoint B, TPoint E)
{
    const int count = LineCount();
    E.Y = std::min(E.Y, count);
    B.Y = std::min(B.Y, E.Y);
    switch (selectionMode_) {
    case smNormal: {
        const std::string_view first = LineAt(B.Y);
        const std::string_view last = LineAt(E.Y);
        std::string joined(first.substr(0, std::min(first.size(), static_cast<std::size_t>(B.X - 1))));
        const bool tail = static_cast<std::size_t>(E.X - 1) < last.size();
        if (tail)
            joined.append(last, static_cast<std::size_t>(E.X - 1));
        // Only blanks before the deletion point are trimmed: undo pads them back when it reinserts there.
        // Blanks after the selection were never part of it and could not be restored.
        else if (HasOption(ybeoScrollPastEol))
            joined = TrimTrailingSpaces(std::move(joined));
        PutLine(B.Y, joined);
        if (E.Y > B.Y) {
            StoreDeleteLines(B.Y, E.Y - B.Y);
            for (int i = 0; i < marks_->Count(); ++i) {
                TMark* m = marks_->GetItem(i);
                if (m->Line() > B.Y && m->Line() < E.Y)
                    m->SetLine(B.Y);
                else if (m->Line() >= E.Y)
                    m->SetLine(m->Line() - (E.Y - B.Y));
            }
        }
        SetCaretPosition(B);
        break;
    }
    case smColumn: {
        const int left = std::min(B.X, E.X), right = std::max(B.X, E.X);
        for (int line = B.Y; line <= E.Y; ++line) {
            // A line that ends before the block loses nothing, not even its trailing blanks: undo could
            // not bring them back.
            std::string s(LineAt(line));
            if (static_cast<std::size_t>(left - 1) >= s.size())
                continue;
            const bool tail = static_cast<std::size_t>(right - 1) < s.size();
            s.erase(static_cast<std::size_t>(left - 1), static_cast<std::size_t>(right - left));
            PutLine(line, tail ? s : TrimTrailingSpaces(std::move(s))); // as above: keep what follows
        }
        SetCaretPosition(TPoint{left, std::min(blockEnd_.Y, LineCount())});
        break;
    }
    case smLine: {
        if (E.Y < count) {
            StoreDeleteLines(B.Y - 1, E.Y - B.Y + 1);
        } else {
            PutLine(E.Y, std::string());
            if (E.Y > B.Y)
                StoreDeleteLines(B.Y - 1, E.Y - B.Y);
        }
        for (int i = 0; i < marks_->Count(); ++i) {
            TMark* m = marks_->GetItem(i);
            if (m->Line() > B.Y && m->Line() < E.Y)
                m->SetLine(B.Y);
            else if (m->Line() >= E.Y)
                m->SetLine(std::max(1, m->Line() - (E.Y - B.Y + 1)));
        }
        SetCaretPosition(TPoint{1, B.Y});
        break;
    }
    }
}

void TybEditModel::InsertNormal(const std::string& Text)
{
    const std::vector<std::string_view> pieces = SplitPieces(Text);
    const int startLine = caret_.Y;
    const std::string_view line = LineAt(startLine);
    const std::size_t col = static_cast<std::size_t>(caret_.X - 1);
    std::string head(line.substr(0, std::min(col, line.size())));
    head.resize(col, ' ');
    std::string tail(col < line.size() ? line.substr(col) : std::string_view());
    const std::size_t added = pieces.size() - 1;
    TPoint end;
    if (added == 0) {
        end = TPoint{static_cast<int>(head.size() + pieces[0].size()) + 1, startLine};
        PutLine(startLine, head.append(pieces[0]).append(tail));
    } else {
        PutLine(startLine, head.append(pieces[0]));
        end = TPoint{static_cast<int>(pieces.back().size()) + 1, startLine + static_cast<int>(added)};
        // The lines between go into the store straight from Text; only the last, joined with the rest of
        // the caret line, is made anew.
        const std::string last = std::string(pieces.back()).append(tail);
        StoreInsertLines(startLine, added, last.size(),
                         [&](std::size_t I) { return I + 1 < added ? pieces[I + 1] : std::string_view(last); });
        MoveMarks(startLine, static_cast<int>(added));
    }
    caret_ = end;
    caretPending_ = true;
    AddStatusChange(ybscCaretX | ybscCaretY);
    const TPoint own = caret_;
    caret_ = TPoint{0, 0}; // force SetCaretPosition to clamp and report
    SetCaretPosition(own);
}

void TybEditModel::InsertColumn(const std::string& Text, int* Width)
{
    const std::vector<std::string_view> pieces = SplitPieces(Text);
    const int c = caret_.X;
    const int first = caret_.Y;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        if (piece.empty())
            continue;
        const int line = first + static_cast<int>(i);
        while (LineCount() < line - 1) // lines skipped by empty pieces below the text
            StoreAdd(std::string());
        if (line > LineCount()) {
            StoreAdd(std::string(static_cast<std::size_t>(c - 1), ' ').append(piece));
            continue;
        }
        const std::string_view was = LineAt(line);
        std::string s; // one room for the line as it will be
        s.reserve(std::max(was.size(), static_cast<std::size_t>(c - 1)) + piece.size());
        s.assign(was);
        if (static_cast<int>(s.size()) < c - 1) {
            s.resize(static_cast<std::size_t>(c - 1), ' ');
            s.append(piece);
        } else {
            s.insert(static_cast<std::size_t>(c - 1), piece);
        }
        PutLine(line, s);
    }
    if (Width != nullptr)
        *Width = static_cast<int>(pieces.back().size());
    const TPoint own{c + static_cast<int>(pieces.back().size()), first + static_cast<int>(pieces.size()) - 1};
    caret_ = TPoint{0, 0};
    SetCaretPosition(own);
}

void TybEditModel::InsertLines(const std::string& Text)
{
    const std::vector<std::string_view> pieces = SplitPieces(Text);
    const int startLine = caret_.Y;
    const int added = static_cast<int>(pieces.size()) - 1;
    const std::string_view last = pieces.back();
    int line = startLine;
    if (added > 0) {
        StoreInsertLines(std::min(line - 1, LineCount()), pieces.size() - 1, pieces[pieces.size() - 2].size(),
                         [&](std::size_t I) { return pieces[I]; });
        line += added;
    }
    if (line > LineCount())
        StoreAdd(std::string(last));
    else if (!last.empty())
        PutLine(line, std::string(last).append(LineAt(line)));
    if (added > 0)
        MoveMarks(startLine, added);
    caret_ = TPoint{static_cast<int>(last.size()) + 1, line};
    caretPending_ = true;
    AddStatusChange(ybscCaretX | ybscCaretY);
    const TPoint own = caret_;
    caret_ = TPoint{0, 0};
    SetCaretPosition(own);
}

void TybEditModel::ReinsertColumnBlock(TPoint A, TPoint B, const std::string& Text)
{
    SetCaretPosition(A);
    SetSelectionBegin(A);
    SetSelectionEnd(B);
    SetSelectionModeDirect(smColumn);
    ReplaceSelectionInMode(smColumn, Text);
    AddStatusChange(ybscSelection);
}

void TybEditModel::SetCurrentLine(const std::string& Text)
{
    if (caret_.Y < 1 || caret_.Y > LineCount())
        return;
    // A line of the store never holds a line break: a value with breaks becomes as many lines, and a
    // break at its end ends the last of them, as when the whole text is set.
    std::vector<std::string_view> pieces = SplitPieces(Text);
    if (pieces.size() > 1 && pieces.back().empty())
        pieces.pop_back();
    PutLine(caret_.Y, std::string(pieces.front()));
    if (pieces.size() > 1) {
        const std::size_t added = pieces.size() - 1;
        StoreInsertLines(caret_.Y, added, pieces.back().size(), [&](std::size_t I) { return pieces[I + 1]; });
        MoveMarks(caret_.Y + 1, static_cast<int>(added));
    }
    ClearUndoHistory();
    SetModified(true);
}

void TybEditModel::MoveMarks(int FromLine, int Delta)
{
    for (int i = 0; i < marks_->Count(); ++i) {
        TMark* m = marks_->GetItem(i);
        if (m->Line() >= FromLine)
            m->SetLine(m->Line() + Delta);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Line break

void TybEditModel::LineBreak(bool InsertLine)
{
    WithLockAndUpdate(*this, [&] {
        if (HasSelection())
            DeleteSelectedText(urBackDelete);
        const TPoint caret = caret_;
        const std::string_view s = LineAt(caret.Y); // valid until the line changes
        // Auto-indent width of the nearest non-empty line at or above the caret (the first line counts
        // even when empty).
        int n = 0;
        if (HasOption(ybeoAutoIndent)) {
            int y = caret.Y;
            while (y > 1 && LineAt(y).empty())
                --y;
            const std::string_view ref = LineAt(y);
            while (n < static_cast<int>(ref.size()) &&
                   static_cast<unsigned char>(ref[static_cast<std::size_t>(n)]) >= 1 &&
                   static_cast<unsigned char>(ref[static_cast<std::size_t>(n)]) <= 32)
                ++n;
        }
        const int len = static_cast<int>(s.size());
        TPoint final = caret;
        std::string recorded; // the record's text
        std::shared_ptr<const TUndoImage> image = Captured([&] {
            if (s.empty()) {
                StoreInsert(caret.Y - 1, std::string());
                if (!InsertLine)
                    final = TPoint{n + 1, caret.Y + 1};
            } else if (caret.X > len) {
                const bool blank = InsertLine || HasOption(ybeoScrollPastEol);
                StoreInsert(caret.Y, blank ? std::string() : std::string(static_cast<std::size_t>(n), ' '));
                if (!InsertLine)
                    final = TPoint{n + 1, caret.Y + 1};
            } else if (caret.X == 1 || caret.X - 1 <= n) {
                recorded = s;
                StoreInsert(caret.Y - 1, std::string());
                if (!InsertLine)
                    final = TPoint{caret.X, caret.Y + 1};
            } else {
                // The rest of the line moves to the new line; the line keeps its head without trailing
                // blanks.
                const std::size_t head = static_cast<std::size_t>(caret.X - 1);
                std::size_t keep = head;
                while (keep > 0 && s[keep - 1] == ' ')
                    --keep;
                recorded = s.substr(head);
                std::string moved(static_cast<std::size_t>(n), ' ');
                moved += recorded;
                SpliceLine(caret.Y, keep, s.size() - keep, std::string_view());
                StoreInsert(caret.Y, moved);
                if (!InsertLine)
                    final = TPoint{n + 1, caret.Y + 1};
            }
            MoveMarks(final.Y, 1);
            caret_ = TPoint{0, 0};
            SetCaretPosition(final);
        });
        AddUndoRecord(urLineBreak, caret, caret, recorded, selectionMode_, std::move(image));
    });
}

// ---------------------------------------------------------------------------------------------------------
// Deleting keys, cut and paste

void TybEditModel::DeleteSelectedText(TybUndoReason Reason)
{
    if (!HasSelection())
        return;
    const TPoint b = blockBegin_, e = blockEnd_;
    const TSelectionMode mode = selectionMode_;
    const std::string text = GetSelectedTextForUndo();
    std::shared_ptr<const TUndoImage> image = Captured([&] {
        ReplaceSelectionRaw(std::string());
        if (Reason == urReplaceDelete)
            SetSelectionBegin(caret_);
    });
    AddUndoRecord(Reason, b, e, text, mode, std::move(image));
}

void TybEditModel::PasteBlock(TSelectionMode Mode, const std::string& Text)
{
    WithLockAndUpdate(*this, [&] {
        const bool replaced = HasSelection();
        if (replaced)
            DeleteSelectedText(urReplaceDelete);
        // The insertion starts where the deletion left the caret (column 1 after a line block went).
        const TPoint start = caret_;
        const std::shared_ptr<const TUndoImage> image = Captured([&] { ReplaceSelectionInMode(Mode, Text); });
        const TPoint end = caret_;
        SetSelectionBegin(end);
        if (Text.empty()) {
            // An empty block that replaced a selection still records its (empty) insertion: undo and redo
            // take the deletion together with the record after it.
            if (replaced)
                AddUndoRecord(urPasteInsert, start, start, std::string(), smNormal, image);
        } else {
            switch (Mode) {
            case smNormal: AddUndoRecord(urPasteInsert, start, end, std::string(), smNormal, image); break;
            case smColumn:
                AddUndoRecord(urPasteInsert, start, end, std::string(), smColumn, image);
                // The caret goes below the pasted block.
                SetCaretPosition(TPoint{std::min(start.X, end.X), std::max(start.Y, end.Y) + 1});
                SetSelectionBegin(caret_);
                break;
            case smLine:
                if (end.X == 1 && end.Y > start.Y)
                    // Whole lines went in before the caret line: undo removes exactly them.
                    AddUndoRecord(urPasteInsert, TPoint{1, start.Y}, TPoint{2, end.Y - 1}, std::string(), smLine,
                                  image);
                else
                    AddUndoRecord(urPasteInsert, TPoint{1, start.Y}, end, std::string(), smNormal, image);
                break;
            }
        }
        ScrollCaretIntoView();
    });
}

void TybEditModel::DropSelection(TPoint Drop, bool Copy)
{
    if (!HasSelection())
        return;
    const TSelectionMode mode = selectionMode_;
    const std::string text = GetSelectedText();
    if (!Copy) {
        const TPoint b = GetSelectionBegin(), e = GetSelectionEnd();
        const TPoint from = blockBegin_, to = blockEnd_;
        std::shared_ptr<const TUndoImage> image = Captured([&] {
            WithLockAndUpdate(*this, [&] {
                ReplaceSelectionRaw(std::string());
                SetSelectionBegin(caret_);
            });
        });
        AddUndoRecord(urDropDelete, from, to, text, mode, std::move(image));
        // The drop point keeps its place in the text that remains.
        const auto before = [](TPoint a, TPoint z) { return a.Y < z.Y || (a.Y == z.Y && a.X < z.X); };
        if (mode == smNormal && before(e, Drop)) {
            if (Drop.Y == e.Y)
                Drop.X = Drop.X - e.X + b.X;
            Drop.Y -= e.Y - b.Y;
        } else if (mode == smLine && Drop.Y > e.Y) {
            Drop.Y -= e.Y - b.Y + 1;
        } else if (mode == smColumn && Drop.Y >= b.Y && Drop.Y <= e.Y && Drop.X >= std::max(b.X, e.X)) {
            Drop.X -= std::abs(e.X - b.X);
        }
    }
    // The text goes in as a stream (and so is its undo record), past the line's end if need be.
    const TybEditorOptions options = Options();
    SetOptions(options | OptionBit(ybeoScrollPastEol));
    std::shared_ptr<const TUndoImage> image;
    {
        const auto restore = OnScopeExit([&] { SetOptions(options); });
        SetSelectionBegin(Drop);
        SetCaretPosition(Drop);
        image = Captured([&] { ReplaceSelectionRaw(text); });
    }
    AddUndoRecord(urDropInsert, Drop, caret_, std::string(), smNormal, std::move(image));
}

// ---------------------------------------------------------------------------------------------------------
// Store wrappers: the history sees each change before the store makes it

void TybEditModel::SpliceLine(int Line, std::size_t Pos, std::size_t Erase, std::string_view Insert)
{
    history_->Splice(Line - 1, Pos, Erase, Insert.size());
    splice_ = TSplice{Pos, Erase, Insert.size()};
    const auto done = OnScopeExit([&] { splice_ = TSplice{}; });
    lines_->Splice(Line - 1, Pos, Erase, Insert);
}

void TybEditModel::SpliceLineTrimmed(int Line, std::size_t Pos, std::size_t Erase, std::string_view Insert)
{
    const std::string_view now = LineAt(Line);
    const std::size_t head = Pos, tail = now.size() - Pos - Erase;
    // Blanks at the end of the line as it will be: after the change, then in the inserted bytes, then
    // before the change.
    std::size_t blanks = 0;
    while (blanks < tail && now[now.size() - 1 - blanks] == ' ')
        ++blanks;
    if (blanks < tail) {
        if (blanks > 0)
            SpliceLine(Line, now.size() - blanks, blanks, std::string_view());
        SpliceLine(Line, Pos, Erase, Insert);
        return;
    }
    std::size_t kept = Insert.size();
    while (kept > 0 && Insert[kept - 1] == ' ')
        --kept;
    if (kept > 0 || head == 0) {
        SpliceLine(Line, Pos, Erase + tail, Insert.substr(0, kept));
        return;
    }
    std::size_t end = head;
    while (end > 0 && now[end - 1] == ' ')
        --end;
    SpliceLine(Line, end, now.size() - end, std::string_view());
}

void TybEditModel::PutLine(int Line, const std::string& S)
{
    history_->Touch(Line - 1, Line);
    lines_->SetStrings(Line - 1, S);
}

void TybEditModel::StoreAdd(const std::string& S)
{
    const int count = LineCount();
    history_->Touch(count, count);
    lines_->Add(S);
    history_->Grown(LineCount() - count);
}

void TybEditModel::StoreInsert(int Index, const std::string& S)
{
    const int count = LineCount();
    history_->Inserting(Index, 1, S.size());
    lines_->Insert(Index, S);
    history_->Grown(LineCount() - count);
}

void TybEditModel::StoreInsertLines(int Index, std::vector<std::string>&& NewLines)
{
    const int count = LineCount();
    history_->Inserting(Index, static_cast<int>(NewLines.size()), NewLines.empty() ? 0 : NewLines.back().size());
    lines_->InsertLines(Index, std::move(NewLines));
    history_->Grown(LineCount() - count);
}

void TybEditModel::StoreInsertLines(int Index, std::size_t Count, std::size_t LastLen,
                                    const std::function<std::string_view(std::size_t)>& Line)
{
    const int count = LineCount();
    history_->Inserting(Index, static_cast<int>(Count), LastLen);
    lines_->InsertLines(Index, Count, Line);
    history_->Grown(LineCount() - count);
}

void TybEditModel::StoreDeleteLines(int Index, int Count)
{
    const int count = LineCount();
    history_->Deleting(Index, Count);
    // Taking out every line leaves an empty one instead: that is not a plain removal.
    deleting_ = Index == 0 && Count >= count ? 0 : Count;
    const auto done = OnScopeExit([&] { deleting_ = 0; });
    lines_->DeleteLines(Index, Count);
    history_->Grown(LineCount() - count);
}
