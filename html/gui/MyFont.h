// Fonts of the viewer on the platform: TMyFont (a font with the background colour of its text) made
// from a font description, and the font resolver that answers face and em-height questions.
#pragma once

#include <memory>
#include <string>

#include "html/StyleProps.h"
#include "platform/gui/Graphics.h"

class TMyFont : public TFont {
public:
    TMyFont() = default;
    // Copies BGColor, then the font.
    void Assign(const TMyFont& Other);

    TColor BGColor = NoColor;
};

// A platform font for a description made by TProperties::GetFont and its link variants.
std::unique_ptr<TMyFont> MakeMyFont(const TFontInfo& Font);

// Face and em height from the platform's fonts: the face counts as selected when the platform has
// the family the name maps to.
class TPlatformFontResolver final : public TFontResolver {
public:
    std::string SelectedFace(const TFontInfo& Font) override;
    int EmHeight(const TFontInfo& Font) override;
};
