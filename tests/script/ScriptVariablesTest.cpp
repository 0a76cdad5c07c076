// The variable families through a test host: internal arrays, host variables, system values,
// object properties and parameters, with every answer a host can give.
#include <gtest/gtest.h>

#include <map>

#include "ScriptTestSupport.h"

namespace {

using scripttest::Case;

// Each row runs its script by itself and compares the printed type and value, or the error text. A
// variable set in one row is unknown in the next, as the bare ":x.1+" row shows. setsize[] makes
// an array of nulls indexed 0 to size-1, which a plain get does not read. split cuts at commas and
// blanks, keeps an empty field between two commas and turns a doubled quote into one.
TEST(ScriptVariables, InternalMethods)
{
    // Worked rows: 10 minus 4 is 6, then times 3 gives 18. Division gives a real, so 10/4 is 2.5.
    // ":x.1+" on 2147483647 leaves the integer range and turns real. ":x.1-?0" decrements and
    // pushes whether the result is zero, so from 1 it gives true and leaves x at 0. "[1+]" adds
    // one to the bracketed integer and drops what follows the "]".
    const Case cases[] = {
        {":x.get", "error: variable x not defined"},
        {"1 :x.set :x.1+ :x.1+ :x.get", "int 3"},
        {"1 :x.set :X.1+ :x.get", "int 2"}, // one variable whatever the case
        {"1 :x.set :x.1-?0", "true"},
        {"1 :x.set :x.1-?0 drop :x.get", "int 0"},
        {"5 :x.set :x.1-?0", "false"},
        {"'abc' :x.set 'def' :x.+ :x.get", "'abcdef'"},
        {"10 :x.set 4 :x.- 3 :x.* :x.get", "int 18"},
        {"10 :x.set 4 :x./ :x.get", "real 2.5"},
        {"7 :x.set :x.-- :x.get", "int -7"},
        {"2147483647 :x.set :x.1+ :x.get", "real 2147483648"},
        {":x.1+", "error: variable x not defined"},
        {"1 :x.foo", "error: unrecognize internal variable method x.foo"},
        {"'item[5]' :x.set :x.[1+]", "'item[6]'"},
        {"'item[5]tail' :x.set :x.[1+] drop :x.get", "'item[6]'"},
        {"'item[x]' :x.set :x.[1+]", "error: Increment Index: expected integer between \"[..]\" in item[x]"},
        {"'item' :x.set :x.[1+]", "error: Increment Index: \"[\" expected in item"},
        {"'item[3' :x.set :x.[1+]", "error: Increment Index: \"]\" expected in item[3"},
        {"'a]b[' :x.set :x.[1+]", "error: Increment Index: expected integer between \"[..]\" in a]b["},
        {"'a[2147483647]' :x.set :x.[1+]", "'a[2147483648]'"},
        {"3 :a.setsize[] 2 :a.get[]", "null"},
        {"3 :a.setsize[] :a.getsize[]", "int 3"},
        {"3 :a.setsize[] 3 :a.get[]", "error: variable a array get index out of range 3"},
        {"3 :a.setsize[] -1 :a.get[]", "error: variable a array get index out of range -1"},
        {"3 :a.setsize[] 'v' -1 :a.set[]", "error: variable a array get index out of range -1"},
        {"3 :a.setsize[] 'v' 2 :a.set[] 2 :a.get[]", "'v'"},
        {"3 :a.setsize[] :a.get", "error: variable a not defined"},
        {"'v' 0 :a.set[]", "error: variable a not defined"},
        {"0 :a.setsize[]", "error: variable a array size out of range 0"},
        {"1 :a.set -4 :a.setsize[]", "error: variable a array size out of range -4"},
        {"2000000000 :a.setsize[]", "error: variable a array size out of range 2000000000"},
        {"'a,b c' :a.split[] :a.getsize[]", "int 3"},
        {"'a,b c' :a.split[] 2 :a.get[]", "'c'"},
        {"'a,,b' :a.split[] :a.getsize[]", "int 3"},
        {"'a,,b' :a.split[] 1 :a.get[]", "''"},
        {"'\"x\"\"y\",z' :a.split[] 0 :a.get[]", "'x\"y'"},
        {"'\"x\"\"y\",z' :a.split[] 1 :a.get[]", "'z'"},
        {"'' :a.split[]", "error: internal variable a can not split empty string"},
        {"'  ' :a.split[]", "error: internal variable a can not split empty string"},
        {"'a' :a.split[]", "null"},                              // split pushes nothing
        {"1 :\xC0\xC1.set :\xE0\xE1.1+ :\xC0\xE1.get", "int 2"}, // Cyrillic names ignore case too
        {"\xEA\xE2= 3 ; \xCA\xC2", "int 3"},
    };
    // Streaming the script text into each failure makes a failing row name itself.
    for (const Case& c : cases)
        EXPECT_EQ(scripttest::Run(c.text), c.result) << c.text;
}

// A host with a table of variables, system values and object properties; names starting with "no"
// are refused, "bad" is refused with its own text and "boom" throws.
class Host : public ::testing::Test {
protected:
    // The fixture has one script object per test, so the wired handlers and added parameters hold
    // for every R call in that test.
    TtavScript s;
    // The host's store is read by Answer and written by Take. Object properties are kept under the
    // joined name, such as "doc.size".
    std::map<std::string, Variant> vars;
    // This holds the prompt of the latest system read; HandledRefusedAndThrowing checks it after
    // its table.
    std::string lastPrompt;

    // The first check that matches ends the method. "boom" throws, and "bad" sets the error text
    // with handled left false. A name starting with "no" ("nov", "noo", "nos") leaves both
    // untouched, so the script reports it undefined or unassignable. Any other served name missing
    // from vars yields itself in angle brackets, so "sys" gives '<sys>'.
    void Answer(const std::string& name, Variant& value, bool& handled, std::string& error)
    {
        if (name == "boom")
            throw Exception("host failure");
        if (name == "bad") {
            error = "refused by host";
            return;
        }
        if (name.starts_with("no"))
            return;
        if (name == "unset") {
            handled = true; // answered without a value: Unassigned
            return;
        }
        // count is tested first so that operator[] never adds a missing name to vars.
        value = vars.count(name) ? vars[name] : Variant(std::string("<" + name + ">"));
        handled = true;
    }
    // Answer acts as the permission check: only a name it marks handled is stored. A "no" name
    // stays refused, "bad" keeps its error, and "boom" throws before anything is stored.
    void Take(const std::string& name, const Variant& value, bool& handled, std::string& error)
    {
        Variant ignored;
        Answer(name, ignored, handled, error);
        if (handled)
            vars[name] = value;
    }
    // Object handlers join object and member with a dot, so ^doc.get.title.text asks for
    // "doc.title.text". WithoutHandlers never calls this, so its handlers stay empty.
    void WireAll()
    {
        s.onGetVariable = [this](TObject*, const std::string& n, Variant& v, bool& h, std::string& e) {
            Answer(n, v, h, e);
        };
        s.onSetVariable = [this](TObject*, const std::string& n, const Variant& v, bool& h, std::string& e) {
            Take(n, v, h, e);
        };
        s.onGetSystem = [this](TObject*, const std::string& n, const std::string& p, Variant& v, bool& h,
                               std::string& e) {
            lastPrompt = p;
            Answer(n, v, h, e);
        };
        s.onSetSystem = [this](TObject*, const std::string& n, const Variant& v, bool& h, std::string& e) {
            Take(n, v, h, e);
        };
        s.onGetObject = [this](TObject*, const std::string& o, const std::string& m, Variant& v, bool& h,
                               std::string& e) { Answer(o + "." + m, v, h, e); };
        s.onSetObject = [this](TObject*, const std::string& o, const std::string& m, const Variant& v, bool& h,
                               std::string& e) { Take(o + "." + m, v, h, e); };
    }
    // R runs the text on this fixture's script, so its handlers and parameters apply.
    std::string R(const std::string& text) { return scripttest::Run(s, text); }
};

// With no handler, every read of an external, system or object variable reports it undefined.
// Writes differ by family, and an unknown method is named in its own error.
TEST_F(Host, WithoutHandlers)
{
    const Case cases[] = {
        {">v.get", "error: Variable v not defined"},
        {"1 >v.set", "null"}, // dropped silently, and consumed
        {"'p' )s.get", "error: System s not defined"},
        {"1 )s.set", "int 1"}, // left on the stack
        {"^o.get.p", "error: Object variable o not defined"},
        {"1 ^o.set.p", "int 1"},
        {"^o.m", "error: missing object method or property specifier in o.m"},
        {"^o.put.p", "error: unrecognized object variable method or property o.p"},
        {">v.put", "error: unrecognize external variable method v.put"},
        {")s.put", "error: unrecognize system method s.put"},
        {"%missing", "''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R(c.text), c.result) << c.text;
}

// "7 >w.set" reaches Take, which stores 7 under "w", and ">w.get" reads it back. "9 ^doc.set.size"
// stores under "doc.size", which is checked at the end. A handled answer without a value is
// unassigned, and comparing or adding to it fails.
TEST_F(Host, HandledRefusedAndThrowing)
{
    WireAll();
    vars["v"] = Variant(5);
    const Case cases[] = {
        {">v.get", "int 5"},
        {"7 >w.set >w.get", "int 7"},
        {"7 >w.set", "null"},
        {">nov.get", "error: Variable nov not defined"},
        {"1 >nov.set", "error: can not assign variable nov"},
        {">bad.get", "error: refused by host"},
        {"1 >bad.set", "error: refused by host"},
        {">boom.get", "error: host failure"},
        {"'which?' )sys.get", "'<sys>'"},
        {"3 )sys.set", "int 3"},
        {"'x' )nos.get", "error: System nos not defined"},
        {"1 )nos.set", "error: can not assign System nos"},
        {"1 )bad.set", "error: refused by host"},
        {"^doc.get.title.text", "'<doc.title.text>'"},
        {"9 ^doc.set.size", "int 9"},
        {"^noo.get.p", "error: Object variable noo not defined"},
        {"1 ^noo.set.p", "error: can not assign object variable noo"},
        {"1 ^boom.set.p", "int 1"},
        {">unset.get", "unassigned"},
        {">unset.get 1 =", "error: Invalid variant operation"},
        {">unset.get 1 +", "error: Invalid variant operation"}, // the host is asked about "boom.p", which it serves
    };
    for (const Case& c : cases)
        EXPECT_EQ(R(c.text), c.result) << c.text;
    // The result is not checked; the run only has to reach the handler so the prompt gets
    // recorded.
    R("'Your name?' )ask.get");
    EXPECT_EQ(lastPrompt, "Your name?");
    EXPECT_EQ(vars["doc.size"].AsInteger(), 9);
}

// Storing Null into x leaves x undefined, yet Null itself still compares below 0.
TEST(ScriptVariables, NullValueIsUndefined)
{
    TtavScript s; // the platform services: the colour dialog answers "cancelled" (Null)
    EXPECT_EQ(scripttest::Run(s, "dlgcolor :x.set :x.get"), "error: variable x not defined");
    EXPECT_EQ(scripttest::Run(s, "dlgcolor 0 <"), "true");
}

// Parameter names ignore case and the first matching entry wins, so %NAME finds the first entry
// rather than "name=second". An empty value and an absent name both give ''.
TEST_F(Host, Parameters)
{
    s.Params().Add("Name=Kovra");
    s.Params().Add("name=second");
    s.Params().Add("empty=");
    EXPECT_EQ(R("%NAME"), "'Kovra'");
    EXPECT_EQ(R("%empty"), "''");
    EXPECT_EQ(R("%other"), "''");
}

} // namespace
