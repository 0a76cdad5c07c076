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
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    // Element i (0 <= i < Count); an Unassigned element reads as Null.
    Variant Get(int i) const;
    const Variant& Ref(int i) const { return items_[static_cast<size_t>(i)]; }
    Variant& Ref(int i) { return items_[static_cast<size_t>(i)]; }
    void Set(int i, Variant v) { items_[static_cast<size_t>(i)] = std::move(v); }
    // Keeps the elements up to n, new ones Unassigned (n >= 1).
    void SetCount(int n) { items_.resize(static_cast<size_t>(n)); }

private:
    std::vector<Variant> items_ = std::vector<Variant>(1);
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
