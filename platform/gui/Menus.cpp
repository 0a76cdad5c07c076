// Menus on QAction/QMenu/QMenuBar: items follow their TMenuItem state; choosing one fires OnClick.
#include "platform/gui/Menus.h"

#include "platform/core/Cp1251.h"
#include "platform/gui/Application.h"
#include "platform/gui/Controls.h"
#include "platform/gui/EventBridge.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Keyboard.h"

#include <QAction>
#include <QActionGroup>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

QKeySequence ToKeySequence(TShortCut shortCut)
{
    WORD key;
    TShiftState shift;
    ShortCutToKey(shortCut, key, shift);
    int qtKey = gui::VirtualKeyToQtKey(key);
    if (qtKey == 0)
        return {};
    int mods = 0;
    if (shift.Contains(ssShift))
        mods |= Qt::ShiftModifier;
    if (shift.Contains(ssCtrl))
        mods |= Qt::ControlModifier;
    if (shift.Contains(ssAlt))
        mods |= Qt::AltModifier;
    return QKeySequence(qtKey | mods);
}

// A drop-down or pop-up menu whose entries' letters work in every keyboard layout.
class FormMenu : public QMenu {
protected:
    // When MenuLetterKey supplies a substitute event, the stock menu handles that event instead,
    // and its accepted flag is copied back so the original key stops or propagates exactly as the
    // substitute did.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (auto latin = gui::MenuLetterKey(*event, actions())) {
            QMenu::keyPressEvent(latin.get());
            event->setAccepted(latin->isAccepted());
            return;
        }
        QMenu::keyPressEvent(event);
    }
};

} // namespace

// A pair "&&" yields one "&" and the loop skips its second half; any other "&" is dropped. For
// example "Save && &Exit" becomes "Save & Exit", and a lone trailing "&" simply vanishes.
std::string StripHotkey(std::string_view caption)
{
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&')
                out += '&', ++i;
            continue;
        }
        out += caption[i];
    }
    return out;
}

// The first single "&" decides the answer, and "&&" pairs are stepped over by the ++i. Tracing
// "A&&B &Close" with key 'c': the pair at index 1 is skipped and the "&" before 'C' matches
// through cp1251::Upper, so the result is true. A trailing "&" is never examined because the loop
// stops one before the end.
bool IsAccel(char key, std::string_view caption)
{
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] != '&')
            return cp1251::Upper(caption[i + 1]) == cp1251::Upper(key);
        ++i;
    }
    return false;
}

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), action_(new QAction)
{
    // Resetting the check before calling Click undoes Qt's automatic toggle, so Checked stays
    // whatever the handler sets. The click runs inside Application->Guard, with this item passed
    // in.
    QObject::connect(action_, &QAction::triggered, [this]() {
        // Qt flips a checkable action by itself; the item's Checked changes only when the handler says so.
        action_->setChecked(checked_);
        Application->Guard(this, [this]() { Click(); });
    });
    // Hovering shows the item's hint; the null test covers a hover arriving while there is no
    // Application.
    QObject::connect(action_, &QAction::hovered, [this]() {
        if (Application)
            Application->SetHint(hint_);
    });
}

// Each child's parent_ is cleared before it is deleted, so the child's destructor does not call
// Remove on this item while this loop is emptying items_. The item then detaches itself from its
// own parent and frees the action and submenu it owns; a radio item's QActionGroup is a child of
// action_, so it goes with the action.
TMenuItem::~TMenuItem()
{
    while (!items_.empty()) {
        TMenuItem* child = items_.back();
        items_.pop_back();
        child->parent_ = nullptr;
        delete child;
    }
    if (parent_)
        parent_->Remove(this);
    delete action_;
    delete menu_;
}

// Both the caption and onBar depend on the parent and its bar, so Insert, Delete and SetBar call
// this again whenever those change. A non-empty short-cut text is appended after a tab.
void TMenuItem::ApplyCaption()
{
    const bool onBar = parent_ && parent_->bar_;
    QString text;
    if (fileName_) {
        // A name is shown as it is: an "&" in it marks no letter.
        text = PathToQString(caption_);
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
    } else {
        text = ToQString(OneLineCaption(caption_, onBar));
    }
    if (shortCut_ != 0) {
        std::string keys = ShortCutToText(shortCut_);
        if (!keys.empty())
            text += "\t" + ToQString(keys);
    }
    action_->setSeparator(IsLine());
    // A separator shows no text (some styles would draw the "-" as a section title).
    action_->setText(IsLine() ? QString() : text);
}

void TMenuItem::SetFileNameCaption(bool on)
{
    fileName_ = on;
    ApplyCaption();
}

void TMenuItem::SetCaption(std::string_view caption)
{
    caption_ = std::string(caption);
    ApplyCaption();
}

void TMenuItem::SetShortCut(TShortCut shortCut)
{
    shortCut_ = shortCut;
    action_->setShortcut(ToKeySequence(shortCut));
    // With the window context, the short-cut fires while the action's window is active, even when
    // the menu is not open.
    action_->setShortcutContext(Qt::WindowShortcut);
    ApplyCaption();
}

// The action is checkable only while the item is checked or is a radio item, so an unchecked plain
// item shows no check box. A sibling is unchecked only if it is itself a checked radio item under
// the same parent with the same GroupIndex. Each recursive call passes false, so the recursion
// ends after one level.
void TMenuItem::SetChecked(bool checked)
{
    checked_ = checked;
    action_->setCheckable(checked_ || radioItem_);
    action_->setChecked(checked_);
    if (checked_ && radioItem_ && parent_) {
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_ && sibling->checked_)
                sibling->SetChecked(false);
    }
}

void TMenuItem::SetRadioItem(bool on)
{
    radioItem_ = on;
    // A radio item is drawn with a round mark: Qt draws one for actions of an exclusive group. The group
    // holds only this action, so the items of a GroupIndex are still switched by SetChecked alone.
    if (on && !action_->actionGroup()) {
        // The group is parented to action_, which destroys it with the action, and
        // ExclusiveOptional still lets the lone action be unchecked.
        auto* group = new QActionGroup(action_);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        group->addAction(action_);
    } else if (!on && action_->actionGroup()) {
        delete action_->actionGroup();
    }
    SetChecked(checked_);
}

// Re-applying the check makes a checked radio item clear the checked items of its new group.
void TMenuItem::SetGroupIndex(int index)
{
    groupIndex_ = index;
    SetChecked(checked_);
}

void TMenuItem::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    action_->setEnabled(enabled);
}

void TMenuItem::SetVisible(bool visible)
{
    visible_ = visible;
    action_->setVisible(visible);
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::EnsureSubMenu()
{
    if (menu_)
        return;
    // The submenu is made on the first child and owned by this item. It is a FormMenu so that
    // entry letters work in any keyboard layout.
    menu_ = new FormMenu;
    action_->setMenu(menu_);
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// A null item or the item itself is ignored. An item that already has a parent, even this one, is
// removed first, so index counts positions after that removal. The index is then clamped: with 3
// children, index 10 becomes 3, which appends.
void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item || item == this)
        return;
    if (item->parent_)
        item->parent_->Remove(item);
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    item->ApplyCaption();
    EnsureSubMenu();
    // The new item goes before the action of the child that now follows it, or at the end when
    // there is none. For example, inserting x at index 1 of [a, b] gives [a, x, b] with b's action
    // as the anchor.
    QAction* before = index + 1 < Count() ? items_[static_cast<std::size_t>(index) + 1]->action_ : nullptr;
    menu_->insertAction(before, item->action_);
    if (bar_)
        bar_->insertAction(before, item->action_);
    // A checked radio item that joins this parent unchecks the checked radio items of its group
    // here.
    if (item->checked_)
        item->SetChecked(true);
}

// An index out of range throws EListError. The child is only unlinked from this item, its submenu
// and its bar, not freed, and its caption is redone because it is no longer on a bar.
void TMenuItem::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError("Menu index out of range");
    TMenuItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    item->parent_ = nullptr;
    if (menu_)
        menu_->removeAction(item->action_);
    if (bar_)
        bar_->removeAction(item->action_);
    item->ApplyCaption();
}

void TMenuItem::Remove(TMenuItem* item)
{
    int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
}

void TMenuItem::Clear()
{
    while (!items_.empty()) {
        TMenuItem* child = items_.back();
        // The pointer is taken before Delete, which removes the child from items_; deleting it
        // afterwards means its destructor finds no parent to remove itself from.
        Delete(Count() - 1);
        delete child;
    }
}

void TMenuItem::Click()
{
    if (OnClick)
        OnClick(this);
}

// The old bar loses every child's action first. Each child is then recaptioned, since onBar
// changes how its caption is built, and is appended to the new bar in list order; a null bar only
// detaches.
void TMenuItem::SetBar(QMenuBar* bar)
{
    if (bar_)
        for (TMenuItem* item : items_)
            bar_->removeAction(item->action_);
    bar_ = bar;
    for (TMenuItem* item : items_) {
        item->ApplyCaption();
        if (bar_)
            bar_->addAction(item->action_);
    }
}

// ---------------------------------------------------------------- menus

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(std::make_unique<TMenuItem>(nullptr)) {}

TMenu::~TMenu() = default;

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

TMainMenu::~TMainMenu()
{
    // Detaching here drops the children's actions from the bar before the unique_ptr member frees
    // the root and its children.
    if (items_)
        items_->SetBar(nullptr);
}

void TMainMenu::AttachTo(TForm*, QMenuBar* bar)
{
    bar_ = bar;
    items_->SetBar(bar);
}

void TMainMenu::DetachFrom(TForm*)
{
    items_->SetBar(nullptr);
    bar_ = nullptr;
}

// Detaching and reattaching re-adds every child to the same bar, in the current order and with
// fresh captions.
void TMainMenu::Rebuild()
{
    QMenuBar* bar = bar_;
    items_->SetBar(nullptr);
    items_->SetBar(bar);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

TPopupMenu::~TPopupMenu() = default;

// OnPopup runs before the emptiness test, so a handler can fill the menu. When there are children,
// SubMenu is non-null because Insert always creates it, and exec returns only once the menu
// closes.
void TPopupMenu::Popup(int x, int y)
{
    if (OnPopup)
        OnPopup(this);
    if (items_->Count() == 0)
        return;
    items_->SubMenu()->exec(QPoint(x, y));
}

namespace gui {

// Only a single letter typed without Ctrl or Meta qualifies. The function answers null when the
// typed letter already names an entry, so that entry keeps it, or when the letter printed on the
// key names none. Otherwise the event is rebuilt as that Latin letter, with its case taken from
// the typed character. Letter keys run consecutively from Qt::Key_A, so 'F' gives Qt::Key_A + 5.
std::unique_ptr<QKeyEvent> MenuLetterKey(const QKeyEvent& event, const QList<QAction*>& entries)
{
    const QString text = event.text();
    if (text.size() != 1 || !text[0].isLetter() || (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return nullptr;
    auto names = [&](QChar letter) {
        const int key = letter.toUpper().unicode();
        return std::any_of(entries.begin(), entries.end(), [&](const QAction* a) {
            return a->isVisible() && !a->isSeparator() && QKeySequence::mnemonic(a->text())[0].key() == key;
        });
    };
    const char latin = KeyPlaceLetter(event.nativeScanCode());
    if (latin == 0 || names(text[0]) || !names(QChar(latin)))
        return nullptr;
    const QChar typed = text[0].isUpper() ? QChar(latin) : QChar(latin).toLower();
    return std::make_unique<QKeyEvent>(event.type(), Qt::Key_A + (latin - 'A'), event.modifiers(),
                                       event.nativeScanCode(), event.nativeVirtualKey(), event.nativeModifiers(),
                                       QString(typed), event.isAutoRepeat(), event.count());
}

// The first visible, enabled title whose mnemonic matches the letter is made the bar's active
// action, and its first visible, enabled, non-separator entry is highlighted. A matching title
// without a menu still answers true; a hidden or disabled bar answers false.
bool OpenMenuOfLetter(QWidget* Window, const QString& Typed)
{
    if (!Window || Typed.size() != 1 || !Typed[0].isLetter())
        return false;
    auto* bar = Window->window()->findChild<QMenuBar*>();
    if (!bar || !bar->isVisible() || !bar->isEnabled())
        return false;
    const int key = Typed[0].toUpper().unicode();
    for (QAction* title : bar->actions()) {
        if (!title->isVisible() || !title->isEnabled() || title->isSeparator() ||
            QKeySequence::mnemonic(title->text())[0].key() != key)
            continue;
        bar->setActiveAction(title);
        if (QMenu* menu = title->menu()) {
            const QList<QAction*> entries = menu->actions();
            auto first = std::find_if(entries.begin(), entries.end(), [](const QAction* a) {
                return a->isVisible() && a->isEnabled() && !a->isSeparator();
            });
            if (first != entries.end())
                menu->setActiveAction(*first);
        }
        return true;
    }
    return false;
}

// Nothing happens for a null menu or when AutoPopup is off; otherwise Popup runs inside
// Application->Guard.
void ShowPopupMenu(TPopupMenu* menu, const QPoint& globalPos)
{
    if (!menu || !menu->AutoPopup)
        return;
    Application->Guard(menu, [&]() { menu->Popup(globalPos.x(), globalPos.y()); });
}

} // namespace gui
