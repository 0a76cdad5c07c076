// The host families: external variables ">", system values ")", object properties "^" and "%" parameters.
#include "platform/core/PasString.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptWords.h"
#include "script/tavScript.h"

namespace script {
namespace {

void External(ScriptState& s, const TAtom& a)
{
    TtavScript& self = s.owner;
    if (a.method == "set") {
        // The value is popped before the listener test, so the stack is the same with or without a
        // listener.
        Variant value = s.Pop();
        if (!self.onSetVariable)
            return; // nobody listens: the value is dropped
        // The handler accepts by setting handled. Otherwise the error text, which starts as the
        // default here and may be replaced by the handler, is raised.
        bool handled = false;
        std::string error = "can not assign variable " + a.name;
        self.onSetVariable(&self, a.name, value, handled, error);
        if (!handled)
            throw EtavScriptError(error);
    } else if (a.method == "get") {
        Variant value;
        bool handled = false;
        std::string error = "Variable " + a.name + " not defined";
        // With no handler, handled stays false and the default "not defined" error is raised. A
        // set with no handler, by contrast, passes silently.
        if (self.onGetVariable)
            self.onGetVariable(&self, a.name, value, handled, error);
        if (!handled)
            throw EtavScriptError(error);
        s.Push(std::move(value));
    } else {
        throw EtavScriptError("unrecognize external variable method " + a.name + "." + a.method);
    }
}

void System(ScriptState& s, const TAtom& a)
{
    TtavScript& self = s.owner;
    if (a.method == "set") {
        // Unlike an external set, a system set reads the value with Top and does not pop it.
        const Variant value = s.Top(); // stays on the stack
        if (!self.onSetSystem)
            return;
        bool handled = false;
        std::string error = "can not assign System " + a.name;
        self.onSetSystem(&self, a.name, value, handled, error);
        if (!handled)
            throw EtavScriptError(error);
    } else if (a.method == "get") {
        // A system get pops a prompt string and hands it to the handler along with the name.
        const std::string prompt = s.Pop().AsString();
        Variant value;
        bool handled = false;
        std::string error = "System " + a.name + " not defined";
        if (self.onGetSystem)
            self.onGetSystem(&self, a.name, prompt, value, handled, error);
        if (!handled)
            throw EtavScriptError(error);
        s.Push(std::move(value));
    } else {
        throw EtavScriptError("unrecognize system method " + a.name + "." + a.method);
    }
}

void Object(ScriptState& s, const TAtom& a)
{
    TtavScript& self = s.owner;
    // The method splits at its first dot. For example, "get.Caption" gives verb "get" and property
    // "Caption", and "set.a.b" gives verb "set" and property "a.b".
    const size_t dot = a.method.find('.');
    if (dot == std::string::npos)
        throw EtavScriptError("missing object method or property specifier in " + a.name + "." + a.method);
    const std::string verb = a.method.substr(0, dot);
    const std::string property = a.method.substr(dot + 1);
    if (verb == "set") {
        const Variant value = s.Top(); // stays on the stack
        if (!self.onSetObject)
            return;
        bool handled = false;
        std::string error = "can not assign object variable " + a.name;
        self.onSetObject(&self, a.name, property, value, handled, error);
        if (!handled)
            throw EtavScriptError(error);
    } else if (verb == "get") {
        Variant value;
        bool handled = false;
        std::string error = "Object variable " + a.name + " not defined";
        if (self.onGetObject)
            self.onGetObject(&self, a.name, property, value, handled, error);
        if (!handled)
            throw EtavScriptError(error);
        s.Push(std::move(value));
    } else {
        throw EtavScriptError("unrecognized object variable method or property " + a.name + "." + property);
    }
}

// Parameters are searched in list order with AnsiSameText, so names match regardless of letter
// case and the first of several equal names wins. No match pushes an empty string.
void Parameter(ScriptState& s, const TAtom& a)
{
    const TStringList& params = s.owner.Params();
    for (int i = 0; i < params.Count(); ++i) {
        if (AnsiSameText(params.Names(i), a.name)) {
            s.Push(Variant(params.ValueFromIndex(i)));
            return;
        }
    }
    s.Push(Variant(std::string()));
}

} // namespace

void HostFamily(ScriptState& s, const TAtom& a)
{
    // Ops outside the four host families do nothing here.
    switch (a.op) {
    case Op::ExternalVar: External(s, a); break;
    case Op::SystemVar: System(s, a); break;
    case Op::ObjectVar: Object(s, a); break;
    case Op::Param: Parameter(s, a); break;
    default: break;
    }
}

[[noreturn]] void UnavailableWord(ScriptState&, const TAtom& a)
{
    // The token is rebuilt as the op's name, then "name." unless the op is the set or html family
    // (whose tokens carry no name), then the method.
    std::string token(OpName(a.op));
    if (!a.name.empty() && a.op != Op::SetFamily && a.op != Op::HtmlFamily)
        token += a.name + ".";
    token += a.method;
    throw EtavScriptError("word not available in this build: " + token);
}

} // namespace script
