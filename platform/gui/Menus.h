// Menus: main menus, pop-up menus and their items (captions with "&", short-cuts, checks, radio groups).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/ShortCut.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QPoint;
class TForm;

// One menu entry; items with children are submenus. Caption "-" makes a separator.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string_view caption);
    // A caption that is a file name: the system's bytes, shown as the system names them rather than as
    // 8-bit text.
    bool FileNameCaption() const noexcept { return fileName_; }
    void SetFileNameCaption(bool on);
    TShortCut ShortCut() const noexcept { return shortCut_; }
    void SetShortCut(TShortCut shortCut);
    bool Checked() const noexcept { return checked_; }
    // Checking a radio item unchecks the other radio items of its group under the same parent.
    void SetChecked(bool checked);
    bool RadioItem() const noexcept { return radioItem_; }
    void SetRadioItem(bool on);
    int GroupIndex() const noexcept { return groupIndex_; }
    void SetGroupIndex(int index);
    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool visible);
    const std::string& Hint() const noexcept { return hint_; }
    void SetHint(std::string hint) { hint_ = std::move(hint); }
    bool IsLine() const { return caption_ == "-"; }

    // Children.
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    TMenuItem* Parent() const noexcept { return parent_; }
    int IndexOf(const TMenuItem* item) const;
    // Adds item at the end (taking it from a former parent).
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Removes the child at index from the menu without freeing it.
    void Delete(int index);
    void Remove(TMenuItem* item);
    // Frees all children.
    void Clear();
    int MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

    // Fires OnClick (the menu does this when the item is chosen or its short-cut pressed).
    virtual void Click();
    TNotifyEvent OnClick;

    QAction* Action() const noexcept { return action_; }
    QMenu* SubMenu() const noexcept { return menu_; }

    // The root of a main menu shows its children in a menu bar (null detaches).
    void SetBar(QMenuBar* bar);

private:
    void ApplyCaption();
    void EnsureSubMenu();
    QMenuBar* bar_ = nullptr;
    std::string caption_;
    bool fileName_ = false;
    TShortCut shortCut_ = 0;
    bool checked_ = false;
    bool radioItem_ = false;
    int groupIndex_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    std::string hint_;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
    QAction* action_ = nullptr;
    QMenu* menu_ = nullptr;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    // The invisible root whose children are the menu's entries.
    TMenuItem* Items() const noexcept { return items_.get(); }
    // Kept for menus built from files; the menu never adds accelerator letters by itself.
    bool AutoHotkeys = false;

protected:
    std::unique_ptr<TMenuItem> items_;
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;
    // Shows the entries in a form's menu bar (TForm::SetMenu does this).
    void AttachTo(TForm* form, QMenuBar* bar);
    void DetachFrom(TForm* form);
    // Re-reads the entries into the attached menu bar (after the root's children changed).
    void Rebuild();

private:
    QMenuBar* bar_ = nullptr;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    // Shows the menu at a screen point; returns once an item was chosen or the menu closed.
    void Popup(int x, int y);
    bool AutoPopup = true;
    TNotifyEvent OnPopup;
    // The control the menu was opened on.
    TComponent* PopupComponent = nullptr;
};

// Removes "&" accelerator marks ("&&" stays one "&").
std::string StripHotkey(std::string_view caption);
// True when the key is the caption's accelerator (the character after a single "&", either case).
bool IsAccel(char key, std::string_view caption);

class QKeyEvent;
class QString;
class QWidget;
template <typename T>
class QList;

namespace gui {

// A letter typed into a menu, or into a menu bar that holds the keyboard, in another keyboard layout (a
// Cyrillic one, say): when the character typed names none of the entries but the Latin letter printed on
// the same key does, the key as that letter; otherwise null (the key goes on as it is).
std::unique_ptr<QKeyEvent> MenuLetterKey(const QKeyEvent& event, const QList<QAction*>& entries);

// Alt with a letter that no control of Window took: opens the menu of Window's menu bar whose title has
// that letter as its accelerator, its first entry highlighted, and answers true. The window system's
// short-cuts open menus on Latin letters; a title in another alphabet (a translated menu) is missed by them
// when a Latin keyboard layout is installed beside that alphabet's, and its key arrives here.
bool OpenMenuOfLetter(QWidget* Window, const QString& Typed);

} // namespace gui
