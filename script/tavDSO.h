// Record lists: keyed lines "key=record" whose records hold fields name="value" (the "_" family).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/core/StringList.h"

namespace script {

// Fields of a record ` name="value" name2="value2"`, read one after the other and matched by whole
// name without regard to letter case, so that "name" never finds "firstname" nor text inside a value.
// Long records and lists are read and made with the interrupt check (platform/core/Interrupt.h);
// stopped so, a record is left as it was.
// The value of field ("~~" read as CR LF), empty when the record has none.
std::string RecordGet(std::string_view record, std::string_view field);
// Replaces the value of field, or appends the field after one blank; a field whose value has no closing
// quote is left as it is. The value is stored as given: the caller refuses what the format can not hold
// (CheckRecordValue, CheckFieldName).
void RecordSet(std::string& record, std::string_view field, std::string_view value);
// EtavScriptError what + " may not contain a double quote" when value holds one: it would end the value.
void CheckRecordValue(std::string_view value, const std::string& what);
// EtavScriptError what + " may not contain blanks, \"=\" or double quotes" for names that could not be read back.
void CheckFieldName(std::string_view field, const std::string& what);

// One record list. Rows are found by position or by key (the first line whose text before its first
// "=" equals the key, ignoring letter case) through an index kept beside the lines.
class TtavDSO : public TStringList {
public:
    // The value of field in the record at row (a position when row converts to an integer, else a key).
    std::string GetField(const std::string& field, const std::string& row);
    // Stores value in field of the record at row; an unknown key appends a line "key=" first. Line
    // breaks in the value are stored as "~~".
    void SetField(const std::string& value, const std::string& field, const std::string& row);
    // The lines of a file's content; CR LF, CR and LF end lines. Stopped by the interrupt check, the
    // list is left empty.
    void SetLines(std::string_view content);
    // The lines, each followed by CR LF, as Text gives them, made with the interrupt check.
    std::string TextChecked() const;
    // Index of the first line with key, -1 when none.
    int IndexOfKey(std::string_view key);

protected:
    void Changed() override;

private:
    int Row(const std::string& row, bool create);
    void Reindex();

    // Hashes a key's length and at most its first and last kilobyte, so that a huge key costs no long
    // untimed pass; equal keys still hash alike.
    struct KeyHash {
        std::size_t operator()(const std::string& key) const noexcept;
    };
    std::unordered_map<std::string, int, KeyHash> index_; // upper-cased key -> first line
    bool indexValid_ = false;
    bool ownChange_ = false; // our own changes keep the index up to date themselves
};

// The record lists of a run by name, ignoring letter case; a list keeps the name it was first given.
class TtavDSOList {
public:
    // The list named name, made empty when there is none.
    TtavDSO& List(const std::string& name);
    // The name as first written.
    const std::string& NameOf(const std::string& name);
    void Clear() noexcept { lists_.clear(); }
    int Count() const noexcept { return static_cast<int>(lists_.size()); }

private:
    struct Entry {
        std::string name;
        std::unique_ptr<TtavDSO> list;
    };
    Entry& Find(const std::string& name);
    std::unordered_map<std::string, Entry> lists_;
};

} // namespace script
