// Start and end of the viewer's module state on the platform: the display colour class and palette,
// the stock placeholder bitmaps 1001, 1002 and 1005, the five viewer cursors. Fonts are
// resolved per document (TStyleContext).
#pragma once

class TBitmap;
class TMemoryStream;

// Idempotent; run before the first viewer is made. Cursors 1-5: over links, over selectable text,
// and the three panning cursors.
void StartHtmlModule();
// Frees the palette, the bitmaps and the shared stream.
void EndHtmlModule();

// The stock bitmap with resource number Id (1001 the placeholder of a picture that failed, 1005 its
// mask, 1002 the placeholder of a picture still to come); nullptr for other numbers or before start.
TBitmap* StockBitmap(int Id);

// The memory stream the document root uses when it requests pictures by stream.
TMemoryStream& SharedImageStream();

// Cursor numbers registered by StartHtmlModule.
enum : int { HandCursor = 1, ThickIBeamCursor = 2, UpDownCursor = 3, UpOnlyCursor = 4, DownOnlyCursor = 5 };
