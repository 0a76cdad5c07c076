// The private clipboard block that carries a copied text together with its selection mode.
#include "editor/model/ybClipboardBlock.h"

std::string MakeClipboardBlock(TSelectionMode Mode, std::string_view Text)
{
    std::string block;
    // One byte for the mode before the text and one for the closing NUL, so a 5-byte text makes a
    // 7-byte block.
    block.reserve(Text.size() + 2);
    block += static_cast<char>(Mode);
    block.append(Text);
    block += '\0';
    return block;
}

TybClipboardBlock ParseClipboardBlock(std::string_view Block)
{
    TybClipboardBlock result;
    if (Block.empty())
        return result;
    const unsigned char mode = static_cast<unsigned char>(Block[0]);
    if (mode == smColumn || mode == smLine)
        result.Mode = static_cast<TSelectionMode>(mode);
    const std::string_view text = Block.substr(1);
    // find gives npos when there is no NUL, and substr(0, npos) then keeps all the rest of the
    // data.
    result.Text.assign(text.substr(0, text.find('\0')));
    return result;
}
