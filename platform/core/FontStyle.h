// Font styles as a set of bits; the drawing layer and the highlighters' display attributes share them.
#pragma once

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned; // a set of TFontStyle bits
