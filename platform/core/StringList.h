// String lists: the abstract TStrings with its text, name-value and file access, and TStringList.
#pragma once

#include "platform/core/Object.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// The list of strings with an object slot each. A subclass supplies the storage by overriding the
// protected Get/GetCount/Insert/Delete/Clear (and Put/GetObject/PutObject when it keeps objects); every
// other operation is built on those, so a subclass that overrides them sees every change.
class TStrings : public TObject {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    // --- Items (a bad index raises EListError "List index out of bounds (%d)") ---
    int Count() const { return GetCount(); }
    std::string Strings(int Index) const { return Get(Index); }
    std::string operator[](int Index) const { return Get(Index); }
    void SetStrings(int Index, const std::string& S) { Put(Index, S); }
    TObject* Objects(int Index) const { return GetObject(Index); }
    void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }

    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, TObject* AObject);
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void InsertObject(int Index, const std::string& S, TObject* AObject);
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual void Move(int CurIndex, int NewIndex);
    // Index of the first string equal to S (case rules of CompareStrings), -1 when none.
    virtual int IndexOf(const std::string& S) const;
    int IndexOfObject(const TObject* AObject) const;
    void AddStrings(const TStrings& Strings);
    // Replaces the contents with Source's strings and objects.
    virtual void Assign(const TStrings& Source);

    // --- Name=value lines: the name is the text before the first "=" ---
    std::string Names(int Index) const;
    std::string ValueFromIndex(int Index) const;
    // Index of the first line whose name equals Name (case rules of CompareStrings), -1 when none.
    int IndexOfName(std::string_view Name) const;
    std::string Values(std::string_view Name) const;
    // Sets the value of Name, adding a line when there is none; an empty Value deletes the line.
    void SetValues(std::string_view Name, const std::string& Value);

    // --- Whole text ---
    // Every line followed by CR LF.
    std::string Text() const { return GetTextStr(); }
    // Splits at CR LF, lone CR and lone LF; a final line break adds no empty line; NUL bytes are kept.
    void SetText(std::string_view Value) { SetTextStr(Value); }
    // Strings separated by commas; a string with a blank, control character, quote or comma is quoted.
    std::string CommaText() const;
    void SetCommaText(std::string_view Value);

    // --- Updates: Changing/Changed fire only outside BeginUpdate/EndUpdate pairs ---
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const noexcept { return updateCount_; }

    // --- Files and streams (bytes as they are) ---
    // A load remembers whether the text's first line end was a bare LF; a save then ends every line with
    // LF, otherwise (never loaded, loaded CR LF or lone CR text, a new text set since) with CR LF.
    virtual void LoadFromStream(TStream& Stream);
    virtual void SaveToStream(TStream& Stream) const;
    bool LfLineEnds() const noexcept { return lfLineEnds_; }
    void SetLfLineEnds(bool Value) noexcept { lfLineEnds_ = Value; }
    // Raises EFOpenError when the file cannot be opened; the list is unchanged then.
    void LoadFromFile(const std::string& FileName);
    // Writes through a temporary file (SaveToStream): a failed save leaves any earlier file as it was.
    void SaveToFile(const std::string& FileName) const;

protected:
    virtual std::string Get(int Index) const = 0;
    virtual int GetCount() const = 0;
    virtual void Put(int Index, const std::string& S);
    virtual TObject* GetObject(int Index) const;
    virtual void PutObject(int Index, TObject* AObject);
    virtual std::string GetTextStr() const;
    virtual void SetTextStr(std::string_view Value);
    // Called by BeginUpdate (true) when the first update starts and by EndUpdate (false) when the last ends.
    virtual void SetUpdateState(bool Updating);
    // Case-insensitive through the code page table by default.
    virtual int CompareStrings(std::string_view S1, std::string_view S2) const;
    [[noreturn]] static void Error(const char* Msg, int Data);

private:
    int updateCount_ = 0;
    bool lfLineEnds_ = false;
};

// True when the first line end in Text is a bare LF (not CR LF, not a lone CR).
bool FirstLineEndIsLf(std::string_view Text) noexcept;

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
// Order of the items at Index1 and Index2 for CustomSort: < 0, 0, > 0.
using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

class TStringList : public TStrings {
public:
    TStringList() = default;
    ~TStringList() override = default;

    int Add(const std::string& S) override;
    // As Add, with S moved into the list rather than copied (a long line is not copied again).
    int Add(std::string&& S);
    int AddObject(const std::string& S, TObject* AObject) override;
    // The text of an item without a copy; valid until the list changes.
    const std::string& StringRef(int Index) const;
    // Raises EListError "Operation not allowed on sorted list" when Sorted.
    void Insert(int Index, const std::string& S) override;
    void InsertObject(int Index, const std::string& S, TObject* AObject) override;
    void Delete(int Index) override;
    void Clear() override;
    void Exchange(int Index1, int Index2) override;
    int IndexOf(const std::string& S) const override;

    // Binary search of a sorted list: true when found; Index is the match (the first one with dupAccept) or
    // the place where S belongs.
    virtual bool Find(const std::string& S, int& Index) const;
    virtual void Sort();
    // Sorts with Compare; the sort is stable and stays in bounds whatever Compare answers.
    virtual void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const noexcept { return sorted_; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const noexcept { return duplicates_; }
    void SetDuplicates(TDuplicates Value) noexcept { duplicates_ = Value; }
    bool CaseSensitive() const noexcept { return caseSensitive_; }
    void SetCaseSensitive(bool Value);
    int Capacity() const noexcept { return static_cast<int>(items_.capacity()); }
    void SetCapacity(int Value);

    // Fired around every change outside BeginUpdate/EndUpdate, and once when the last EndUpdate ends.
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    std::string Get(int Index) const override;
    int GetCount() const override { return static_cast<int>(items_.size()); }
    // The text made in one piece of its exact size (no growing copies).
    std::string GetTextStr() const override;
    void Put(int Index, const std::string& S) override;
    TObject* GetObject(int Index) const override;
    void PutObject(int Index, TObject* AObject) override;
    void SetUpdateState(bool Updating) override;
    int CompareStrings(std::string_view S1, std::string_view S2) const override;
    virtual void Changed();
    virtual void Changing();
    // Inserts without the sorted check; the one place items enter the list.
    virtual void InsertItem(int Index, std::string S, TObject* AObject);

private:
    struct Item {
        std::string S;
        TObject* Object = nullptr;
    };
    void CheckIndex(int Index) const;
    void SortWith(const std::function<int(int, int)>& Compare);

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = dupIgnore;
};
