// Common controls: page control on QTabWidget, a painted status bar, a row tool bar, tree view on QTreeWidget.
#include "platform/gui/ComCtrls.h"

#include "platform/gui/Application.h"

#include <QHeaderView>
#include <QIcon>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Runs f through Application->Guard with sender as the source; every event handler in this file is
// reached this way.
template <class F>
void Fire(TObject* sender, F&& f)
{
    Application->Guard(sender, std::forward<F>(f));
}

} // namespace

// ---------------------------------------------------------------- tab sheets and page control

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
    // Each page is a plain QWidget that fills its own background, so the page control's tab widget
    // can show it as a page.
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    AttachWidget(w);
}

TTabSheet::~TTabSheet()
{
    // Takes the page out of its page control, so pages_ holds no pointer to a destroyed page.
    if (pageControl_)
        pageControl_->RemovePage(this);
}

void TTabSheet::SetParent(TWinControl* parent)
{
    // The cast is null for any parent that is not a page control. The old control gives up the
    // page before the base class reparents it, and the new one adds it afterwards. Reparenting to
    // the same page control neither removes nor re-adds the page.
    auto* pc = dynamic_cast<TPageControl*>(parent);
    if (pageControl_ && pageControl_ != pc)
        pageControl_->RemovePage(this);
    TWinControl::SetParent(parent);
    if (pc && pageControl_ != pc)
        pc->AddPage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

// -1 when the page has no page control. Otherwise the position in pages_, which is the order in
// which pages were added.
int TTabSheet::PageIndex() const
{
    if (!pageControl_)
        return -1;
    auto& pages = pageControl_->pages_;
    auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::SetTabVisible(bool on)
{
    // The flag is stored before UpdateTab, because UpdateTab reads it back through TabVisible().
    tabVisible_ = on;
    if (pageControl_)
        pageControl_->UpdateTab(this);
}

void TTabSheet::SetText(std::string_view text)
{
    // The base class stores the text first; UpdateTab then relabels the tab from the page's
    // Caption().
    TControl::SetText(text);
    if (pageControl_)
        pageControl_->UpdateTab(this);
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner), tabs_(new QTabWidget)
{
    AttachWidget(tabs_);
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
    // shown_ is the index this control last accepted. A signal for that same index, which can come
    // from a blocked revert or a resync, is ignored.
    QObject::connect(tabs_, &QTabWidget::currentChanged, [this](int index) {
        if (index == shown_)
            return;
        bool allow = true;
        Fire(this, [&]() {
            // OnChanging is asked only when a page was shown before (shown_ >= 0), so the first
            // page to appear is never vetoed.
            if (OnChanging && shown_ >= 0)
                OnChanging(this, allow);
        });
        if (!allow) {
            // The tab is put back with signals blocked, so the revert does not re-enter this
            // handler and fire OnChange.
            QSignalBlocker block(tabs_);
            tabs_->setCurrentIndex(shown_);
            return;
        }
        shown_ = index;
        Fire(this, [this]() {
            if (OnChange)
                OnChange(this);
        });
    });
}

TPageControl::~TPageControl()
{
    // The pages' widgets go after this object, with the base class; the tab widget reports each removal
    // as a page change, which must no longer reach this object.
    QObject::disconnect(tabs_, &QTabWidget::currentChanged, nullptr, nullptr);
    // Clears each page's back pointer, so a page destroyed later does not call RemovePage on this
    // object.
    for (TTabSheet* page : pages_)
        page->pageControl_ = nullptr;
    pages_.clear();
}

void TPageControl::AddPage(TTabSheet* page)
{
    page->pageControl_ = this;
    pages_.push_back(page);
    // Signals are blocked because adding the first tab makes it current in Qt. Adding a page
    // therefore fires neither OnChanging nor OnChange, and shown_ is resynced by hand.
    QSignalBlocker block(tabs_);
    tabs_->addTab(page->Widget(), ToQString(page->Caption()));
    shown_ = tabs_->currentIndex();
    // addTab took the raw caption; UpdateTab replaces it with the one-line form and applies the
    // page's tab visibility.
    UpdateTab(page);
}

void TPageControl::RemovePage(TTabSheet* page)
{
    auto it = std::find(pages_.begin(), pages_.end(), page);
    // Removing a page that is not in this control does nothing.
    if (it == pages_.end())
        return;
    pages_.erase(it);
    page->pageControl_ = nullptr;
    // Removing the current tab moves Qt's current index without firing OnChange; shown_ is
    // resynced to whatever Qt shows now.
    QSignalBlocker block(tabs_);
    int index = tabs_->indexOf(page->Widget());
    if (index >= 0)
        tabs_->removeTab(index);
    shown_ = tabs_->currentIndex();
}

void TPageControl::UpdateTab(TTabSheet* page)
{
    int index = tabs_->indexOf(page->Widget());
    // A page whose widget is not among the tabs is left alone.
    if (index < 0)
        return;
    tabs_->setTabText(index, ToOneLineQString(page->Caption()));
    tabs_->setTabVisible(index, page->TabVisible());
}

TTabSheet* TPageControl::ActivePage() const
{
    // Matches Qt's current widget against the pages; null when there are no tabs.
    QWidget* w = tabs_->currentWidget();
    for (TTabSheet* page : pages_)
        if (page->Widget() == w)
            return page;
    return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    // A null page or a page of another control is ignored. A change made here fires no events,
    // because signals are blocked.
    if (!page || page->pageControl_ != this)
        return;
    QSignalBlocker block(tabs_);
    tabs_->setCurrentWidget(page->Widget());
    shown_ = tabs_->currentIndex();
}

int TPageControl::ActivePageIndex() const
{
    TTabSheet* page = ActivePage();
    return page ? page->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index)
{
    // An index outside 0..PageCount()-1 is ignored rather than raising an error.
    if (index >= 0 && index < PageCount())
        SetActivePage(pages_[static_cast<std::size_t>(index)]);
}

// ---------------------------------------------------------------- status bar

void TStatusPanel::SetText(std::string text)
{
    // An unchanged text skips the repaint; the other setters repaint every time.
    if (text == text_)
        return;
    text_ = std::move(text);
    bar_->Invalidate();
}

void TStatusPanel::SetWidth(int width)
{
    width_ = width;
    bar_->Invalidate();
}

void TStatusPanel::SetStyle(TStatusPanelStyle style)
{
    style_ = style;
    bar_->Invalidate();
}

void TStatusPanel::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    bar_->Invalidate();
}

void TStatusPanel::SetBevel(TStatusPanelBevel bevel)
{
    bevel_ = bevel;
    bar_->Invalidate();
}

// Linear search through the bar's panel list; -1 when the panel is no longer in it.
int TStatusPanel::Index() const { return bar_->Panels()->IndexOf(this); }

TStatusPanel* TStatusPanels::Add()
{
    // The bar owns each panel through a unique_ptr; the returned pointer stays valid until Delete
    // or Clear.
    panels_.push_back(std::make_unique<TStatusPanel>(bar_));
    bar_->Invalidate();
    return panels_.back().get();
}

void TStatusPanels::Delete(int index)
{
    // Negative or too-large indexes throw EListError with the index in the message.
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    // Erasing the unique_ptr destroys the panel, so any pointer kept from Add or Items dangles
    // after this.
    panels_.erase(panels_.begin() + index);
    bar_->Invalidate();
}

void TStatusPanels::Clear()
{
    panels_.clear();
    bar_->Invalidate();
}

int TStatusPanels::IndexOf(const TStatusPanel* panel) const
{
    for (std::size_t i = 0; i < panels_.size(); ++i)
        if (panels_[i].get() == panel)
            return static_cast<int>(i);
    return -1;
}

TStatusBar::TStatusBar(TComponent* AOwner) : TCustomControl(AOwner), panels_(this)
{
    SetColor(clBtnFace);
    SetBounds(0, 0, 200, 19);
    SetAlign(alBottom);
    // A click on the bar leaves the keyboard focus where it was.
    Widget()->setFocusPolicy(Qt::NoFocus);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool on)
{
    simplePanel_ = on;
    Invalidate();
}

void TStatusBar::SetSimpleText(std::string text)
{
    simpleText_ = std::move(text);
    Invalidate();
}

// Panels sit left to right with a 2-pixel gap, from y 2 to the bottom. With widths 50 and 50 on a
// 200-pixel bar, panel 0 is x 0..50 and panel 1 starts at 52. Being last, panel 1 reaches 200. An
// index out of range gives an empty rectangle.
TRect TStatusBar::PanelRect(int index) const
{
    int x = 0;
    int n = panels_.Count();
    for (int i = 0; i < n; ++i) {
        int w = panels_.Items(i)->Width();
        // The last panel reaches the right edge.
        int right = i == n - 1 ? std::max(ClientWidth(), x + w) : x + w;
        if (i == index)
            return Rect(x, 2, right, ClientHeight());
        x += w + 2;
    }
    return {};
}

void TStatusBar::Paint()
{
    TCanvas* c = Canvas();
    // The whole client area is cleared first, so space past the panels shows the bar colour.
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    // Draws text with a clear brush so it leaves the fill behind it alone. Centred text is placed
    // by the rectangle's midpoint, and right or left text is kept 2 pixels inside the edge.
    // TextRect clips to r. The brush is restored to solid for the next fill.
    auto textIn = [&](const TRect& r, const std::string& text, TAlignment alignment) {
        c->Brush()->SetStyle(bsClear);
        int w = c->TextWidth(text);
        int h = c->TextHeight(text);
        int x = alignment == taCenter         ? (r.Left + r.Right - w) / 2
                : alignment == taRightJustify ? r.Right - w - 2
                                              : r.Left + 2;
        TRect clip = r;
        c->TextRect(clip, x, (r.Top + r.Bottom - h) / 2, text);
        c->Brush()->SetStyle(bsSolid);
    };
    // In simple mode only SimpleText is drawn, left-aligned over the whole bar, and the panels are
    // skipped.
    if (simplePanel_) {
        textIn(Rect(0, 2, ClientWidth(), ClientHeight()), simpleText_, taLeftJustify);
        return;
    }
    for (int i = 0; i < panels_.Count(); ++i) {
        TStatusPanel* panel = panels_.Items(i);
        TRect r = PanelRect(i);
        if (panel->Bevel() != pbNone) {
            TRect frame = r;
            bool lowered = panel->Bevel() == pbLowered;
            // Lowered and raised swap the shadow and highlight colours; pbNone draws no frame.
            c->Frame3D(frame, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow, 1);
        }
        TRect inner = r;
        // Content is inset one pixel so it does not paint over the bevel.
        InflateRect(inner, -1, -1);
        // Font and brush are reset for each panel, because an owner-draw handler may have changed
        // them on the shared canvas.
        c->Font()->Assign(*Font());
        c->Brush()->SetColor(Color());
        if (panel->Style() == psOwnerDraw)
            DrawPanel(panel, inner);
        else
            textIn(inner, panel->Text(), panel->Alignment());
    }
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect)
{
    // Without a handler, an owner-draw panel is just filled with the brush set in Paint, which is
    // the bar colour.
    if (OnDrawPanel)
        OnDrawPanel(this, panel, rect);
    else
        Canvas()->FillRect(rect);
}

// ---------------------------------------------------------------- tool bar

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner), button_(new QToolButton)
{
    button_->setAutoRaise(true);
    AttachWidget(button_);
    SetBounds(0, 0, 23, 22);
    // A Qt click reaches Click() through Fire, so separators are filtered there too.
    QObject::connect(button_, &QToolButton::clicked, [this]() { Fire(this, [this]() { Click(); }); });
}

void TToolButton::SetStyle(TToolButtonStyle style)
{
    style_ = style;
    // Separators and dividers are disabled and emptied of text, and given a width of 8.
    // ArrangeButtons keeps their own width while it gives buttons ButtonWidth.
    bool separator = style == tbsSeparator || style == tbsDivider;
    button_->setEnabled(!separator);
    button_->setCheckable(style == tbsCheck);
    if (separator) {
        button_->setText(QString());
        SetWidth(8);
    }
    // Re-lays the bar out at once when the button already sits on a tool bar, since its width may
    // have changed.
    if (auto* bar = dynamic_cast<TToolBar*>(Parent()))
        bar->ArrangeButtons();
}

bool TToolButton::Down() const { return button_->isChecked(); }

void TToolButton::SetDown(bool down)
{
    // Qt ignores setChecked on a button that is not checkable, so the button is made checkable
    // whenever it is to be shown down, even for non-check styles.
    button_->setCheckable(down || style_ == tbsCheck);
    button_->setChecked(down);
}

void TToolButton::Click()
{
    // Separators and dividers never fire OnClick.
    if (style_ == tbsSeparator || style_ == tbsDivider)
        return;
    TControl::Click();
}

void TToolButton::SetText(std::string_view text)
{
    TControl::SetText(text);
    // Tool-button captions are shown on one line.
    button_->setText(ToOneLineQString(text));
}

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner)
{
    // The bar is a plain background-filling QWidget; ArrangeButtons does all child placement.
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    AttachWidget(w);
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
}

void TToolBar::InsertControl(TControl* control)
{
    TWinControl::InsertControl(control);
    ArrangeButtons();
}

void TToolBar::Resize()
{
    TWinControl::Resize();
    ArrangeButtons();
}

// Visible children are placed left to right with no gap and centred vertically. With the defaults
// on a 29-pixel bar, buttons get y = (29 - 22) / 2 = 3. Two buttons sit at x 0 and 23, a separator
// at 46 is 8 wide, and the next button is at 54. Other controls keep their own size; a control
// taller than the bar is placed at y 0.
void TToolBar::ArrangeButtons()
{
    int x = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible())
            continue;
        auto* button = dynamic_cast<TToolButton*>(c);
        int w = button && button->Style() != tbsSeparator && button->Style() != tbsDivider ? ButtonWidth : c->Width();
        int h = button ? ButtonHeight : c->Height();
        c->SetBounds(x, std::max((ClientHeight() - h) / 2, 0), w, h);
        x += w;
    }
}

// ---------------------------------------------------------------- tree view

void TTreeNode::SetText(std::string text)
{
    text_ = std::move(text);
    // After the node's Qt item is gone, only the stored text changes.
    if (item_)
        item_->setText(0, ToQString(text_));
}

namespace {

// The tree widget, with the label rectangle its style draws an item's text in.
class TreeWidget final : public QTreeWidget {
public:
    // Builds the same style option the view paints the item with, then asks the style where the
    // text goes. initViewItemOption is protected in Qt 6, hence this subclass. A row that is not
    // shown has an empty visualRect and gives an empty label. The width is the text advance plus
    // the focus margin on each side, capped at the style's text rectangle.
    QRect LabelRect(QTreeWidgetItem* item) const
    {
        const QModelIndex index = indexFromItem(item, 0);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        if (option.rect.isEmpty())
            return QRect();
        option.index = index;
        option.text = item->text(0);
        option.features |= QStyleOptionViewItem::HasDisplay;
        const QIcon icon = item->icon(0);
        if (!icon.isNull()) {
            option.features |= QStyleOptionViewItem::HasDecoration;
            option.icon = icon;
            option.decorationSize = icon.actualSize(option.decorationSize).boundedTo(option.decorationSize);
        }
        const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        const int width = option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;
        return QRect(text.left(), text.top(), std::min(width, text.width()), text.height());
    }
};

} // namespace

TRect TTreeNode::DisplayRect(bool TextOnly) const
{
    if (!item_ || !tree_)
        return TRect{};
    // The static_cast holds because the TTreeView constructor creates tree_ as a TreeWidget.
    const QRect r =
        TextOnly ? static_cast<const TreeWidget*>(tree_->tree_)->LabelRect(item_) : tree_->tree_->visualItemRect(item_);
    if (r.isEmpty())
        return TRect{};
    // QRect's right and bottom are inclusive, so one is added to each. QRect(10, 20, 100, 18) has
    // right 109 and bottom 37, and becomes Rect(10, 20, 110, 38).
    return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

void TTreeNode::SetHasChildren(bool on)
{
    hasChildren_ = on;
    if (item_)
        item_->setChildIndicatorPolicy(on ? QTreeWidgetItem::ShowIndicator
                                          : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool TTreeNode::Expanded() const { return item_ && item_->isExpanded(); }

void TTreeNode::SetExpanded(bool on)
{
    if (item_)
        item_->setExpanded(on);
}

void TTreeNode::Expand(bool recurse)
{
    // Each expansion goes through Qt's itemExpanded, so OnExpanding can refuse it. The children
    // are expanded after their parent.
    SetExpanded(true);
    if (recurse)
        for (TTreeNode* c : children_)
            c->Expand(true);
}

void TTreeNode::Collapse(bool recurse)
{
    SetExpanded(false);
    if (recurse)
        for (TTreeNode* c : children_)
            c->Collapse(true);
}

bool TTreeNode::Selected() const { return tree_ && tree_->Selected() == this; }

void TTreeNode::SetSelected(bool on)
{
    // SetSelected(false) does nothing; only selecting another node deselects this one.
    if (tree_ && on)
        tree_->SetSelected(this);
}

int TTreeNode::Index() const
{
    // Root nodes are looked up in the tree's root list. -1 when the node is not found at its
    // level.
    const std::vector<TTreeNode*>& level = parent_ ? parent_->children_ : tree_->nodes_->roots_;
    auto it = std::find(level.begin(), level.end(), this);
    return it == level.end() ? -1 : static_cast<int>(it - level.begin());
}

int TTreeNode::Level() const
{
    int level = 0;
    for (TTreeNode* p = parent_; p; p = p->parent_)
        ++level;
    return level;
}

TTreeNode* TTreeNode::GetNextSibling() const
{
    const std::vector<TTreeNode*>& level = parent_ ? parent_->children_ : tree_->nodes_->roots_;
    int i = Index();
    // The last node of its level has no next sibling: index 2 of 3 gives null.
    return i >= 0 && i + 1 < static_cast<int>(level.size()) ? level[static_cast<std::size_t>(i) + 1] : nullptr;
}

// The node is destroyed, along with its subtree; it must not be used after this call.
void TTreeNode::Delete() { tree_->Items()->Delete(this); }

void TTreeNode::SetIcon(HICON Icon)
{
    if (item_)
        item_->setIcon(0, Icon ? *Icon : QIcon());
}

void TTreeNode::SetEditable(bool On)
{
    if (item_)
        item_->setFlags(On ? item_->flags() | Qt::ItemIsEditable : item_->flags() & ~Qt::ItemIsEditable);
}

void TTreeNode::MakeVisible()
{
    if (item_ && tree_)
        tree_->tree_->scrollToItem(item_);
}

void TTreeNode::EditText()
{
    if (item_ && tree_)
        tree_->tree_->editItem(item_);
}

void TTreeNode::DeleteChildren()
{
    // Delete removes each child from children_, so deleting from the back empties the list and
    // ends the loop.
    while (!children_.empty())
        tree_->Items()->Delete(children_.back());
}

TTreeNodes::~TTreeNodes()
{
    // Frees the node objects only. Their Qt items belong to the tree widget.
    for (TTreeNode* n : roots_)
        Free(n);
    roots_.clear();
}

void TTreeNodes::Free(TTreeNode* node)
{
    // Post-order: children are freed before their parent. It neither touches Qt items nor unlinks
    // the node from any list.
    for (TTreeNode* c : node->children_)
        Free(c);
    delete node;
}

TTreeNode* TTreeNodes::Make(TTreeNode* parent, int index, const std::string& text, void* data)
{
    auto* node = new TTreeNode;
    node->tree_ = tree_;
    node->parent_ = parent;
    node->text_ = text;
    node->Data = data;
    node->item_ = new QTreeWidgetItem(QStringList(ToQString(text)));
    // The node pointer stored under UserRole is what NodeOf reads back from a Qt item.
    node->item_->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(node)));
    std::vector<TTreeNode*>& level = parent ? parent->children_ : roots_;
    // The same clamped index goes to the node list and to Qt, so both stay in the same order: -3
    // becomes 0, and 10 on a level of 4 becomes 4, which appends.
    index = std::clamp(index, 0, static_cast<int>(level.size()));
    level.insert(level.begin() + index, node);
    if (parent)
        parent->item_->insertChild(index, node->item_);
    else
        tree_->tree_->insertTopLevelItem(index, node->item_);
    return node;
}

int TTreeNodes::Count() const
{
    int n = 0;
    // Walks the whole tree on every call, so the cost grows with the number of nodes.
    std::function<void(const std::vector<TTreeNode*>&)> walk = [&](const std::vector<TTreeNode*>& level) {
        for (TTreeNode* node : level) {
            ++n;
            walk(node->children_);
        }
    };
    walk(roots_);
    return n;
}

TTreeNode* TTreeNodes::Item(int index) const
{
    TTreeNode* found = nullptr;
    int i = 0;
    // Pre-order: a parent comes before its children. With roots A (children A1, A2) and B, indexes
    // 0..3 give A, A1, A2, B. A negative index or one past the end matches nothing and throws.
    std::function<bool(const std::vector<TTreeNode*>&)> walk = [&](const std::vector<TTreeNode*>& level) {
        for (TTreeNode* node : level) {
            if (i++ == index) {
                found = node;
                return true;
            }
            if (walk(node->children_))
                return true;
        }
        return false;
    };
    walk(roots_);
    if (!found)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return found;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) { return AddObject(sibling, text, nullptr); }

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data)
{
    // The new node joins the sibling's level at its end; a null sibling or a root sibling appends
    // a root.
    TTreeNode* parent = sibling ? sibling->parent_ : nullptr;
    int count = static_cast<int>((parent ? parent->children_ : roots_).size());
    return Make(parent, count, text, data);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text)
{
    return AddChildObject(parent, text, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data)
{
    // A null parent appends a new root.
    return Make(parent, parent ? parent->Count() : static_cast<int>(roots_.size()), text, data);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const std::string& text)
{
    return Make(parent, 0, text, nullptr);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* before, const std::string& text)
{
    if (!before)
        return Add(nullptr, text);
    // Taking before's index puts the new node just in front of it; a null before appends a root.
    return Make(before->parent_, before->Index(), text, nullptr);
}

void TTreeNodes::Delete(TTreeNode* node)
{
    if (!node)
        return;
    // The node leaves its parent's list first, so Index and the walks no longer see it.
    std::vector<TTreeNode*>& level = node->parent_ ? node->parent_->children_ : roots_;
    level.erase(std::remove(level.begin(), level.end(), node), level.end());
    delete node->item_; // takes the Qt items of the children with it
    std::function<void(TTreeNode*)> drop = [&](TTreeNode* n) {
        for (TTreeNode* c : n->children_) {
            c->item_ = nullptr;
            drop(c);
        }
    };
    // The item pointers of all descendants are cleared, since their Qt items went with the
    // parent's item, before the nodes themselves are freed.
    drop(node);
    node->item_ = nullptr;
    Free(node);
}

void TTreeNodes::Clear()
{
    // Deletes roots from the back until none are left.
    while (!roots_.empty())
        Delete(roots_.back());
}

// Only repainting is suspended. Calls do not nest: one EndUpdate re-enables painting however many
// BeginUpdate calls came before.
void TTreeNodes::BeginUpdate() { tree_->tree_->setUpdatesEnabled(false); }
void TTreeNodes::EndUpdate() { tree_->tree_->setUpdatesEnabled(true); }

TTreeView::TTreeView(TComponent* AOwner)
    : TWinControl(AOwner), tree_(new TreeWidget), nodes_(std::make_unique<TTreeNodes>(this))
{
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    AttachWidget(tree_);
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 97);
    // Programmatic selection through SetSelected emits this signal too, so OnChange fires for it
    // as well. A null item gives a null node.
    QObject::connect(tree_, &QTreeWidget::currentItemChanged,
                     [this](QTreeWidgetItem* item, QTreeWidgetItem*) { Fire(this, [&]() { Change(NodeOf(item)); }); });
    QObject::connect(tree_, &QTreeWidget::itemClicked, [this]() { Fire(this, [this]() { Click(); }); });
    // An item changes for its icon and flags too; only a text that is not the node's own is an edit.
    QObject::connect(tree_, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int) {
        TTreeNode* node = NodeOf(item);
        if (!node)
            return;
        const std::string text = FromQString(item->text(0));
        if (text != node->Text())
            Fire(this, [&]() { Edited(node, text); });
    });
    // Qt has already expanded the item by the time this signal arrives. A refusal collapses it
    // again with signals blocked, so no collapse notification follows.
    QObject::connect(tree_, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* item) {
        TTreeNode* node = NodeOf(item);
        bool allow = true;
        Fire(this, [&]() { allow = CanExpand(node); });
        if (!allow) {
            QSignalBlocker block(tree_);
            item->setExpanded(false);
            return;
        }
        Fire(this, [&]() {
            if (OnExpanded)
                OnExpanded(this, node);
        });
    });
}

// Frees every node while the tree widget still exists.
TTreeView::~TTreeView() { nodes_.reset(); }

void TTreeView::Change(TTreeNode* node)
{
    if (OnChange)
        OnChange(this, node);
}

bool TTreeView::CanExpand(TTreeNode* node)
{
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, node, allow);
    return allow;
}

// SetText writes the same text back to the item. The itemChanged this causes is dropped, because
// the text now equals the node's.
void TTreeView::Edited(TTreeNode* node, const std::string& Text) { node->SetText(Text); }

TTreeNode* TTreeView::NodeOf(const QTreeWidgetItem* item) const
{
    // Reads back the pointer Make stored; a null item gives null.
    return item ? static_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

TTreeNode* TTreeView::Selected() const { return NodeOf(tree_->currentItem()); }

void TTreeView::SetSelected(TTreeNode* node) { tree_->setCurrentItem(node ? node->item_ : nullptr); }

TTreeNode* TTreeView::GetNodeAt(int x, int y) const { return NodeOf(tree_->itemAt(x, y)); }

void TTreeView::SetShowLines(bool on)
{
    showLines_ = on;
    // ShowLines only changes the indentation width, between 20 and 12 pixels.
    tree_->setIndentation(on ? 20 : 12);
}

void TTreeView::SetShowRoot(bool on)
{
    showRoot_ = on;
    // Shows or hides the expand decoration of top-level items.
    tree_->setRootIsDecorated(on);
}
