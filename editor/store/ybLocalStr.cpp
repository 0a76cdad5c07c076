// The string table of the editor component: fixed texts looked up by number.
#include "editor/store/ybLocalStr.h"

// The ids fall in two runs, 65280 to 65283 and 65300 to 65311, and each call builds a new string
// from its literal.
std::string ybLoadStr(int Id)
{
    switch (Id) {
    case ybsLangGeneral: return "General";
    case ybsLangGeneralMulti: return "General Multi-Highlighter";
    case ybsExportHtml: return "HTML";
    case ybsExportRtf: return "RTF";
    case ybsAttrComment: return "Comment";
    case ybsAttrIdentifier: return "Identifier";
    case ybsAttrMarker: return "Marker";
    case ybsAttrNumber: return "Number";
    case ybsAttrReservedWord: return "Reserved word";
    case ybsAttrSpace: return "Space";
    case ybsAttrString: return "String";
    case ybsAttrSymbol: return "Symbol";
    // Returned as it stands, with the %d conversion still in it for a number to be filled in.
    case ybsTopLine: return "TopLine: %d";
    case ybsShortcutExists: return "Shortcut already exists";
    // A description, then '|', then the patterns, separated by ';'.
    case ybsFilterHtml: return "HTML Document (*.htm,*.html)|*.htm;*.html";
    case ybsFilterRtf: return "Rich Text Format (*.rtf)|*.rtf";
    default: return std::string();
    }
}
