// TStrings (text, name-value, comma text, files) and TStringList (sorted or plain, with object slots).
#include "platform/core/StringList.h"

#include "platform/core/Exceptions.h"
#include "platform/core/PasString.h"
#include "platform/core/Streams.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

// Error formats each of these texts with its int argument; only the index text has a placeholder,
// so the other two are raised with 0.
constexpr const char* kIndexError = "List index out of bounds (%d)";
constexpr const char* kSortedError = "Operation not allowed on sorted list";
constexpr const char* kDuplicateError = "String list does not allow duplicates";

// Keeps an update open while a multi-step change runs, also when it throws.
class UpdateScope {
public:
    // BeginUpdate here and EndUpdate in the destructor, so the update is closed even when the
    // change throws part way.
    explicit UpdateScope(TStrings& s) : s_(s) { s_.BeginUpdate(); }
    ~UpdateScope() { s_.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    TStrings& s_;
};

// Stable merge sort of a permutation; it never leaves its bounds whatever Compare answers.
std::vector<int> SortedOrder(int Count, const std::function<int(int, int)>& Compare)
{
    // scratch has one slot per index, and each pass below writes every slot from 0 to Count-1
    // before the swap, so no stale entries survive a pass.
    std::vector<int> order(static_cast<size_t>(Count)), scratch(static_cast<size_t>(Count));
    std::iota(order.begin(), order.end(), 0);
    // Bottom-up passes with runs of 1, 2, 4 and so on; Count 0 or 1 runs no pass. For Count 5 the
    // last pass (width 4) merges [0,4) with [4,5).
    for (size_t width = 1; width < order.size(); width *= 2) {
        for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, order.size());
            const size_t hi = std::min(lo + 2 * width, order.size());
            size_t a = lo, b = mid, out = lo;
            // The right-hand item is taken only when Compare says it is strictly smaller, so equal
            // items keep their order (stable). The bounds come from mid and hi alone, never from
            // Compare's answer.
            while (a < mid && b < hi)
                scratch[out++] = Compare(order[b], order[a]) < 0 ? order[b++] : order[a++];
            while (a < mid)
                scratch[out++] = order[a++];
            while (b < hi)
                scratch[out++] = order[b++];
        }
        order.swap(scratch);
    }
    return order;
}

// Bytes up to and including space (controls, NUL, blank), a quote or a comma force quoting; bytes
// of 0x80 and above do not, because of the unsigned cast.
bool NeedsQuotes(std::string_view S)
{
    for (char c : S)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',')
            return true;
    return false;
}

} // namespace

// --- TStrings ---

void TStrings::Error(const char* Msg, int Data) { throw EStringListError(Format(Msg, Data)); }

// Appends through the virtual Insert at index Count and returns that index.
int TStrings::Add(const std::string& S)
{
    const int index = GetCount();
    Insert(index, S);
    return index;
}

int TStrings::AddObject(const std::string& S, TObject* AObject)
{
    // The object goes to the index Add reports.
    const int index = Add(S);
    PutObject(index, AObject);
    return index;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    Insert(Index, S);
    PutObject(Index, AObject);
}

void TStrings::Put(int Index, const std::string& S)
{
    // The object is read before the delete so it can be re-inserted with the new text; a bad Index
    // raises here, before any update starts.
    TObject* object = GetObject(Index);
    UpdateScope update(*this);
    Delete(Index);
    InsertObject(Index, S, object);
}

TObject* TStrings::GetObject(int Index) const
{
    // The base class stores no objects: it only checks the index and always answers null.
    if (Index < 0 || Index >= GetCount())
        Error(kIndexError, Index);
    return nullptr;
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::Exchange(int Index1, int Index2)
{
    UpdateScope update(*this);
    // Both strings and objects are read before any Put, because the first Put overwrites Index1.
    const std::string s1 = Get(Index1), s2 = Get(Index2);
    TObject* o1 = GetObject(Index1);
    TObject* o2 = GetObject(Index2);
    Put(Index1, s2);
    Put(Index2, s1);
    // Set after the two Puts, because Put keeps the object that was already in its slot.
    PutObject(Index1, o2);
    PutObject(Index2, o1);
}

void TStrings::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    // NewIndex is checked against the count before the delete; after it the list is one shorter,
    // and Insert accepts the count itself. For 3 items, Move(0, 2) deletes item 0 and inserts at
    // 2, the end.
    if (NewIndex < 0 || NewIndex >= GetCount())
        Error(kIndexError, NewIndex);
    UpdateScope update(*this);
    const std::string s = Get(CurIndex);
    TObject* object = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, object);
}

int TStrings::IndexOf(const std::string& S) const
{
    const int n = GetCount();
    // A linear scan through the virtual Get and CompareStrings, so a subclass's case rule applies.
    for (int i = 0; i < n; ++i)
        if (CompareStrings(Get(i), S) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i)
        if (GetObject(i) == AObject)
            return i;
    return -1;
}

void TStrings::AddStrings(const TStrings& Strings)
{
    UpdateScope update(*this);
    const int n = Strings.Count();
    for (int i = 0; i < n; ++i)
        AddObject(Strings.Get(i), Strings.GetObject(i));
}

void TStrings::Assign(const TStrings& Source)
{
    // Without this check Clear would empty Source before it is copied.
    if (&Source == this)
        return;
    UpdateScope update(*this);
    Clear();
    AddStrings(Source);
}

std::string TStrings::Names(int Index) const
{
    const std::string s = Get(Index);
    const size_t eq = s.find('=');
    // The name runs up to the first "="; a line without "=" has an empty name and an empty value.
    // "a=b=c" gives name "a" and value "b=c".
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStrings::ValueFromIndex(int Index) const
{
    const std::string s = Get(Index);
    const size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

int TStrings::IndexOfName(std::string_view Name) const
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        const std::string s = Get(i);
        const size_t eq = s.find('=');
        // Lines without "=" never match.
        if (eq != std::string::npos && CompareStrings(std::string_view(s).substr(0, eq), Name) == 0)
            return i;
    }
    return -1;
}

std::string TStrings::Values(std::string_view Name) const
{
    const int i = IndexOfName(Name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(std::string_view Name, const std::string& Value)
{
    const int i = IndexOfName(Name);
    // An empty Value means deletion; a missing name then changes nothing.
    if (Value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    std::string line(Name);
    line += '=';
    line += Value;
    // An existing line is replaced in place through Put, which keeps its position and object.
    if (i < 0)
        Add(line);
    else
        Put(i, line);
}

std::string TStrings::GetTextStr() const
{
    const int n = GetCount();
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += Get(i);
        // Always CR LF here, whatever lfLineEnds_ says; only SaveToStream honours it.
        text += "\r\n";
    }
    return text;
}

void TStrings::SetTextStr(std::string_view Value)
{
    UpdateScope update(*this);
    // Setting a new text drops a remembered LF line end; LoadFromStream sets it again afterwards.
    lfLineEnds_ = false;
    Clear();
    size_t start = 0;
    const size_t n = Value.size();
    while (start < n) {
        size_t end = start;
        while (end < n && Value[end] != '\r' && Value[end] != '\n')
            ++end;
        Add(std::string(Value.substr(start, end - start)));
        // CR LF counts as one break, so "a\r\nb\n" gives "a", "b"; a lone CR or LF ends a line on
        // its own, so "a\n\nb" gives "a", "", "b".
        if (end < n && Value[end] == '\r' && end + 1 < n && Value[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
}

std::string TStrings::CommaText() const
{
    const int n = GetCount();
    // A single empty string becomes "" so SetCommaText reads it back as one empty item rather than
    // as an empty list.
    if (n == 1 && Get(0).empty())
        return "\"\"";
    std::string r;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            r += ',';
        const std::string s = Get(i);
        if (NeedsQuotes(s)) {
            r += '"';
            for (char c : s) {
                // Quotes inside are doubled: a"b is written "a""b".
                if (c == '"')
                    r += '"';
                r += c;
            }
            r += '"';
        } else
            r += s;
    }
    return r;
}

void TStrings::SetCommaText(std::string_view Value)
{
    UpdateScope update(*this);
    Clear();
    // Every byte up to space counts as blank, as in NeedsQuotes.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t p = 0;
    const size_t n = Value.size();
    while (p < n && blank(Value[p]))
        ++p;
    while (p < n) {
        std::string s;
        if (Value[p] == '"') {
            // Quoted: doubled quotes stand for one; the item ends at the closing quote (or the text's end).
            ++p;
            while (p < n) {
                if (Value[p] == '"') {
                    if (p + 1 < n && Value[p + 1] == '"') {
                        s += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += Value[p++];
            }
        } else {
            const size_t b = p;
            // An unquoted item ends at a blank or a comma, so "a b" gives the two items "a" and
            // "b"; ",," yields an empty item between the commas.
            while (p < n && !blank(Value[p]) && Value[p] != ',')
                ++p;
            s.assign(Value.substr(b, p - b));
        }
        Add(s);
        while (p < n && blank(Value[p]))
            ++p;
        if (p < n && Value[p] == ',') {
            // A comma that is the text's last byte adds a final empty item: "a," gives "a" and "".
            if (p + 1 == n)
                Add(std::string());
            do
                ++p;
            while (p < n && blank(Value[p]));
        }
    }
}

void TStrings::BeginUpdate()
{
    // Called before the count rises, so TStringList's Changing still sees count 0 and fires once.
    if (updateCount_ == 0)
        SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (updateCount_ == 0)
        return;
    // The count drops before SetUpdateState, so Changed sees count 0 and fires.
    if (--updateCount_ == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::CompareStrings(std::string_view S1, std::string_view S2) const { return AnsiCompareText(S1, S2); }

void TStrings::LoadFromStream(TStream& Stream)
{
    // Read to the end rather than trust the size: files of the system report 0 and still have content.
    const int64_t size = Stream.Size() - Stream.Position();
    // The reported remaining size, clamped at 0, plus 4096 bytes of room; a stream reporting 0
    // still starts with 4096 bytes.
    std::string text(static_cast<size_t>(std::max<int64_t>(size, 0)) + 4096, '\0');
    size_t used = 0;
    for (;;) {
        // The buffer doubles only when full, e.g. 4096, then 8192 and so on.
        if (used == text.size())
            text.resize(text.size() * 2);
        const int64_t n = Stream.Read(text.data() + used, static_cast<int64_t>(text.size() - used));
        // A failed read raises before SetTextStr, so the list keeps its old contents.
        if (n < 0)
            Stream.RaiseReadError();
        if (n == 0)
            break;
        used += static_cast<size_t>(n);
    }
    text.resize(used);
    SetTextStr(text);
    // Set after SetTextStr, which clears the flag.
    lfLineEnds_ = FirstLineEndIsLf(text);
}

void TStrings::SaveToStream(TStream& Stream) const
{
    // The whole text is built first and written in one WriteBuffer, so a short write raises.
    const std::string_view lineEnd = lfLineEnds_ ? "\n" : "\r\n";
    const int n = GetCount();
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += Get(i);
        text += lineEnd;
    }
    Stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

bool FirstLineEndIsLf(std::string_view Text) noexcept
{
    // Two searches for one byte each, the second only up to the first LF: a search for either byte at
    // once (find_first_of) makes a call for every byte, seconds on a long line.
    const void* lf = std::memchr(Text.data(), '\n', Text.size());
    if (lf == nullptr)
        return false;
    // A CR anywhere before the first LF means the first line ended with CR, lone or in CR LF. In
    // "a\r\nb\n" the LF is at 2 and a CR at 1, so the result is false.
    const auto before = static_cast<std::size_t>(static_cast<const char*>(lf) - Text.data());
    return std::memchr(Text.data(), '\r', before) == nullptr;
}

void TStrings::LoadFromFile(const std::string& FileName)
{
    // The constructor raises before the list is touched.
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& FileName) const
{
    // SaveToStream writes straight into the temporary file that the safe save hands over.
    core::WriteFileSafely(FileName, [this](TStream& Out) { SaveToStream(Out); });
}

// --- TStringList ---

void TStringList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= GetCount())
        Error(kIndexError, Index);
}

std::string TStringList::Get(int Index) const
{
    CheckIndex(Index);
    return items_[static_cast<size_t>(Index)].S;
}

std::string TStringList::GetTextStr() const
{
    std::size_t size = 0;
    for (const Item& item : items_)
        size += item.S.size() + 2;
    std::string text;
    text.reserve(size);
    for (const Item& item : items_) {
        text += item.S;
        text += "\r\n";
    }
    return text;
}

TObject* TStringList::GetObject(int Index) const
{
    CheckIndex(Index);
    return items_[static_cast<size_t>(Index)].Object;
}

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::Add(std::string&& S)
{
    // A sorted list needs Find to choose the place, so S is copied through AddObject there; only
    // an unsorted list moves it.
    if (sorted_)
        return AddObject(S, nullptr);
    const int index = GetCount();
    InsertItem(index, std::move(S), nullptr);
    return index;
}

int TStringList::AddObject(const std::string& S, TObject* AObject)
{
    int index = GetCount();
    // Unsorted, the index stays at Count (append). Sorted, Find sets it to the match or to the
    // insertion point. With dupAccept it is the first equal item, so the new one goes before its
    // equals.
    if (sorted_ && Find(S, index)) {
        if (duplicates_ == dupIgnore)
            return index;
        if (duplicates_ == dupError)
            Error(kDuplicateError, 0);
    }
    InsertItem(index, S, AObject);
    return index;
}

const std::string& TStringList::StringRef(int Index) const
{
    // The reference points into items_ and is invalidated by any insert, delete or sort.
    CheckIndex(Index);
    return items_[static_cast<size_t>(Index)].S;
}

void TStringList::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject)
{
    if (sorted_)
        Error(kSortedError, 0);
    // Index may equal Count, which appends.
    if (Index < 0 || Index > GetCount())
        Error(kIndexError, Index);
    InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(int Index, std::string S, TObject* AObject)
{
    // Changing fires before the vector changes and Changed after; if the insert throws, Changed
    // does not fire.
    Changing();
    items_.insert(items_.begin() + Index, Item{std::move(S), AObject});
    Changed();
}

void TStringList::Put(int Index, const std::string& S)
{
    if (sorted_)
        Error(kSortedError, 0);
    CheckIndex(Index);
    Changing();
    // Only the text changes; the object in the slot stays.
    items_[static_cast<size_t>(Index)].S = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject)
{
    CheckIndex(Index);
    Changing();
    items_[static_cast<size_t>(Index)].Object = AObject;
    Changed();
}

void TStringList::Delete(int Index)
{
    CheckIndex(Index);
    Changing();
    items_.erase(items_.begin() + Index);
    Changed();
}

void TStringList::Clear()
{
    // Clearing an empty list fires no events.
    if (items_.empty())
        return;
    Changing();
    items_.clear();
    Changed();
}

void TStringList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(items_[static_cast<size_t>(Index1)], items_[static_cast<size_t>(Index2)]);
    Changed();
}

bool TStringList::Find(const std::string& S, int& Index) const
{
    // lo ends at the first index whose item is not less than S, which is the insertion point when
    // nothing matches.
    int lo = 0, hi = GetCount() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = CompareStrings(items_[static_cast<size_t>(mid)].S, S);
        if (c < 0)
            lo = mid + 1;
        else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without dupAccept a match ends the search there (lo = mid > hi). With dupAccept
                // the search goes on to the left: for a, b, b, c and S = b, it reaches mid 0 and
                // then stops with Index 1.
                if (duplicates_ != dupAccept)
                    lo = mid;
            }
        }
    }
    Index = lo;
    return found;
}

int TStringList::IndexOf(const std::string& S) const
{
    if (!sorted_)
        return TStrings::IndexOf(S);
    int index = 0;
    return Find(S, index) ? index : -1;
}

void TStringList::SortWith(const std::function<int(int, int)>& Compare)
{
    // Fewer than two items fire no events.
    if (items_.size() < 2)
        return;
    // The order is computed before Changing, so a Compare that throws leaves the items and the
    // events untouched.
    const std::vector<int> order = SortedOrder(GetCount(), Compare);
    Changing();
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    for (int i : order)
        sorted.push_back(std::move(items_[static_cast<size_t>(i)]));
    items_.swap(sorted);
    Changed();
}

void TStringList::Sort()
{
    // A sorted list is already in order and is not resorted.
    if (!sorted_)
        SortWith([this](int a, int b) {
            return CompareStrings(items_[static_cast<size_t>(a)].S, items_[static_cast<size_t>(b)].S);
        });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare)
{
    if (!sorted_)
        SortWith([this, &Compare](int a, int b) { return Compare(this, a, b); });
}

void TStringList::SetSorted(bool Value)
{
    if (Value == sorted_)
        return;
    // Sort runs before the flag is set, because Sort does nothing once sorted_ is true.
    if (Value)
        Sort();
    sorted_ = Value;
}

void TStringList::SetCaseSensitive(bool Value)
{
    if (Value == caseSensitive_)
        return;
    // Set before sorting, since CompareStrings reads it; SortWith is called directly because Sort
    // skips a sorted list.
    caseSensitive_ = Value;
    // A sorted list must be reordered by the new rule, or Find would miss items.
    if (sorted_)
        SortWith([this](int a, int b) {
            return CompareStrings(items_[static_cast<size_t>(a)].S, items_[static_cast<size_t>(b)].S);
        });
}

void TStringList::SetCapacity(int Value)
{
    // The capacity only grows: zero, negative or smaller values are ignored.
    if (Value > 0 && static_cast<size_t>(Value) > items_.size())
        items_.reserve(static_cast<size_t>(Value));
}

void TStringList::SetUpdateState(bool Updating)
{
    if (Updating)
        Changing();
    else
        Changed();
}

int TStringList::CompareStrings(std::string_view S1, std::string_view S2) const
{
    return caseSensitive_ ? AnsiCompareStr(S1, S2) : AnsiCompareText(S1, S2);
}

void TStringList::Changed()
{
    // Handlers fire only when no update is open and a handler is set.
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}
