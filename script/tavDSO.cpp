// Record lists and the field format they share with the "set.get" and "set.set" methods.
#include "script/tavDSO.h"

#include <vector>

#include "platform/core/PasString.h"
#include "script/ScriptError.h"
#include "strings/tavStrings.h"

namespace script {
namespace {

struct Field {
    std::string_view name;
    std::size_t valueStart = 0; // position of the value in the record
    std::size_t valueEnd = 0;   // position of its closing quote
};

bool Blank(char c) noexcept { return static_cast<unsigned char>(c) <= ' '; }

// The first field named name, read field by field. A word that is no field is passed over.
bool FindField(std::string_view r, std::string_view name, Field& found)
{
    std::size_t i = 0;
    const std::size_t n = r.size();
    while (i < n) {
        while (i < n && Blank(r[i]))
            ++i;
        if (i >= n)
            break;
        const std::size_t start = i;
        while (i < n && !Blank(r[i]) && r[i] != '=' && r[i] != '"')
            ++i;
        if (i + 1 < n && r[i] == '=' && r[i + 1] == '"') {
            const std::size_t close = r.find('"', i + 2);
            if (close == std::string_view::npos)
                return false; // an unterminated value takes the rest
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
    if (!FindField(record, field, f))
        return {};
    return StringReplace(record.substr(f.valueStart, f.valueEnd - f.valueStart), "~~", "\r\n", rfReplaceAll);
}

void RecordSet(std::string& record, std::string_view field, std::string_view value)
{
    Field f;
    if (FindField(record, field, f)) {
        record.replace(f.valueStart, f.valueEnd - f.valueStart, value);
        return;
    }
    if (!record.empty())
        record += ' ';
    record.append(field).append("=\"").append(value) += '"';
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

void TtavDSO::Reindex()
{
    index_.clear();
    const int n = Count();
    for (int i = 0; i < n; ++i)
        index_.emplace(AnsiUpperCase(NamePart(Strings(i))), i); // the first line with a key wins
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
    {
        OwnChange own(ownChange_);
        SetText(content);
    }
    Reindex();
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
    const std::string line = Strings(Row(row, false));
    const std::size_t eq = line.find('=');
    return RecordGet(eq == std::string::npos ? std::string_view(line) : std::string_view(line).substr(eq + 1), field);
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
