// Form descriptions: the class registry (creatable classes, their properties, events and collections),
// the reader that builds a form from a description file, and run-time string properties by name.
#pragma once

#include "platform/core/Colors.h"
#include "platform/core/Component.h"
#include "platform/core/Exceptions.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

class TForm;
class TFormReader;

// A description that cannot be read; the message names the file, the line and what was wrong.
class EFormError : public Exception {
public:
    using Exception::Exception;
};

// A property value as written in a description: a string, a number, a name, or a [list].
class TFormValue {
public:
    enum class Kind { String, Number, Ident, List };
    Kind kind = Kind::String;
    std::string text; // string (Windows-1251) or name
    long long number = 0;
    std::vector<TFormValue> items;
    int line = 0;

    // Conversions raise EFormError (through the reader) when the value has the wrong form.
    const std::string& AsString() const;
    int AsInteger() const;
    bool AsBoolean() const;
    const std::string& AsIdent() const;
    std::vector<std::string> AsStrings() const;
    // A colour as a number or by name ("clWindow", "clRed").
    TColor AsColor() const;
    // One row of a table of names: {"alTop", alTop}. A plain aggregate, so that a table of many rows costs
    // the compiler no constructor per row.
    template <class V>
    struct Named {
        const char* name;
        V value;
    };
    // A name from a table of (name, value) rows.
    template <class E>
    E AsEnum(std::initializer_list<Named<E>> table) const
    {
        const std::string& name = AsIdent();
        for (const Named<E>& row : table)
            if (SameName(name, row.name))
                return row.value;
        Fail("unknown value " + name);
    }
    // A [list] of names from a table of bits.
    unsigned AsSet(std::initializer_list<Named<unsigned>> table) const;
    [[noreturn]] void Fail(const std::string& what) const;

    TFormReader* reader = nullptr;

private:
    static bool SameName(std::string_view a, std::string_view b);
};

// Sets one property of an object being read.
using TPropertySetter = std::function<void(TObject& target, const TFormValue& value, TFormReader& reader)>;

// A collection property ("Panels"): adds an item and sets the item's properties.
struct TCollectionInfo {
    std::function<TObject*(TObject& owner)> add;
    std::map<std::string, TPropertySetter, std::less<>> properties; // names in upper case
};

// A string property that can be read and set by name at run time (Caption, Hint, Text).
struct TStringProperty {
    std::function<std::string(const TObject&)> get;
    std::function<void(TObject&, const std::string&)> set;
};

struct TClassInfo {
    std::string name;
    const TClassInfo* parent = nullptr;
    std::function<TComponent*(TComponent* owner)> create; // empty for classes that are not made by name
    std::function<bool(const TObject*)> is;
    std::map<std::string, TPropertySetter, std::less<>> properties; // names in upper case
    std::map<std::string, TCollectionInfo, std::less<>> collections;
    std::map<std::string, TStringProperty, std::less<>> strings;

    const TPropertySetter* FindProperty(std::string_view name) const;
    const TCollectionInfo* FindCollection(std::string_view name) const;
    const TStringProperty* FindString(std::string_view name) const;
    // Registration, out of line: the builders of every class share one copy of the map work.
    void SetProperty(std::string_view name, TPropertySetter set);
    void SetString(std::string_view name, TStringProperty property);
    TCollectionInfo& AddCollection(std::string_view name);
};

// Registration of one class: properties, events and collections by name (letter case is ignored).
// A setter takes (T&, const TFormValue&) or (T&, const TFormValue&, TFormReader&). One without captures is
// kept as a plain function pointer, so that all the setters of a class share one wrapper type.
template <class T>
class TClassBuilder {
public:
    using Setter = void (*)(T&, const TFormValue&);
    using ReaderSetter = void (*)(T&, const TFormValue&, TFormReader&);
    using Getter = std::string (*)(const T&);
    using StringSetter = void (*)(T&, const std::string&);

    explicit TClassBuilder(TClassInfo& info) : info_(info) {}
    template <class F>
    TClassBuilder& Property(std::string_view name, F set)
    {
        if constexpr (std::is_convertible_v<F, Setter>)
            return PlainProperty(name, static_cast<Setter>(set));
        else if constexpr (std::is_convertible_v<F, ReaderSetter>)
            return PlainProperty(name, static_cast<ReaderSetter>(set));
        else if constexpr (std::is_invocable_v<const F&, T&, const TFormValue&, TFormReader&>)
            info_.SetProperty(
                name, [set](TObject& o, const TFormValue& v, TFormReader& r) { set(static_cast<T&>(o), v, r); });
        else
            info_.SetProperty(name,
                              [set](TObject& o, const TFormValue& v, TFormReader&) { set(static_cast<T&>(o), v); });
        return *this;
    }
    // A string property that translation can read and set at run time as well.
    TClassBuilder& String(std::string_view name, Getter get, StringSetter set)
    {
        info_.SetString(name, {[get](const TObject& o) { return get(static_cast<const T&>(o)); },
                               [set](TObject& o, const std::string& s) { set(static_cast<T&>(o), s); }});
        info_.SetProperty(
            name, [set](TObject& o, const TFormValue& v, TFormReader&) { set(static_cast<T&>(o), v.AsString()); });
        return *this;
    }
    // An event: the value names a handler the form registered with this event's type.
    template <class Sig>
    TClassBuilder& Event(std::string_view name, std::function<Sig> T::*member);
    template <class Item>
    TClassBuilder& Collection(std::string_view name, std::function<Item*(T&)> add,
                              std::function<void(TClassBuilder<Item>&, TCollectionInfo&)> items);

private:
    TClassBuilder& PlainProperty(std::string_view name, Setter set)
    {
        info_.SetProperty(name, [set](TObject& o, const TFormValue& v, TFormReader&) { set(static_cast<T&>(o), v); });
        return *this;
    }
    TClassBuilder& PlainProperty(std::string_view name, ReaderSetter set)
    {
        info_.SetProperty(name,
                          [set](TObject& o, const TFormValue& v, TFormReader& r) { set(static_cast<T&>(o), v, r); });
        return *this;
    }
    TClassInfo& info_;
};

// The registry of classes a description can name.
class TClassRegistry {
public:
    static TClassRegistry& Instance();
    template <class T>
    TClassBuilder<T> Register(std::string_view name, std::string_view parent, bool creatable = true)
    {
        TClassInfo& info = Add(name, parent);
        info.is = [](const TObject* o) { return dynamic_cast<const T*>(o) != nullptr; };
        if constexpr (std::is_constructible_v<T, TComponent*>) {
            if (creatable)
                info.create = [](TComponent* owner) -> TComponent* { return new T(owner); };
        }
        return TClassBuilder<T>(info);
    }
    const TClassInfo* Find(std::string_view name) const;
    // The most derived registered class of an object.
    const TClassInfo* ClassOf(const TObject* object) const;

private:
    TClassRegistry();
    TClassInfo& Add(std::string_view name, std::string_view parent);
    std::vector<std::unique_ptr<TClassInfo>> classes_;
    // The classes by upper-case name, and the answers of ClassOf by the object's dynamic type (forgotten
    // whenever a class is added or registered again).
    std::unordered_map<std::string, TClassInfo*> byName_;
    mutable std::unordered_map<std::type_index, const TClassInfo*> classOf_;
};

// Registers a class with the form reader. Use it for controls the layer does not know (the system's own).
template <class T>
TClassBuilder<T> RegisterComponentClass(std::string_view name, std::string_view parent)
{
    return TClassRegistry::Instance().Register<T>(name, parent);
}

// Reads a description into a form: see docs/forms.md for the format.
class TFormReader {
public:
    TFormReader(TForm& form, std::string fileName);
    void Read();
    // Reads from text instead of the file (the file name still appears in messages).
    void ReadText(std::string_view text);

    TForm& Form() noexcept { return form_; }
    // Runs after the whole description is read (component references).
    void Later(std::function<void()> f) { later_.push_back(std::move(f)); }
    // A component of the form by name; raises EFormError naming the line when there is none.
    TComponent* Component(const TFormValue& value);
    // The handler a form registered under the value's name, with the event's own type.
    template <class Fn>
    Fn Handler(const TFormValue& value, std::string_view eventName)
    {
        const std::any* h = FindHandler(value);
        if (const Fn* f = std::any_cast<Fn>(h))
            return *f;
        Error(value.line, "handler " + value.AsIdent() + " does not fit " + std::string(eventName));
    }
    [[noreturn]] void Error(int line, const std::string& what) const;

private:
    const std::any* FindHandler(const TFormValue& value);
    struct Parser;
    TForm& form_;
    std::string fileName_;
    std::vector<std::function<void()>> later_;
};

template <class T>
template <class Sig>
TClassBuilder<T>& TClassBuilder<T>::Event(std::string_view name, std::function<Sig> T::*member)
{
    info_.SetProperty(name, [member, name = std::string(name)](TObject& o, const TFormValue& v, TFormReader& r) {
        static_cast<T&>(o).*member = r.template Handler<std::function<Sig>>(v, name);
    });
    return *this;
}

template <class T>
template <class Item>
TClassBuilder<T>& TClassBuilder<T>::Collection(std::string_view name, std::function<Item*(T&)> add,
                                               std::function<void(TClassBuilder<Item>&, TCollectionInfo&)> items)
{
    TCollectionInfo& c = info_.AddCollection(name);
    c.add = [add](TObject& o) -> TObject* { return add(static_cast<T&>(o)); };
    // The item's properties are registered into a scratch class and moved to the collection.
    TClassInfo scratch;
    TClassBuilder<Item> b(scratch);
    items(b, c);
    c.properties = std::move(scratch.properties);
    return *this;
}

// Run-time access to published string properties ("Caption", "Hint", "Text"; letter case ignored).
// False when the object's class has no such property.
bool HasStringProperty(const TObject* object, std::string_view name);
bool GetStringProperty(const TObject* object, std::string_view name, std::string& value);
bool SetStringProperty(TObject* object, std::string_view name, const std::string& value);

// Registers the layer's own classes (called once, on first use of the registry).
void RegisterStandardClasses(TClassRegistry& registry);
