// Tests of the regular-expression engines' byte scans: the single, the pair and the lead scan find what a
// plain look at every position finds, whatever the sets, the distance and where the text and the readable
// bytes end.
#include "editor/regex/ByteFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

TByteFinder::Set SetOf(const std::string& Bytes, bool Negated = false)
{
    TByteFinder::Set set;
    set.fill(Negated);
    for (const char c : Bytes)
        set[static_cast<unsigned char>(c)] = !Negated;
    return set;
}

TByteFinder::Set Range(unsigned char Low, unsigned char High)
{
    TByteFinder::Set set{};
    for (int c = Low; c <= High; ++c)
        set[static_cast<std::size_t>(c)] = true;
    return set;
}

// Every way a set is scanned (one byte, bytes in pairs one bit apart, a few bytes, up to eight bytes for a
// finder made for them, the complement of a few bytes, one to three ranges or their complement, a table)
// finds the byte a plain look at every position finds.
TEST(ByteFinder, FindsWhatAPlainScanFinds)
{
    TByteFinder::Set digitsAndHex = Range('0', '9');
    for (int c = 'a'; c <= 'f'; ++c)
        digitsAndHex[static_cast<std::size_t>(c)] = true;
    TByteFinder::Set word = Range('A', 'Z'), notLower = Range('a', 'z');
    for (int c = 'a'; c <= 'z'; ++c)
        word[static_cast<std::size_t>(c)] = true;
    word['_'] = true;
    for (bool& b : notLower)
        b = !b;
    struct Case {
        const char* name;
        TByteFinder::Set set;
    };
    const Case cases[] = {
        {"one byte", SetOf("w")},
        {"a letter in either case", SetOf("wW")},
        {"two letters in either case", SetOf("cdCD")},
        {"two pairs a low bit apart", SetOf("acAC")},
        {"a byte and the one the top bit apart", SetOf("\x01\x81")},
        {"a Cyrillic letter in either case", SetOf("\xB8\xA8")},
        {"two bytes more than a bit apart", SetOf("aB")},
        {"three bytes", SetOf("<>&")},
        {"four bytes, pairs of them a bit apart but not all", SetOf("abAd")},
        {"all but a letter in either case", SetOf("eE", true)},
        {"all but three bytes", SetOf(" \t\n", true)},
        {"a range", Range('0', '9')},
        {"two ranges", digitsAndHex},
        {"three ranges", word},
        {"all but a range", notLower},
        {"five scattered bytes", SetOf("/\"&<>")},
        {"three letters in either case", SetOf("aAbBcC")},
        {"seven scattered bytes", SetOf("/'&(;<[")},
        {"eight scattered bytes", SetOf("acegikmo")},
        {"nine scattered bytes", SetOf("acegikmoq")},
    };
    std::mt19937 rng(41);
    for (const Case& c : cases) {
        // As a start scan looks (the nearest bytes one by one first) and as a run's end is looked for.
        const TByteFinder finder(c.set);
        TByteFinder blocksAtOnce(c.set);
        blocksAtOnce.ScanByBlocksAtOnce();
        // Up to eight bytes compared per block.
        TByteFinder wide(c.set, 8);
        // Texts of a byte outside the set, with bytes one bit away from a byte of the other side here and
        // there: a compare that takes in a byte too many, or misses one, shows.
        std::string edge;
        for (int b = 0; b < 256; ++b)
            for (int bit = 1; bit < 256; bit <<= 1)
                if (c.set[static_cast<std::size_t>(b)] != c.set[static_cast<std::size_t>(b ^ bit)])
                    edge += static_cast<char>(b);
        int outside = 0;
        while (c.set[static_cast<std::size_t>(outside)])
            ++outside;
        for (int round = 0; round < 300; ++round) {
            const int length = static_cast<int>(rng() % 70);
            const int readable = length + static_cast<int>(rng() % 20);
            std::string text;
            for (int i = 0; i < readable; ++i)
                text += rng() % 6 == 0 ? edge[rng() % edge.size()] : static_cast<char>(outside);
            const auto* data = reinterpret_cast<const unsigned char*>(text.data());
            for (int from = 0; from <= length; from += 1 + static_cast<int>(rng() % 5)) {
                int expected = from;
                while (expected < length && !c.set[data[expected]])
                    ++expected;
                ASSERT_EQ(finder.Find(data, from, length, readable), expected)
                    << c.name << " from " << from << " to " << length << " in " << testing::PrintToString(text);
                ASSERT_EQ(finder.Find(data, from, length), expected) << c.name;
                ASSERT_EQ(blocksAtOnce.Find(data, from, length, readable), expected)
                    << c.name << " by blocks from " << from << " in " << testing::PrintToString(text);
                ASSERT_EQ(wide.Find(data, from, length, readable), expected)
                    << c.name << " eight a block from " << from << " in " << testing::PrintToString(text);
            }
        }
    }
}

TEST(PairFinder, FindsWhatAPlainScanFinds)
{
    struct Case {
        const char* name;
        TByteFinder::Set first, second;
        int distance;
    };
    const Case cases[] = {
        {"a letter in either case, far on another", SetOf("hH"), SetOf("oO"), 4},
        {"one byte each, next to each other", SetOf("a"), SetOf("b"), 1},
        {"four bytes and a range", SetOf("abAB"), Range('0', '9'), 2},
        {"all but two bytes", SetOf("ab", true), SetOf("c"), 3},
        {"Cyrillic letters in either case", SetOf("\xE0\xC0"), SetOf("\xB8\xA8"), 1},
        {"farther than a block", SetOf("aA"), SetOf("bB"), 21},
    };
    const char alphabet[] = "aAbBcChHoO0 9\xE0\xC0\xB8\xA8";
    std::mt19937 rng(32);
    for (const Case& c : cases) {
        const TPairFinder finder(c.first, c.second, c.distance);
        ASSERT_TRUE(finder.Usable()) << c.name;
        for (int round = 0; round < 400; ++round) {
            const int length = static_cast<int>(rng() % 80);
            std::string text;
            for (int i = 0; i < length; ++i)
                text += alphabet[rng() % (sizeof alphabet - 1)];
            // Readable bytes past the last candidate's second byte, as a longer text has them.
            const int readable = length + static_cast<int>(rng() % 20);
            text.resize(static_cast<std::size_t>(readable), 'b');
            const auto* data = reinterpret_cast<const unsigned char*>(text.data());
            const int to = std::max(0, length - c.distance);
            for (int from = 0; from <= to; from += 1 + static_cast<int>(rng() % 7)) {
                int expected = from;
                while (expected < to && !(c.first[data[expected]] && c.second[data[expected + c.distance]]))
                    ++expected;
                ASSERT_EQ(finder.Find(data, from, to, readable), expected)
                    << c.name << " in \"" << text << "\" from " << from << " to " << to;
            }
        }
    }
}

TEST(PairFinder, SetsScannedByTableAreRefused)
{
    // Eight scattered bytes are neither a few bytes nor a few ranges.
    EXPECT_FALSE(TPairFinder(SetOf("acegikmo"), SetOf("b"), 1).Usable());
    EXPECT_FALSE(TPairFinder(SetOf("a"), SetOf("b"), 0).Usable());
    EXPECT_FALSE(TPairFinder().Usable());
}

// Sets that follow one another: a place counts where every byte up to the readable end lies in its set.
TEST(LeadFinder, FindsWhatAPlainScanFinds)
{
    const struct {
        const char* name;
        std::vector<TByteFinder::Set> sets;
    } cases[] = {
        {"a tag's start, as a marker's leading sets", {SetOf("<"), SetOf("sS/"), SetOf("cCsS"), SetOf("rRcC")}},
        {"one set", {SetOf("aA")}},
        {"the sets after the first scanned by table", {SetOf("<"), SetOf("acegikmo"), SetOf("b")}},
        {"none scanned by blocks", {SetOf("acegikmo"), SetOf("bdfhjlnp")}},
        {"any byte past the first", {SetOf("a"), SetOf("", true)}},
        {"no set", {}},
    };
    // With bytes a lane's fold lets in though its set lacks them ("/" folded with 0x20 takes in 0x0F too,
    // folds with 0x80 the high twins): the tables must turn them down.
    const char alphabet[] = "<aAbBcCsSrR/o \x0f\xaf\xe3\xd3";
    std::mt19937 rng(33);
    for (const auto& c : cases) {
        // Blocks of 32 bytes where the processor has them, of sixteen bytes as elsewhere.
        for (const bool mayWiden : {true, false}) {
            const TLeadFinder finder(c.sets.data(), static_cast<int>(c.sets.size()), mayWiden);
            for (int round = 0; round < 400; ++round) {
                // Long enough for several blocks of sixty-four places before the last ones; one text in eight
                // for several windows of a walk's compares as well.
                const bool longText = round % 8 == 0;
                const int length = static_cast<int>(rng() % (longText ? 4000 : 300));
                std::string text;
                for (int i = 0; i < length; ++i)
                    text += alphabet[rng() % (sizeof alphabet - 1)];
                // Half the texts hold a NUL: a walk never says the bytes up to past it hold none.
                if (length > 0 && rng() % 2 == 0)
                    text[rng() % static_cast<unsigned>(length)] = '\0';
                const int nulFree = static_cast<int>(std::min(text.find('\0'), text.size()));
                const auto* data = reinterpret_cast<const unsigned char*>(text.data());
                const auto follow = [&](int At) {
                    for (std::size_t d = 0; d < c.sets.size() && At + static_cast<int>(d) < length; ++d)
                        if (!c.sets[d][data[At + static_cast<int>(d)]])
                            return false;
                    return true;
                };
                const int to = length - static_cast<int>(rng() % 4);
                // A walk keeps the hits of its last blocks: asked in order, with ends short of the text too
                // (a line's end within a run), and asked again where it was.
                TLeadFinder::Walk walk(finder, data, length);
                for (int from = 0; from <= to; from += 1 + static_cast<int>(rng() % (longText ? 61 : 7))) {
                    const int end = rng() % 3 == 0 ? from + static_cast<int>(rng() % (to - from + 1)) : to;
                    for (const int upTo : {to, end}) {
                        int expected = from;
                        while (expected < upTo && !follow(expected))
                            ++expected;
                        ASSERT_EQ(finder.Find(data, from, upTo, length), expected)
                            << c.name << (finder.Wide() ? " (wide)" : "") << " in \"" << text << "\" from " << from
                            << " to " << upTo;
                        ASSERT_EQ(walk.Find(from, upTo), expected)
                            << c.name << (finder.Wide() ? " (wide)" : "") << ", walked, in \"" << text << "\" from "
                            << from << " to " << upTo;
                        ASSERT_LE(walk.NulFreeTo(), nulFree) << c.name << " in \"" << text << "\"";
                    }
                }
            }
        }
    }
}

} // namespace
