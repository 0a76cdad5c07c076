// The editor model on a window of fixed size: cells of 8 x 16 pixels, 20 lines of 80 columns.
#pragma once

#include <string>

#include "editor/model/ybEditModel.h"

namespace editortest {

class Editor : public TybEditModel {
public:
    explicit Editor(const std::string& text = "")
    {
        SetViewMetrics(8, 16, 20, 80);
        if (!text.empty())
            SetAllText(text);
        SetModified(false);
    }
    void SetLinesInWindow(int n) { SetViewMetrics(8, 16, n, 80); }
    // The text without the line break that ends the last line.
    std::string Text() const
    {
        std::string s = GetAllText();
        return s.substr(0, s.size() - 2);
    }
};

} // namespace editortest
