// Tests of the URL routines and the file-URL conversion: one table of cases per routine.
#include <gtest/gtest.h>

#include "html/HtmlSupport.h"
#include "html/UrlRoutines.h"

namespace {

struct Case2 {
    const char* a;
    const char* b;
    const char* want;
};

TEST(UrlRoutines, BaseOfURL)
{
    const Case2 cases[] = {
        {"http://h/dir/page.html?x=1/2", "", "http://h/dir/"}, // the query goes before the search
        {"http://h", "", "http://h/"},
        {"dir\\file.htm", "", "dir\\file.htm/"},
        {"/", "", "//"}, // a '/' at position 1 is not searched
        {"  http://h/a/b  ", "", "http://h/a/"},
        {"a/b/c", "", "a/b/"},
        {"", "", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaseOfURL(c.a), c.want) << c.a;
}

TEST(UrlRoutines, JoinURL)
{
    const Case2 cases[] = {
        {"http://h/a/b/", "../c.html", "http://h/a/c.html"},
        {"http://h/a/", "/x/y.html", "http://h/x/y.html"},
        {"http://h", "/x.html", "http://h/x.html"},
        {"http://h/a/", "./b/./c", "http://h/a/b/c"},
        {"http://h/", "../../x", "http://h/x"}, // steps at the root are dropped
        {"page", "x.html", "page/x.html"},
        {"http://h/a/b", "c.html", "http://h/a/b/c.html"}, // '/' appended to a base without one
        {"http://h/a/", "x.html#frag", "http://h/a/x.html#frag"},
        {"http://h/a/", "x.cgi?q=../1", "http://h/a/x.cgi?q=../1"},
        {"http://h/a/", "  y.html ", "http://h/a/y.html"},
        {"/root/dir/", "../x", "/root/x"}, // drive-less absolute path: the root is the first '/'
        {"/root/dir/", "/top.html", "/top.html"},
        // Steps past the root are dropped; a step without its '/' stays as written.
        {"http://h/a/", "../../../x", "http://h/x"},
        {"http://h/a/b/", "c/../../d", "http://h/a/d"},
        {"http://h/a/", "..", "http://h/a/.."},
        {"http://h/a/", "?q=1", "http://h/a/?q=1"},
        {"file:///C|/\xC4\xEE\xEA/\xEF\xE0\xEF/", "../\xF4.htm", "file:///C|/\xC4\xEE\xEA/\xF4.htm"},
        // Relative bases whose steps run out of segments terminate.
        {"a/../../b", "x", "a/b/x"},
        {"/../x", "y", "/x/y"},
        {"a/b", "../../../../z", "a/z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinURL(c.a, c.b), c.want) << c.a << " + " << c.b;
}

TEST(UrlRoutines, IsAbsoluteURL)
{
    EXPECT_TRUE(IsAbsoluteURL("MAILTO:someone"));
    EXPECT_TRUE(IsAbsoluteURL("http://h"));
    EXPECT_FALSE(IsAbsoluteURL("h/path/page.html"));
    EXPECT_FALSE(IsAbsoluteURL("mailto"));
}

TEST(UrlRoutines, HTMLPathToLocal)
{
    const Case2 cases[] = {
        {"file:///C|/dir/my%20page.html", "", "C:\\dir\\my page.html"},
        {"FILE://C|/x.htm", "", "C:\\x.htm"},
        {"a|b%41", "", "a|bA"}, // no '/': decoding only
        {"%41bc", "", "%41bc"}, // '%' at position 1 ends decoding
        {"a%41", "", "aA"},
        {"a%zz%41", "", "a%zz%41"}, // an invalid escape ends decoding
        {"a%2541", "", "aA"},       // a decoded '%' is decoded again
        {"ab%4", "", "ab%4"},
        {"x%4a%4B", "", "xJK"},
        {"/home/u/a%20b.html", "", "\\home\\u\\a b.html"},
        {"a%2Fb", "", "a\\b"}, // a decoded '/' is a separator
        {"file:///C|/%C4%EE%EA/%F4.htm", "", "C:\\\xC4\xEE\xEA\\\xF4.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTMLPathToLocal(c.a, TPathStyle::Windows), c.want) << c.a;
    // A decoded NUL stays inside the text; it never shortens it.
    EXPECT_EQ(HTMLPathToLocal("a%00b"), std::string("a\0b", 3));
}

TEST(UrlRoutines, HTMLPathToLocalPosix)
{
    const Case2 cases[] = {
        {"file:///home/u/my%20page.html", "", "/home/u/my page.html"}, // the root '/' stays
        {"FILE://srv/x.htm", "", "srv/x.htm"},
        {"pics/a%2541.gif", "", "pics/aA.gif"},
        {"a|b/c", "", "a|b/c"},
        {"%41bc", "", "%41bc"},
        // Names on disk are UTF-8: the code page's letters are converted, UTF-8 stays as it is.
        {"\xE2\xF2\xEE\xF0\xEE\xE9.htm", "", "\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB9.htm"},
        {"dir/\xD0\xB2.htm", "", "dir/\xD0\xB2.htm"},
        {"dir/%D0%B2%20a.htm", "", "dir/\xD0\xB2 a.htm"},
        {"file:///%E2%F2.htm", "", "/\xD0\xB2\xD1\x82.htm"},
        {"\xA8\xB8.htm", "", "\xD0\x81\xD1\x91.htm"}, // Yo and yo
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HTMLPathToLocal(c.a, TPathStyle::Posix), c.want) << c.a;
        EXPECT_EQ(HTMLPathToLocal(c.want, TPathStyle::Posix), c.want) << c.want; // a name from the disk stays
    }
    EXPECT_EQ(HTMLPathToLocal("\xE2.htm", TPathStyle::Windows), "\xE2.htm");
    EXPECT_EQ(HTMLPathToLocalWithRoot("/pics/a.gif", "/var/www"), "/var/www/pics/a.gif");
    EXPECT_EQ(HTMLPathToLocalWithRoot("//server/a.gif", "/var/www"), "//server/a.gif");
    EXPECT_EQ(HTMLPathToLocalWithRoot("pics/a.gif", "/var/www"), "pics/a.gif");
    EXPECT_TRUE(IsCompleteLocalPath("/a"));
    EXPECT_FALSE(IsCompleteLocalPath("a/b"));
    EXPECT_TRUE(IsCompleteLocalPath("C:\\a", TPathStyle::Windows));
    EXPECT_TRUE(IsCompleteLocalPath("\\\\srv\\a", TPathStyle::Windows));
    EXPECT_FALSE(IsCompleteLocalPath("\\a", TPathStyle::Windows));
}

TEST(UrlRoutines, HTMLPathToLocalWithRoot)
{
    const Case2 cases[] = {
        {"/pics/a.gif", "C:\\www", "C:\\www\\pics\\a.gif"},
        {"//server/share/a.gif", "C:\\www", "\\\\server\\share\\a.gif"},
        {"/", "R", "R\\"},
        {"pics/a.gif", "C:\\www", "pics\\a.gif"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HTMLPathToLocalWithRoot(c.a, c.b, TPathStyle::Windows), c.want) << c.a;
}

TEST(UrlRoutines, LongEscapeRunIsLinear)
{
    // One step per character copied or escape decoded, decoded '%' signs included: the steps per
    // character stay the same as the run doubles (a decoder that moved the rest of the path at every
    // escape would double them).
    for (const int n : {100000, 200000}) {
        std::string s = "x", want = "x";
        for (int i = 0; i < n; ++i) {
            s += i % 2 ? "%41" : "%2541"; // "%25" decodes to a "%" that starts the next escape
            want += 'A';
        }
        const std::uint64_t before = PathDecodeWork();
        EXPECT_EQ(HTMLPathToLocal(s, TPathStyle::Windows), want);
        const std::uint64_t steps = PathDecodeWork() - before;
        EXPECT_GE(steps, static_cast<std::uint64_t>(n)) << n;
        EXPECT_LE(steps, s.size()) << n;
    }
}

} // namespace
