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
    // A name from a table of (name, value) pairs.
    template <class E>
    E AsEnum(std::initializer_list<std::pair<const char*, E>> table) const
    {
        const std::string& name = AsIdent();
        for (const auto& [n, v] : table)
            if (SameName(name, n))
                return v;
        Fail("unknown value " + name);
    }
    // A [list] of names from a table of bits.
    unsigned AsSet(std::initializer_list<std::pair<const char*, unsigned>> table) const;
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
};

// Registration of one class: properties, events and collections by name (letter case is ignored).
template <class T>
class TClassBuilder {
public:
    explicit TClassBuilder(TClassInfo& info) : info_(info) {}
    TClassBuilder& Property(const std::string& name, std::function<void(T&, const TFormValue&, TFormReader&)> set)
    {
        info_.properties[Upper(name)] = [set](TObject& o, const TFormValue& v, TFormReader& r) {
            set(static_cast<T&>(o), v, r);
        };
        return *this;
    }
    TClassBuilder& Property(const std::string& name, std::function<void(T&, const TFormValue&)> set)
    {
        return Property(name, std::function<void(T&, const TFormValue&, TFormReader&)>(
                                  [set](T& t, const TFormValue& v, TFormReader&) { set(t, v); }));
    }
    // A string property that translation can read and set at run time as well.
    TClassBuilder& String(const std::string& name, std::function<std::string(const T&)> get,
                          std::function<void(T&, const std::string&)> set)
    {
        info_.strings[Upper(name)] = {[get](const TObject& o) { return get(static_cast<const T&>(o)); },
                                      [set](TObject& o, const std::string& s) { set(static_cast<T&>(o), s); }};
        return Property(name, [set](T& t, const TFormValue& v) { set(t, v.AsString()); });
    }
    // An event: the value names a handler the form registered with this event's type.
    template <class Sig>
    TClassBuilder& Event(const std::string& name, std::function<Sig> T::*member);
    template <class Item>
    TClassBuilder& Collection(const std::string& name, std::function<Item*(T&)> add,
                              std::function<void(TClassBuilder<Item>&, TCollectionInfo&)> items);

private:
    static std::string Upper(std::string_view s);
    TClassInfo& info_;
};

// The registry of classes a description can name.
class TClassRegistry {
public:
    static TClassRegistry& Instance();
    template <class T>
    TClassBuilder<T> Register(const std::string& name, const std::string& parent, bool creatable = true)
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
    TClassInfo& Add(const std::string& name, const std::string& parent);
    std::vector<std::unique_ptr<TClassInfo>> classes_;
};

// Registers a class with the form reader. Use it for controls the layer does not know (the system's own).
template <class T>
TClassBuilder<T> RegisterComponentClass(const std::string& name, const std::string& parent)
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
TClassBuilder<T>& TClassBuilder<T>::Event(const std::string& name, std::function<Sig> T::*member)
{
    info_.properties[Upper(name)] = [member, name](TObject& o, const TFormValue& v, TFormReader& r) {
        static_cast<T&>(o).*member = r.template Handler<std::function<Sig>>(v, name);
    };
    return *this;
}

template <class T>
template <class Item>
TClassBuilder<T>& TClassBuilder<T>::Collection(const std::string& name, std::function<Item*(T&)> add,
                                               std::function<void(TClassBuilder<Item>&, TCollectionInfo&)> items)
{
    TCollectionInfo& c = info_.collections[Upper(name)];
    c.add = [add](TObject& o) -> TObject* { return add(static_cast<T&>(o)); };
    // The item's properties are registered into a scratch class and moved to the collection.
    TClassInfo scratch;
    TClassBuilder<Item> b(scratch);
    items(b, c);
    c.properties = std::move(scratch.properties);
    return *this;
}

template <class T>
std::string TClassBuilder<T>::Upper(std::string_view s)
{
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

// Run-time access to published string properties ("Caption", "Hint", "Text"; letter case ignored).
// False when the object's class has no such property.
bool HasStringProperty(const TObject* object, std::string_view name);
bool GetStringProperty(const TObject* object, std::string_view name, std::string& value);
bool SetStringProperty(TObject* object, std::string_view name, const std::string& value);

// Registers the layer's own classes (called once, on first use of the registry).
void RegisterStandardClasses(TClassRegistry& registry);
