// Common dialogs and message boxes, all shown through one replaceable seam (tests answer them without windows).
#pragma once

#include "platform/core/Component.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TFindDialog;
class TFontDialog;
class TOpenDialog;
class TPrintDialog;
class TWinControl;

// ---- message boxes

enum : UINT {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_ABORTRETRYIGNORE = 0x02,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONERROR = 0x10,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
    mbAll = 128,
    mbNoToAll = 256,
    mbYesToAll = 512,
    mbHelp = 1024,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Returns IDOK, IDYES ... (IDCANCEL when closed).
int MessageBox(std::string_view text, std::string_view caption, UINT flags);
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT flags);
// Returns mrOk, mrYes ... The caption is "Warning", "Error", "Information", "Confirm" or the title.
int MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// An information box titled with the application title.
void ShowMessage(std::string_view text);
// While one lives, message boxes and dialogs are centred over Owner's window (when it shows) rather than over
// whichever window is active: a form's close question belongs over the form, not over a tool window the
// user clicked last. Scopes nest; the inner one wins.
class TDialogOwner {
public:
    explicit TDialogOwner(TWinControl* Owner) noexcept;
    ~TDialogOwner();
    TDialogOwner(const TDialogOwner&) = delete;
    TDialogOwner& operator=(const TDialogOwner&) = delete;

private:
    TWinControl* previous_;
};
// Asks for a line of text; false when cancelled (value unchanged).
bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value);
std::string InputBox(std::string_view caption, std::string_view prompt, std::string_view defaultValue);

// ---- the seam

// What a dialog is about to ask. A responder answers it by setting the fields and returning true;
// returning false shows the real dialog.
struct TDialogRequest {
    enum class Kind { MessageBox, Input, Open, Save, Find, Replace, Font, Print, Color, Folder };
    Kind kind = Kind::MessageBox;
    std::string caption;
    std::string text;             // message text or input prompt
    UINT flags = 0;               // MB_ flags of message boxes
    int result = 0;               // message box: IDOK ...; other dialogs: 1 = accepted, 0 = cancelled
    std::string value;            // input text or folder (in: the default, out: the answer)
    TComponent* dialog = nullptr; // the dialog component for Open/Save/Font/Print/Find/Replace
};
using TDialogResponder = std::function<bool(TDialogRequest& request)>;
// The responder every dialog asks first; an empty one lets the dialogs show.
void SetDialogResponder(TDialogResponder responder);
const TDialogResponder& DialogResponder();

// ---- folder chooser

enum TSelectDirOpt : unsigned {
    sdAllowCreate = 1u << 0,   // the user may make new folders in the dialog
    sdPerformCreate = 1u << 1, // a chosen folder that does not exist is created
    sdPrompt = 1u << 2,        // ... after asking
};
using TSelectDirOpts = unsigned;
// Shows the folder chooser starting at Directory. On confirmation Directory becomes the chosen folder
// and true is returned; cancelled, refused or not created: false and Directory unchanged.
bool SelectDirectory(std::string& Directory, TSelectDirOpts Options);

// ---- common dialog components

// Options of the open and save dialogs the system uses.
enum TOpenOption : unsigned {
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofAllowMultiSelect = 1u << 9,
    ofPathMustExist = 1u << 11,
    ofFileMustExist = 1u << 12,
    ofCreatePrompt = 1u << 13,
    ofEnableSizing = 1u << 23,
};
using TOpenOptions = unsigned;

class TCommonDialog : public TComponent {
public:
    using TComponent::TComponent;
    // True when the user accepted the dialog.
    virtual bool Execute() = 0;
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
};

class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* AOwner);
    bool Execute() override;

    std::string FileName;
    // Chosen names with ofAllowMultiSelect (otherwise the one FileName).
    std::vector<std::string> Files;
    // "Description|*.a;*.b|Other|*.c": pairs of description and patterns.
    std::string Filter;
    int FilterIndex = 1; // 1-based
    std::string InitialDir;
    std::string Title;
    std::string DefaultExt;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

protected:
    bool Run(bool save);
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;
    bool Execute() override;
};

enum TFindOption : unsigned {
    frDown = 1u << 0,
    frFindNext = 1u << 1,
    frHideMatchCase = 1u << 2,
    frHideWholeWord = 1u << 3,
    frHideUpDown = 1u << 4,
    frMatchCase = 1u << 5,
    frDisableMatchCase = 1u << 6,
    frDisableUpDown = 1u << 7,
    frDisableWholeWord = 1u << 8,
    frReplace = 1u << 9,
    frReplaceAll = 1u << 10,
    frWholeWord = 1u << 11,
};
using TFindOptions = unsigned;

// A modeless find box: Execute shows it; each press of "Find Next" fires OnFind with Options holding
// frFindNext. The replace box fires OnReplace with frReplace or frReplaceAll.
class TFindDialog : public TCommonDialog {
public:
    explicit TFindDialog(TComponent* AOwner);
    ~TFindDialog() override;
    bool Execute() override;
    void CloseDialog();

    std::string FindText;
    TFindOptions Options = frDown;
    TNotifyEvent OnFind;

    // Fires OnFind as the "Find Next" button does (the seam's responders call it too).
    void DoFind()
    {
        if (OnFind)
            OnFind(this);
    }

protected:
    virtual bool IsReplace() const { return false; }
    struct Box;
    Box* box_ = nullptr;
};

class TReplaceDialog : public TFindDialog {
public:
    using TFindDialog::TFindDialog;
    std::string ReplaceText;
    TNotifyEvent OnReplace;
    void DoReplace()
    {
        if (OnReplace)
            OnReplace(this);
    }

protected:
    bool IsReplace() const override { return true; }
};

class TFontDialog : public TCommonDialog {
public:
    explicit TFontDialog(TComponent* AOwner);
    bool Execute() override;
    TFont* Font() noexcept { return &font_; }

private:
    TFont font_;
};

enum TPrintRange { prAllPages, prSelection, prPageNums };
enum TPrintDialogOption : unsigned {
    poPrintToFile = 1,
    poPageNums = 2,
    poSelection = 4,
    poWarning = 8,
    poHelp = 16,
    poDisablePrintToFile = 32
};

class TPrintDialog : public TCommonDialog {
public:
    using TCommonDialog::TCommonDialog;
    bool Execute() override;
    int FromPage = 0;
    int ToPage = 0;
    int MinPage = 0;
    int MaxPage = 0;
    int Copies = 1;
    TPrintRange PrintRange = prAllPages;
    unsigned Options = 0;
    // The file the pages go to when the printer writes one: shown for editing when not empty.
    std::string FileName;
};
