// Kept points of long lines: after random edits in lines of a megabyte and more, the end state equals a
// fresh scan of the whole line and the tokens from the kept point before any place equal a whole-line
// token scan's; the bytes a key costs, counted at two line lengths; and the model's rescan of an edited
// long line against a fresh scan.
#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"
#include "editor/model/ybEditModel.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kovra_test::SeededRandom;

// The main window's highlighters for HTML with script blocks and for C text (a scheme that never opens),
// and a general highlighter alone with every comment style.
struct KeptSetup {
    TtavGeneralSyn text;
    TtavGeneralSyn script;
    TwmMultiSyn multi;
    explicit KeptSetup(int Kind)
    {
        TStringList keys;
        for (const char* k : {"int", "if", "var", "script", "a", "p"})
            keys.Add(k);
        text.SetKeyWords(keys);
        script.SetKeyWords(keys);
        script.SetComments(CommentBit(csCStyle));
        script.SetStringDelim(sdDoubleQuote);
        multi.SetDefaultHighlighter(&text);
        TgmScheme* scheme = multi.Schemes().Add();
        scheme->SetHighlighter(&script);
        switch (Kind) {
        case 0: // HTML with scripts
            text.SetComments(CommentBit(csEntityStyle));
            text.SetTagSwitch(true);
            text.SetStringDelim(sdDoubleQuote);
            scheme->SetStartExpr("<[Ss][Cc][Rr][Ii][Pp][Tt][^>]*>");
            scheme->SetEndExpr("</[Ss][Cc][Rr][Ii][Pp][Tt]>");
            break;
        case 1: // C, and expressions anchored at each search's start
            text.SetComments(CommentBit(csCStyle));
            text.SetStringDelim(sdDoubleQuote);
            scheme->SetStartExpr("^ *L:L");
            scheme->SetEndExpr("X;X");
            break;
        case 3: // empty matches everywhere: markers of no length switch back and forth at one place
            text.SetComments(CommentBit(csCStyle));
            scheme->SetStartExpr("q*");
            scheme->SetEndExpr("^[<>]*");
            break;
        default: // no scheme matches: the general highlighter does all
            text.SetComments(CommentBit(csCStyle) | CommentBit(csAnsiStyle) | CommentBit(csPasStyle) |
                             CommentBit(csEntityStyle));
            text.SetActiveSet(true);
            scheme->SetStartExpr("L:L");
            scheme->SetEndExpr("X;X");
            break;
        }
    }
    // Kind 2 scans through the general highlighter alone, the others through the multi highlighter.
    TybCustomHighLighter& Shown(int Kind) { return Kind == 2 ? static_cast<TybCustomHighLighter&>(text) : multi; }
    TybLineStateScan& States(int Kind) { return Kind == 2 ? static_cast<TybLineStateScan&>(text) : multi; }
};

const char* const kKeptPieces[] = {"<script>",
                                   "</script>",
                                   "<SCRIPT type=\"x\">",
                                   "<p class=\"a\">",
                                   "</p>",
                                   "/*",
                                   "*/",
                                   "\"",
                                   "&amp;",
                                   "& ",
                                   "(*",
                                   "*)",
                                   "{",
                                   "}",
                                   "[",
                                   "]",
                                   "<",
                                   ">",
                                   " L:L",
                                   "X;X",
                                   "int x = 1; ",
                                   "var s = 'q'; ",
                                   "words and more words ",
                                   "\"http://x\" ",
                                   "<scr"};

std::string KeptPiece(SeededRandom& rnd) { return kKeptPieces[rnd(static_cast<int>(std::size(kKeptPieces)))]; }

// Text of about Size bytes; Plain leans on ordinary words so that regions and comments stay short.
std::string KeptText(SeededRandom& rnd, std::size_t Size)
{
    std::string line;
    while (line.size() < Size)
        line += rnd(3) == 0 ? KeptPiece(rnd) : std::string("int word = 42; ");
    return line;
}

std::size_t Place(SeededRandom& rnd, std::size_t Size)
{
    return (static_cast<std::size_t>(rnd(4096)) * 4096 + static_cast<std::size_t>(rnd(4096))) % (Size + 1);
}

struct KeptToken {
    std::size_t Pos;
    int Len;
    TybHighLightAttributes* Attr;
    bool operator==(const KeptToken&) const = default;
};

// The tokens of the whole line from state Start that start from From on and before Until.
std::vector<KeptToken> WholeTokens(TybCustomHighLighter& H, TybRange Start, const std::string& Line, std::size_t From,
                                   std::size_t Until)
{
    std::vector<KeptToken> tokens;
    H.SetRange(Start);
    H.SetLineView(Line, 0, false);
    for (; !H.GetEol(); H.Next()) {
        const auto pos = static_cast<std::size_t>(H.GetTokenPos());
        if (pos >= Until)
            break;
        if (pos >= From)
            tokens.push_back(KeptToken{pos, H.GetTokenLen(), H.GetTokenAttribute()});
    }
    return tokens;
}

// The tokens from the kept point before Byte on, before Until.
std::vector<KeptToken> KeptTokens(TybKeptLine& Kept, TybCustomHighLighter& H, const std::string& Line, std::size_t Byte,
                                  std::size_t Until, std::size_t& From)
{
    std::vector<KeptToken> tokens;
    From = Kept.StartTokens(Line, 0, Byte, Until);
    std::size_t pos = From;
    for (; !H.GetEol() && pos < Until; H.Next()) {
        EXPECT_EQ(From + static_cast<std::size_t>(H.GetTokenPos()), pos);
        tokens.push_back(KeptToken{pos, H.GetTokenLen(), H.GetTokenAttribute()});
        pos += static_cast<std::size_t>(H.GetTokenLen());
    }
    return tokens;
}

class KeptLine : public ::testing::TestWithParam<int> {};

TEST_P(KeptLine, RandomEditsGiveTheEndStateAndTokensOfAFreshScan)
{
    const int kind = GetParam();
    // Empty matches at every byte make a search per byte: one seed for them.
    for (unsigned seed = 1; seed <= (kind == 3 ? 1u : 3u); ++seed) {
        SeededRandom rnd(seed * 104729u + static_cast<unsigned>(kind));
        KeptSetup setup(kind);
        TybLineStateScan& states = setup.States(kind);
        TybCustomHighLighter& shown = setup.Shown(kind);
        std::string line = KeptText(rnd, kind == 3 ? 1u << 15 : 1u << 20);
        const TybRange start = seed == 2 ? (kind == 2 ? rsC : 0x10000 | rsUnknown) : rsUnknown;
        std::unique_ptr<TybKeptLine> kept = states.KeepLine(start, line, 0);
        ASSERT_NE(kept, nullptr);
        ASSERT_EQ(kept->EndState(), states.ScanLineState(start, line, 0));
        for (int edit = 0; edit < 60; ++edit) {
            // At the end, in the middle, anywhere; a piece in, a run out, or both.
            const int where = rnd(3);
            const std::size_t at = where == 0 ? line.size() : where == 1 ? line.size() / 2 : Place(rnd, line.size());
            const std::size_t erase = rnd(3) == 0 ? std::min<std::size_t>(line.size() - at, rnd(40)) : 0;
            // Now and then a comment to the line's end, or a line break inside the line.
            const int rare = rnd(40);
            const std::string insert = rare == 0     ? std::string("// ")
                                       : rare == 1   ? std::string("\r")
                                       : rnd(4) == 0 ? std::string()
                                                     : KeptPiece(rnd);
            line.replace(at, erase, insert);
            kept->Edited(line, 0, at, erase, insert.size());
            ASSERT_TRUE(kept->Current());
            ASSERT_EQ(kept->EndState(), states.ScanLineState(start, line, 0)) << "seed " << seed << " edit " << edit;
            if (edit % 15 == 14) {
                const std::size_t byte = rnd(2) == 0 ? at : Place(rnd, line.size());
                std::size_t from = 0;
                const std::vector<KeptToken> got = KeptTokens(*kept, shown, line, byte, byte + 3000, from);
                ASSERT_LE(from, byte);
                const std::vector<KeptToken> whole = WholeTokens(shown, start, line, from, byte + 3000);
                ASSERT_EQ(got.size(), whole.size()) << "seed " << seed << " edit " << edit;
                for (std::size_t t = 0; t < got.size(); ++t)
                    ASSERT_TRUE(got[t] == whole[t]) << "seed " << seed << " edit " << edit << " token at " << got[t].Pos
                                                    << " of " << line.size() << ", from " << from;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeptLine, ::testing::Values(0, 1, 2, 3));

// The bytes one key costs (a character typed and taken back) at the end and in the middle of a line,
// for a line four times as long: the same, give or take the kept points' spacing.
TEST(KeptLine, AKeysWorkDoesNotGrowWithTheLine)
{
    for (int kind = 0; kind < 3; ++kind) {
        std::uint64_t work[2][2] = {};
        for (int size = 0; size < 2; ++size) {
            KeptSetup setup(kind);
            SeededRandom rnd(7u);
            std::string unit = KeptText(rnd, 4096);
            std::string line;
            while (line.size() < (std::size_t{1} << 20) * (size == 0 ? 1 : 4))
                line += unit;
            std::unique_ptr<TybKeptLine> kept = setup.States(kind).KeepLine(rsUnknown, line, 0);
            ASSERT_NE(kept, nullptr);
            for (int place = 0; place < 2; ++place) {
                const std::size_t at = place == 0 ? line.size() : line.size() / 2;
                const std::uint64_t before = kept->BytesScanned;
                line.insert(at, 1, 'q');
                kept->Edited(line, 0, at, 0, 1);
                line.erase(at, 1);
                kept->Edited(line, 0, at, 1, 0);
                work[size][place] = kept->BytesScanned - before;
            }
        }
        for (int place = 0; place < 2; ++place) {
            EXPECT_LT(work[1][place], 8 * TybKeptLine::kStep) << "kind " << kind << " place " << place;
            EXPECT_LT(work[1][place], work[0][place] + 4 * TybKeptLine::kStep) << "kind " << kind;
        }
    }
}

// Keys typed in a long line through the model: the next line's start state equals a fresh scan's.
TEST(KeptLine, TheModelsRescanOfAnEditedLongLineEqualsAFreshScan)
{
    KeptSetup setup(0);
    SeededRandom rnd(11u);
    TybEditModel m;
    std::string longLine = KeptText(rnd, 3u << 19);
    m.SetAllText(longLine + "\r\nint after;\r\n<p>last</p>");
    m.SetHighLighter(&setup.multi);
    EXPECT_EQ(m.KeptLine(0), nullptr);
    m.LineStartRange(2);
    ASSERT_NE(m.KeptLine(0), nullptr);
    for (int key = 0; key < 30; ++key) {
        const int length = static_cast<int>(m.Lines().LineText(0).size());
        const int column = key % 3 == 0 ? length + 1 : key % 3 == 1 ? length / 2 : 1 + rnd(length);
        m.SetCaretPosition(TPoint{column, 1});
        const char typed[] = {'q', '<', '>', '"', '/', '*'};
        if (key % 4 == 3)
            m.ExecuteEditorCommand(ecDeleteLastChar, '\0', nullptr);
        else
            m.ExecuteEditorCommand(ecChar, typed[rnd(static_cast<int>(std::size(typed)))], nullptr);
        const std::string now(m.Lines().LineText(0));
        setup.multi.ResetRange();
        const TybRange expected = setup.multi.ScanLineState(setup.multi.GetRange(), now, 0);
        ASSERT_EQ(m.LineStartRange(1), expected) << "key " << key;
        ASSERT_NE(m.KeptLine(0), nullptr);
    }
}

} // namespace
