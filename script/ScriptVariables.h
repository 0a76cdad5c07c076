// Internal script variables: Variant arrays found by name (letter case ignored) or by compiled slot.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Variant.h"

// One variable: element 0 is its value, further elements make it an array. A new variable has one
// Unassigned element.
class TVariantObject : public TObject {
public:
    int Count() const noexcept { return static_cast<int>(rest_.size()) + 1; }
    // Element i (0 <= i < Count); an Unassigned element reads as Null.
    Variant Get(int i) const;
    const Variant& Ref(int i) const { return i == 0 ? value_ : rest_[static_cast<size_t>(i - 1)]; }
    Variant& Ref(int i) { return i == 0 ? value_ : rest_[static_cast<size_t>(i - 1)]; }
    // Element 0, the variable's value: kept in the object itself, one load from the interpreter.
    const Variant& Value() const noexcept { return value_; }
    Variant& Value() noexcept { return value_; }
    void Set(int i, Variant v) { Ref(i) = std::move(v); }
    // Keeps the elements up to n, new ones Unassigned (n >= 1).
    void SetCount(int n) { rest_.resize(static_cast<size_t>(n - 1)); }
    void Reserve(int n) { rest_.reserve(static_cast<size_t>(n - 1)); }

private:
    Variant value_;
    std::vector<Variant> rest_;
};

// The variables of one run. Names the compiled program uses get slots (their index in the program's
// name list) so that a token reaches its variable without a name lookup; other names are added on
// demand. Both routes reach the same variable.
class TVariantList {
public:
    TVariantList() = default;
    TVariantList(const TVariantList&) = delete;
    TVariantList& operator=(const TVariantList&) = delete;

    // Frees every variable and maps the program's names to the first slots.
    void Reset(const std::vector<std::string>& programNames);
    // Frees every variable; the slots stay.
    void Clear() noexcept;

    TVariantObject* Find(int slot) noexcept { return vars_[static_cast<size_t>(slot)].get(); }
    // The slots' variables (null where none), valid until a variable is added by name.
    const std::unique_ptr<TVariantObject>* Slots() const noexcept { return vars_.data(); }
    TVariantObject& Ensure(int slot);
    TVariantObject* Find(std::string_view name);
    TVariantObject& Ensure(std::string_view name);

    // Null when there is no such variable.
    Variant GetValue(std::string_view name);
    void SetValue(std::string_view name, Variant value);
    void SetCount(std::string_view name, int count);

private:
    std::vector<std::unique_ptr<TVariantObject>> vars_;
    std::unordered_map<std::string, int> slots_; // upper-cased name -> slot

    int SlotOf(std::string_view name, bool add);
};
