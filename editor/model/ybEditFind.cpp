// FindAndReplace: walks the lines of a scope in either direction, selects each match of the line engine
// and replaces it when asked, optionally asking OnReplaceText first.
#include "editor/model/ybEditModel.h"

#include "editor/store/ybSupportProcs.h"

#include <algorithm>

namespace {

int LineBreakCount(const std::string& Text)
{
    int n = 0;
    for (std::size_t p = FindLineBreak(Text, 0); p < Text.size(); p = FindLineBreak(Text, p)) {
        ++n;
        p += (Text[p] == '\r' && p + 1 < Text.size() && Text[p + 1] == '\n') ? 2 : 1;
    }
    return n;
}

} // namespace

int TybEditModel::FindAndReplace(const std::string& Search, const std::string& Replace, TybSearchOptions Options)
{
    if (Search.empty())
        return 0;
    if (!HasSelection())
        Options &= static_cast<TybSearchOptions>(~ybsoSelectedOnly);
    const bool backwards = (Options & ybsoBackwards) != 0;
    const bool selectedOnly = (Options & ybsoSelectedOnly) != 0;
    const TSelectionMode mode = selectionMode_;
    TPoint scopeBegin, scopeEnd;
    if (selectedOnly) {
        scopeBegin = GetSelectionBegin();
        scopeEnd = GetSelectionEnd();
        if (mode == smLine) {
            scopeBegin.X = 1;
            scopeEnd.X = LineLength(scopeEnd.Y) + 1;
        } else if (mode == smColumn && scopeBegin.X > scopeEnd.X) {
            std::swap(scopeBegin.X, scopeEnd.X);
        }
    } else {
        scopeBegin = TPoint{1, 1};
        scopeEnd = TPoint{LineLength(LineCount()) + 1, LineCount()};
        if ((Options & ybsoEntireScope) == 0) {
            if (backwards)
                scopeEnd = caret_;
            else
                scopeBegin = caret_;
        }
    }
    const bool columnScope = selectedOnly && mode == smColumn;
    const int searchLen = static_cast<int>(Search.size());
    const int breaks = LineBreakCount(Replace);
    searchEngine_->SetSensitive((Options & ybsoMatchCase) != 0);
    searchEngine_->SetWhole((Options & ybsoWholeWord) != 0);
    searchEngine_->SetPattern(Search);

    bool replaceAll = (Options & ybsoReplaceAll) != 0;
    const bool replace = replaceAll || (Options & ybsoReplace) != 0;
    bool prompt = (Options & ybsoPrompt) != 0;
    if (replaceAll && !prompt && breaks == 0 && !columnScope)
        return ReplaceAllInOnePass(Search, Replace, scopeBegin, scopeEnd, !selectedOnly || mode == smNormal, backwards);
    int locks = 0; // replace-all: painting is locked until the end
    const auto lockAll = [&] {
        LockPainting();
        ++locks;
    };
    const auto unlockAll = [&] {
        selectionMode_ = mode;
        for (; locks > 0; --locks)
            UnlockPainting();
    };
    // Matches are selected as streams whatever the mode: a line block would take the whole line.
    selectionMode_ = smNormal;
    int count = 0;
    FinishAfter(
        [&] {
            if (replaceAll)
                lockAll();
            int y = backwards ? scopeEnd.Y : scopeBegin.Y;
            int from = 0; // forwards: matches of line y before this column were dealt with already
            while (y >= scopeBegin.Y && y <= scopeEnd.Y && y <= LineCount()) {
                const int n = searchEngine_->FindAll(LineAt(y));
                // The right bound of line y's scope; it follows the replacements made on the line.
                int right = columnScope || y == scopeEnd.Y ? scopeEnd.X : INT_MAX;
                bool split = false, done = false;
                for (int k = 0; k < n && !split && !done; ++k) {
                    const int c = searchEngine_->GetResult(backwards ? n - 1 - k : k);
                    if (c < from)
                        continue;
                    if (columnScope && (c < scopeBegin.X || c + searchLen > right))
                        continue;
                    if (!selectedOnly || mode == smNormal)
                        if ((y == scopeBegin.Y && c < scopeBegin.X) || (y == scopeEnd.Y && c + searchLen > right))
                            continue;
                    ++count;
                    SetSelectionBegin(TPoint{c, y});
                    if (backwards)
                        SetCaretPosition(TPoint{c, y});
                    SetSelectionEnd(TPoint{c + searchLen, y});
                    if (!backwards)
                        SetCaretPosition(TPoint{c + searchLen, y});
                    done = !replace; // a plain search ends at the first match
                    if (done)
                        break;
                    TybReplaceAction action = ybraReplace;
                    if (prompt && OnReplaceText) {
                        action = ybraCancel;
                        OnReplaceText(sender_, Search, Replace, y, c, action);
                    }
                    done = action == ybraCancel;
                    if (done)
                        break;
                    if (action == ybraReplaceAll) {
                        if (!replaceAll) {
                            replaceAll = true;
                            lockAll();
                        }
                        prompt = false;
                        action = ybraReplace;
                    }
                    if (action == ybraReplace) {
                        ReplaceSelection(Replace);
                        if (breaks > 0) {
                            // The line was split: the scope's end moves down with the added lines (and along
                            // its line when the match stood on it), and the rest of the line is searched
                            // again where the caret now stands.
                            if (!columnScope && y == scopeEnd.Y)
                                scopeEnd.X += caret_.X - (c + searchLen);
                            scopeEnd.Y += breaks;
                            if (!backwards) {
                                y = caret_.Y;
                                from = caret_.X;
                                split = true;
                            }
                        } else if (!backwards) {
                            const int delta = searchLen - static_cast<int>(Replace.size());
                            searchEngine_->FixResults(c, delta);
                            // An open bound (the rest of the line) stays open.
                            if (right != INT_MAX)
                                right -= delta;
                            if (!columnScope && y == scopeEnd.Y)
                                scopeEnd.X = right;
                            SetCaretPosition(TPoint{c + static_cast<int>(Replace.size()), y});
                        }
                    }
                    done = !replaceAll;
                }
                if (done)
                    break;
                if (split)
                    continue;
                from = 0;
                y += backwards ? -1 : 1;
            }
        },
        unlockAll);
    return count;
}
