// Marks in the gutter, the owning mark list and the bookmark options of the editor.
#pragma once

#include "platform/core/List.h"
#include "platform/core/Object.h"

#include <array>

class TybEditModel;
class TImageList;

// A glyph shown in the gutter next to a text line; bookmarks are marks numbered 0 to 9.
class TMark : public TObject {
public:
    explicit TMark(TybEditModel* Edit) : edit_(Edit) {}

    int Line() const noexcept { return line_; }
    int Column() const noexcept { return column_; }
    int ImageIndex() const noexcept { return imageIndex_; }
    bool Visible() const noexcept { return visible_; }
    bool InternalImage() const noexcept { return internalImage_; }
    int BookmarkNumber() const noexcept { return bookmarkNumber_; }
    bool GetIsBookmark() const noexcept { return bookmarkNumber_ >= 0; }
    // The owning editor while the mark is in its mark list; nullptr while it is not.
    TybEditModel* GetEdit();

    virtual void SetColumn(int Value) { column_ = Value; }
    // These repaint the gutter of the mark's line(s) when the mark is visible and has an editor.
    virtual void SetImage(int Value);
    virtual void SetLine(int Value);
    void SetInternalImage(bool Value);
    void SetVisible(bool Value);
    void SetBookmarkNumber(int Value) noexcept { bookmarkNumber_ = Value; }

private:
    void InvalidateLine(int Line);

    int line_ = 0;
    int column_ = 0;
    int imageIndex_ = 0;
    TybEditModel* edit_;
    bool visible_ = false;
    bool internalImage_ = false;
    int bookmarkNumber_ = 0;
};

// The editor's marks; it owns them and frees them with itself.
class TMarkList : public TObjectList<TMark> {
public:
    explicit TMarkList(TybEditModel* Edit) : edit_(Edit) {}
    int Add(TMark* Mark);
    // Removes and frees Mark.
    void Remove(TMark* Mark);
    TMark* GetItem(int Index) const { return Items(Index); }
    // Nil first, then the marks on Line in list order, at most 16.
    void CollectLineMarks(int Line, std::array<TMark*, 16>& Marks) const;
    TybEditModel* Edit() const noexcept { return edit_; }

    TNotifyEvent OnChange;

private:
    TybEditModel* edit_;
};

// The editor's bookmark options. Setters store a changed value and fire OnChange; EnableKeys is plain.
class TybBookMarkOpt : public TObject {
public:
    TImageList* BookmarkImages() const noexcept { return images_; }
    bool EnableKeys() const noexcept { return enableKeys_; }
    bool GlyphsVisible() const noexcept { return glyphsVisible_; }
    int LeftMargin() const noexcept { return leftMargin_; }
    int Xoffset() const noexcept { return xoffset_; }

    void SetBookmarkImages(TImageList* Value);
    void SetEnableKeys(bool Value) noexcept { enableKeys_ = Value; }
    void SetGlyphsVisible(bool Value);
    void SetLeftMargin(int Value);
    void SetXoffset(int Value);

    TNotifyEvent OnChange;

private:
    void Changed();

    TImageList* images_ = nullptr;
    bool enableKeys_ = true;
    bool glyphsVisible_ = true;
    int leftMargin_ = 2;
    int xoffset_ = 12;
};
