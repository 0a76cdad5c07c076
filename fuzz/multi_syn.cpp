// Fuzz target of the multi highlighter: schemes (expressions, which highlighter) and lines from the bytes,
// scanned from a fuzzed range over two general highlighters. Nothing may raise, crash or hang; the tokens
// must tile every line, the scan must end within (line length + markers + 1) steps, and the state a line
// ends in must be the one the scan without tokens finds, line by line and many lines per call (the lines
// read in place, one byte apart); a kept line must give that state too, and after a splice the state a
// fresh scan of the changed line gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/highlight/wmMultiSyn.h"
#include "editor/highlight/ybGeneralSyn.h"

namespace {

// Takes the text up to the next byte 0x01 (or the end).
std::string Take(std::string_view& In)
{
    const std::size_t cut = In.find('\x01');
    std::string part(In.substr(0, cut));
    In = cut == std::string_view::npos ? std::string_view() : In.substr(cut + 1);
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // Byte 0: scheme count and highlighter choices; bytes 1-2: the first range; then, split at 0x01, the
    // start and end expressions of each scheme, then the lines.
    const unsigned setup = data[0];
    const auto range = static_cast<TybRange>((std::uint32_t{data[1]} << 16) | data[2]);
    std::string_view in(reinterpret_cast<const char*>(data + 3), size - 3);

    TtavGeneralSyn plain, script;
    plain.SetComments(CommentBit(csEntityStyle) | CommentBit(csAnsiStyle));
    plain.SetTagSwitch(true);
    script.SetComments(CommentBit(csCStyle) | CommentBit(csPasStyle));
    script.SetActiveSet(true);
    TwmMultiSyn multi;
    multi.SetDefaultHighlighter(setup & 0x80 ? nullptr : &plain);
    const unsigned schemes = setup & 3;
    for (unsigned i = 0; i < schemes; ++i) {
        TgmScheme* scheme = multi.Schemes().Add();
        scheme->SetStartExpr(Take(in));
        scheme->SetEndExpr(Take(in));
        const unsigned pick = (setup >> (2 + 2 * i)) & 3;
        scheme->SetHighlighter(pick == 0 ? nullptr : pick == 1 ? &plain : &script);
    }

    TybRange start = range;
    std::vector<std::string_view> lines;
    std::vector<TybRange> ends;
    for (int index = 0; !in.empty(); ++index) {
        const char* const place = in.data();
        const std::string line = Take(in);
        lines.emplace_back(place, line.size());
        const bool scanned = multi.DefaultHighlighter() != nullptr;
        const TybRange expected = scanned ? multi.ScanLineState(start, line, index) : TybRange{};
        if (std::unique_ptr<TybKeptLine> kept = scanned ? multi.KeepLine(start, line, index) : nullptr) {
            if (kept->EndState() != expected)
                __builtin_trap();
            // A splice in the middle: a third of the line out, its first byte in.
            std::string changed = line;
            const std::size_t at = line.size() / 2, erase = line.size() / 3;
            changed.replace(at, erase, line.substr(0, 1));
            kept->Edited(changed, index, at, erase, std::min<std::size_t>(line.size(), 1));
            if (kept->Current() && kept->EndState() != multi.ScanLineState(start, changed, index))
                __builtin_trap();
        }
        multi.SetRange(start);
        multi.SetLine(line, index);
        if (!scanned)
            continue;
        const std::size_t limit = line.size() + multi.Markers().size() + 1;
        std::size_t covered = 0, steps = 0;
        while (!multi.GetEol()) {
            if (++steps > limit)
                __builtin_trap();
            const std::string token = multi.GetToken();
            if (static_cast<std::size_t>(multi.GetTokenPos()) != covered ||
                line.compare(covered, token.size(), token) != 0)
                __builtin_trap();
            covered += token.size();
            multi.Next();
        }
        if (covered != line.size())
            __builtin_trap();
        start = multi.GetRange();
        if (start != expected)
            __builtin_trap();
        ends.push_back(start);
    }
    if (multi.DefaultHighlighter() != nullptr) {
        std::vector<TybRange> many(lines.size());
        multi.ScanLineStates(range, lines.data(), lines.size(), 0, many.data());
        if (many != ends)
            __builtin_trap();
    }
    return 0;
}
