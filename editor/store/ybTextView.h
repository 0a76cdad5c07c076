// The store's whole text as its Text gives it (every line followed by CR LF), read where the lines stand:
// a search over it copies no more than the stretch it reads, in pieces, wherever the lines are.
#pragma once

#include "editor/store/ybEditList.h"

#include <cstddef>
#include <string>
#include <string_view>

// Positions are 0-based byte offsets of that text. A view is valid while the store does not change.
class TybTextView {
public:
    explicit TybTextView(const TybEditList& Lines);

    // The text's length (from the sums the store keeps, once).
    std::size_t Size();
    // Whether Pos lies inside the text (below Size).
    bool Has(std::size_t Pos)
    {
        if (Pos - start_ >= length_ + 2)
            Seek(Pos);
        return Pos - start_ < length_ + 2;
    }
    // The byte at Pos (inside the text).
    char At(std::size_t Pos)
    {
        if (Pos - start_ >= length_ + 2)
            Seek(Pos);
        const std::size_t column = Pos - start_;
        return column < length_ ? text_[column] : column == length_ ? '\r' : '\n';
    }
    // The text from Pos on, Length bytes or as far as the text reaches, in one piece: in place when it lies
    // in one line, otherwise copied into the view's buffer. Valid until the next call.
    std::string_view Piece(std::size_t Pos, std::size_t Length);
    // Appends the bytes Piece would give to Out.
    void Append(std::string& Out, std::size_t Pos, std::size_t Length);
    // The first exact occurrence of Sub (not empty) that begins at or after Pos; npos when there is none.
    std::size_t Find(std::string_view Sub, std::size_t Pos);
    // The bytes copied into pieces so far (for tests of the work a search does).
    std::size_t BytesCopied() const noexcept { return copied_; }

private:
    // Makes the line that holds Pos (or the last line, when Pos lies beyond the text) the current one.
    void Seek(std::size_t Pos);
    void Load();

    const TybEditList& lines_;
    int line_ = 0;           // the current line
    std::size_t start_ = 0;  // where it starts
    std::size_t length_ = 0; // its length, without the line break
    const char* text_ = nullptr;
    std::size_t size_ = 0;
    bool sized_ = false;
    std::string buffer_;
    std::size_t copied_ = 0;
};
