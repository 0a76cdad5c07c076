// Record lists and the field format they share with the "set.get" and "set.set" methods.
#include "script/tavDSO.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "platform/core/Interrupt.h"
#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "script/ScriptError.h"
#include "strings/tavStrings.h"

namespace script {
namespace {

struct Field {
    std::string_view name;
    std::size_t valueStart = 0; // position of the value in the record
    std::size_t valueEnd = 0;   // position of its closing quote
    bool closed = true;         // false: the value has no closing quote and runs to the end
};

bool Blank(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }

// The interrupt checks of long records and lists: every so many fields or lines, or bytes.
constexpr std::size_t kCheckItems = 4096;
constexpr std::size_t kCheckBytes = 256 * 1024;

// The first field named name, read field by field. A word that is no field is passed over. A value
// without its closing quote takes the rest: found only when it is the named field's (not closed).
bool FindField(std::string_view r, std::string_view name, Field& found)
{
    std::size_t i = 0;
    const std::size_t n = r.size();
    for (std::size_t round = 1; i < n; ++round) {
        if (round % kCheckItems == 0)
            core::CheckInterrupt();
        while (i < n && Blank(r[i]))
            ++i;
        if (i >= n)
            break;
        const std::size_t start = i;
        while (i < n && !Blank(r[i]) && r[i] != '=' && r[i] != '"')
            ++i;
        if (i + 1 < n && r[i] == '=' && r[i + 1] == '"') {
            const std::size_t close = r.find('"', i + 2);
            if (close == std::string_view::npos) {
                found = Field{r.substr(start, i - start), i + 2, n, false};
                return AnsiSameText(found.name, name);
            }
            Field f{r.substr(start, i - start), i + 2, close};
            if (AnsiSameText(f.name, name)) {
                found = f;
                return true;
            }
            i = close + 1;
            continue;
        }
        // Not a field: skip this word (a quoted part as a whole).
        while (i < n && !Blank(r[i])) {
            if (r[i] == '"') {
                const std::size_t close = r.find('"', i + 1);
                i = close == std::string_view::npos ? n : close + 1;
            } else {
                ++i;
            }
        }
    }
    return false;
}

std::string OneLine(std::string_view value)
{
    std::string r;
    r.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i % kCheckBytes == kCheckBytes - 1)
            core::CheckInterrupt();
        if (value[i] == '\r' || value[i] == '\n') {
            if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
            r += "~~";
        } else {
            r += value[i];
        }
    }
    return r;
}

// Where the line from start ends (at a CR or LF, or the end of content): a long line is searched piece by
// piece with the interrupt check between the pieces.
std::size_t LineEnd(std::string_view content, std::size_t start)
{
    for (std::size_t at = start;; at += kCheckBytes) {
        const std::size_t p = content.substr(at, kCheckBytes).find_first_of("\r\n");
        if (p != std::string_view::npos)
            return at + p;
        if (content.size() - at <= kCheckBytes)
            return content.size();
        core::CheckInterrupt();
    }
}

// The key of a line (the text before its first "="), upper-cased, a long one piece by piece with the
// interrupt check between the pieces.
std::string UpperKey(std::string_view line)
{
    std::size_t end = 0;
    while (end < line.size()) {
        const std::size_t p = line.substr(end, kCheckBytes).find('=');
        if (p != std::string_view::npos) {
            end += p;
            break;
        }
        end = std::min(line.size(), end + kCheckBytes);
        if (end < line.size())
            core::CheckInterrupt();
    }
    if (end <= kCheckBytes)
        return AnsiUpperCase(line.substr(0, end));
    std::string key;
    key.reserve(end);
    for (std::size_t at = 0; at < end; at += kCheckBytes) {
        core::CheckInterrupt();
        key += AnsiUpperCase(line.substr(at, std::min(kCheckBytes, end - at)));
    }
    return key;
}

class OwnChange {
public:
    explicit OwnChange(bool& flag) : flag_(flag) { flag_ = true; }
    ~OwnChange() { flag_ = false; }
    OwnChange(const OwnChange&) = delete;
    OwnChange& operator=(const OwnChange&) = delete;

private:
    bool& flag_;
};

} // namespace

std::string RecordGet(std::string_view record, std::string_view field)
{
    Field f;
    if (!FindField(record, field, f) || !f.closed)
        return {};
    // "~~" and CR LF are as long: the value is copied and its breaks put back in place.
    std::string value;
    AppendChecked(value, record.substr(f.valueStart, f.valueEnd - f.valueStart));
    for (std::size_t p = value.find("~~"), n = 1; p != std::string::npos; p = value.find("~~", p + 2), ++n) {
        if (n % kCheckItems == 0)
            core::CheckInterrupt();
        value[p] = '\r';
        value[p + 1] = '\n';
    }
    return value;
}

void RecordSet(std::string& record, std::string_view field, std::string_view value)
{
    // Made beside the record and swapped in when whole: stopped on the way, the record stays as it was.
    std::string out;
    Field f;
    const bool present = FindField(record, field, f);
    // A field whose value has no closing quote can not be given a new one: the record stays as it is.
    if (present && !f.closed)
        return;
    if (present) {
        out.reserve(record.size() - (f.valueEnd - f.valueStart) + value.size());
        AppendChecked(out, std::string_view(record).substr(0, f.valueStart));
        AppendChecked(out, value);
        AppendChecked(out, std::string_view(record).substr(f.valueEnd));
    } else {
        out.reserve(record.size() + field.size() + value.size() + 4);
        AppendChecked(out, record);
        if (!record.empty())
            out += ' ';
        AppendChecked(out, field);
        out += "=\"";
        AppendChecked(out, value);
        out += '"';
    }
    record.swap(out);
}

void CheckRecordValue(std::string_view value, const std::string& what)
{
    if (value.find('"') != std::string_view::npos)
        throw EtavScriptError(what + " may not contain a double quote");
}

void CheckFieldName(std::string_view field, const std::string& what)
{
    for (char c : field)
        if (Blank(c) || c == '=' || c == '"')
            throw EtavScriptError(what + " may not contain blanks, \"=\" or double quotes");
}

// --- TtavDSO ---

void TtavDSO::Changed()
{
    if (!ownChange_)
        indexValid_ = false;
    TStringList::Changed();
}

std::size_t TtavDSO::KeyHash::operator()(const std::string& key) const noexcept
{
    constexpr std::size_t kEnds = 1024;
    const std::hash<std::string_view> hash;
    if (key.size() <= 2 * kEnds)
        return hash(key);
    const std::string_view k(key);
    return hash(k.substr(0, kEnds)) ^ (hash(k.substr(k.size() - kEnds)) * 31) ^ (key.size() * 0x9E3779B97F4A7C15u);
}

void TtavDSO::Reindex()
{
    index_.clear();
    indexValid_ = false; // until the index is whole
    const int n = Count();
    index_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (static_cast<std::size_t>(i) % kCheckItems == kCheckItems - 1)
            core::CheckInterrupt();
        index_.emplace(UpperKey(StringRef(i)), i); // the first line with a key wins
    }
    indexValid_ = true;
}

int TtavDSO::IndexOfKey(std::string_view key)
{
    if (!indexValid_)
        Reindex();
    const auto it = index_.find(AnsiUpperCase(key));
    return it == index_.end() ? -1 : it->second;
}

void TtavDSO::SetLines(std::string_view content)
{
    RestoreOnFailure(
        [&] {
            {
                OwnChange own(ownChange_);
                index_.clear();
                indexValid_ = false;
                BeginUpdate();
                const auto update = OnScopeExit([this] { EndUpdate(); });
                Clear();
                // Room for every line at once (at most one a line-end character, and one more).
                std::size_t ends = 0;
                for (std::size_t at = 0; at < content.size(); at += kCheckBytes) {
                    core::CheckInterrupt();
                    const std::string_view piece = content.substr(at, kCheckBytes);
                    ends += static_cast<std::size_t>(
                        std::count_if(piece.begin(), piece.end(), [](char c) { return c == '\r' || c == '\n'; }));
                }
                SetCapacity(static_cast<int>(std::min<std::size_t>(ends + 1, INT_MAX)));
                std::size_t start = 0;
                const std::size_t n = content.size();
                for (std::size_t lines = 1; start < n; ++lines) {
                    if (lines % kCheckItems == 0)
                        core::CheckInterrupt();
                    std::size_t end = LineEnd(content, start);
                    const std::string_view text = content.substr(start, end - start);
                    if (text.size() <= kCheckBytes) {
                        Add(std::string(text));
                    } else {
                        std::string line;
                        AppendChecked(line, text); // a long line is copied piece by piece
                        Add(std::move(line));
                    }
                    if (end < n && content[end] == '\r' && end + 1 < n && content[end + 1] == '\n')
                        ++end;
                    start = end + 1;
                }
            }
            Reindex();
        },
        [this] {
            // Stopped on the way: the list is left empty rather than half read.
            OwnChange own(ownChange_);
            BeginUpdate();
            Clear();
            EndUpdate();
            index_.clear();
            indexValid_ = false;
        });
}

std::string TtavDSO::TextChecked() const
{
    std::string text;
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (static_cast<std::size_t>(i) % kCheckItems == kCheckItems - 1)
            core::CheckInterrupt();
        AppendChecked(text, Strings(i));
        AppendChecked(text, "\r\n");
    }
    return text;
}

int TtavDSO::Row(const std::string& row, bool create)
{
    int position = 0;
    if (TryStrToInt(row, position)) {
        if (position >= Count())
            throw EtavScriptError("DSO index out of range " + std::to_string(position));
        (void)Strings(position); // a negative position raises the list's index error
        return position;
    }
    const int i = IndexOfKey(row);
    if (i >= 0 || !create) {
        if (i < 0)
            throw EtavScriptError("DSO unknown key " + row);
        return i;
    }
    if (row.find_first_of("=\r\n") != std::string::npos)
        throw EtavScriptError("DSO key may not contain \"=\" or a line break");
    OwnChange own(ownChange_);
    const int added = Add(row + "=");
    index_.emplace(AnsiUpperCase(row), added);
    return added;
}

std::string TtavDSO::GetField(const std::string& field, const std::string& row)
{
    const std::string_view line = StringRef(Row(row, false));
    const std::size_t eq = line.find('=');
    return RecordGet(eq == std::string_view::npos ? line : line.substr(eq + 1), field);
}

void TtavDSO::SetField(const std::string& value, const std::string& field, const std::string& row)
{
    CheckRecordValue(value, "DSO value");
    CheckFieldName(field, "DSO field name");
    const int i = Row(row, true);
    const std::string line = Strings(i);
    const std::size_t eq = line.find('=');
    // A line without "=" is all key: its record starts empty.
    std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    std::string record = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    RecordSet(record, field, OneLine(value));
    OwnChange own(ownChange_);
    SetStrings(i, key + "=" + record);
}

// --- TtavDSOList ---

TtavDSOList::Entry& TtavDSOList::Find(const std::string& name)
{
    auto [it, added] = lists_.try_emplace(AnsiUpperCase(name));
    if (added) {
        it->second.name = name;
        it->second.list = std::make_unique<TtavDSO>();
    }
    return it->second;
}

TtavDSO& TtavDSOList::List(const std::string& name) { return *Find(name).list; }

const std::string& TtavDSOList::NameOf(const std::string& name) { return Find(name).name; }

} // namespace script
