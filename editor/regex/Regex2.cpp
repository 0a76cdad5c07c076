// The extended regular-expression engine of find and replace: the expression and its modifiers, the
// character sets of \s and \w and the case table, compilation, replace, and the numbered errors and their
// messages. The compiler, the hints, the matcher, the search and the program listing have units of their
// own (Regex2Compile, Regex2Hints, Regex2Matcher, Regex2Search, Regex2Listing), sharing the program's
// layout in Regex2Program.h.
#include "editor/regex/Regex2.h"

#include <string>

#include "editor/regex/Regex2Program.h"
#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"

using namespace regex2;

TRegex2::TRegex2()
    : spaceChars_(" \t\n\r\f"),
      wordChars_("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"),
      invertCase_(&InvertCaseDefault)
{
    SetInvertCase(&InvertCaseDefault);
    ClearMatches();
    modifiers_ = 0;
    SetModifier(1, (DefaultModifiers & ModifierI) != 0);
    SetModifier(2, (DefaultModifiers & ModifierR) != 0);
    SetModifier(3, (DefaultModifiers & ModifierS) != 0);
}

TRegex2::~TRegex2() = default;

char TRegex2::InvertCaseDefault(char C) noexcept
{
    const char up = cp1251::Upper(C);
    return up != C ? up : cp1251::Lower(C);
}

void TRegex2::SetInvertCase(TRegex2InvertCaseFunction Function)
{
    invertCase_ = Function ? Function : &InvertCaseDefault;
    for (int c = 0; c < 256; ++c)
        invertTable_[c] = static_cast<unsigned char>(invertCase_(static_cast<char>(c)));
}

void TRegex2::SetExpression(std::string_view Text)
{
    const std::string_view cut = Text.substr(0, Text.find('\0'));
    if (compiled_ && cut == expression_)
        return;
    compiled_ = false;
    expression_.assign(cut);
    if (!expression_.empty())
        Compile();
}

void TRegex2::Compile()
{
    if (expression_.empty())
        Error(100);
    compiled_ = false;
    try {
        program_ = CompileProgram(expression_, modifiers_, spaceChars_, wordChars_, invertTable_);
        mustFrom_ = -1;
        requiredFrom_ = -1;
    } catch (const CompileFailure& failure) {
        if (!program_) {
            // A program that exists but is not usable: searching reports the compilation error.
            program_ = std::make_unique<Program>();
            program_->code.push_back(kMagic);
        }
        compilerErrorPos_ = failure.pos;
        const auto reset = OnScopeExit([this] { compilerErrorPos_ = 0; });
        Error(failure.code);
    }
    compiledModifiers_ = modifiers_;
    compiled_ = true;
}

static int ModifierBit(int Index) noexcept
{
    switch (Index) {
    case 1: return TRegex2::ModifierI;
    case 2: return TRegex2::ModifierR;
    case 3: return TRegex2::ModifierS;
    default: return 0;
    }
}

bool TRegex2::Modifier(int Index) const
{
    const int bit = ModifierBit(Index);
    if (bit == 0)
        const_cast<TRegex2*>(this)->Error(1013);
    return (modifiers_ & bit) != 0;
}

void TRegex2::SetModifier(int Index, bool Value)
{
    const int bit = ModifierBit(Index);
    if (bit == 0)
        Error(1013);
    modifiers_ = Value ? (modifiers_ | bit) : (modifiers_ & ~bit);
    if (!expression_.empty() && program_ && modifiers_ != compiledModifiers_)
        Compile();
}

std::string TRegex2::Replace(std::string_view Input, std::string_view ReplaceText)
{
    // Input is searched where it stands; afterwards the subject set before (if any) is the subject again,
    // so nothing keeps a view of the caller's text.
    const bool hadInput = hasInput_;
    const std::string_view oldView = view_;
    const int oldKnown = known_;
    const bool oldEndKnown = endKnown_;
    const std::uint64_t savedLimit = stepLimit_;
    TScopeGuard restore([&]() noexcept {
        SetSubject(oldView, oldEndKnown);
        known_ = oldKnown;
        hasInput_ = hadInput;
        stepLimit_ = savedLimit;
    });
    // One step bound for all the searches, that of one search over the whole input: each search has
    // what those before it left (at least a step, as 0 would mean the default bound).
    const std::uint64_t bound =
        savedLimit != 0 ? savedLimit : kBaseSteps + kStepsPerChar * (static_cast<std::uint64_t>(Input.size()) + 1);
    std::uint64_t spent = 0;
    const auto search = [&](bool first) {
        stepLimit_ = spent < bound ? bound - spent : 1;
        const bool found = first ? Exec(Input) : ExecNext();
        spent += steps_;
        return found;
    };
    std::string result;
    result.reserve(Input.size());
    std::size_t pos = 0;
    if (search(true)) {
        do {
            const auto start = static_cast<std::size_t>(match_.start[0]);
            result.append(Input.substr(pos, start - pos));
            result.append(ReplaceText);
            pos = static_cast<std::size_t>(match_.end[0]);
        } while (search(false));
    }
    // Text after a NUL is not searched but kept.
    result.append(Input.substr(pos));
    return result;
}

void TRegex2::Error(int Code)
{
    lastError_ = Code;
    std::string message = ErrorMsg(Code);
    if (Code < 1000)
        message += " (pos " + std::to_string(compilerErrorPos_) + ")";
    if (Code == 1014 && !limitDetail_.empty())
        message += " (" + limitDetail_ + ")";
    limitDetail_.clear();
    throw ERegexError(std::move(message), Code, compilerErrorPos_);
}

std::string TRegex2::ErrorMsg(int Code) const
{
    switch (Code) {
    case 0: return "No errors";
    case 100: return "TRegex2(comp): Null Argument";
    case 101: return "TRegex2(comp): Regexp Too Big";
    case 102: return "TRegex2(comp): ParseReg Too Many ()";
    case 103: return "TRegex2(comp): ParseReg Unmatched ()";
    case 104: return "TRegex2(comp): ParseReg Unmatched ()";
    case 105: return "TRegex2(comp): ParseReg Junk On End";
    case 106: return "TRegex2(comp): *+ Operand Could Be Empty";
    case 107: return "TRegex2(comp): Nested *?+";
    case 108: return "TRegex2(comp): Bad Hex Digit";
    case 109: return "TRegex2(comp): Invalid [] Range";
    case 110: return "TRegex2(comp): Parse Atom Trailing \\";
    case 111:
    case 112: return "TRegex2(comp): No Hex Code After \\x";
    case 113: return "TRegex2(comp): Unmatched []";
    case 114: return "TRegex2(comp): Internal Urp";
    case 115: return "TRegex2(comp): ?+*{ Follows Nothing";
    case 116: return "TRegex2(comp): Trailing \\";
    case 119: return "TRegex2(comp): RarseAtom Internal Disaster";
    case 122: return "TRegex2(comp): BRACES Argument Too Big";
    case 124: return "TRegex2(comp): BRACE Min Param Greater then Max";
    case 125: return "TRegex2(comp): Unclosed (?#Comment)";
    case 126:
        return "TRegex2(comp): If you want take part in beta-testing BRACES '{min,max}' for complex cases - "
               "remove '.' from {.$DEFINE ComplexBraces}";
    case 127: return "TRegex2(comp): Urecognized Modifier";
    case 1000: return "TRegex2(exec): RegRepeat Called Inappropriately";
    case 1001: return "TRegex2(exec): MatchPrim Memory Corruption";
    case 1002: return "TRegex2(exec): MatchPrim Corrupted Pointers";
    case 1003: return "TRegex2(exec): Not Assigned Expression Property";
    case 1004: return "TRegex2(exec): Corrupted Program";
    case 1005: return "TRegex2(exec): No Inpit String Specified";
    case 1006: return "TRegex2(exec): Offset Must Be Greater Then 0";
    case 1007: return "TRegex2(exec): ExecNext Without Exec[Pos]";
    case 1008: return "TRegex2(exec): GetInputString Without InputString";
    case 1011: return "TRegex2(dump): Corrupted Opcode";
    case 1012: return "TRegex2(exec): Exec After Compilation Error";
    case 1014: return "TRegex2(exec): Loop Stack Exceeded";
    case 1015: return "TRegex2(exec): Loop Without LoopEntry !";
    default: return "Unknown error";
    }
}

std::string TRegex2::Dump() const { return compiled_ && program_ ? DumpProgram(*program_) : std::string(); }
