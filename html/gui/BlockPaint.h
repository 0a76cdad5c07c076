// Painting of a block's own box: the background colour over the padding box, the background picture
// tiled over it by the block's background position and combined through its mask, and the border ring
// in the border colour (the text colour when none is set); the marker of a list item. The content is
// painted by its items.
#pragma once

class TBlock;
class TBlockLI;
class TCanvas;

// (BX, BY): where the block paints (its x and TopY, shifted as its positioning says); ScrollY is
// subtracted from every y. Printing leaves the background colour out unless PrintBackgrounds; the
// background picture shows when ShowImages and it is loaded. The tiles are built at the first paint
// after the picture came (BackgroundPending) and kept with the block.
void PaintBlockBox(TCanvas& Canvas, TBlock& Block, int BX, int BY, int ScrollY, bool Printing, bool PrintBackgrounds,
                   bool ShowImages);

// The marker of a list item whose first line's baseline is known: its picture, a number or letter
// ending 10 pixels left of X, or a circle, disc or square, in the list font's colour. X is the item's
// paint x.
void PaintListMarker(TCanvas& Canvas, TBlockLI& Item, int X, int ScrollY, bool ShowImages);
