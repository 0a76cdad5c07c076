// Fuzz target: a private clipboard block from another program is read and pasted into an editing
// model in the mode it names; the store keeps its invariants and one undo takes the paste out again.
#include "editor/model/ybClipboardBlock.h"
#include "editor/model/ybEditModel.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const TybClipboardBlock block = ParseClipboardBlock(raw);
    Check(block.Mode == smNormal || block.Mode == smColumn || block.Mode == smLine);
    Check(block.Text.size() < size || size == 0);
    Check(block.Text.find('\0') == std::string::npos);

    TybEditModel m;
    m.SetAllText("first line\r\n\tsecond\r\n\r\nfourth");
    const std::string original = m.GetAllText();
    // The first bytes of the text place the caret; a selection is replaced when the block asks.
    const int line = size > 1 ? 1 + data[1] % 5 : 1;
    const int column = size > 2 ? 1 + data[2] % 20 : 1;
    m.SetCaretPosition(TPoint{column, line});
    m.SetSelectionBegin(m.GetCaretPosition());
    m.ReplaceSelectionInMode(block.Mode, block.Text);
    Check(m.LineCount() >= 1);
    Check(m.GetCaretY() >= 1 && m.GetCaretY() <= m.LineCount());
    for (int i = 0; i < m.LineCount(); ++i)
        Check(m.Lines().LineText(i).find_first_of("\r\n") == std::string_view::npos);

    // Through the undo list: the same paste as a replacement, then undone to the original text.
    m.SetAllText(original);
    m.SetCaretPosition(TPoint{column, line});
    m.SetSelectionBegin(m.GetCaretPosition());
    m.ReplaceSelection(block.Text);
    m.Undo();
    Check(m.GetAllText() == original);
    return 0;
}
