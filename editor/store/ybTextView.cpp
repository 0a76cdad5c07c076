// The store's whole text read in place: a cursor on one line, moved line by line to where a read goes.
#include "editor/store/ybTextView.h"

#include <algorithm>

namespace {

// A search reads pieces of this size first and doubles them up to the largest, so a match nearby costs
// little and a long search copies in large pieces.
constexpr std::size_t kFirstPiece = std::size_t{64} << 10;
constexpr std::size_t kLargestPiece = std::size_t{4} << 20;

} // namespace

TybTextView::TybTextView(const TybEditList& Lines) : lines_(Lines)
{
    if (lines_.Count() == 0) {
        // No text: no position is inside it.
        length_ = static_cast<std::size_t>(-2);
        sized_ = true;
        return;
    }
    Load();
}

void TybTextView::Load()
{
    const std::string_view text = lines_.LineText(line_);
    text_ = text.data();
    length_ = text.size();
    if (line_ + 1 == lines_.Count()) {
        size_ = start_ + length_ + 2;
        sized_ = true;
    }
}

void TybTextView::Seek(std::size_t Pos)
{
    if (lines_.Count() == 0)
        return;
    while (Pos < start_ && line_ > 0) {
        --line_;
        Load();
        start_ -= length_ + 2;
    }
    while (Pos - start_ >= length_ + 2 && line_ + 1 < lines_.Count()) {
        start_ += length_ + 2;
        ++line_;
        Load();
    }
}

std::size_t TybTextView::Size()
{
    if (!sized_) {
        std::size_t size = start_;
        for (int i = line_, n = lines_.Count(); i < n; ++i)
            size += lines_.LineText(i).size() + 2;
        size_ = size;
        sized_ = true;
    }
    return size_;
}

std::string_view TybTextView::Piece(std::size_t Pos, std::size_t Length)
{
    if (!Has(Pos))
        return {};
    const std::size_t column = Pos - start_;
    if (Length <= length_ - std::min(column, length_))
        return std::string_view(text_ + column, Length);
    buffer_.clear();
    Append(buffer_, Pos, Length);
    return buffer_;
}

void TybTextView::Append(std::string& Out, std::size_t Pos, std::size_t Length)
{
    if (!Has(Pos))
        return;
    std::size_t column = Pos - start_;
    while (Length > 0) {
        if (column < length_ + 2) {
            const std::size_t n = std::min(Length, length_ + 2 - column);
            const std::size_t inLine = column < length_ ? std::min(n, length_ - column) : 0;
            Out.append(text_ + column, inLine);
            if (n > inLine)
                Out.append(&"\r\n"[column + inLine - length_], n - inLine);
            copied_ += n;
            Length -= n;
            column += n;
            continue;
        }
        if (line_ + 1 >= lines_.Count())
            break;
        start_ += length_ + 2;
        ++line_;
        Load();
        column = 0;
    }
}

std::size_t TybTextView::Find(std::string_view Sub, std::size_t Pos)
{
    for (std::size_t piece = kFirstPiece;; piece = std::min(piece * 2, kLargestPiece)) {
        const std::size_t want = std::max(piece, 2 * Sub.size());
        const std::string_view text = Piece(Pos, want);
        if (text.size() < Sub.size())
            return std::string_view::npos;
        const std::size_t at = text.find(Sub);
        if (at != std::string_view::npos)
            return Pos + at;
        if (text.size() < want)
            return std::string_view::npos;
        Pos += text.size() - Sub.size() + 1;
    }
}
