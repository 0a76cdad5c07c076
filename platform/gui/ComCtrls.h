// Common controls: page control with tab sheets, status bar with panels, tool bar, tree view.
#pragma once

#include "platform/gui/Controls.h"
#include "platform/gui/ShellIcons.h"
#include "platform/gui/StdCtrls.h"

#include <memory>
#include <string>
#include <vector>

class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class TPageControl;
class TStatusBar;
class TTreeView;
class TTreeNodes;

// ---- page control

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const noexcept { return pageControl_; }
    void SetPageControl(TPageControl* pageControl);
    int PageIndex() const;
    bool TabVisible() const noexcept { return tabVisible_; }
    void SetTabVisible(bool on);
    void SetParent(TWinControl* parent) override;

protected:
    void SetText(std::string_view text) override;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    int PageCount() const noexcept { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    TNotifyEvent OnChange;
    TTabChangingEvent OnChanging;

private:
    friend class TTabSheet;
    void AddPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void UpdateTab(TTabSheet* page);
    QTabWidget* tabs_;
    std::vector<TTabSheet*> pages_;
    int shown_ = -1;
};

// ---- status bar

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel : public TObject {
public:
    explicit TStatusPanel(TStatusBar* bar) : bar_(bar) {}
    const std::string& Text() const noexcept { return text_; }
    void SetText(std::string text);
    int Width() const noexcept { return width_; }
    void SetWidth(int width);
    TStatusPanelStyle Style() const noexcept { return style_; }
    void SetStyle(TStatusPanelStyle style);
    TAlignment Alignment() const noexcept { return alignment_; }
    void SetAlignment(TAlignment alignment);
    TStatusPanelBevel Bevel() const noexcept { return bevel_; }
    void SetBevel(TStatusPanelBevel bevel);
    int Index() const;

private:
    TStatusBar* bar_;
    std::string text_;
    int width_ = 50;
    TStatusPanelStyle style_ = psText;
    TAlignment alignment_ = taLeftJustify;
    TStatusPanelBevel bevel_ = pbLowered;
};

class TStatusPanels {
public:
    explicit TStatusPanels(TStatusBar* bar) : bar_(bar) {}
    int Count() const noexcept { return static_cast<int>(panels_.size()); }
    TStatusPanel* Items(int index) const { return panels_.at(static_cast<std::size_t>(index)).get(); }
    TStatusPanel* operator[](int index) const { return Items(index); }
    TStatusPanel* Add();
    void Delete(int index);
    void Clear();
    int IndexOf(const TStatusPanel* panel) const;

private:
    TStatusBar* bar_;
    std::vector<std::unique_ptr<TStatusPanel>> panels_;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

// Panels left to right with their widths (the last one takes the rest); owner-drawn panels are painted
// by OnDrawPanel on the bar's Canvas.
class TStatusBar : public TCustomControl {
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;
    TStatusPanels* Panels() noexcept { return &panels_; }
    bool SimplePanel() const noexcept { return simplePanel_; }
    void SetSimplePanel(bool on);
    const std::string& SimpleText() const noexcept { return simpleText_; }
    void SetSimpleText(std::string text);
    bool SizeGrip = true;
    // The rectangle of a panel in client coordinates.
    TRect PanelRect(int index) const;
    TDrawPanelEvent OnDrawPanel;

protected:
    void Paint() override;
    virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);

private:
    friend class TStatusPanel;
    friend class TStatusPanels;
    TStatusPanels panels_;
    bool simplePanel_ = false;
    std::string simpleText_;
};

// ---- tool bar

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public TControl {
public:
    explicit TToolButton(TComponent* AOwner);
    TToolButtonStyle Style() const noexcept { return style_; }
    void SetStyle(TToolButtonStyle style);
    bool Down() const;
    void SetDown(bool down);
    int ImageIndex = -1;
    void Click() override;

protected:
    void SetText(std::string_view text) override;

private:
    QToolButton* button_;
    TToolButtonStyle style_ = tbsButton;
};

// Lays its children out left to right in one row.
class TToolBar : public TWinControl {
public:
    explicit TToolBar(TComponent* AOwner);
    int ButtonWidth = 23;
    int ButtonHeight = 22;
    bool ShowCaptions = false;
    bool Flat = true;
    // Places the children in a row (done whenever one is added or the bar resized).
    void ArrangeButtons();

protected:
    void InsertControl(TControl* control) override;
    void Resize() override;
};

// ---- tree view

class TTreeNode : public TObject {
public:
    const std::string& Text() const noexcept { return text_; }
    void SetText(std::string text);
    void* Data = nullptr;
    int ImageIndex() const noexcept { return imageIndex_; }
    void SetImageIndex(int index) { imageIndex_ = index; }
    int SelectedIndex() const noexcept { return selectedIndex_; }
    void SetSelectedIndex(int index) { selectedIndex_ = index; }
    TTreeNode* Parent() const noexcept { return parent_; }
    int Count() const noexcept { return static_cast<int>(children_.size()); }
    TTreeNode* Item(int index) const { return children_.at(static_cast<std::size_t>(index)); }
    bool HasChildren() const noexcept { return !children_.empty() || hasChildren_; }
    void SetHasChildren(bool on);
    bool Expanded() const;
    void SetExpanded(bool on);
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool Selected() const;
    void SetSelected(bool on);
    int Index() const;
    int Level() const;
    TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front(); }
    TTreeNode* GetNextSibling() const;
    void Delete();
    void DeleteChildren();
    TTreeView* TreeView() const noexcept { return tree_; }
    // The node's row in the tree's client pixels, or with TextOnly the part its label is drawn in (right
    // of its icon, as wide as its text and the style's margins); empty while the node is not shown.
    TRect DisplayRect(bool TextOnly) const;
    // The Qt item that shows the node (its icon, its editor).
    QTreeWidgetItem* WidgetItem() const noexcept { return item_; }
    // Shows Icon (kept by the caller) before the text; nullptr shows none.
    void SetIcon(HICON Icon);
    // Whether the user may edit the text in place (EditText); the tree hears of an edit through Edited.
    void SetEditable(bool On);
    // Scrolls the tree so that the node shows.
    void MakeVisible();
    // Opens the in-place editor on the text (an editable node).
    void EditText();

private:
    friend class TTreeNodes;
    friend class TTreeView;
    TTreeView* tree_ = nullptr;
    TTreeNode* parent_ = nullptr;
    std::vector<TTreeNode*> children_;
    QTreeWidgetItem* item_ = nullptr;
    std::string text_;
    int imageIndex_ = -1;
    int selectedIndex_ = -1;
    bool hasChildren_ = false;
};

class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView* tree) : tree_(tree) {}
    ~TTreeNodes();
    // All nodes in display order (depth first).
    int Count() const;
    TTreeNode* Item(int index) const;
    TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front(); }
    // Adds a sibling of node at the end of its level (a root when node is null).
    TTreeNode* Add(TTreeNode* sibling, const std::string& text);
    TTreeNode* AddObject(TTreeNode* sibling, const std::string& text, void* data);
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
    TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
    TTreeNode* AddChildFirst(TTreeNode* parent, const std::string& text);
    TTreeNode* Insert(TTreeNode* before, const std::string& text);
    void Delete(TTreeNode* node);
    void Clear();
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TTreeNode;
    friend class TTreeView;
    TTreeNode* Make(TTreeNode* parent, int index, const std::string& text, void* data);
    void Free(TTreeNode* node);
    TTreeView* tree_;
    std::vector<TTreeNode*> roots_;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;

class TTreeView : public TWinControl {
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;
    TTreeNodes* Items() noexcept { return nodes_.get(); }
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* node);
    TTreeNode* GetNodeAt(int x, int y) const;
    bool ReadOnly = true;
    bool ShowLines() const noexcept { return showLines_; }
    void SetShowLines(bool on);
    bool ShowRoot() const noexcept { return showRoot_; }
    void SetShowRoot(bool on);
    TTVChangedEvent OnChange;
    TTVExpandingEvent OnExpanding;
    TTVChangedEvent OnExpanded;

    QTreeWidget* Tree() const noexcept { return tree_; }
    TTreeNode* NodeOf(const QTreeWidgetItem* item) const;

protected:
    // After the selection moved: fires OnChange.
    virtual void Change(TTreeNode* node);
    // Before a node shows its children: fires OnExpanding; false keeps it collapsed.
    virtual bool CanExpand(TTreeNode* node);
    // The user edited a node's text in place into Text: the node takes it.
    virtual void Edited(TTreeNode* node, const std::string& Text);

private:
    friend class TTreeNodes;
    friend class TTreeNode;
    QTreeWidget* tree_;
    std::unique_ptr<TTreeNodes> nodes_;
    bool showLines_ = true;
    bool showRoot_ = true;
};
