// Smart find and replace: patterns of literal texts and wildcards that take the characters of one class up
// to a stop text into one of 32 numbered slots, and replacements that give the slots back.
//
// Pattern: literal text up to the next "[", and wildcards "[Xn:stop]" or "[Xn:stop|until]" (X a class
// letter, n a slot 0..31). Classes: "*" any, "A" letters, "S" blank, "N" digits, "C" CR and LF, "W" tab,
// LF, CR and blank, "T" the characters of HTML tags; upper or lower case. A replacement is literal text
// with references "[n:sep]": slot n with each "||" turned into sep.
//
// Positions are 1-based in the text; a search looks after its start position. The slots and the match
// positions are shared by every instance for the life of the program.
#pragma once

#include "editor/store/ybTextView.h"
#include "platform/core/Component.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

class TtavReplace : public TComponent {
public:
    explicit TtavReplace(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    static constexpr int SlotCount = 32;

    // The match after From: true with StartPos the first and EndPos the position just after the last
    // matched character. The pattern is used as given.
    bool Find(std::string_view Text, std::string_view Pattern, int From, bool MatchCase, int& StartPos, int& EndPos);
    // As Find, over the editor's text where its lines stand.
    bool Find(TybTextView& Text, std::string_view Pattern, int From, bool MatchCase, int& StartPos, int& EndPos);
    // Result := Text with its first match (every match with All) replaced; "~~" in Pattern and
    // Replacement reads as CR LF. True when anything was replaced. A "*" at either end of the pattern or
    // of a non-empty replacement is refused with a message and leaves Result = Text.
    bool Replace(std::string_view Text, std::string Pattern, std::string Replacement, bool All, bool MatchCase,
                 std::string& Result);

    // Shows the refusal message; without a handler nothing is shown.
    std::function<void(const std::string& Message)> OnMessage;

    // The program-wide state.
    static std::string& Slot(int N) { return state_.slots.at(static_cast<std::size_t>(N)); }
    static int MatchStart() noexcept { return state_.matchStart; }
    static int MatchEnd() noexcept { return state_.matchEnd; }
    static int FirstLiteralEnd() noexcept { return state_.firstLiteralEnd; }
    static void ClearSlots();
    // Characters read by the searches and class checks since the program started (for tests of the work
    // a search does).
    static unsigned long long ScanCount() noexcept { return state_.scanned; }

    static constexpr const char* StarMessage = "\"*\" not allowed at beginning or end of";

private:
    struct State {
        std::array<std::string, SlotCount> slots;
        int matchStart = 0;
        int matchEnd = 0;
        int firstLiteralEnd = 0;
        unsigned long long scanned = 0;
    };
    template <class Text>
    bool FindIn(Text& T, std::string_view Pattern, int From, bool MatchCase, int& StartPos, int& EndPos);
    template <class Text>
    friend class TtavReplaceMatcher;
    static void Scanned(std::size_t N) noexcept { state_.scanned += N; }
    static State state_;
};
