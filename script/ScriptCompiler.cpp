// Token binding rules, control-word jumps and procedure resolution.
#include "script/ScriptCompiler.h"

#include <unordered_map>

#include "platform/core/Cp1251.h"
#include "platform/core/DateTime.h"
#include "platform/core/PasString.h"
#include "script/ScriptError.h"

namespace script {
namespace {

// One prefix binding rule: the token's first character picks the atom kind, and missing is the
// start of the error message, completed with the rest of the source, raised when the name or the
// method after the prefix is empty.
struct Family {
    char prefix;
    Op op;
    const char* missing;
};

// ORDER PREFIXES: tested in this order.
constexpr Family kFamilies[] = {
    {'&', Op::PagedFamily, "missing paged file method specifier near "},
    {'?', Op::XmlFamily, "missing xml method specifier near "},
    {'_', Op::DsoFamily, "missing data source method specifier near "},
    {')', Op::SystemVar, "missing system method specifier near "},
    {'>', Op::ExternalVar, "missing external variable method specifier near "},
    {':', Op::InternalVar, "missing internal variable method specifier near "},
    {'^', Op::ObjectVar, "missing object variable method specifier near "},
};

// Binds tokens strictly in source order, so a call only finds procedures defined earlier in the
// text. open_ holds the indexes of the "if", "else" and "repeat" atoms still waiting for their
// closer, whose targets are patched through those indexes.
class Compiler {
public:
    explicit Compiler(Program& program) : program_(program) {}

    void Run(std::string_view source)
    {
        // Counting the tokens first spares the atom list its regrowth on long scripts.
        size_t count = 0;
        try {
            TokenReader counter(source);
            std::string_view token;
            while (counter.GetToken(token))
                ++count;
        } catch (const EtavScriptError&) {
            // The binding pass below raises it at the right place.
        }
        // If counting stopped at a lexer error, count covers only the tokens before it. The
        // binding pass then raises the same error at that token.
        program_.atoms.reserve(count);
        TokenReader reader(source);
        std::string_view token;
        while (reader.GetToken(token))
            Bind(token, reader.Rest());
        // Runs after every token is bound, because a definition's target depends on the return
        // atom that follows its body.
        ResolveDefinitions();
    }

private:
    Program& program_;
    std::vector<std::int32_t> open_;                           // the nesting stack of control words
    std::unordered_map<std::string, std::int32_t> procedures_; // upper-cased name -> body start
    std::unordered_map<std::string, std::int32_t> slots_;      // upper-cased variable name -> slot

    // Returns the new atom's index rather than a reference, since a later push_back may move the
    // atoms.
    std::int32_t Add(TAtom atom)
    {
        program_.atoms.push_back(std::move(atom));
        return static_cast<std::int32_t>(program_.atoms.size() - 1);
    }

    std::int32_t AddOp(Op op)
    {
        TAtom a;
        a.op = op;
        return Add(std::move(a));
    }

    void OpenPush(std::int32_t index)
    {
        // The limit applies to control words open at once, not to the total number of them.
        if (static_cast<int>(open_.size()) >= kMaxNesting)
            throw EtavScriptError("return stack overflow");
        open_.push_back(index);
    }

    std::int32_t OpenPop()
    {
        if (open_.empty())
            throw EtavScriptError("return stack underflow");
        const std::int32_t i = open_.back();
        open_.pop_back();
        return i;
    }

    void Keyword(Op op)
    {
        switch (op) {
        // The target stays at kEndOfProgram unless an "else" or "endif" closes this "if" and
        // patches it.
        case Op::If: {
            const std::int32_t i = AddOp(op);
            program_.atoms[static_cast<size_t>(i)].target = kEndOfProgram;
            OpenPush(i);
            break;
        }
        // The opener continues just past this "else", and the "else" becomes the open word that
        // "endif" will patch. Example: with atoms 0 "if", 1 A, 2 "else", 3 B, 4 "endif", the "if"
        // gets target 3 and the "else" gets target 5.
        case Op::Else: {
            const std::int32_t i = AddOp(op);
            program_.atoms[static_cast<size_t>(i)].target = kEndOfProgram;
            const std::int32_t opener = OpenPop();
            OpenPush(i);
            program_.atoms[static_cast<size_t>(opener)].target = i + 1;
            break;
        }
        case Op::Endif: {
            const std::int32_t i = AddOp(op);
            const std::int32_t opener = OpenPop();
            program_.atoms[static_cast<size_t>(opener)].target = i + 1;
            break;
        }
        case Op::Repeat: OpenPush(AddOp(op)); break;
        // Pops before adding, so an unmatched "until" fails with no atom added. The target is the
        // "repeat" atom itself, and each loop round jumps back there.
        case Op::Until: {
            const std::int32_t opener = OpenPop();
            const std::int32_t i = AddOp(op);
            program_.atoms[static_cast<size_t>(i)].target = opener;
            break;
        }
        default: AddOp(op); break;
        }
    }

    void Literal(Variant value)
    {
        TAtom a;
        a.op = Op::Push;
        a.value = std::move(value);
        Add(std::move(a));
    }

    // Names match case-insensitively. The slot is the order of first appearance, and the first
    // spelling is the one kept. Example: ":Count.get" and then ":COUNT.inc" both get slot 0,
    // listed as "Count".
    std::int32_t SlotOf(std::string_view name)
    {
        auto [it, added] = slots_.emplace(cp1251::ToUpper(name), static_cast<std::int32_t>(slots_.size()));
        if (added)
            program_.variableNames.emplace_back(name);
        return it->second;
    }

    // The rules are tested in the numbered order and the first match wins. rest is the unread
    // source after the token, used only in error messages.
    void Bind(std::string_view token, std::string_view rest)
    {
        // 1. Keywords (exact).
        if (const auto op = FindKeyword(token)) {
            Keyword(*op);
            return;
        }
        // 2. Block literal.
        if (token.front() == '[') {
            // Drops the first and last characters, the brackets, and keeps the inside as a string
            // value.
            Literal(Variant(std::string(token.substr(1, token.size() - 2))));
            return;
        }
        // 3. Definition.
        if (token.back() == '=') {
            TAtom a;
            a.op = Op::Define;
            a.name = std::string(token.substr(0, token.size() - 1));
            const std::int32_t i = Add(std::move(a));
            const std::string& name = program_.atoms[static_cast<size_t>(i)].name;
            // emplace leaves an existing key alone, so calls bind to the first definition of a
            // name. program_.procedures still records every definition.
            procedures_.emplace(cp1251::ToUpper(name), i + 1); // a later definition is never found
            program_.procedures.emplace_back(name, i + 1);
            return;
        }
        // 4, 5. The set and html families.
        if (token.starts_with("set.") || token.starts_with("html.")) {
            const bool isSet = token.starts_with("set.");
            TAtom a;
            a.op = isSet ? Op::SetFamily : Op::HtmlFamily;
            a.name = isSet ? "set" : "html";
            a.method = std::string(token.substr(isSet ? 4 : 5));
            if (a.method.empty())
                throw EtavScriptError(
                    std::string(isSet ? "missing set method specifier near " : "missing html method specifier near ") +
                    std::string(rest));
            Add(std::move(a));
            return;
        }
        // 6. Prefix families.
        if (token.size() > 1) {
            for (const Family& f : kFamilies) {
                if (token.front() != f.prefix)
                    continue;
                const size_t dot = token.find('.');
                // dot < 2 means the name is empty, and a trailing dot means the method is empty.
                // Only the first dot splits the token, so ":a.b.c" has the name "a" and the method
                // "b.c".
                if (dot == std::string_view::npos || dot < 2 || dot + 1 == token.size())
                    throw EtavScriptError(std::string(f.missing) + std::string(rest));
                TAtom a;
                a.op = f.op;
                a.name = std::string(token.substr(1, dot - 1));
                a.method = std::string(token.substr(dot + 1));
                // Only internal variables are classified and given a slot. The other families keep
                // their method as text alone.
                if (f.op == Op::InternalVar) {
                    a.varMethod = ClassifyVarMethod(a.method);
                    a.slot = SlotOf(a.name);
                }
                Add(std::move(a));
                return;
            }
        }
        // 7. Parameter.
        if (token.size() > 1 && token.front() == '%') {
            TAtom a;
            a.op = Op::Param;
            a.name = std::string(token.substr(1));
            Add(std::move(a));
            return;
        }
        // 8. String literal.
        if (token.front() == '"' || token.front() == '\'') {
            Literal(Variant(std::string(token.substr(1, token.size() - 2))));
            return;
        }
        // 9-11. Integer, real and date literals.
        int i = 0;
        if (TryStrToInt(token, i)) {
            Literal(Variant(i));
            return;
        }
        double d = 0;
        if (TryStrToFloat(token, d)) {
            Literal(Variant(d));
            return;
        }
        TDateTime date = 0;
        if (TryStrToDate(token, date)) {
            Literal(Variant::FromDate(date));
            return;
        }
        // 12. Procedure call.
        const auto it = procedures_.find(cp1251::ToUpper(token));
        if (it == procedures_.end())
            throw EtavScriptError("undefined word \"" + std::string(token) + "\" near " + std::string(rest));
        TAtom a;
        a.op = Op::Call;
        a.name = std::string(token);
        a.target = it->second;
        Add(std::move(a));
    }

    // A definition reached by straight flow skips past the next ";" atom (bodies do not nest).
    void ResolveDefinitions()
    {
        auto& atoms = program_.atoms;
        std::int32_t after = static_cast<std::int32_t>(atoms.size());
        for (size_t i = atoms.size(); i-- > 0;) {
            if (atoms[i].op == Op::Return)
                after = static_cast<std::int32_t>(i + 1);
            else if (atoms[i].op == Op::Define)
                atoms[i].target = after;
        }
    }
};

} // namespace

void CompileScript(std::string_view text, const PrepareOptions& options, std::vector<std::string>& includes,
                   Program& program)
{
    // Clears the program first, so that after a failure it holds only the atoms bound before it.
    // FuseAtoms runs only when compiling succeeds.
    program.Clear();
    includes.clear();
    const std::string source = PrepareSource(text, options, includes);
    Compiler(program).Run(source);
    FuseAtoms(program);
}

} // namespace script
