// Variable storage of a script run.
#include "script/ScriptVariables.h"

#include "platform/core/Cp1251.h"

Variant TVariantObject::Get(int i) const
{
    const Variant& v = Ref(i);
    // An empty element reads as Null, so an unset element and a Null one look the same to a
    // script.
    if (v.IsEmpty())
        return Variant::Null();
    return v;
}

// Program names take slots 0 to n-1 in order, upper-cased so lookups ignore case; if two names
// coincide once upper-cased, emplace keeps the first index. Every slot starts as a null pointer,
// and Ensure creates its object when it is first used.
void TVariantList::Reset(const std::vector<std::string>& programNames)
{
    vars_.clear();
    slots_.clear();
    vars_.resize(programNames.size());
    for (size_t i = 0; i < programNames.size(); ++i)
        slots_.emplace(cp1251::ToUpper(programNames[i]), static_cast<int>(i));
}

// Only the values are dropped; names and slot numbers stay, so indices resolved earlier remain
// valid.
void TVariantList::Clear() noexcept
{
    for (auto& v : vars_)
        v.reset();
}

TVariantObject& TVariantList::Ensure(int slot)
{
    // There is no bounds check here: slot must come from Reset or SlotOf.
    auto& v = vars_[static_cast<size_t>(slot)];
    if (!v)
        v = std::make_unique<TVariantObject>();
    return *v;
}

int TVariantList::SlotOf(std::string_view name, bool add)
{
    // "abc" and "ABC" map to the same slot; with add, an unknown name gets a new empty slot at the
    // end.
    std::string key = cp1251::ToUpper(name);
    const auto it = slots_.find(key);
    if (it != slots_.end())
        return it->second;
    if (!add)
        return -1;
    const int slot = static_cast<int>(vars_.size());
    vars_.emplace_back();
    slots_.emplace(std::move(key), slot);
    return slot;
}

TVariantObject* TVariantList::Find(std::string_view name)
{
    const int slot = SlotOf(name, false);
    return slot < 0 ? nullptr : Find(slot);
}

TVariantObject& TVariantList::Ensure(std::string_view name) { return Ensure(SlotOf(name, true)); }

Variant TVariantList::GetValue(std::string_view name)
{
    const TVariantObject* v = Find(name);
    // A missing variable and one never set both read as Null.
    return v ? v->Get(0) : Variant::Null();
}

void TVariantList::SetValue(std::string_view name, Variant value) { Ensure(name).Set(0, std::move(value)); }

void TVariantList::SetCount(std::string_view name, int count) { Ensure(name).SetCount(count); }
