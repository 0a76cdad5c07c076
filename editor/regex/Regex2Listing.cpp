// The extended regular-expression engine's program listing, for tests and for looking into a compiled
// expression: a node per line, then the hints.
#include <array>
#include <string>

#include "editor/regex/Regex2Program.h"

namespace regex2 {

// Listing of one program: a node per line with its offset, name, operand and next node.
std::string DumpProgram(const Program& prog)
{
    // Opcode names indexed by opcode value; a slot without a known name shows "?" and its index.
    static const char* const kNames[] = {"END",      "BOL",       "EOL",        "ANY",         "?4",   "?5",
                                         "BRANCH",   "BACK",      "EXACTLY",    "NOTHING",     "STAR", "PLUS",
                                         "ANYDIGIT", "NOTDIGIT",  "?14",        "?15",         "?16",  "?17",
                                         "BRACES",   "COMMENT",   "EXACTLYCI",  "?21",         "?22",  "?23",
                                         "?24",      "ANYOFTINY", "ANYBUTTINY", "ANYOFFULLSET"};
    // Printable ASCII other than the quote and backslash is shown as itself, anything else as
    // \xHH, so 0x0A becomes "\x0A" and a quote inside a quoted operand cannot be misread.
    auto charText = [](unsigned char c) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            return std::string(1, static_cast<char>(c));
        static const char hex[] = "0123456789ABCDEF";
        return std::string("\\x") + hex[c >> 4] + hex[c & 15];
    };
    // Each run of consecutive members prints as its first and last character joined by "-", so the
    // set {a, b, c, x} lists as "a-cx".
    auto setText = [&](const std::array<bool, 256>& set) {
        std::string out;
        for (int c = 0; c < 256;) {
            if (!set[static_cast<std::size_t>(c)]) {
                ++c;
                continue;
            }
            int e = c;
            while (e + 1 < 256 && set[static_cast<std::size_t>(e) + 1])
                ++e;
            out += charText(static_cast<unsigned char>(c));
            if (e > c)
                out += "-" + charText(static_cast<unsigned char>(e));
            c = e + 1;
        }
        return out;
    };
    const std::uint8_t* code = prog.code.data();
    const int size = static_cast<int>(prog.code.size());
    std::string out;
    // Nodes start at offset 1; the walk stops once a full header no longer fits in the code.
    for (int n = 1; n + kHeader <= size;) {
        const std::uint8_t op = code[n];
        const std::uint8_t* operand = code + n + kHeader;
        out += std::to_string(n) + ": ";
        // Starts at the header size; each case adds its operand's size so that n reaches the next
        // node.
        int length = kHeader;
        // Group opcodes occupy ranges after opOpen and opClose and are shown by group number, so
        // opOpen + 2 lists as "OPEN 2"; only opcodes not in those ranges and at most
        // opAnyOfFullSet index the names table, and any other opcode prints as "?" plus its
        // number.
        if (op > opOpen && op < opClose) {
            out += "OPEN " + std::to_string(op - opOpen);
        } else if (op > opClose && op <= opLast) {
            out += "CLOSE " + std::to_string(op - opClose);
        } else if (op <= opAnyOfFullSet) {
            out += kNames[op];
        } else {
            out += "?" + std::to_string(op);
        }
        switch (op) {
        case opExactly:
        case opExactlyCI: {
            // An EXACTLY operand is a 4-byte length followed by that many bytes: "ab" takes the
            // header plus 6.
            const int len = ReadInt(operand);
            out += " \"";
            for (int i = 0; i < len; ++i)
                out += charText(operand[4 + i]);
            out += "\"";
            length += 4 + len;
            break;
        }
        case opAnyOfTiny:
        case opAnyButTiny:
            // The tiny sets always store exactly three bytes.
            out += " \"" + charText(operand[0]) + charText(operand[1]) + charText(operand[2]) + "\"";
            length += 3;
            break;
        case opAnyOfFullSet: {
            std::array<bool, 256> set{};
            for (int c = 0; c < 256; ++c)
                set[static_cast<std::size_t>(c)] = (operand[c >> 3] & (1u << (c & 7))) != 0;
            out += " [" + setText(set) + "]";
            length += 32;
            break;
        }
        case opBraces: {
            const int max = ReadInt(operand + 4);
            // Operand holds min then max; an unlimited max prints as "{2,}".
            out += " {" + std::to_string(ReadInt(operand)) + "," + (max == kUnlimited ? "" : std::to_string(max)) + "}";
            length += 8;
            break;
        }
        default: break;
        }
        // A negative next means the node links nowhere, so no arrow is printed.
        const int next = NextOf(code, n);
        out += next < 0 ? "\n" : " -> " + std::to_string(next) + "\n";
        n += length;
    }
    // The hints follow the nodes; a negative regStart means there is no start character.
    if (prog.regStart >= 0)
        out += "start \"" + charText(static_cast<unsigned char>(prog.regStart)) + "\"\n";
    if (prog.anchored)
        out += "anchored\n";
    if (!prog.mustContain.empty()) {
        out += "must \"";
        for (unsigned char c : prog.mustContain)
            out += charText(c);
        out += "\"\n";
    }
    // The first-character set is always listed, even when it is empty.
    out += "first [" + setText(prog.firstChars) + "]\n";
    // The pair hint appears only with a positive distance.
    if (prog.pairDistance > 0)
        out += "pair [" + setText(prog.pairFirst) + "] +" + std::to_string(prog.pairDistance) + " [" +
               setText(prog.pairSecond) + "]\n";
    return out;
}

} // namespace regex2
