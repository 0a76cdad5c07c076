// The folder controls of the file-list family: a tree of drives and folders loaded on demand, the folder
// list with long names that climbs out of deleted folders, and the drive box with a flat frame.
// Drives are mount points (platform/gui/Drives.h documents the mapping of types, labels and serial numbers).
#pragma once

#include "controls/FileBoxes.h"
#include "controls/VnCommon.h"
#include "controls/VnTreeVw.h"
#include "platform/gui/Drives.h"

#include <cstdint>
#include <map>
#include <string>

class TVnFileListBox;

using TDriveTypes = unsigned; // bits 1 << TDriveType
constexpr TDriveTypes DriveTypeBit(TDriveType t) { return 1u << t; }

class TVnDirectoryTree : public TVnCustomTreeView {
public:
    explicit TVnDirectoryTree(TComponent* AOwner);
    ~TVnDirectoryTree() override;

    TDriveTypes DriveTypes() const noexcept { return driveTypes_; }
    void SetDriveTypes(TDriveTypes Value);
    TVnFileListBox* FileList() const noexcept { return fileList_; }
    void SetFileList(TVnFileListBox* Value);
    TLabel* DirLabel() const noexcept { return dirLabel_; }
    void SetDirLabel(TLabel* Value);
    bool ShowHiddenDirs() const noexcept { return showHiddenDirs_; }
    void SetShowHiddenDirs(bool Value);
    TNotifyEvent OnDriveChange;

    // The selected node's folder (without a trailing "/" except for the root); "" when none.
    std::string GetDirectory() const;
    // Selects a folder, or its deepest existing ancestor; raises EInOutError "The %s directory does not
    // exist" when no part of it exists on a shown drive.
    void SetDirectory(const std::string& Path);
    // The root of the selected node's drive.
    std::string GetDrive() const;
    void LoadDrives();
    // Drives no longer there lose their node; new ones get one, in root order.
    void RefreshDrives();
    // Loads the drives again and selects the same folder.
    void Refresh();
    // The path kept for a node (with a trailing "/").
    std::string NodePath(const TTreeNode* Node) const;
    bool NodeLoaded(const TTreeNode* Node) const;
    // Renames the node's folder within its parent; on failure shows why and keeps the old name.
    bool RenameNode(TTreeNode* Node, const std::string& NewName);
    // The label text for a folder shortened with an ellipsis to a width.
    static std::string EllipsisPath(TCanvas& canvas, const std::string& path, int width);

protected:
    void Change(TTreeNode* node) override;
    bool CanExpand(TTreeNode* node) override;
    // A folder renamed in place is renamed on disk (RenameNode).
    void Edited(TTreeNode* node, const std::string& Text) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void ReloadNode(TTreeNode* Node);
    virtual void UpdateDirLabel();

private:
    struct NodeData {
        std::string path;
        bool loaded = false;
    };
    std::vector<TVolume> ValidDrives() const;
    TTreeNode* AddDriveNode(const TVolume& volume, TTreeNode* before);
    void LoadChildren(TTreeNode* node);
    void Forget(TTreeNode* node);
    void Repath(TTreeNode* node, const std::string& oldPrefix, const std::string& newPrefix);
    std::map<const TTreeNode*, NodeData> data_;
    std::map<std::string, std::uint64_t> serials_;
    TDriveTypes driveTypes_;
    TVnFileListBox* fileList_ = nullptr;
    TLabel* dirLabel_ = nullptr;
    bool showHiddenDirs_ = false;
    bool loading_ = false;
    std::string lastDrive_;
};

class TVnDirectoryListBox : public TDirectoryListBox {
public:
    explicit TVnDirectoryListBox(TComponent* AOwner);
    ~TVnDirectoryListBox() override;
    // A folder that does not exist: the list climbs to its nearest existing ancestor.
    void SetDirectory(const std::string& Value) override;
    bool ShowLongNames() const noexcept { return showLongNames_; }
    void SetShowLongNames(bool Value);
    TVnFrame& Frame() noexcept { return frame_; }
    virtual void UpdateFrame(bool FromMouse, bool Entered) { frame_.Update(FromMouse, Entered); }

protected:
    void BuildList() override;
    void WndProc(TMessage& message) override;
    bool DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos) override;

private:
    TVnFrame frame_;
    bool showLongNames_ = true;
};

class TVnDriveComboBox : public TDriveComboBox {
public:
    explicit TVnDriveComboBox(TComponent* AOwner);
    ~TVnDriveComboBox() override;
    TDriveTypes DriveTypes() const noexcept { return driveTypes_; }
    void SetDriveTypes(TDriveTypes Value);
    bool FlatButtons() const noexcept { return flatButtons_; }
    void SetFlatButtons(bool Value);
    TVnFrame& Frame() noexcept { return frame_; }
    virtual void UpdateFrame(bool FromMouse, bool Entered);
    void BuildList() override;

protected:
    std::string ItemText(const TVolume& volume) const override;
    void WndProc(TMessage& message) override;

private:
    void PaintOver(TCanvas& canvas, int width, int height);
    TVnFrame frame_;
    std::unique_ptr<TAfterPaintHook> hook_;
    TDriveTypes driveTypes_;
    bool flatButtons_ = true;
    bool focused_ = false;
};
