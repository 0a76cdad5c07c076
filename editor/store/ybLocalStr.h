// The string table of the editor component: fixed texts looked up by number.
#pragma once

#include <string>

// Numbers of the editor component's strings.
enum TybStringId : int {
    ybsLangGeneral = 65280,
    ybsLangGeneralMulti = 65281,
    ybsExportHtml = 65282,
    ybsExportRtf = 65283,
    ybsAttrComment = 65300,
    ybsAttrIdentifier = 65301,
    ybsAttrMarker = 65302,
    ybsAttrNumber = 65303,
    ybsAttrReservedWord = 65304,
    ybsAttrSpace = 65305,
    ybsAttrString = 65306,
    ybsAttrSymbol = 65307,
    ybsTopLine = 65308,
    ybsShortcutExists = 65309,
    ybsFilterHtml = 65310,
    ybsFilterRtf = 65311,
};

// The text of string Id; empty for a number the table does not hold.
std::string ybLoadStr(int Id);
