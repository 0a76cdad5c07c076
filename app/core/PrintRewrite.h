// The exported HTML of the editor's text made ready for the print preview: the "<pre>" block becomes a
// "<code>" block whose lines end in "<br>" and keep their indentation as non-breaking blanks, so that the
// viewer wraps long lines to the page instead of cutting them.
#pragma once

class TStrings;

namespace printprep {

// Scans from the first line. Before the block starts, the first "<pre>" marker becomes "<code>" and starts
// it; inside it, the first "</pre>" marker becomes "</code>" and ends the scan. Only the markers change: text
// that shares a line with a marker stays. Every line of text inside the block gets "<br>" appended (the
// line that ends the block and an empty rest after "<pre>" do not), and the blanks and tabs that begin its
// text (after any tags that open the line) become "&nbsp;", a tab up to the next multiple of TabWidth.
void RewriteForPrint(TStrings& Lines, int TabWidth);

} // namespace printprep
