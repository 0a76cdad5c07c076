// The internal variable family ":name.method": values, arithmetic in place, arrays, split and files.
#include <algorithm>

#include "platform/core/PasString.h"
#include "platform/core/ScopeGuard.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptServices.h"
#include "script/ScriptWords.h"

namespace script {
namespace {

// Being noreturn lets callers use it to end a branch that has no value to return.
[[noreturn]] void NotDefined(const TAtom& a) { throw EtavScriptError("variable " + a.name + " not defined"); }

TVariantObject& Existing(ScriptState& s, const TAtom& a)
{
    // Existing only needs the slot to exist; unlike Get, it accepts a Null or Empty first value.
    TVariantObject* v = s.variables.Find(a.slot);
    if (v == nullptr)
        NotDefined(a);
    return *v;
}

int CheckedIndex(const TVariantObject& v, const TAtom& a, int index)
{
    // Indexes run from 0 to Count() - 1.
    if (index < 0 || index >= v.Count())
        throw EtavScriptError("variable " + a.name + " array get index out of range " + std::to_string(index));
    return index;
}

// "name[5]" -> "name[6]": the number in the last bracket pair goes up by one; text after "]" is dropped.
std::string IncrementIndex(const std::string& text)
{
    const size_t open = text.rfind('[');
    if (open == std::string::npos)
        throw EtavScriptError("Increment Index: \"[\" expected in " + text);
    const size_t close = text.rfind(']');
    if (close == std::string::npos)
        throw EtavScriptError("Increment Index: \"]\" expected in " + text);
    int n = 0;
    // The last "[" and the last "]" are used, and a "]" before the "[" is refused; "x[5]y" gives
    // "x[6]".
    if (close < open || !TryStrToInt(std::string_view(text).substr(open + 1, close - open - 1), n))
        throw EtavScriptError("Increment Index: expected integer between \"[..]\" in " + text);
    // The number is widened to 64 bits before one is added, so "a[2147483647]" gives
    // "a[2147483648]" without overflow.
    return text.substr(0, open) + "[" + std::to_string(static_cast<std::int64_t>(n) + 1) + "]";
}

// Items separated by commas and/or blanks; "..." items may hold separators and "" for a quote.
std::vector<std::string> SplitItems(const ScriptState& state, std::string_view s)
{
    std::vector<std::string> items;
    // Codes up to 32 count as blanks, as in trimming.
    const auto blank = [&](size_t i) { return static_cast<unsigned char>(s[i]) <= 32; };
    size_t i = 0;
    for (;;) {
        while (i < s.size() && blank(i))
            ++i;
        if (i >= s.size())
            break;
        std::string item;
        if (s[i] == '"') {
            ++i;
            // Inside quotes a doubled quote gives one quote, and a missing closing quote takes the
            // rest of the text.
            while (i < s.size()) {
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s[i++];
            }
        } else {
            const size_t start = i;
            // An unquoted item ends at a comma or a blank, and it is empty when a comma starts it:
            // "a,,b" gives "a", "" and "b".
            while (i < s.size() && s[i] != ',' && !blank(i))
                ++i;
            item.assign(s.substr(start, i - start));
        }
        items.push_back(std::move(item));
        state.CheckTime();
        // After an item, spaces and at most one comma are passed over, so each extra comma yields
        // an empty item.
        while (i < s.size() && s[i] == ' ')
            ++i;
        if (i < s.size() && s[i] == ',') {
            ++i;
            while (i < s.size() && s[i] == ' ')
                ++i;
        }
    }
    return items;
}

} // namespace

void InternalVariable(ScriptState& s, const TAtom& a)
{
    switch (a.varMethod) {
    case VarMethod::Set: {
        Variant v = s.Pop();
        // Ensure makes the variable when it is missing, and the value goes into item 0.
        s.variables.Ensure(a.slot).Set(0, std::move(v));
        break;
    }
    case VarMethod::Get: {
        const TVariantObject* v = s.variables.Find(a.slot);
        // A missing variable and a Null or Empty value in item 0 both count as not defined.
        if (v == nullptr || v->Ref(0).IsNull() || v->Ref(0).IsEmpty())
            NotDefined(a);
        s.Push(CopyValue(s, v->Ref(0)));
        break;
    }
    case VarMethod::Inc:
    case VarMethod::Dec: {
        Variant& v = Existing(s, a).Ref(0);
        const bool inc = a.varMethod == VarMethod::Inc;
        if (v.VarType() == varInteger) { // the counting loop's case, without the general rules
            const int n = v.AsInteger();
            // At INT32_MAX for Inc, or INT32_MIN for Dec, the step goes through the general
            // Arithmetic rules instead.
            if (inc ? n < INT32_MAX : n > INT32_MIN) {
                v = Variant(inc ? n + 1 : n - 1);
                break;
            }
        }
        v = Arithmetic(inc ? Op::Add : Op::Sub, v, Variant(1));
        break;
    }
    case VarMethod::Add:
    case VarMethod::Sub:
    case VarMethod::Mul:
    case VarMethod::Div: {
        Variant& v = Existing(s, a).Ref(0);
        const Variant x = s.Pop();
        if (a.varMethod == VarMethod::Add && v.VarType() == varString && x.VarType() == varString) {
            // Appends in place, so that a loop building a text grows it in amortised linear time. The
            // variable is not const; only the Variant's accessor is.
            s.CheckLength(v.StringRef().size() + x.StringRef().size());
            auto& text = const_cast<std::string&>(v.StringRef());
            const std::size_t before = text.size();
            // Stopped half way: the value stays as it was.
            const auto restore = OnScopeFailure([&text, before] { text.resize(before); });
            AppendTimed(s, text, x.StringRef());
            break;
        }
        static constexpr Op kOps[] = {Op::Add, Op::Sub, Op::Mul, Op::Div};
        // The index assumes VarMethod Add, Sub, Mul and Div are consecutive and in the same order
        // as kOps.
        Variant r = Arithmetic(kOps[static_cast<int>(a.varMethod) - static_cast<int>(VarMethod::Add)], v, x);
        if (r.VarType() == varString)
            s.CheckLength(r.AsString().size());
        v = std::move(r);
        break;
    }
    case VarMethod::Negate: {
        Variant& v = Existing(s, a).Ref(0);
        // Negation is computed as 0 - v under the general rules.
        v = Arithmetic(Op::Sub, Variant(0), v);
        break;
    }
    case VarMethod::DecIsZero: {
        Variant& v = Existing(s, a).Ref(0);
        v = Arithmetic(Op::Sub, v, Variant(1));
        // Pushes true only for a non-Null result equal to 0, so a counter at 1 steps to 0 and
        // pushes true.
        s.Push(Variant(!v.IsNull() && CompareValues(v, Variant(0)) == 0));
        break;
    }
    case VarMethod::IncIndex: {
        Variant& v = Existing(s, a).Ref(0);
        std::string text = IncrementIndex(v.AsString());
        v = Variant(text);
        // The new text is both stored and pushed.
        s.Push(Variant(std::move(text)));
        break;
    }
    case VarMethod::Load: {
        // Load needs the variable to exist already; the file name goes through ExpandFolder, and
        // the content replaces item 0.
        TVariantObject& v = Existing(s, a);
        const std::string file = s.ExpandFolder(s.Pop().AsString());
        std::string content = s.services->LoadFile(file);
        s.CheckLength(content.size());
        v.Set(0, Variant(std::move(content)));
        break;
    }
    case VarMethod::Save: {
        TVariantObject& v = Existing(s, a);
        const std::string file = s.ExpandFolder(s.Pop().AsString());
        // Only item 0 is saved.
        const Variant& value = v.Ref(0);
        // A text is written where it lies: copying it first would take as long as the save, unchecked.
        if (value.VarType() == varString)
            s.services->SaveFile(file, value.StringRef());
        else
            s.services->SaveFile(file, value.AsString());
        break;
    }
    case VarMethod::SetSize: {
        const int n = s.Pop().AsInteger();
        // Sizes run from 1 to limits.maxArraySize.
        if (n < 1 || n > s.limits.maxArraySize)
            throw EtavScriptError("variable " + a.name + " array size out of range " + std::to_string(n));
        // A large array is made in parts, with the time checked between them.
        TVariantObject& v = s.variables.Ensure(a.slot);
        constexpr int kPart = 1 << 20;
        // Reserve is called only when the array grows.
        if (n > v.Count())
            v.Reserve(n);
        // Growing from 0 to 3,000,000 sets counts of 1,048,576, then 2,097,152, then 3,000,000,
        // checking the time after each one.
        for (int count = std::min(n, v.Count() + kPart); v.Count() < n; count = std::min(n, count + kPart)) {
            v.SetCount(count);
            s.CheckTime();
        }
        // When the new size is smaller, the loop does not run, and this call does the shrinking.
        v.SetCount(n);
        break;
    }
    case VarMethod::GetSize: s.Push(Variant(Existing(s, a).Count())); break;
    case VarMethod::GetItem: {
        TVariantObject& v = Existing(s, a);
        const int i = CheckedIndex(v, a, s.Pop().AsInteger());
        s.Push(CopyValue(s, v.Get(i)));
        break;
    }
    case VarMethod::SetItem: {
        TVariantObject& v = Existing(s, a);
        // The index is on top of the stack and the value is below it.
        const int index = s.Pop().AsInteger();
        Variant value = s.Pop();
        v.Set(CheckedIndex(v, a, index), std::move(value));
        break;
    }
    case VarMethod::Split: {
        const std::string text = s.Pop().AsString();
        std::vector<std::string> items = SplitItems(s, text);
        // A text with no items, whether empty or all blanks, is refused.
        if (items.empty())
            throw EtavScriptError("internal variable " + a.name + " can not split empty string");
        if (items.size() > static_cast<size_t>(s.limits.maxArraySize))
            throw EtavScriptError("variable " + a.name + " array size out of range " + std::to_string(items.size()));
        TVariantObject& v = s.variables.Ensure(a.slot);
        // The variable's items are replaced by the split items, starting from index 0.
        v.SetCount(static_cast<int>(items.size()));
        for (size_t k = 0; k < items.size(); ++k)
            v.Set(static_cast<int>(k), Variant(std::move(items[k])));
        break;
    }
    case VarMethod::Unknown: throw EtavScriptError("unrecognize internal variable method " + a.name + "." + a.method);
    }
}

} // namespace script
