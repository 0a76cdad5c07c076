// String words: pieces, searches, replacement, case, trimming, comparison, Base64, cipher and hash.
#include "platform/core/CaseSearch.h"
#include "platform/core/PasString.h"
#include "script/ScriptRuntime.h"
#include "script/ScriptWords.h"
#include "strings/tavStrings.h"

namespace script {
namespace {

// Pops the top value and gives its text through AsString, whatever kind of value it holds.
std::string PopString(ScriptState& s) { return s.Pop().AsString(); }

// text with its first old replaced by with (letter case counts); text itself when old is empty or absent.
std::string ReplaceFirst(ScriptState& s, std::string text, const std::string& old, const std::string& with)
{
    // An empty old is never searched for, so it leaves the text as it is instead of matching at
    // position 0.
    const std::size_t p = old.empty() ? std::string::npos : FindTimed(s, text, old);
    if (p == std::string::npos)
        return text;
    // The final length goes to CheckLength before any copying: for "abcabc" with old "bc" and with
    // "XYZ" it is 6 - 2 + 3 = 7, and the result is "aXYZabc".
    s.CheckLength(text.size() - old.size() + with.size());
    std::string out = CopyTimed(s, std::string_view(text).substr(0, p));
    AppendTimed(s, out, with);
    AppendTimed(s, out, std::string_view(text).substr(p + old.size()));
    return out;
}

// s without the characters of codes up to 32 at its start and/or end.
std::string Trimmed(ScriptState& s, std::string text, bool left, bool right)
{
    std::size_t begin = 0, end = text.size();
    // The cast to unsigned char keeps bytes above 127 from reading as negative and so counting as
    // blanks; codes up to 32 take in space, tab, CR and LF.
    while (left && begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    // Stopping at begin means an all-blank text ends up empty without the two ends crossing.
    while (right && end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    // When nothing goes from the start, the end is cut in place with no copy. For "  ab " trimmed
    // on both sides, begin is 2 and end is 4, so the middle "ab" is copied instead.
    if (begin == 0) {
        text.resize(end);
        return text;
    }
    return CopyTimed(s, std::string_view(text).substr(begin, end - begin));
}

} // namespace

void StringWord(ScriptState& s, Op op)
{
    switch (op) {
    // Operands come off in reverse order of pushing: the count first, then the text.
    case Op::Left: {
        const int n = s.Pop().AsInteger();
        std::string t = PopString(s);
        // A count of zero or less gives an empty text, and a count at or past the length keeps the
        // whole text; "abcdef" with 3 gives "abc".
        if (n <= 0)
            t.clear();
        else if (static_cast<std::size_t>(n) < t.size())
            t.resize(static_cast<std::size_t>(n));
        s.Push(Variant(std::move(t)));
        break;
    }
    case Op::Right: {
        const int n = s.Pop().AsInteger();
        std::string t = PopString(s);
        // "abcdef" with 2 keeps from position 6 - 2 = 4, giving "ef".
        if (n <= 0)
            t.clear();
        else if (static_cast<std::size_t>(n) < t.size())
            t = CopyTimed(s, std::string_view(t).substr(t.size() - static_cast<std::size_t>(n)));
        s.Push(Variant(std::move(t)));
        break;
    }
    case Op::Mid: {
        const int n = s.Pop().AsInteger();
        const int i = s.Pop().AsInteger();
        const std::string t = PopString(s);
        // The start is 1-based and anything below 1 counts as 1. "abcdef" with start 2 and count 3
        // gives from = 1 and "bcd"; substr cuts a count that runs past the end.
        const std::size_t from = static_cast<std::size_t>(i < 1 ? 1 : i) - 1;
        const std::string_view part = n <= 0 || from >= t.size()
                                          ? std::string_view()
                                          : std::string_view(t).substr(from, static_cast<std::size_t>(n));
        s.Push(Variant(CopyTimed(s, part)));
        break;
    }
    case Op::Find: {
        // Stack order from the bottom is the text searched for, the text searched in, then the
        // start position.
        const int start = s.Pop().AsInteger();
        const std::string t = PopString(s);
        const std::string sub = PopString(s);
        s.Push(Variant(PosTextTimed(s, sub, t, start)));
        break;
    }
    case Op::FindLast: {
        const std::string t = PopString(s);
        const std::string sub = PopString(s);
        s.Push(Variant(LastPosTextTimed(s, sub, t)));
        break;
    }
    case Op::Replace:
    case Op::ReplaceAll: {
        // Stack order from the bottom is the old text, the text worked on, then the replacement.
        const std::string with = PopString(s);
        std::string t = PopString(s);
        const std::string old = PopString(s);
        if (op == Op::ReplaceAll)
            s.PushText(ReplaceAllTimed(s, t, old, with));
        else
            s.PushText(ReplaceFirst(s, std::move(t), old, with));
        break;
    }
    case Op::UCase: s.Push(Variant(MapTimed(s, PopString(s), UpperCase))); break;
    case Op::LCase: s.Push(Variant(MapTimed(s, PopString(s), LowerCase))); break;
    case Op::Trim: s.Push(Variant(Trimmed(s, PopString(s), true, true))); break;
    case Op::TrimLeft: s.Push(Variant(Trimmed(s, PopString(s), true, false))); break;
    case Op::TrimRight: s.Push(Variant(Trimmed(s, PopString(s), false, true))); break;
    case Op::CompareStr:
    case Op::CompareText: {
        const std::string b = PopString(s);
        const std::string a = PopString(s);
        s.Push(Variant(CompareTimed(s, a, b, op == Op::CompareStr ? CompareStr : CompareText)));
        break;
    }
    case Op::Quote: {
        std::string t = PopString(s);
        for (std::size_t i = 0; i < t.size(); ++i) {
            // The time is checked every kTimedPiece characters, starting at character 0.
            if (i % kTimedPiece == 0)
                s.CheckTime();
            if (t[i] == '\'')
                t[i] = '"';
        }
        s.Push(Variant(std::move(t)));
        break;
    }
    case Op::Crlf: s.Push(Variant(std::string("\r\n"))); break;
    case Op::EncodeB64: {
        const std::string t = PopString(s);
        // Padded Base64 needs four characters for each started group of three bytes, and this
        // bound covers it: 10 bytes give 3 * 4 + 4 = 16, which is the exact length.
        s.CheckLength(t.size() / 3 * 4 + 4);
        // Whole groups of three bytes a piece: the pieces' codes joined are the code of the whole.
        constexpr std::size_t kGroups = kTimedPiece / 3 * 3;
        std::string code;
        // The done == 0 test lets an empty text pass once, so its code also comes from
        // Base64Encode; std::min keeps the substring start within the text.
        for (std::size_t done = 0; done < t.size() || done == 0; done += kGroups) {
            s.CheckTime();
            code += Base64Encode(std::string_view(t).substr(std::min(done, t.size()), kGroups));
            if (t.empty())
                break;
        }
        s.Push(Variant(std::move(code)));
        break;
    }
    case Op::DecodeB64: s.Push(Variant(Base64Decode(PopString(s)))); break;
    case Op::EncryptB64:
    case Op::DecryptB64: {
        // The two integers after the key are popped first; the key lies below them and the text
        // below the key.
        const auto c2 = static_cast<std::uint32_t>(s.Pop().AsInteger());
        const auto c1 = static_cast<std::uint32_t>(s.Pop().AsInteger());
        const auto key = static_cast<std::uint32_t>(s.Pop().AsInteger());
        // The text stays on the stack until the result takes its place: stopped by the time-out, the word
        // leaves it there, to be freed with the run's other values rather than while the error goes on.
        Variant& text = s.Top();
        std::string converted;
        // A text value is read where it lies; any other kind is first converted into the local
        // string.
        const std::string& t = text.VarType() == varString ? text.StringRef() : (converted = text.AsString());
        std::string result;
        if (op == Op::EncryptB64) {
            // Only encryption gets the length check, with the same bound as EncodeB64.
            s.CheckLength(t.size() / 3 * 4 + 4);
            result = EncryptToBase64(t, key, c1, c2);
        } else {
            result = DecryptFromBase64(t, key, c1, c2);
        }
        // The result is written over the text's slot, so the word takes four values and leaves
        // one.
        text = Variant(std::move(result));
        break;
    }
    case Op::Hash: {
        // The hash of the whole folded piece by piece: each piece goes on from the hash so far.
        const std::string t = PopString(s);
        // The first byte alone goes through StringHash; an empty text hashes its empty piece and
        // skips the loop.
        std::uint32_t h = StringHash(std::string_view(t).substr(0, 1));
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (i % (kTimedPiece / 4) == 0)
                s.CheckTime();
            // Each later byte b sets h to h xor (b * h), with unsigned 32-bit wrap-around.
            h ^= static_cast<std::uint32_t>(static_cast<unsigned char>(t[i])) * h;
        }
        // The 32-bit hash is pushed as a signed int.
        s.Push(Variant(static_cast<int>(h)));
        break;
    }
    case Op::HtmlToColor: s.Push(Variant(static_cast<int>(HTMLColorToColor(PopString(s))))); break;
    default: break;
    }
}

} // namespace script
