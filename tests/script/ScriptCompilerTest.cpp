// The compiler by its listings: binding rules, literals, jumps, includes, comments and error texts.
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

using scripttest::Listing;

namespace {

using scripttest::Case;

// Each case compiles its text and compares the whole listing, one "index: instruction" line per
// step. Jumps show their target index, or "end" when nothing closes them. In "true if 1 else 2
// endif" the if at 1 jumps to 4, past the else, and the else at 3 jumps to 6, past endif at 5.
TEST(ScriptCompiler, BindingRulesAndLiterals)
{
    // Calls such as "3 SQ" reach the definition "sq=" whatever the letter case, while keywords are
    // case-sensitive (see "DUP" in ErrorTexts). A definition compiles to a jump over its own body:
    // "define sq -> 4" skips the steps 1 to 3.
    const Case cases[] = {
        {"", ""},
        {"  (* only a comment *)  \r\n ", ""},
        {"1 2", "0: push int 1\n1: push int 2\n"},
        {"12 -5 +7 $1F xff 0x10 0X10 010",
         "0: push int 12\n1: push int -5\n2: push int 7\n3: push int 31\n"
         "4: push int 255\n5: push int 16\n6: push int 16\n7: push int 10\n"},
        {"1.5 1e3", "0: push real 1.5\n1: push real 1000\n"},
        // The edges of the 32-bit range; past them a number is a real.
        {"2147483647 -2147483648 $7FFFFFFF 2147483648 -2147483649 1e308",
         "0: push int 2147483647\n1: push int -2147483648\n2: push int 2147483647\n"
         "3: push real 2147483648\n4: push real -2147483649\n5: push real 1E308\n"},
        {"$FFFFFFFF -0 .5 5. 1E-2", // all 32 bits in hexadecimal are a negative number
         "0: push int -1\n1: push int 0\n2: push real 0.5\n3: push real 5\n4: push real 0.01\n"},
        {"'' \"\" []", "0: push ''\n1: push ''\n2: push ''\n"},
        {"(**)1(*a(*b*)2", "0: push int 12\n"}, // comments do not nest
        {"2024-03-31 2024/3/31", "0: push date 45382\n1: push date 45382\n"},
        {"\"a 'b'\" 'c \"d\"' [x 'y' \"z\"]", "0: push 'a 'b''\n1: push 'c \"d\"'\n2: push 'x 'y' \"z\"'\n"},
        {"'a'1", "0: push 'a'\n1: push int 1\n"}, // the closing quote ends the token
        {"1(*x*)2", "0: push int 12\n"},          // a comment joins its neighbours
        {"'x (* y *) z'", "0: push 'x  z'\n"},    // comments ignore quotes
        {"(*) 5", "0: push int 5\n"},             // "(*)" is a whole comment
        {"((*x*)*y*) 3", "0: push int 3\n"},      // "(" left over pairs with "*"
        {"1\r\n2", "0: push int 1\n1: push int 2\n"},
        {"dup ^ --", "0: dup\n1: ^\n2: --\n"},
        {":x.get :X.set[] >v.set )s.get ^o.set.p.q %p",
         "0: :x.get\n1: :X.set[]\n2: >v.set\n3: )s.get\n"
         "4: ^o.set.p.q\n5: % p\n"},
        {"?t.a.b _d.get &f.open set.do html.tags", "0: ?t.a.b\n1: _d.get\n2: &f.open\n3: set.do\n4: html.tags\n"},
        {"true if 1 else 2 endif", "0: true\n1: if -> 4\n2: push int 1\n3: else -> 6\n4: push int 2\n5: endif\n"},
        {"repeat false until", "0: repeat\n1: false\n2: until -> 0\n"},
        {"true if 1", "0: true\n1: if -> end\n2: push int 1\n"}, // never closed: jumps to the end
        {"sq= dup * ; 3 SQ", "0: define sq -> 4\n1: dup\n2: *\n3: ;\n4: push int 3\n5: call SQ -> 1\n"},
        {"f= f ; f", "0: define f -> 3\n1: call f -> 1\n2: ;\n3: call f -> 1\n"}, // recursion
        {"nan= 1 ; nan inf= 2 ; inf",
         "0: define nan -> 3\n1: push int 1\n2: ;\n3: call nan -> 1\n"
         "4: define inf -> 7\n5: push int 2\n6: ;\n7: call inf -> 5\n"},
        {"a= 1 ; a= 2 ; a",
         "0: define a -> 3\n1: push int 1\n2: ;\n3: define a -> 6\n4: push int 2\n5: ;\n"
         "6: call a -> 1\n"}, // the first definition wins
    };
    // Listing gives the listing, or "error: " and the message, so failures and successes compare
    // the same way. The source is streamed after a mismatch.
    for (const Case& c : cases)
        EXPECT_EQ(Listing(c.text), c.result) << c.text;
}

// Each message names the offending word or construct and then the rest of the source after it,
// after "near". The rest is empty when nothing follows. A closer with no open "if" or "repeat" has
// nothing to pop and reports a return stack underflow.
TEST(ScriptCompiler, ErrorTexts)
{
    const Case cases[] = {
        {"foo 1 2", "error: undefined word \"foo\" near 1 2"},
        {"DUP", "error: undefined word \"DUP\" near "},      // keywords are case-sensitive
        {"1\n2 3", "error: undefined word \"1\n2\" near 3"}, // a lone LF joins the words
        {"1\t2", "error: undefined word \"1\t2\" near "},
        {"a 1= ;", "error: undefined word \"a\" near 1= ;"}, // definition after use
        {"1 \"abc", "error: unterminated string near \"abc"},
        {"1e400 1", "error: undefined word \"1e400\" near 1"}, // too large for a real
        {"$100000000 1", "error: undefined word \"$100000000\" near 1"},
        {"0x 1", "error: undefined word \"0x\" near 1"},
        {"+-1", "error: undefined word \"+-1\" near "},
        {"1 '", "error: unterminated string near '"},
        {"1 \"a' 2", "error: unterminated string near \"a' 2"},
        {"1 *) 2", "error: undefined word \"*)\" near 2"},
        {"(* a *) *)", "error: undefined word \"*)\" near "},
        {"'ab", "error: unterminated string near 'ab"},
        {"[abc d", "error: unterminated block near [abc d"},
        {"1 (* x", "error: missing \"*)\" comment terminator near (* x"},
        {"?a 1", "error: missing xml method specifier near 1"},
        {"?.a", "error: missing xml method specifier near "},
        {"?a.", "error: missing xml method specifier near "},
        {":x", "error: missing internal variable method specifier near "},
        {">x", "error: missing external variable method specifier near "},
        {")x", "error: missing system method specifier near "},
        {"_x", "error: missing data source method specifier near "},
        {"^x 2", "error: missing object variable method specifier near 2"},
        {"&x", "error: missing paged file method specifier near "},
        {"set. 1", "error: missing set method specifier near 1"},
        {"html.", "error: missing html method specifier near "},
        {"endif", "error: return stack underflow"},
        {"until", "error: return stack underflow"},
        {"1 else", "error: return stack underflow"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Listing(c.text), c.result) << c.text;
}

// Each open "if" waits on the return stack for its closer, so depth here is counted in unclosed
// ifs.
TEST(ScriptCompiler, NestingIsBoundedByTheReturnStack)
{
    std::string ok, tooDeep;
    // 1000 unclosed ifs still compile; one more "true if" is the first that overflows.
    for (int i = 0; i < 1000; ++i)
        ok += "true if ";
    tooDeep = ok + "true if";
    // Only the start is compared, enough to show that a listing came back rather than an error
    // text.
    EXPECT_EQ(Listing(ok).substr(0, 6), "0: tru");
    EXPECT_EQ(Listing(tooDeep), "error: return stack overflow");
}

TEST(ScriptCompiler, UnmatchedPairsCompileAndRunSafely)
{
    // "until" may close an "if": it compiles, and the run must stay inside the program.
    // The "until" jumps back to the "if", which takes one more condition than the loop leaves.
    EXPECT_EQ(scripttest::Run("0 :n.set true if :n.1+ :n.get 3 >= until :n.get"), "error: stack underflow");
    EXPECT_EQ(scripttest::Run("true if 'a' false false until 'b'"), "'a'"); // if pops false: to the end
    // An "else" without "endif": false jumps past the else to push 2, and true pushes 1 and then
    // the else jumps to the end.
    EXPECT_EQ(scripttest::Run("false if 1 else 2"), "int 2");
    EXPECT_EQ(scripttest::Run("true if 1 else 2"), "int 1");
}

// Compiles through a script whose include handler is set by Serve. Every name the compiler asks
// for is recorded in order. A thrown Exception becomes "error: " text, so tests compare plain
// strings.
class Includes : public ::testing::Test {
protected:
    TtavScript s;
    std::vector<std::string> asked;
    std::string Compile(const std::string& text)
    {
        try {
            s.SetScript(text);
            return script::listing(s.CompiledProgram());
        } catch (const Exception& e) {
            return "error: " + e.Message();
        }
    }
    // files answers for one name. It returns true when it filled value; otherwise it returns false
    // and may set error. The handler also checks that the compiler passes the script itself as
    // sender.
    void Serve(std::function<bool(const std::string&, std::string&, std::string&)> files)
    {
        // The lambda captures files by value, so the function passed in need not outlive this
        // call.
        s.onInclude = [this, files](TObject* sender, const std::string& name, std::string& value, bool& handled,
                                    std::string& error) {
            EXPECT_EQ(sender, &s);
            asked.push_back(name);
            handled = files(name, value, error);
        };
    }
};

// a.tav includes B and itself, and B.tav includes A. Only two names are asked, and ".tav" is added
// to each. The later "$$A;" and "$$a;" expand to nothing, so the listing holds just 1, 2 and 3.
// This shows that a file already included is matched again whatever its letter case.
TEST_F(Includes, ExpandNestedOnceEach)
{
    Serve([](const std::string& name, std::string& value, std::string&) {
        if (name == "a.tav")
            value = "1 $$B; $$a;";
        else if (name == "B.tav")
            value = "2 $$A;";
        else
            return false;
        return true;
    });
    EXPECT_EQ(Compile("$$a; 3"), "0: push int 1\n1: push int 2\n2: push int 3\n");
    EXPECT_EQ(asked, (std::vector<std::string>{"a.tav", "B.tav"}));
}

TEST_F(Includes, InsertedTextIsSearchedAgainWithWhatFollows)
{
    // Only a.tav and b.tav exist; any other name is reported as not handled.
    Serve([](const std::string& name, std::string& value, std::string&) {
        value = name == "a.tav" ? "1 $" : name == "b.tav" ? "2" : "";
        return name == "a.tav" || name == "b.tav";
    });
    // "1 $" followed by "$b;" makes a directive of its own; thousands of repeats are only deleted.
    std::string text = "$$a;$b; ";
    // Each repeat names a file already included ("$$B;" matches b.tav), so all 40000 directives
    // are removed and none reaches the handler.
    for (int i = 0; i < 20000; ++i)
        text += "$$a; $$B; ";
    EXPECT_EQ(Compile(text + "3"), "0: push int 1\n1: push int 2\n2: push int 3\n");
    EXPECT_EQ(asked, (std::vector<std::string>{"a.tav", "b.tav"}));
}

TEST_F(Includes, ErrorTexts)
{
    // With no handler, the message quotes the whole remaining source.
    EXPECT_EQ(Compile("$$a; 1"), "error: onInclude handler not assigned, can not handle include file: $$a; 1");
    Serve([](const std::string& name, std::string&, std::string& error) {
        if (name == "custom.tav")
            error = "no such library";
        return false;
    });
    // A directive needs its ";"; without one the include is unterminated.
    EXPECT_EQ(Compile("1 $$lib 2"), "error: unterminated include near $$lib 2");
    EXPECT_EQ(Compile("$$my lib;"), "error: illegal space character in the include file: my lib.tav");
    // A handler that returns false and leaves error empty gets the default "Can not find" text. A
    // non-empty error, as on the next line, replaces it.
    EXPECT_EQ(Compile("$$lib;"), "error: Can not find include file: lib.tav");
    EXPECT_EQ(Compile("$$custom;"), "error: no such library");
}

TEST_F(Includes, EndlessIncludesTimeOut)
{
    // The clock reaches the deadline at the tenth include and passes it at the twentieth.
    script::TestClock clock;
    int n = 0;
    // Every include yields one with a new name, so only the time limit stops the expansion.
    Serve([&](const std::string&, std::string& value, std::string&) {
        value = "$$f" + std::to_string(++n) + ";";
        // The tenth include moves the clock exactly to the one-second limit, and the twentieth
        // moves it just past.
        if (n == 10 || n == 20)
            clock.Advance(n == 10 ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(1));
        return true;
    });
    // The time limit is given in seconds, which is why 1000 ms is the point the clock must reach.
    s.SetScriptTimeOut(1);
    EXPECT_EQ(Compile("$$f0;"), "error: parser timed out after 1 seconds; you may have circular includes");
    // The expansion was still going on at the tenth include and stopped at the twentieth. So
    // reaching the deadline is allowed, and only passing it ends the parse.
    EXPECT_EQ(n, 20);
}

} // namespace
