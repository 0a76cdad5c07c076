// The "set." and "html." methods: word lists, records, line lists, templates, files and nested runs.
#include <gtest/gtest.h>

#include "ScriptDataSupport.h"

namespace {

using scripttest::Case;

// Each row runs one script through the same DataScript and compares its printed result. The script
// text is streamed into the failure message, so a failing row names itself. Results are printed
// forms: quoted strings, "int" for integers, "error:" before a message.
TEST(SetMethods, Table)
{
    scripttest::DataScript d;
    // The (pointer, 5) constructor keeps the embedded NUL. A plain literal would end at the \0 and
    // lose the CR, LF and 0xFF bytes, and then the load, save and reload comparison below would
    // not cover binary content.
    d.folder.Write("bytes.bin", std::string("a\0\r\n\xFF", 5));
    // Line indexes count from 0. For example, 'a' CRLF 'b' with 0 set.delline leaves 'b' CRLF. An
    // out-of-range index behaves differently per method: insline appends (both 99 and -5 give a
    // trailing "x"), while delline and moveline return the text unchanged. The save-error row is
    // built from d.folder.File, so its expected text matches the folder's real path.
    const Case cases[] = {
        // Word lists.
        {"'a \"b c\" d' set.first", "'a'"},
        {"'a \"b c\" d' set.last", "'d'"},
        {"'a \"b c\" d' set.count", "int 3"},
        {"'a b c' set.left", "'b c a'"},
        {"'a b c' set.right", "'c a b'"},
        {"'a \"b c\" d' 1 set.pick", "'b c'"},
        {"'a b c' 9 set.pick", "''"},
        {"'a b c' -1 set.pick", "error: List index out of bounds (-1)"},
        {"'b C a' set.sort", "'a b C'"},
        {"'\xE5\xEB\xFC \xA8\xE6 \xC0\xF0\xE1\xF3\xE7' set.sort", "'\xC0\xF0\xE1\xF3\xE7 \xA8\xE6 \xE5\xEB\xFC'"},
        {"'a b' 'c a' set.union", "'c a b'"},
        {"'a b c' 'c a x' set.intersect", "'c a'"},
        {"'a b c' 'b' set.exclude", "'a c'"},
        // Strings and records.
        {"' a b  c ' set.pack", "'abc'"},
        {"'a,b,c' ',' set.split", "'a b c'"},
        {"'aXbxc' 'X' set.split", "'a bxc'"},
        {"'a,b' '' set.split", "'a,b'"},
        {"'x=\"1\" y=\"2\"' 'y' set.get", "'2'"},
        {"'firstname=\"a\"' 'name' set.get", "''"},
        {"'firstname=\"a\"' 'name' 'b' set.set", "'firstname=\"a\" name=\"b\"'"},
        {"'x=\"1\"' 'X' '2' set.set", "'x=\"2\"'"},
        {"'' 'x' '1' set.set", "'x=\"1\"'"},
        {"'' 'x' 'a\"b' set.set", "error: set.set value may not contain a double quote"},
        // A value without its closing quote runs to the end: that field is left alone, others are added.
        {"'a=\"1' 'A' '2' set.set", "'a=\"1'"},
        {"'b=\"1' 'a' '2' set.set", "'b=\"1 a=\"2\"'"},
        // Line lists.
        {"'a' crlf + 'b' + crlf + 'c' + :t.set :t.get 3 set.line", "''"},
        {"'a' crlf + 'b' + crlf + 'c' + :t.set :t.get 2 set.line", "'c'"},
        {"'a' crlf + 'b' + :t.set :t.get -1 set.line", "''"},
        {"'a' 'b' set.addline", "'a\r\nb'"},
        {"'a' crlf + 'b' + 'x' 99 set.insline", "'a\r\nb\r\nx\r\n'"},
        {"'a' crlf + 'b' + 'x' -5 set.insline", "'a\r\nb\r\nx\r\n'"},
        {"'a' crlf + 'b' + 'x' 0 set.insline", "'x\r\na\r\nb\r\n'"},
        {"'a' crlf + 'b' + 99 set.delline", "'a\r\nb'"},
        {"'a' crlf + 'b' + 0 set.delline", "'b\r\n'"},
        {"'a' crlf + 'b' + crlf + set.cntline", "int 2"},
        {"'' set.cntline", "int 0"},
        {"'b' crlf + 'C' + crlf + 'a' + set.sortlines", "'a\r\nb\r\nC\r\n'"},
        {"'a' crlf + 'b' + crlf + 'c' + 0 2 set.moveline", "'b\r\nc\r\na\r\n'"},
        {"'a' crlf + 'b' + 0 0 set.moveline", "'a\r\nb\r\n'"},
        {"'a' crlf + 'b' + 0 9 set.moveline", "'a\r\nb'"},
        {"'a' crlf + 'b' + -1 1 set.moveline", "'a\r\nb'"},
        // Templates.
        {"'Hello {name}, {name}' 'name' 'Bob' set.template", "'Hello {name}, Bob'"},
        {"'Hello {NAME}' 'name' 'Bob' set.template", "'Hello Bob'"},
        {"'Hello {x}' 'name' 'Bob' set.template", "'Hello {x}'"},
        {"'{begin:r}<li>{end:r}<ul>{block:r}</ul>' 'Block:r' 'ignored' set.template",
         "'{begin:r}<li>{end:r}<ul><li>{block:r}</ul>'"},
        {"'{begin:r}<li>{end:r}<ul>{block:r}{v}</ul>' set.templateclean", "'<ul></ul>'"},
        // Files.
        {"'%missing.txt' set.load", "'not found'"},
        {"'%bytes.bin' set.load '%copy.bin' set.save '%copy.bin' set.load '%bytes.bin' set.load =", "true"},
        {"'x' '%no/such/f.txt' set.save",
         "error: Cannot create file \"" + d.folder.File("no/such/f.txt") + "\". No such file or directory"},
        // HTML tags.
        {"'<P Class=X>Text</P>' html.lcase", "'<p class=x>Text</p>'"},
        {"'<p class=x>Text</p>' html.ucase", "'<P CLASS=X>Text</P>'"},
        {"'x' html.foo", "error: unrecognized HTML method html.foo"},
        {"'x' set.foo", "error: unrecognized set method set.foo"},
    };
    // EXPECT rather than ASSERT, so every row is checked even after one fails.
    for (const Case& c : cases)
        EXPECT_EQ(d.Run(c.text), c.result) << c.text;
}

TEST(SetMethods, NestedRuns)
{
    scripttest::DataScript d;
    // This host handler answers every variable lookup in the outer script with "outer" and marks
    // it handled. The rows use it to show the split: '>x.get' run directly gives 'outer', but the
    // same text inside set.do fails with "Variable x not defined", because nested runs get no host
    // events.
    d.script.onGetVariable = [](TObject*, const std::string&, Variant& value, bool& handled, std::string&) {
        value = Variant(std::string("outer"));
        handled = true;
    };
    // A nested run that leaves nothing on the stack yields null, as the empty and comment-only
    // rows show. An error inside it ends the outer script too: the trailing 7 in the division row
    // is never pushed.
    const Case cases[] = {
        {"'1 2 +' set.do", "int 3"},
        {"'' set.do", "null"},
        {"'(* nothing *)' set.do", "null"},
        {">x.get", "'outer'"},
        // The nested run has its own variables and no host events.
        {"5 :v.set ':v.get' set.do", "error: variable v not defined"},
        {"'>x.get' set.do", "error: Variable x not defined"},
        {"'$' '$inc;' + set.do", "error: onInclude handler not assigned, can not handle include file: $$inc;"},
        {"'1 0 /' set.do 7", "error: Floating point division by zero"},
        // Its data objects are its own.
        {"'v' 'f' 'k' _L.set '_L.count' set.do _L.count +", "int 1"},
        // A script that runs itself ends at the nesting bound.
        {"'%self.tav' set.load set.do", "error: scripts nested too deeply (32)"},
    };
    // The file is written before any row runs. Each load-and-do of it loads and runs itself again,
    // so the chain stops only at the nesting bound. The bound's value, 32, appears in the expected
    // message.
    d.folder.Write("self.tav", "'%self.tav' set.load set.do");
    // The same loop as in Table: every row runs, and a failure prints its script text.
    for (const Case& c : cases)
        EXPECT_EQ(d.Run(c.text), c.result) << c.text;
}

TEST(SetMethods, NestedRunEndsByTheOuterDeadline)
{
    scripttest::DataScript d;
    // 'repeat false until' loops without end inside set.do. The only way it can stop is the outer
    // script's one-second timeout reaching the nested run. The expected message therefore names
    // the outer limit.
    d.script.SetScriptTimeOut(1);
    // The deadline passes while the nested run is in progress.
    EXPECT_EQ(
        scripttest::RunToDeadline([&] { return d.Run("'repeat false until' set.do"); }, std::chrono::seconds(1), 2),
        "error: Script timed out after 1 seconds");
}

} // namespace
