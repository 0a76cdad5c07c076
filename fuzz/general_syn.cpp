// Fuzz target of the general highlighter: settings, keyword and constant lists and lines from the input;
// every line's tokens must tile it exactly, whatever range it starts in, and the state the line ends in must
// be the one the scan without tokens finds, line by line and many lines per call (the lines read in place,
// one byte apart), and also from a kept line after a splice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/highlight/ybGeneralSyn.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // Byte 0: comment styles; byte 1: switches; byte 2: the starting range; then keyword lists and lines
    // separated by byte 0xFE: first the keywords, then the constants (words split at blanks), then lines.
    TtavGeneralSyn h;
    h.SetComments(data[0]);
    const std::uint8_t sw = data[1];
    h.SetStringDelim((sw & 1) ? sdDoubleQuote : sdSingleQuote);
    h.SetKeyCase((sw & 2) != 0);
    h.SetConstCase((sw & 4) != 0);
    h.SetTagSwitch((sw & 8) != 0);
    h.SetDollarVariables((sw & 16) != 0);
    h.SetActiveDot((sw & 32) != 0);
    h.SetActiveSet((sw & 64) != 0);
    TybRange start = data[2];
    const TybRange first = start;
    std::vector<std::string_view> lines;
    std::vector<TybRange> ends;
    const std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
    std::size_t part = 0, at = 0;
    while (at <= rest.size()) {
        std::size_t end = rest.find('\xFE', at);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view piece = rest.substr(at, end - at);
        if (part < 2) {
            TStringList words;
            std::size_t p = 0;
            while (p < piece.size()) {
                std::size_t q = piece.find(' ', p);
                if (q == std::string_view::npos)
                    q = piece.size();
                words.Add(std::string(piece.substr(p, q - p)));
                p = q + 1;
            }
            if (part == 0)
                h.SetKeyWords(words);
            else
                h.SetConstants(words);
        } else {
            const std::string line(piece);
            const TybRange expected = h.ScanLineState(start, line, static_cast<int>(part));
            {
                std::unique_ptr<TybKeptLine> kept = h.KeepLine(start, line, static_cast<int>(part));
                if (kept->EndState() != expected)
                    std::abort();
                std::string changed = line;
                const std::size_t at = line.size() / 3, erase = line.size() / 4;
                changed.replace(at, erase, line.substr(line.size() / 2, 2));
                kept->Edited(changed, static_cast<int>(part), at, erase,
                             std::min<std::size_t>(line.size() - line.size() / 2, 2));
                if (kept->EndState() != h.ScanLineState(start, changed, static_cast<int>(part)))
                    std::abort();
            }
            h.SetRange(start);
            h.SetLine(line, static_cast<int>(part));
            std::size_t covered = 0;
            while (!h.GetEol()) {
                const std::string token = h.GetToken();
                if (static_cast<std::size_t>(h.GetTokenPos()) != covered || token.empty() ||
                    line.compare(covered, token.size(), token) != 0 || h.GetTokenAttribute() == nullptr)
                    std::abort();
                covered += token.size();
                h.Next();
            }
            if (covered != line.size())
                std::abort();
            start = h.GetRange();
            if (start != expected)
                std::abort();
            lines.push_back(piece);
            ends.push_back(start);
        }
        ++part;
        at = end + 1;
    }
    std::vector<TybRange> many(lines.size());
    h.ScanLineStates(first, lines.data(), lines.size(), 0, many.data());
    if (many != ends)
        std::abort();
    return 0;
}
