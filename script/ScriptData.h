// The data objects a run keeps: record lists, XML trees, the XML selection and paged files. Made on first use and
// emptied at the start and the normal end of every run.
#pragma once

#include <vector>

#include "script/tavDSO.h"
#include "script/tavPagedFile.h"
#include "script/tavXMLTree.h"

namespace script {

struct DataObjects {
    TtavDSOList dsoLists;
    TtavXMLList xmlTrees;
    TtavXPFList pagedFiles;
    // The nodes "select" found and the current one, -1 when none.
    std::vector<TtavXMLNode*> selection;
    int selectionIndex = -1;

    // Drops the nodes of root's subtree from the selection before they are freed; the index stays on
    // the same node, or becomes -1 when that node goes.
    void PurgeSelection(const TtavXMLNode* root);
};

} // namespace script
