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

void PushText(ScriptState& s, std::string text)
{
    s.CheckLength(text.size());
    s.Push(Variant(std::move(text)));
}

std::vector<std::string> Lines(std::string_view text)
{
    TStringList list;
    list.SetText(text);
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

// Every line followed by CR LF.
std::string Joined(const std::vector<std::string>& lines)
{
    std::size_t size = 0;
    for (const std::string& l : lines)
        size += l.size() + 2;
    std::string r;
    r.reserve(size);
    for (const std::string& l : lines)
        r.append(l).append("\r\n");
    return r;
}

bool InRange(int n, const std::vector<std::string>& lines) { return n >= 0 && n < static_cast<int>(lines.size()); }

// Runs script in a private instance: its own variables and data, no host events, this run's
// services and limits, and no later deadline than this run's. Freed on every path.
Variant RunNested(ScriptState& s, const std::string& script)
{
    auto nested = std::make_unique<TtavScript>();
    SetUpNested(s, *nested);
    nested->SetScript(script);
    return nested->Execute();
}

void SetMethod(ScriptState& s, const std::string& m)
{
    if (m == "first") {
        PushText(s, ListFirst(PopText(s)));
    } else if (m == "last") {
        PushText(s, ListLast(PopText(s)));
    } else if (m == "count") {
        s.Push(Variant(ListCount(PopText(s))));
    } else if (m == "left") {
        PushText(s, ListRotateLeft(PopText(s)));
    } else if (m == "right") {
        PushText(s, ListRotateRight(PopText(s)));
    } else if (m == "pick") {
        const int n = s.Pop().AsInteger();
        PushText(s, ListItem(PopText(s), n));
    } else if (m == "sort") {
        PushText(s, ListSort(PopText(s)));
    } else if (m == "union" || m == "intersect" || m == "exclude") {
        const std::string b = PopText(s);
        const std::string a = PopText(s);
        PushText(s, m == "union" ? ListUnion(a, b) : m == "intersect" ? ListIntersect(a, b) : ListDifference(a, b));
    } else if (m == "pack") {
        std::string t = PopText(s);
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        PushText(s, std::move(t));
    } else if (m == "split") {
        const std::string separator = PopText(s);
        std::string t = PopText(s);
        if (!separator.empty())
            t = StringReplace(t, separator, " ", rfReplaceAll);
        PushText(s, std::move(t));
    } else if (m == "get") {
        const std::string name = PopText(s);
        PushText(s, RecordGet(PopText(s), name));
    } else if (m == "set") {
        const std::string value = PopText(s);
        const std::string name = PopText(s);
        std::string record = PopText(s);
        CheckRecordValue(value, "set.set value");
        CheckFieldName(name, "set.set field name");
        RecordSet(record, name, value);
        PushText(s, std::move(record));
    } else if (m == "line") {
        const int n = s.Pop().AsInteger();
        const std::vector<std::string> lines = Lines(PopText(s));
        PushText(s, InRange(n, lines) ? lines[static_cast<std::size_t>(n)] : std::string());
    } else if (m == "addline") {
        const std::string line = PopText(s);
        PushText(s, PopText(s) + "\r\n" + line);
    } else if (m == "delline") {
        const int n = s.Pop().AsInteger();
        std::string text = PopText(s);
        std::vector<std::string> lines = Lines(text);
        if (InRange(n, lines)) {
            lines.erase(lines.begin() + n);
            text = Joined(lines);
        }
        PushText(s, std::move(text));
    } else if (m == "cntline") {
        s.Push(Variant(static_cast<int>(Lines(PopText(s)).size())));
    } else if (m == "insline") {
        const int n = s.Pop().AsInteger();
        std::string line = PopText(s);
        std::vector<std::string> lines = Lines(PopText(s));
        lines.insert(InRange(n, lines) ? lines.begin() + n : lines.end(), std::move(line));
        PushText(s, Joined(lines));
    } else if (m == "sortlines") {
        std::vector<std::string> lines = Lines(PopText(s));
        std::stable_sort(lines.begin(), lines.end(),
                         [](const std::string& x, const std::string& y) { return AnsiCompareText(x, y) < 0; });
        PushText(s, Joined(lines));
    } else if (m == "moveline") {
        const int to = s.Pop().AsInteger();
        const int from = s.Pop().AsInteger();
        std::string text = PopText(s);
        std::vector<std::string> lines = Lines(text);
        if (InRange(from, lines) && InRange(to, lines)) {
            std::string moved = std::move(lines[static_cast<std::size_t>(from)]);
            lines.erase(lines.begin() + from);
            lines.insert(lines.begin() + to, std::move(moved));
            text = Joined(lines);
        }
        PushText(s, std::move(text));
    } else if (m == "template") {
        const std::string value = PopText(s);
        const std::string field = PopText(s);
        std::string text = PopText(s);
        const int block = PosText("block:", field, 1);
        if (block > 0)
            ExpandBlock(text, std::string_view(field).substr(static_cast<std::size_t>(block) - 1 + 6));
        else
            text = ReplaceLastText(text, "{" + field + "}", value);
        PushText(s, std::move(text));
    } else if (m == "templateclean") {
        PushText(s, StripBraces(RemoveBlocks(PopText(s))));
    } else if (m == "load") {
        const std::string file = s.ExpandFolder(PopText(s));
        PushText(s, s.services->FileExists(file) ? s.services->LoadFile(file) : std::string("not found"));
    } else if (m == "save") {
        const std::string file = s.ExpandFolder(PopText(s));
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
        PushText(s, LowercaseHTMLTags(PopText(s)));
    else if (m == "ucase")
        PushText(s, UppercaseHTMLTags(PopText(s)));
    else
        throw EtavScriptError("unrecognized HTML method html." + m);
}

} // namespace

void SetUpNested(const ScriptState& s, TtavScript& nested)
{
    nested.SetServices(s.services);
    nested.Limits() = s.limits;
    nested.SetProgramFolder(s.programFolder);
    nested.State().deadlineCap = s.deadline;
    nested.SetScriptTimeOut(std::min(nested.ScriptTimeOut(), s.owner.ScriptTimeOut()));
}

void SetFamily(ScriptState& s, const TAtom& a)
{
    switch (a.op) {
    case Op::SetFamily: SetMethod(s, a.method); break;
    case Op::HtmlFamily: HtmlMethod(s, a.method); break;
    default: {
        const bool matchCase = s.Pop().AsBoolean();
        const std::string replacement = PopText(s);
        const std::string pattern = PopText(s);
        const std::string text = PopText(s);
        s.Push(Variant(PatternReplace(text, pattern, replacement, a.op == Op::RegReplaceAll, matchCase,
                                      s.limits.maxStringLength, [&s] { s.CheckTime(); })));
        break;
    }
    }
}

} // namespace script
