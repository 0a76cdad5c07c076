// The "set." methods (word lists, records, line lists, templates, files, nested runs), the "html."
// methods and the pattern replace words.
#include <algorithm>
#include <memory>

#include "platform/core/PasString.h"
#include "platform/core/StringList.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptServices.h"
#include "script/ScriptWords.h"
#include "script/tavDSO.h"
#include "script/tavPatternReplace.h"
#include "script/tavScript.h"
#include "strings/tavStrings.h"

namespace script {
namespace {

std::string PopText(ScriptState& s) { return s.Pop().AsString(); }

using LineViews = std::vector<std::string_view>;

// The line loops check the run's time once per this many lines or comparisons.
constexpr std::size_t kCheckLines = 4096;

// The lines of text as a string list reads them (CR LF, CR or LF ends a line), as views into text.
LineViews Lines(const ScriptState& s, std::string_view text)
{
    // Room for all at once (at most one line per line-end character, and one more): growing would copy
    // the views in one go, past the checks.
    std::size_t ends = 0;
    // The counting pass reads the text in pieces of kTimedPiece with a time check before each
    // piece. CR LF counts two ends, so the reservation is an upper bound; for example, "a\r\nb"
    // reserves 3 for 2 lines.
    for (std::size_t at = 0; at < text.size(); at += kTimedPiece) {
        s.CheckTime();
        const std::string_view piece = text.substr(at, kTimedPiece);
        ends += static_cast<std::size_t>(
            std::count_if(piece.begin(), piece.end(), [](char c) { return c == '\r' || c == '\n'; }));
    }
    LineViews lines;
    lines.reserve(ends + 1);
    std::size_t start = 0;
    const std::size_t n = text.size();
    // For example, "a\n\nb" gives "a", "", "b", while a final line end adds no empty line, so
    // "a\n" gives just "a". An empty text gives no lines.
    while (start < n) {
        if (lines.size() % kCheckLines == kCheckLines - 1)
            s.CheckTime();
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = n;
        lines.push_back(text.substr(start, end - start));
        // A CR directly followed by LF is taken as one line end.
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

// Every line followed by CR LF.
std::string Joined(const ScriptState& s, const LineViews& lines)
{
    // Each line adds 2 for its CR LF. The total is checked against the limit before any memory is
    // reserved.
    std::size_t size = 0;
    for (const std::string_view l : lines)
        size += l.size() + 2;
    s.CheckLength(size);
    std::string r;
    r.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i % kCheckLines == kCheckLines - 1)
            s.CheckTime();
        AppendTimed(s, r, lines[i]);
        r.append("\r\n");
    }
    return r;
}

bool InRange(int n, const LineViews& lines) { return n >= 0 && n < static_cast<int>(lines.size()); }

// Runs script in a private instance: its own variables and data, no host events, this run's
// services and limits, and no later deadline than this run's. Freed on every path.
Variant RunNested(ScriptState& s, const std::string& script)
{
    // The unique_ptr frees the nested script even when SetScript or Execute throws.
    auto nested = std::make_unique<TtavScript>();
    SetUpNested(s, *nested);
    nested->SetScript(script);
    return nested->Execute();
}

void SetMethod(ScriptState& s, const std::string& m)
{
    if (m == "first") {
        s.PushText(ListFirst(PopText(s)));
    } else if (m == "last") {
        s.PushText(ListLast(PopText(s)));
    } else if (m == "count") {
        s.Push(Variant(ListCount(PopText(s))));
    } else if (m == "left") {
        s.PushText(ListRotateLeft(PopText(s)));
    } else if (m == "right") {
        s.PushText(ListRotateRight(PopText(s)));
    } else if (m == "pick") {
        // For pick, the index is on top and the list below it.
        const int n = s.Pop().AsInteger();
        s.PushText(ListItem(PopText(s), n));
    } else if (m == "sort") {
        s.PushText(ListSort(PopText(s)));
    } else if (m == "union" || m == "intersect" || m == "exclude") {
        // The second list is on top. For exclude, the result is the first list minus the second.
        const std::string b = PopText(s);
        const std::string a = PopText(s);
        s.PushText(m == "union" ? ListUnion(a, b) : m == "intersect" ? ListIntersect(a, b) : ListDifference(a, b));
    } else if (m == "pack") {
        std::string t = PopText(s);
        std::size_t kept = 0;
        // Spaces are squeezed out in place, one piece at a time, so "a b  c" becomes "abc". Only '
        // ' is removed, not other blanks.
        for (std::size_t at = 0; at < t.size(); at += kTimedPiece) {
            s.CheckTime();
            const std::size_t end = std::min(t.size(), at + kTimedPiece);
            for (std::size_t i = at; i < end; ++i)
                if (t[i] != ' ')
                    t[kept++] = t[i];
        }
        t.resize(kept);
        s.PushText(std::move(t));
    } else if (m == "split") {
        const std::string separator = PopText(s);
        std::string t = PopText(s);
        // Each occurrence of the separator becomes a space, giving a space-separated list. An
        // empty separator leaves the text unchanged.
        if (!separator.empty())
            t = ReplaceAllTimed(s, t, separator, " ");
        s.PushText(std::move(t));
    } else if (m == "get") {
        const std::string name = PopText(s);
        s.PushText(RecordGet(PopText(s), name));
    } else if (m == "set") {
        // The stack holds from bottom to top: record, field name, value. Both the value and the
        // name are checked before the record changes.
        const std::string value = PopText(s);
        const std::string name = PopText(s);
        std::string record = PopText(s);
        CheckRecordValue(value, "set.set value");
        CheckFieldName(name, "set.set field name");
        RecordSet(record, name, value);
        s.PushText(std::move(record));
    } else if (m == "line") {
        const int n = s.Pop().AsInteger();
        const std::string text = PopText(s);
        const LineViews lines = Lines(s, text);
        // The line is copied out of the view while text is still alive. An index out of range
        // pushes an empty string.
        s.PushText(InRange(n, lines) ? CopyTimed(s, lines[static_cast<std::size_t>(n)]) : std::string());
    } else if (m == "addline") {
        const std::string line = PopText(s);
        std::string text = PopText(s);
        // The separator is written even when the text is empty, so "" with "x" gives "\r\nx",
        // which reads back as the lines "" and "x".
        s.CheckLength(text.size() + 2 + line.size());
        AppendTimed(s, text, "\r\n");
        AppendTimed(s, text, line);
        s.PushText(std::move(text));
    } else if (m == "delline") {
        const int n = s.Pop().AsInteger();
        std::string text = PopText(s);
        LineViews lines = Lines(s, text);
        // Only a valid index rebuilds the text, and every line then ends in CR LF: "a\nb\nc" with
        // index 1 gives "a\r\nc\r\n". An invalid index returns the text with its line ends as they
        // were.
        if (InRange(n, lines)) {
            lines.erase(lines.begin() + n);
            text = Joined(s, lines);
        }
        s.PushText(std::move(text));
    } else if (m == "cntline") {
        const std::string text = PopText(s);
        s.Push(Variant(static_cast<int>(Lines(s, text).size())));
    } else if (m == "insline") {
        const int n = s.Pop().AsInteger();
        const std::string line = PopText(s);
        const std::string text = PopText(s);
        LineViews lines = Lines(s, text);
        // A negative index or one past the last line appends at the end. The inserted view points
        // into line, which lives until Joined has copied it.
        lines.insert(InRange(n, lines) ? lines.begin() + n : lines.end(), line);
        s.PushText(Joined(s, lines));
    } else if (m == "sortlines") {
        const std::string text = PopText(s);
        LineViews lines = Lines(s, text);
        std::size_t compared = 0;
        // The sort ignores letter case and is stable, so lines that compare equal keep their
        // order.
        std::stable_sort(lines.begin(), lines.end(), [&](std::string_view x, std::string_view y) {
            if (++compared % kCheckLines == 0)
                s.CheckTime();
            return AnsiCompareText(x, y) < 0;
        });
        s.PushText(Joined(s, lines));
    } else if (m == "moveline") {
        const int to = s.Pop().AsInteger();
        const int from = s.Pop().AsInteger();
        std::string text = PopText(s);
        LineViews lines = Lines(s, text);
        // Both indices must be valid in the original list, and the line is inserted after it is
        // erased. For example, ["a","b","c"] moving 0 to 2 gives ["b","c"], then ["b","c","a"].
        if (InRange(from, lines) && InRange(to, lines)) {
            const std::string_view moved = lines[static_cast<std::size_t>(from)];
            lines.erase(lines.begin() + from);
            lines.insert(lines.begin() + to, moved);
            text = Joined(s, lines);
        }
        s.PushText(std::move(text));
    } else if (m == "template") {
        const std::string value = PopText(s);
        const std::string field = PopText(s);
        std::string text = PopText(s);
        // PosTextTimed gives a 1-based position, and 6 is the length of "block:". So "block:rows"
        // found at 1 passes "rows" to ExpandBlock, and the value is not used in that case.
        const int block = PosTextTimed(s, "block:", field);
        if (block > 0) {
            ExpandBlock(text, std::string_view(field).substr(static_cast<std::size_t>(block) - 1 + 6));
        } else {
            std::string marker = "{";
            AppendTimed(s, marker, field);
            marker += '}';
            text = ReplaceLastText(text, marker, value);
        }
        s.PushText(std::move(text));
    } else if (m == "templateclean") {
        s.PushText(StripBraces(RemoveBlocks(PopText(s))));
    } else if (m == "load") {
        const std::string file = s.ExpandFolder(PopText(s));
        // A missing file pushes the text "not found" rather than raising.
        s.PushText(s.services->FileExists(file) ? s.services->LoadFile(file) : std::string("not found"));
    } else if (m == "save") {
        const std::string file = s.ExpandFolder(PopText(s));
        // The file name is on top and the content below it.
        s.services->SaveFile(file, PopText(s));
    } else if (m == "do") {
        const std::string script = PopText(s);
        s.Push(RunNested(s, script));
    } else {
        throw EtavScriptError("unrecognized set method set." + m);
    }
}

void HtmlMethod(ScriptState& s, const std::string& m)
{
    if (m == "lcase")
        s.PushText(LowercaseHTMLTags(PopText(s)));
    else if (m == "ucase")
        s.PushText(UppercaseHTMLTags(PopText(s)));
    else
        throw EtavScriptError("unrecognized HTML method html." + m);
}

} // namespace

void SetUpNested(const ScriptState& s, TtavScript& nested)
{
    // The nested script gets the run's services, limits and program folder. Its deadline is capped
    // at this run's, and its time-out is the smaller of its own and the owner's.
    nested.SetServices(s.services);
    nested.Limits() = s.limits;
    nested.State().programFolder = s.programFolder;
    nested.State().deadlineCap = s.deadline;
    nested.SetScriptTimeOut(std::min(nested.ScriptTimeOut(), s.owner.ScriptTimeOut()));
}

void SetFamily(ScriptState& s, const TAtom& a)
{
    switch (a.op) {
    case Op::SetFamily: SetMethod(s, a.method); break;
    case Op::HtmlFamily: HtmlMethod(s, a.method); break;
    default: {
        // The stack holds from bottom to top: text, pattern, replacement, match-case flag. The
        // replace-all flag is true only for regreplaceall, and the string limit and a time check
        // are passed into the replace.
        const bool matchCase = s.Pop().AsBoolean();
        const std::string replacement = PopText(s);
        const std::string pattern = PopText(s);
        std::string text = PopText(s);
        s.Push(Variant(PatternReplace(std::move(text), pattern, replacement, a.op == Op::RegReplaceAll, matchCase,
                                      s.limits.maxStringLength, [&s] { s.CheckTime(); })));
        break;
    }
    }
}

} // namespace script
