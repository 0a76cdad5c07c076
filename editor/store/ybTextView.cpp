// The store's whole text read in place: a cursor on one line, moved line by line to a read nearby and
// put straight on the line of a read farther off.
#include "editor/store/ybTextView.h"

#include <algorithm>

namespace {

// A search reads pieces of this size first and doubles them up to the largest, so a match nearby costs
// little and a long search copies in large pieces.
constexpr std::size_t kFirstPiece = std::size_t{64} << 10;
constexpr std::size_t kLargestPiece = std::size_t{4} << 20;
// A read this many lines from the one before walks there line by line.
constexpr int kWalk = 8;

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
    const int count = lines_.Count();
    if (count == 0)
        return;
    // A few lines either way are walked; farther the store finds the line from the sums it keeps.
    for (int step = 0; step < kWalk; ++step) {
        if (Pos < start_ && line_ > 0) {
            --line_;
            Load();
            start_ -= length_ + 2;
        } else if (Pos >= start_ && Pos - start_ >= length_ + 2 && line_ + 1 < count) {
            start_ += length_ + 2;
            ++line_;
            Load();
        } else {
            return;
        }
    }
    std::size_t start = 0;
    int line = lines_.LineAtChar(Pos, start);
    if (line >= count) {
        line = count - 1;
        start -= lines_.LineText(line).size() + 2;
    }
    line_ = line;
    start_ = start;
    Load();
}

std::size_t TybTextView::Size()
{
    if (!sized_) {
        size_ = lines_.CharsBefore(lines_.Count());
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
