// The text the regular-expression benchmarks search: program-like and HTML-like lines of words picked by a
// seeded generator, the same bytes on every machine; a shorter text is the start of a longer one.
#pragma once

#include <cstddef>
#include <iterator>
#include <random>
#include <string>

namespace kovra_bench {

// Lines of words up to at least Size bytes.
inline std::string RegexText(std::size_t Size)
{
    std::mt19937 rng(12345);
    const char* words[] = {"int",    "value", "return",     "the",      "data",       "index",
                           "String", "Count", "<b>",        "</td>",    "if",         "else",
                           "begin",  "end;",  "x := y + 1", "while",    "Name Value", "42",
                           "2024",   "cats",  "dog",        "Hello",    "hello,",     "<a href=\"x.html\">",
                           "foo()",  "HELLO", "i2c",        "category", "dogma",      "bar"};
    std::string t = "<!DOCTYPE html>\r\n";
    t.reserve(Size + Size / 20 + 256);
    while (t.size() < Size) {
        const int n = 4 + static_cast<int>(rng() % 10);
        for (int i = 0; i < n; ++i) {
            t += words[rng() % std::size(words)];
            t += ' ';
        }
        t += "\r\n";
    }
    return t;
}

} // namespace kovra_bench
