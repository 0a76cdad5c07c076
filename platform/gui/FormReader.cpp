// Form descriptions: the tokenizer and parser, the class registry and string properties by name.
#include "platform/gui/FormReader.h"

#include "platform/core/Cp1251.h"
#include "platform/core/PasString.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

// Upper-cases only the ASCII letters a to z and keeps every other byte, including Windows-1251
// letters above 127. So "Caption" and "CAPTION" become one key, while non-ASCII names stay
// case-sensitive.
std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Kinds of token the parser sees; End is both what Next leaves when the text is used up and the
// kind of a default Token.
enum class Tok { End, Ident, String, Number, Colon, Equals, LBrace, RBrace, LBracket, RBracket, Comma, Semicolon };

// The parser's one token of lookahead: text keeps the spelling or the converted string, number
// holds the value of a Number token, and line is where the token begins, for error messages.
struct Token {
    Tok kind = Tok::End;
    std::string text;
    long long number = 0;
    int line = 1;
};

// Readable token names for messages such as "expected a name, found end of file".
const char* TokName(Tok t)
{
    switch (t) {
    case Tok::End: return "end of file";
    case Tok::Ident: return "a name";
    case Tok::String: return "a string";
    case Tok::Number: return "a number";
    case Tok::Colon: return "\":\"";
    case Tok::Equals: return "\"=\"";
    case Tok::LBrace: return "\"{\"";
    case Tok::RBrace: return "\"}\"";
    case Tok::LBracket: return "\"[\"";
    case Tok::RBracket: return "\"]\"";
    case Tok::Comma: return "\",\"";
    case Tok::Semicolon: return "\";\"";
    }
    return "?";
}

} // namespace

// ---------------------------------------------------------------- values

bool TFormValue::SameName(std::string_view a, std::string_view b) { return UpperAscii(a) == UpperAscii(b); }

// With a reader, Error throws an EFormError carrying the file name and the value's line. The throw
// below runs only for a value built without a reader, and its message then has the bare text.
void TFormValue::Fail(const std::string& what) const
{
    if (reader)
        reader->Error(line, what);
    throw EFormError(what);
}

const std::string& TFormValue::AsString() const
{
    if (kind != Kind::String)
        Fail("a string is expected");
    return text;
}

int TFormValue::AsInteger() const
{
    if (kind != Kind::Number)
        Fail("a number is expected");
    return static_cast<int>(number);
}

// Only the names true and false, in any letter case, are accepted; numbers such as 1 or 0 fail.
bool TFormValue::AsBoolean() const
{
    if (kind == Kind::Ident) {
        if (SameName(text, "true"))
            return true;
        if (SameName(text, "false"))
            return false;
    }
    Fail("true or false is expected");
}

const std::string& TFormValue::AsIdent() const
{
    if (kind != Kind::Ident)
        Fail("a name is expected");
    return text;
}

// A Number passes through unchanged, so a hexadecimal pattern read as a negative 32-bit value
// keeps its sign. Anything else must be a name that IdentToColor knows; a string fails through
// AsIdent.
TColor TFormValue::AsColor() const
{
    if (kind == Kind::Number)
        return static_cast<TColor>(number);
    TColor color;
    if (!IdentToColor(AsIdent(), color))
        Fail("unknown colour " + text);
    return color;
}

std::vector<std::string> TFormValue::AsStrings() const
{
    if (kind != Kind::List)
        Fail("a [list] of strings is expected");
    std::vector<std::string> out;
    for (const TFormValue& v : items)
        out.push_back(v.AsString());
    return out;
}

// Each name ORs in the value of every table row that matches it. With rows a=1 and b=4, the list
// [a, b] gives 5, an empty list gives 0, and a name given twice changes nothing. An unknown name
// fails on that item's own line.
unsigned TFormValue::AsSet(std::initializer_list<Named<unsigned>> table) const
{
    if (kind != Kind::List)
        Fail("a [list] of names is expected");
    unsigned bits = 0;
    for (const TFormValue& v : items) {
        const std::string& name = v.AsIdent();
        bool found = false;
        for (const Named<unsigned>& row : table)
            if (SameName(name, row.name)) {
                bits |= row.value;
                found = true;
            }
        if (!found)
            v.Fail("unknown value " + name);
    }
    return bits;
}

// ---------------------------------------------------------------- registry

const TPropertySetter* TClassInfo::FindProperty(std::string_view name) const
{
    std::string key = UpperAscii(name);
    // Walks from this class up through its parents, so an entry registered on a derived class
    // hides one of the same name on a parent.
    for (const TClassInfo* c = this; c; c = c->parent) {
        auto it = c->properties.find(key);
        if (it != c->properties.end())
            return &it->second;
    }
    return nullptr;
}

const TCollectionInfo* TClassInfo::FindCollection(std::string_view name) const
{
    std::string key = UpperAscii(name);
    for (const TClassInfo* c = this; c; c = c->parent) {
        auto it = c->collections.find(key);
        if (it != c->collections.end())
            return &it->second;
    }
    return nullptr;
}

const TStringProperty* TClassInfo::FindString(std::string_view name) const
{
    std::string key = UpperAscii(name);
    for (const TClassInfo* c = this; c; c = c->parent) {
        auto it = c->strings.find(key);
        if (it != c->strings.end())
            return &it->second;
    }
    return nullptr;
}

void TClassInfo::SetProperty(std::string_view name, TPropertySetter set)
{
    // Registering the same name again replaces the earlier setter instead of keeping the first.
    properties.insert_or_assign(UpperAscii(name), std::move(set));
}

void TClassInfo::SetString(std::string_view name, TStringProperty property)
{
    strings.insert_or_assign(UpperAscii(name), std::move(property));
}

// operator[] makes an empty entry on first use and returns the existing one afterwards, so
// registering a collection twice extends it.
TCollectionInfo& TClassInfo::AddCollection(std::string_view name) { return collections[UpperAscii(name)]; }

TClassRegistry& TClassRegistry::Instance()
{
    // Built on first call; its constructor registers the standard classes, so they are present
    // before any Find.
    static TClassRegistry registry;
    return registry;
}

TClassRegistry::TClassRegistry() { RegisterStandardClasses(*this); }

TClassInfo& TClassRegistry::Add(std::string_view name, std::string_view parent)
{
    // An empty parent name makes a root class. A named parent must already be registered, so
    // parents are registered before their descendants.
    const TClassInfo* parentInfo = parent.empty() ? nullptr : Find(parent);
    if (!parent.empty() && !parentInfo)
        throw EFormError("class " + std::string(name) + ": parent class " + std::string(parent) + " is not registered");
    // Cached ClassOf answers are dropped because a new class or a changed parent can make another
    // class the most derived match.
    classOf_.clear();
    TClassInfo*& known = byName_[UpperAscii(name)];
    // A name already known keeps its object and maps and only gets the new parent, so pointers
    // handed out earlier stay valid.
    if (known) {
        known->parent = parentInfo;
        return *known;
    }
    classes_.push_back(std::make_unique<TClassInfo>());
    classes_.back()->name = name;
    classes_.back()->parent = parentInfo;
    known = classes_.back().get();
    return *known;
}

const TClassInfo* TClassRegistry::Find(std::string_view name) const
{
    const auto it = byName_.find(UpperAscii(name));
    return it != byName_.end() ? it->second : nullptr;
}

const TClassInfo* TClassRegistry::ClassOf(const TObject* object) const
{
    // Objects of one dynamic type share the answer.
    const auto [it, added] = classOf_.try_emplace(std::type_index(typeid(*object)), nullptr);
    // A cache hit returns at once; it may be a cached nullptr for a type that no registered class
    // matches.
    if (!added)
        return it->second;
    const TClassInfo* best = nullptr;
    int bestDepth = -1;
    for (const auto& c : classes_) {
        if (!c->is || !c->is(object))
            continue;
        // Depth counts parents: a class whose parent has no parent has depth 1. The deepest class
        // whose is() accepts the object wins. On equal depth the class registered first stays,
        // because the test is strictly greater.
        int depth = 0;
        for (const TClassInfo* p = c->parent; p; p = p->parent)
            ++depth;
        if (depth > bestDepth) {
            best = c.get();
            bestDepth = depth;
        }
    }
    it->second = best;
    return best;
}

bool HasStringProperty(const TObject* object, std::string_view name)
{
    // A null object, or one whose type matches no registered class, reports no property.
    const TClassInfo* info = object ? TClassRegistry::Instance().ClassOf(object) : nullptr;
    return info && info->FindString(name);
}

bool GetStringProperty(const TObject* object, std::string_view name, std::string& value)
{
    const TClassInfo* info = object ? TClassRegistry::Instance().ClassOf(object) : nullptr;
    const TStringProperty* p = info ? info->FindString(name) : nullptr;
    if (!p)
        return false;
    // The accessor comes from the object's most derived registered class or one of its parents,
    // found through ClassOf and FindString's parent walk.
    value = p->get(*object);
    return true;
}

bool SetStringProperty(TObject* object, std::string_view name, const std::string& value)
{
    const TClassInfo* info = object ? TClassRegistry::Instance().ClassOf(object) : nullptr;
    const TStringProperty* p = info ? info->FindString(name) : nullptr;
    if (!p)
        return false;
    p->set(*object, value);
    return true;
}

// ---------------------------------------------------------------- the reader

struct TFormReader::Parser {
    TFormReader& reader;
    std::string_view src;
    std::size_t pos = 0;
    int line = 1;
    Token tok;

    // Reads the first token at once, so tok always holds the next unconsumed token and every
    // reading method starts by looking at it.
    Parser(TFormReader& r, std::string_view text) : reader(r), src(text) { Next(); }

    // Error throws, so callers never continue after Fail; the line reported is that of the current
    // token.
    [[noreturn]] void Fail(const std::string& what) const { reader.Error(tok.line, what); }

    void SkipBlanks()
    {
        while (pos < src.size()) {
            char c = src[pos];
            if (c == '\n') {
                ++line;
                ++pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos;
            } else if (c == '#' || (c == '/' && pos + 1 < src.size() && src[pos + 1] == '/')) {
                while (pos < src.size() && src[pos] != '\n')
                    ++pos;
            } else {
                break;
            }
        }
    }

    void Next()
    {
        SkipBlanks();
        tok = Token{};
        // The line is taken after blanks are skipped, so it is the line the token starts on.
        tok.line = line;
        // At the end of the text the token stays End with empty text.
        if (pos >= src.size())
            return;
        char c = src[pos];
        auto single = [&](Tok k) {
            tok.kind = k;
            tok.text = std::string(1, c);
            ++pos;
        };
        switch (c) {
        case ':': return single(Tok::Colon);
        case '=': return single(Tok::Equals);
        case '{': return single(Tok::LBrace);
        case '}': return single(Tok::RBrace);
        case '[': return single(Tok::LBracket);
        case ']': return single(Tok::RBracket);
        case ',': return single(Tok::Comma);
        case ';': return single(Tok::Semicolon);
        case '"': return ReadString();
        default: break;
        }
        // A minus sign or $ always starts a number, so a lone "-" fails in ReadNumber as a bad
        // number.
        if (c == '-' || c == '$' || std::isdigit(static_cast<unsigned char>(c)))
            return ReadNumber();
        // Names may contain dots after the first character, so "Font.Color" is read as one name
        // and looked up as one property.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = pos;
            while (pos < src.size() &&
                   (std::isalnum(static_cast<unsigned char>(src[pos])) || src[pos] == '_' || src[pos] == '.'))
                ++pos;
            tok.kind = Tok::Ident;
            tok.text = std::string(src.substr(start, pos - start));
            return;
        }
        reader.Error(line, std::string("unexpected character \"") + c + "\"");
    }

    void ReadString()
    {
        // Skips the opening quote. tok.line was set in Next, so errors point at the line where the
        // string began.
        ++pos;
        std::string utf8;
        for (;;) {
            // A string must close on its own line; longer text is written as adjacent strings,
            // which ReadValue joins.
            if (pos >= src.size() || src[pos] == '\n')
                reader.Error(tok.line, "unterminated string");
            char c = src[pos++];
            if (c == '"')
                break;
            if (c == '\\') {
                if (pos >= src.size())
                    reader.Error(tok.line, "unterminated string");
                char e = src[pos++];
                switch (e) {
                // \n stands for a Windows line break, two characters.
                case 'n': utf8 += "\r\n"; break;
                case 't': utf8 += '\t'; break;
                case '"': utf8 += '"'; break;
                case '\\': utf8 += '\\'; break;
                default: reader.Error(tok.line, std::string("unknown escape \\") + e);
                }
                continue;
            }
            utf8 += c;
        }
        tok.kind = Tok::String;
        // Descriptions are UTF-8 files; the program's text is Windows-1251.
        tok.text = cp1251::FromUtf8(utf8);
    }

    void ReadNumber()
    {
        std::size_t start = pos;
        bool negative = false;
        if (src[pos] == '-') {
            negative = true;
            ++pos;
        }
        int base = 10;
        if (pos < src.size() && src[pos] == '$') {
            base = 16;
            ++pos;
        } else if (pos + 1 < src.size() && src[pos] == '0' && (src[pos + 1] == 'x' || src[pos + 1] == 'X')) {
            base = 16;
            pos += 2;
        }
        unsigned long long value = 0;
        std::size_t digits = 0;
        while (pos < src.size()) {
            const int d = HexDigitValue(src[pos]);
            // A character that is no digit of the base ends the number, and the next token starts
            // there.
            if (d < 0 || d >= base)
                break;
            value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            // Checked after each digit, so no value above 32 bits is kept. The quoted text
            // includes the digit that overflowed.
            if (value > 0xFFFFFFFFull)
                reader.Error(line, "number too large: " + std::string(src.substr(start, pos - start + 1)));
            ++digits;
            ++pos;
        }
        // The message quotes one character past what was read, to show what stopped the number.
        if (digits == 0)
            reader.Error(line, "bad number " + std::string(src.substr(start, pos - start + 1)));
        tok.kind = Tok::Number;
        // Hexadecimal numbers are 32-bit patterns ($80000005 is a negative system colour).
        long long v = base == 16 ? static_cast<long long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)))
                                 : static_cast<long long>(value);
        // Worked example: "$80000005" gives 0x80000005, which as a signed 32-bit value is
        // -2147483643, and "-$10" gives -16. Decimal "4294967295" stays positive, since only base
        // 16 is narrowed.
        tok.number = negative ? -v : v;
        tok.text = std::string(src.substr(start, pos - start));
    }

    // Consumes the current token only when it has the wanted kind, returns it, and leaves the
    // following token in tok.
    Token Expect(Tok kind)
    {
        if (tok.kind != kind)
            Fail(std::string("expected ") + TokName(kind) + ", found " +
                 (tok.text.empty() ? TokName(tok.kind) : "\"" + tok.text + "\""));
        Token t = tok;
        Next();
        return t;
    }

    // Semicolons and commas between entries are optional and may repeat.
    void SkipSeparators()
    {
        while (tok.kind == Tok::Semicolon || tok.kind == Tok::Comma)
            Next();
    }

    TFormValue ReadValue()
    {
        TFormValue v;
        // The value records its line and reader so that a later failed conversion reports its
        // position in the file.
        v.line = tok.line;
        v.reader = &reader;
        switch (tok.kind) {
        case Tok::String:
            v.kind = TFormValue::Kind::String;
            v.text = tok.text;
            Next();
            // Adjacent strings join ("first line\n" "second line").
            while (tok.kind == Tok::String) {
                v.text += tok.text;
                Next();
            }
            return v;
        case Tok::Number:
            v.kind = TFormValue::Kind::Number;
            v.number = tok.number;
            v.text = tok.text;
            Next();
            return v;
        case Tok::Ident:
            v.kind = TFormValue::Kind::Ident;
            v.text = tok.text;
            Next();
            return v;
        case Tok::LBracket:
            v.kind = TFormValue::Kind::List;
            Next();
            // An empty list [] and a trailing comma, as in [a, b,], are both accepted. Lists may
            // nest, because each item is read by ReadValue. Reaching the end of the text inside a
            // list fails with "expected a value".
            while (tok.kind != Tok::RBracket) {
                v.items.push_back(ReadValue());
                if (tok.kind == Tok::Comma)
                    Next();
                else if (tok.kind != Tok::RBracket)
                    Fail("expected \",\" or \"]\" in a list");
            }
            Next();
            return v;
        default: Fail(std::string("expected a value, found ") + TokName(tok.kind));
        }
    }

    void SetProperty(TObject& target, const TClassInfo& info, const std::string& className, const Token& name)
    {
        // The setter is looked up before the value is read, so an unknown property is reported at
        // its name.
        const TPropertySetter* setter = info.FindProperty(name.text);
        if (!setter)
            reader.Error(name.line, "unknown property " + name.text + " of " + className);
        TFormValue value = ReadValue();
        (*setter)(target, value, reader);
    }

    // "Panels { item { Width = 50 } item { ... } }"
    void ReadCollection(TObject& target, const TCollectionInfo& coll, const std::string& collName)
    {
        Expect(Tok::LBrace);
        SkipSeparators();
        while (tok.kind != Tok::RBrace) {
            Token item = Expect(Tok::Ident);
            if (UpperAscii(item.text) != "ITEM")
                reader.Error(item.line, "expected item in " + collName + ", found " + item.text);
            // The item is added to the owner before any of its properties are read, so each setter
            // works on an object already in the collection.
            TObject* obj = coll.add(target);
            Expect(Tok::LBrace);
            SkipSeparators();
            while (tok.kind != Tok::RBrace) {
                Token name = Expect(Tok::Ident);
                Expect(Tok::Equals);
                auto it = coll.properties.find(UpperAscii(name.text));
                if (it == coll.properties.end())
                    reader.Error(name.line, "unknown property " + name.text + " of " + collName + " items");
                TFormValue value = ReadValue();
                it->second(*obj, value, reader);
                SkipSeparators();
            }
            // Consumes the item's closing brace.
            Next();
            SkipSeparators();
        }
        Next();
    }

    // Places a child as its container wants it: controls on windowed controls, items in menus.
    static void AddChild(TComponent* parent, TComponent* child)
    {
        // A menu item is placed only under a menu or another menu item; under any other parent it
        // is left unattached. A control gets a parent only when the parent is a windowed control.
        if (auto* item = dynamic_cast<TMenuItem*>(child)) {
            if (auto* menu = dynamic_cast<TMenu*>(parent))
                menu->Items()->Add(item);
            else if (auto* parentItem = dynamic_cast<TMenuItem*>(parent))
                parentItem->Add(item);
            return;
        }
        auto* control = dynamic_cast<TControl*>(child);
        auto* container = dynamic_cast<TWinControl*>(parent);
        if (control && container)
            control->SetParent(container);
    }

    // The body of an object between its braces: properties, collections and child objects.
    void ReadBody(TComponent& target, const TClassInfo& info, const std::string& className)
    {
        Expect(Tok::LBrace);
        SkipSeparators();
        // The token after the name chooses one of three forms. Name = value sets a property, Name
        // : Class { ... } makes a child component, and Name { ... } fills a collection.
        while (tok.kind != Tok::RBrace) {
            if (tok.kind == Tok::End)
                Fail("missing \"}\" for " + className);
            Token name = Expect(Tok::Ident);
            if (tok.kind == Tok::Equals) {
                Next();
                SetProperty(target, info, className, name);
            } else if (tok.kind == Tok::Colon) {
                Next();
                ReadChild(target, name);
            } else if (tok.kind == Tok::LBrace) {
                const TCollectionInfo* coll = info.FindCollection(name.text);
                if (!coll)
                    reader.Error(name.line, "unknown property " + name.text + " of " + className);
                ReadCollection(target, *coll, name.text);
            } else {
                Fail("expected \"=\", \":\" or \"{\" after " + name.text);
            }
            SkipSeparators();
        }
        // Consumes the closing brace of this body.
        Next();
    }

    void ReadChild(TComponent& parent, const Token& name)
    {
        Token cls = Expect(Tok::Ident);
        const TClassInfo* info = TClassRegistry::Instance().Find(cls.text);
        if (!info || !info->create)
            reader.Error(cls.line, "unknown class " + cls.text);
        // Names are checked among all the form's components, not only siblings, since every
        // component is owned by the form.
        if (reader.form_.FindComponent(name.text))
            reader.Error(name.line, "duplicate component name " + name.text);
        // The owner is always the form, however deep the nesting; the visual parent is set
        // separately by AddChild.
        TComponent* child = info->create(&reader.form_);
        // Marked as loading before any property is set; ReadText later calls Loaded for it.
        child->SetLoading(true);
        try {
            child->SetName(name.text);
        } catch (const Exception& e) {
            // A naming error from SetName is rethrown with the file and line.
            reader.Error(name.line, e.Message());
        }
        AddChild(&parent, child);
        // The child's body may itself contain children, to any depth, through this recursion.
        ReadBody(*child, *info, cls.text);
    }

    void ReadRoot()
    {
        SkipSeparators();
        Token name = Expect(Tok::Ident);
        Expect(Tok::Colon);
        Token cls = Expect(Tok::Ident);
        // The form's own class is usually not registered; it reads with the properties of TForm.
        const TClassInfo* info = TClassRegistry::Instance().Find(cls.text);
        // Also falls back when the named class exists but the form object is not of that class.
        if (!info || !info->is(&reader.form_))
            info = TClassRegistry::Instance().Find("TForm");
        reader.form_.SetName(name.text);
        ReadBody(reader.form_, *info, cls.text);
        SkipSeparators();
        // Only separators may follow the form's closing brace.
        if (tok.kind != Tok::End)
            Fail("text after the end of the form");
    }
};

TFormReader::TFormReader(TForm& form, std::string fileName) : form_(form), fileName_(std::move(fileName)) {}

void TFormReader::Error(int line, const std::string& what) const
{
    // Every parse error goes through here and always throws, as "file, line N: what".
    throw EFormError(fileName_ + ", line " + std::to_string(line) + ": " + what);
}

void TFormReader::Read()
{
    // Binary mode keeps the bytes as they are; the tokenizer skips carriage returns as blanks.
    std::ifstream in(fileName_, std::ios::binary);
    if (!in)
        throw EFormError("Cannot open form description " + fileName_);
    std::ostringstream text;
    text << in.rdbuf();
    ReadText(text.str());
}

void TFormReader::ReadText(std::string_view text)
{
    // Clears actions left by an earlier read that failed before running them.
    later_.clear();
    form_.SetLoading(true);
    Parser parser(*this, text);
    parser.ReadRoot();
    // Deferred actions run only after the whole description is parsed, so references to components
    // defined further down the file resolve.
    for (auto& f : later_)
        f();
    later_.clear();
    // Every component learns that reading is over (csLoading cleared), the form last.
    for (int i = 0; i < form_.ComponentCount(); ++i)
        if (form_.Components(i)->ComponentState() & csLoading)
            form_.Components(i)->Loaded();
    form_.Loaded();
    // Fields bound by the form class point at their components now.
    for (const TForm::FieldBinding& field : form_.fields_) {
        // Each field the form class bound must name a component in the description, and its setter
        // must accept that component's class. Either failure names the file but no line.
        TComponent* c = form_.FindComponent(field.name);
        if (!c)
            throw EFormError(fileName_ + ": component " + field.name + " is missing");
        if (!field.set(c))
            throw EFormError(fileName_ + ": component " + field.name + " has the wrong class");
    }
}

TComponent* TFormReader::Component(const TFormValue& value)
{
    const std::string& name = value.AsIdent();
    // The form's own name, in any letter case, stands for the form itself, since the form is not
    // among its own components.
    if (UpperAscii(name) == UpperAscii(form_.Name()))
        return &form_;
    TComponent* c = form_.FindComponent(name);
    if (!c)
        Error(value.line, "unknown component " + name);
    return c;
}

// Finds a handler by name only; Handler then checks that its type fits the event.
const std::any* TFormReader::FindHandler(const TFormValue& value)
{
    const std::any* h = form_.FindHandler(value.AsIdent());
    if (!h)
        Error(value.line, "unknown handler " + value.text);
    return h;
}
