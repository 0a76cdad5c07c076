// The editor's line store: a string list that reports every change through hooks and keeps, in each
// line's object slot, the highlighter range in force at that line's start.
#pragma once

#include "editor/store/ybLineStorage.h"
#include "editor/store/ybRange.h"
#include "platform/core/StringList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Hook for changes of one line (0-based index).
using TybIndexEvent = std::function<void(int Index)>;

// Asked for each line of an edit with its index and text: the line's new size, or kybLineKept when it stays
// as it is.
using TybLineMeasure = std::function<std::size_t(int Index, std::string_view Text)>;
// Writes the new text of line Index, exactly the size measured, made from its old text Text, to Out (the two
// never overlap). It must not fail.
using TybLineWrite = std::function<void(int Index, std::string_view Text, char* Out)>;
inline constexpr std::size_t kybLineKept = static_cast<std::size_t>(-1);

// For tests: the longest line the store takes from now on (kybMaxLineSize until one is set), so that a
// line too long can be shown with a small text; gives back the one set before.
std::size_t ybSetMaxLineSizeForTests(std::size_t Size) noexcept;

// Lines without their line breaks, each with an object slot (unsorted, duplicates allowed). Every changing
// operation runs inside a BeginUpdate/EndUpdate pair, so OnChanging fires before the first change of an
// outermost update and OnChange after its last. Outside a bulk update the store never holds fewer than
// one line. The bytes of the lines live in large blocks the store allocates itself and the line records in
// chunks (editor/store/ybLineStorage.h); lines longer than 2 GB are refused with EListError.
class TybEditList : public TStrings {
public:
    TybEditList() = default;
    ~TybEditList() override = default;
    TybEditList(const TybEditList&) = delete;
    TybEditList& operator=(const TybEditList&) = delete;

    // Appends S, then OnAdded.
    int Add(const std::string& S) override;
    int AddObject(const std::string& S, TObject* AObject) override;
    // Appends Source's strings (object slots not copied, no OnAdded), then OnRescanAll.
    void AddStrings(const TStrings& Source);
    // Clear, then AddStrings of Source, inside one bulk update.
    void Assign(const TStrings& Source) override;
    // OnCleared first, then empties the store (forgetting the loaded text's line ends); outside a bulk
    // update one empty line is added back.
    void Clear() override;
    // Deleting the only line empties it instead; OnDeleted fires in both cases.
    void Delete(int Index) override;
    // Inserts S with a nil slot at Index (0..Count), then OnInserted.
    void Insert(int Index, const std::string& S) override;
    // Inserts NewLines (nil slots) before Index in one step, then OnInserted for each of them in order.
    void InsertLines(int Index, std::vector<std::string>&& NewLines);
    // The same for Count lines read from Line(0) .. Line(Count - 1), each asked for twice (for its size,
    // then its bytes) and copied straight into the store.
    void InsertLines(int Index, std::size_t Count, const std::function<std::string_view(std::size_t)>& Line);
    // Removes Count lines from Index in one step with Delete's rules (the last line left is emptied
    // instead), then one OnDeleted (Index).
    void DeleteLines(int Index, int Count);
    // Bytes after the current position become the text, inside a bulk update; the per-line OnAdded is
    // replaced by one OnRescanAll when that hook is assigned. The whole text is read into the store's own
    // memory before the old text goes (a failed read, a line too long or memory that runs out leave the
    // old text): from then on it depends on nothing outside the process. The reads go straight into the
    // block the lines live in, line starts are found as the bytes arrive, and a line's record is cut only
    // when its chunk is first looked at.
    void LoadFromStream(TStream& Stream) override;
    // The lines with the loaded text's line ends (see TStrings), written in blocks of about a megabyte (no
    // copy of the whole text).
    void SaveToStream(TStream& Stream) const override;

    void BeginBulkUpdate() noexcept { ++bulkUpdateCount_; }
    // Ignored without a matching begin; when the last one ends with an empty store, one empty line is added.
    void EndBulkUpdate();
    int BulkUpdateCount() const noexcept { return bulkUpdateCount_; }

    // Read access to a line without copying it (EListError for a bad index). The view stays valid until
    // that line is changed or removed, or the whole text is replaced.
    std::string_view LineText(int Index) const;
    // Replaces Erase bytes of line Index at Pos (Pos + Erase at most the line's length) with Insert, in
    // the line's own room when it fits (only the bytes after the change move), then OnPut.
    void Splice(int Index, std::size_t Pos, std::size_t Erase, std::string_view Insert);
    // Rewrites lines From..To in two passes. Measure is asked for each line in order; only when every new
    // text has its room (EListError for a line too long, std::bad_alloc when memory runs out: nothing has
    // changed then) is Write asked for each line measured as changed, in order, and from there nothing can
    // fail. A new text that fits its line's room is written there; the others go into one new block. When
    // the lines are the whole text and most of it would go into the new block, every line is packed into
    // one block instead (the largest, grown, when that asks for less new memory) and every other block
    // goes. Then OnPut for each rewritten line, in order; returns how many there were.
    int EditLines(int From, int To, const TybLineMeasure& Measure, const TybLineWrite& Write);
    // The characters of the lines before line Index (0..Count), each line counting its length and 2 for its
    // line break, as the editor's character positions count them; found from sums the store keeps for
    // thousands of lines at a time, not line by line.
    std::size_t CharsBefore(int Index) const;
    // The line (0-based) whose characters, its line break's 2 included, hold character At (0-based), and in
    // Start CharsBefore of it; Count, with Start the characters of the whole text, when At lies beyond.
    int LineAtChar(std::size_t At, std::size_t& Start) const noexcept
    {
        return static_cast<int>(lines_.RecordAtChar(At, Start));
    }
    // The lines whose lengths those two have summed so far (for tests of the work a position costs).
    std::size_t LinesSummed() const noexcept { return lines_.RecordsSummed(); }
    // The highlighter range stored in the object slot of line Index (0 for nil).
    TybRange LineRange(int Index) const;
    void SetLineRange(int Index, TybRange Value);
    // The texts of lines from Index on into Out, as LineText gives them: at most Max (at least 1) and no
    // further than the chunk of records that holds Index. Returns how many.
    std::size_t LineTexts(int Index, std::size_t Max, std::string_view* Out) const;
    // SetLineRange for N lines from Index on.
    void SetLineRanges(int Index, const TybRange* Values, std::size_t N);
    // For the states' scan on several threads (see TybLineRecords): readies lines First..Last for
    // cursors that read their texts and set their ranges; false when it cannot.
    bool ReadyLineRanges(int First, int Last);
    TybLineRecords::Cursor LineCursor() noexcept { return TybLineRecords::Cursor(lines_); }
    // Backs the memory every line's range will be stored in now (see TybLineRecords::BackSlots): for a
    // text whose ranges will all be set, when the first store of each should not wait for it.
    void BackLineRanges() const noexcept { lines_.BackSlots(); }
    // The bytes of the lines from Index to the end of its chunk of records, and in Next the line after them.
    std::size_t ChunkBytes(int Index, int& Next) const;
    // The memory the store's blocks hold now (line records and line bytes), in bytes.
    std::size_t ResidentBytes() const noexcept { return lines_.ResidentBytes() + bytes_.ResidentBytes(); }
    // Grows by at least one with every operation that may change the text (a line's bytes, lines going in
    // or out, a new text), never with the lines' ranges: whoever noted it knows whether the text is still
    // the one read then.
    std::uint64_t ChangeCount() const noexcept { return changes_; }

    TNotifyEvent OnAdded;
    TNotifyEvent OnCleared;
    TybIndexEvent OnDeleted;
    TybIndexEvent OnInserted;
    TNotifyEvent OnTextSet;
    TybIndexEvent OnPut;
    TNotifyEvent OnRescanAll;
    // The string list's change bracket around an outermost update.
    TNotifyEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    std::string Get(int Index) const override { return std::string(LineText(Index)); }
    int GetCount() const override { return lines_.Count(); }
    // Replaces line Index (keeping its slot), then OnPut.
    void Put(int Index, const std::string& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    std::string GetTextStr() const override;
    // Clear, then one Add per line (CR LF, lone CR and lone LF end lines; NUL bytes are kept), then
    // OnTextSet.
    void SetTextStr(std::string_view Value) override;
    void SetUpdateState(bool Updating) override;

private:
    // Holds a nested update for the lifetime of one operation, also when it fails.
    class Update {
    public:
        explicit Update(TybEditList& list) : list_(list)
        {
            ++list_.changes_;
            list_.BeginUpdate();
        }
        ~Update() { list_.EndUpdate(); }
        Update(const Update&) = delete;
        Update& operator=(const Update&) = delete;

    private:
        TybEditList& list_;
    };
    void CheckIndex(int Index) const;
    // A record for S, its bytes in a room of their own (nil slot).
    TybLineRec NewLine(std::string_view S);
    void FreeLine(const TybLineRec& Line) noexcept { bytes_.Free(Line.Data, Line.Room); }
    void AppendLine(const TybLineRec& Line) { lines_.Append(Line); }
    // The text assignment of a text already split: Clear, the lines one by one as by Add, OnTextSet.
    void TakeText(core::TPageBlock&& Block, TybLineRecords& Fresh);

    TybLineRecords lines_;
    TybLineBytes bytes_;
    int bulkUpdateCount_ = 0;
    std::uint64_t changes_ = 0;
};
