// Test support: editing controls placed on a form, as the program places them.
#pragma once

#include "editor/gui/ybCustomEdit.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <string>

namespace kovra_test {

// A new editing control of type Edit (TybCustomEdit or a test's subclass) owned by and shown on the form.
template <class Edit = TybCustomEdit>
Edit* PlaceEdit(TForm& form, int left, int top, int width = 300, int height = 200)
{
    auto* edit = new Edit(&form);
    edit->SetParent(&form);
    edit->SetBounds(left, top, width, height);
    return edit;
}

// Sends keys as the window system does: a key-down, then the key's character when it has one.
class KeyEdit : public TybCustomEdit {
public:
    using TybCustomEdit::TybCustomEdit;
    void Press(WORD key, TShiftState shift = {}, char ch = 0)
    {
        WORD k = key;
        KeyDown(k, shift);
        if (ch != 0) {
            char c = ch;
            KeyPress(c);
        }
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            Press(static_cast<WORD>(c >= 'a' && c <= 'z' ? c - 32 : c), {}, c);
    }
};

// A 400 x 300 form with one editing control of type Edit in its top left corner.
template <class Edit = TybCustomEdit>
struct EditOnFormTest : ::testing::Test {
    TForm form{nullptr};
    Edit* edit = nullptr;
    void SetUp() override
    {
        form.SetBounds(0, 0, 400, 300);
        edit = PlaceEdit<Edit>(form, 0, 0);
    }
};

} // namespace kovra_test
