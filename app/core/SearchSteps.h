// The main window's search steps over the editor's text where its lines stand: smart find, Jump to Next
// and Previous, and the regular-expression find-next walk. Each finds what the same search over the whole
// text as GetAllText gives it finds, without copying that text at every step. Positions are the editor's
// character positions: 1-based, a line break counting 2.
#pragma once

#include "app/core/tavReplace.h"
#include "editor/model/ybEditModel.h"
#include "editor/regex/Regex2.h"
#include "editor/store/ybTextView.h"

#include <cstdint>
#include <string>
#include <string_view>

// PosText over the text: the first case-insensitive occurrence of Sub at or after Start.
int PosTextIn(TybTextView& Text, std::string_view Sub, int Start);
// BackPosText over the text: the last case-insensitive occurrence of Sub that begins before From.
int BackPosTextIn(TybTextView& Text, int From, std::string_view Sub);

// Smart find: the match after the selection's first character (after the character before the caret
// without a selection) selected; false when there is none.
bool SmartFindNext(TybEditModel& Editor, TtavReplace& Engine, std::string_view Pattern, bool MatchCase);
// The next (previous) case-insensitive occurrence of the selected text selected; nothing without a
// selection or an occurrence.
void JumpToNext(TybEditModel& Editor);
void JumpToPrevious(TybEditModel& Editor);

// The regular-expression find-next walk. It searches one copy of the text, taken when the walk starts and
// again when the text changed since (the store's change count tells, and a compare in place rules out a
// change undone): "^" sees the text's real start, and after a change the walk goes on after the selection
// in the new text; a text edited back to the one searched goes on where it stood.
class TRegexWalk {
public:
    // A walk over the text as it is now, from its start; Engine compiles Expression first (an error raises
    // and starts nothing).
    void Start(const TybEditModel& Editor, TRegex2& Engine, const std::string& Expression);
    // Selects the next match; false when there is none. The engine gets the walk's expression again (another
    // command may have given it another).
    bool Next(TybEditModel& Editor, TRegex2& Engine);
    // The copies of the text taken so far (for tests of the work a walk does).
    int Copies() const noexcept { return copies_; }

private:
    void Take(const TybEditModel& Editor, TRegex2& Engine);

    std::string text_;
    std::uint64_t changes_ = 0;
    int offset_ = 0; // characters of the text before the next search's start
    std::string expression_;
    int copies_ = 0;
};
