// Painting of a block's own box: the background colour over the padding box, the background picture
// tiled over it by the block's background position, and the border ring in the border colour (the
// text colour when none is set). The content is painted by its items.
#pragma once

class TBlock;
class TBitmap;
class TCanvas;

// (BX, BY): where the block paints (its x and TopY, shifted as its positioning says); ScrollY is
// subtracted from every y. Printing leaves the background colour out unless PrintBackgrounds; Picture
// (may be nil) is the loaded background picture.
void PaintBlockBox(TCanvas& Canvas, const TBlock& Block, int BX, int BY, int ScrollY, bool Printing,
                   bool PrintBackgrounds, TBitmap* Picture);
