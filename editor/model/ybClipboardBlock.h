// The private clipboard block that carries a copied text together with its selection mode.
#pragma once

#include "editor/model/ybUndoList.h"

#include <string>
#include <string_view>

// The registered name of the block's clipboard format.
inline constexpr const char* kybClipboardFormatName = "ybEdit Control Block Type";

// Byte 0 holds the selection mode (0 normal, 1 column, 2 line), then the text and one NUL.
std::string MakeClipboardBlock(TSelectionMode Mode, std::string_view Text);

struct TybClipboardBlock {
    TSelectionMode Mode = smNormal;
    std::string Text;
};

// Reads a block that another program may have written: every read stays inside the data. An empty
// block gives an empty normal-mode text, an unknown mode byte reads as normal mode, and the text ends
// at the first NUL or at the end of the data when the NUL is missing.
TybClipboardBlock ParseClipboardBlock(std::string_view Block);
