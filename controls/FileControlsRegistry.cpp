// The file-system controls, the favourite folders and the lock monitor as form descriptions name them.
#include "controls/FileBoxes.h"
#include "controls/KeyState.h"
#include "controls/VnDirCtrls.h"
#include "controls/VnFilSys.h"
#include "controls/tavDirectories.h"
#include "platform/gui/FormReader.h"

namespace {

TFrameStyle FrameStyleValue(const TFormValue& v)
{
    // Maps the identifier names used in form descriptions to TFrameStyle values.
    return v.AsEnum<TFrameStyle>({{"fsNone", fsNone},
                                  {"fsFlat", fsFlat},
                                  {"fsGroove", fsGroove},
                                  {"fsBump", fsBump},
                                  {"fsLowered", fsLowered},
                                  {"fsButtonDown", fsButtonDown},
                                  {"fsRaised", fsRaised},
                                  {"fsButtonUp", fsButtonUp},
                                  {"fsStatus", fsStatus},
                                  {"fsPopup", fsPopup}});
}

TSides SidesValue(const TFormValue& v)
{
    return v.AsSet({{"sdLeft", sdLeft}, {"sdTop", sdTop}, {"sdRight", sdRight}, {"sdBottom", sdBottom}});
}

TDriveTypes DriveTypesValue(const TFormValue& v)
{
    // Each drive type name maps to its DriveTypeBit, so the listed names combine into one bit
    // mask.
    return v.AsSet({{"dtUnknown", DriveTypeBit(dtUnknown)},
                    {"dtNoDrive", DriveTypeBit(dtNoDrive)},
                    {"dtFloppy", DriveTypeBit(dtFloppy)},
                    {"dtFixed", DriveTypeBit(dtFixed)},
                    {"dtNetwork", DriveTypeBit(dtNetwork)},
                    {"dtCDROM", DriveTypeBit(dtCDROM)},
                    {"dtRAM", DriveTypeBit(dtRAM)}});
}

// The frame properties of a control that keeps them in a TVnFrame.
template <class T>
void FrameProperties(TClassBuilder<T>& b)
{
    // Each Frame property is applied through the control's Frame(). The three style properties
    // share FrameStyleValue.
    b.Property("FrameVisible", [](T& c, const TFormValue& v) { c.Frame().SetVisible(v.AsBoolean()); })
        .Property("FrameStyle", [](T& c, const TFormValue& v) { c.Frame().SetStyle(FrameStyleValue(v)); })
        .Property("FrameColor", [](T& c, const TFormValue& v) { c.Frame().SetColor(v.AsColor()); })
        .Property("FrameSides", [](T& c, const TFormValue& v) { c.Frame().SetSides(SidesValue(v)); })
        .Property("FrameFlat", [](T& c, const TFormValue& v) { c.Frame().SetFlat(v.AsBoolean()); })
        .Property("FrameFlatStyle", [](T& c, const TFormValue& v) { c.Frame().SetFlatStyle(FrameStyleValue(v)); })
        .Property("FrameFocusStyle", [](T& c, const TFormValue& v) { c.Frame().SetFocusStyle(FrameStyleValue(v)); });
}

template <class T, class Target>
void Link(TFormReader& reader, const TFormValue& v, T& c, void (T::*set)(Target*))
{
    // The link is made after reading, so a target described later in the form can still be found.
    // c and reader are captured by reference and must outlive the deferred call, while v is
    // copied. A name that does not resolve to a Target calls v.Fail.
    reader.Later([&c, v, &reader, set]() {
        auto* target = dynamic_cast<Target*>(reader.Component(v));
        if (!target)
            v.Fail(v.text + " cannot be linked here");
        (c.*set)(target);
    });
}

} // namespace

void RegisterFileControls()
{
    TClassRegistry& r = TClassRegistry::Instance();
    // TVnFileListBox is one of the classes registered below, so finding it makes a second call
    // return at once.
    if (r.Find("TVnFileListBox"))
        return;

    // Each class is registered under its form name together with the name of its parent class.
    auto fileList = r.Register<TFileListBox>("TFileListBox", "TCustomListBox");
    fileList.Property("Mask", [](TFileListBox& l, const TFormValue& v) { l.SetMask(v.AsString()); })
        .Property("Directory", [](TFileListBox& l, const TFormValue& v) { l.SetDirectory(v.AsString()); })
        .Property("FileType",
                  [](TFileListBox& l, const TFormValue& v) {
                      // The set names map one to one onto the ft bits of TFileAttr.
                      l.SetFileType(v.AsSet({{"ftReadOnly", ftReadOnly},
                                             {"ftHidden", ftHidden},
                                             {"ftSystem", ftSystem},
                                             {"ftVolumeID", ftVolumeID},
                                             {"ftDirectory", ftDirectory},
                                             {"ftArchive", ftArchive},
                                             {"ftNormal", ftNormal}}));
                  })
        .Event("OnChange", &TFileListBox::OnChange);

    auto vnFileList = r.Register<TVnFileListBox>("TVnFileListBox", "TFileListBox");
    vnFileList.Property("ShowGlyphs", [](TVnFileListBox& l, const TFormValue& v) { l.SetShowGlyphs(v.AsBoolean()); })
        .Property("ShowLongNames", [](TVnFileListBox& l, const TFormValue& v) { l.SetShowLongNames(v.AsBoolean()); })
        .Property("AllowOpen", [](TVnFileListBox& l, const TFormValue& v) { l.AllowOpen = v.AsBoolean(); })
        .Property("Color", [](TVnFileListBox& l, const TFormValue& v) { l.SetColor(v.AsColor()); });
    // The Vn file list adds the shared frame properties to its own.
    FrameProperties(vnFileList);

    auto dirList = r.Register<TDirectoryListBox>("TDirectoryListBox", "TCustomListBox");
    // FileList and DirLabel are resolved after reading. Directory is applied at once and can raise
    // EInOutError for a missing folder.
    dirList
        .Property("FileList", [](TDirectoryListBox& l, const TFormValue& v,
                                 TFormReader& reader) { Link(reader, v, l, &TDirectoryListBox::SetFileList); })
        .Property("DirLabel", [](TDirectoryListBox& l, const TFormValue& v,
                                 TFormReader& reader) { Link(reader, v, l, &TDirectoryListBox::SetDirLabel); })
        .Property("Directory", [](TDirectoryListBox& l, const TFormValue& v) { l.SetDirectory(v.AsString()); })
        .Event("OnChange", &TDirectoryListBox::OnChange);

    auto vnDirList = r.Register<TVnDirectoryListBox>("TVnDirectoryListBox", "TDirectoryListBox");
    vnDirList.Property("ShowLongNames",
                       [](TVnDirectoryListBox& l, const TFormValue& v) { l.SetShowLongNames(v.AsBoolean()); });
    FrameProperties(vnDirList);

    // The drive box's only form property is its link to a folder list.
    r.Register<TDriveComboBox>("TDriveComboBox", "TComboBox")
        .Property("DirList", [](TDriveComboBox& c, const TFormValue& v, TFormReader& reader) {
            Link(reader, v, c, &TDriveComboBox::SetDirList);
        });
    auto vnDrive = r.Register<TVnDriveComboBox>("TVnDriveComboBox", "TDriveComboBox");
    vnDrive
        .Property("DriveTypes", [](TVnDriveComboBox& c, const TFormValue& v) { c.SetDriveTypes(DriveTypesValue(v)); })
        .Property("FlatButtons", [](TVnDriveComboBox& c, const TFormValue& v) { c.SetFlatButtons(v.AsBoolean()); });
    FrameProperties(vnDrive);

    // Filter is applied at once; the FileList link is resolved only after reading.
    r.Register<TFilterComboBox>("TFilterComboBox", "TComboBox")
        .Property("Filter", [](TFilterComboBox& c, const TFormValue& v) { c.SetFilter(v.AsString()); })
        .Property("FileList", [](TFilterComboBox& c, const TFormValue& v, TFormReader& reader) {
            Link(reader, v, c, &TFilterComboBox::SetFileList);
        });

    auto tree = r.Register<TVnDirectoryTree>("TVnDirectoryTree", "TTreeView");
    tree.Property("DriveTypes", [](TVnDirectoryTree& t, const TFormValue& v) { t.SetDriveTypes(DriveTypesValue(v)); })
        .Property("ShowHiddenDirs",
                  [](TVnDirectoryTree& t, const TFormValue& v) { t.SetShowHiddenDirs(v.AsBoolean()); })
        .Property("FileList", [](TVnDirectoryTree& t, const TFormValue& v,
                                 TFormReader& reader) { Link(reader, v, t, &TVnDirectoryTree::SetFileList); })
        .Property("DirLabel", [](TVnDirectoryTree& t, const TFormValue& v,
                                 TFormReader& reader) { Link(reader, v, t, &TVnDirectoryTree::SetDirLabel); })
        .Property("SelectionPen.Color",
                  [](TVnDirectoryTree& t, const TFormValue& v) {
                      // Only the colour is a form property, so the current pen is copied,
                      // recoloured and set back whole.
                      TPen pen(t.SelectionPen());
                      pen.SetColor(v.AsColor());
                      t.SetSelectionPen(pen);
                  })
        .Event("OnDriveChange", &TVnDirectoryTree::OnDriveChange);
    FrameProperties(tree);

    // TtavDirectories is linked to a folder list in the same deferred way.
    r.Register<TtavDirectories>("TtavDirectories", "TComboBox")
        .Property("DirectoryListBox", [](TtavDirectories& c, const TFormValue& v, TFormReader& reader) {
            Link(reader, v, c, &TtavDirectories::SetDirectoryListBox);
        });

    // TKeyState has no properties, only one event for each lock key and one for Insert.
    r.Register<TKeyState>("TKeyState", "TComponent")
        .Event("OnNumLock", &TKeyState::OnNumLock)
        .Event("OnScrollLock", &TKeyState::OnScrollLock)
        .Event("OnCapsLock", &TKeyState::OnCapsLock)
        .Event("OnInsert", &TKeyState::OnInsert);
}
