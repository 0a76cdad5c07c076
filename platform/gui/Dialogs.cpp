// Message boxes and common dialogs on Qt's dialogs; every one asks the dialog responder first.
#include "platform/gui/Dialogs.h"

#include "platform/core/FileUtils.h"
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so it is built on first use; SetDialogResponder, DialogResponder and
// every dialog's Ask share this one object.
TDialogResponder& Responder()
{
    static TDialogResponder responder;
    return responder;
}

// True only when a responder is set and it answered; an empty std::function tests false, so with
// no responder every caller goes on to show its real dialog.
bool Ask(TDialogRequest& request)
{
    const TDialogResponder& r = Responder();
    return r && r(request);
}

// Each TDialogOwner saves the value it replaces and puts it back when it ends, so this always
// holds the innermost live scope's control, or nullptr outside any scope.
TWinControl* g_dialogOwner = nullptr; // see TDialogOwner

// The window a dialog is centred over and modal to.
QWidget* ActiveWindow()
{
    // An owner with no widget, or a hidden one, falls back to the active window, which may itself
    // be null (an unowned dialog).
    if (g_dialogOwner != nullptr && g_dialogOwner->Widget() != nullptr && g_dialogOwner->Widget()->isVisible())
        return g_dialogOwner->Widget()->window();
    return QApplication::activeWindow();
}

// A message whose long words (file names) may break: a zero-width space after each path separator and
// within any run of characters that offers no other place to break, so the box keeps to the screen.
QString WrappableText(std::string_view Text)
{
    // The slash test comes before ++run, so a slash never counts: "/home/user" gains a break after
    // each slash. A 50-letter word gets breaks after its 24th and 48th letters; a space or hyphen
    // resets the count without inserting anything.
    constexpr int kLongestRun = 24;
    const QString text = ToQString(Text);
    QString out;
    // Only a capacity hint: room for about one inserted break per eight characters.
    out.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (QChar c : text) {
        out += c;
        if (c.isSpace() || c == QLatin1Char('-')) {
            run = 0;
        } else if (c == QLatin1Char('/') || ++run >= kLongestRun) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

// The part of a message a box shows: a message of megabytes (an error quoting the rest of a large script,
// a script's own message) would hold the program for minutes while the box lays it out, and no screen
// could show it. A cut message ends with "...".
std::string ShownMessage(std::string_view Text)
{
    // Cut by bytes: a 2001-byte message keeps its first 2000 bytes and becomes 2003 bytes with the
    // "...".
    constexpr std::size_t kLongest = 2000;
    if (Text.size() <= kLongest)
        return std::string(Text);
    return std::string(Text.substr(0, kLongest)) + "...";
}

// "Text files|*.txt;*.htm|All|*.*" → "Text files (*.txt *.htm);;All (*)".
QString QtFilter(const std::string& filter, int index, QString& selected)
{
    // Parts are read in pairs; a lone trailing part with no patterns is dropped. index is 1-based:
    // with "Text files|*.txt;*.htm|All|*.*" and index 2 the pair at i = 2 matches, so selected
    // becomes "All (*)". An index that matches no pair leaves selected as the caller passed it.
    QStringList parts = ToQString(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads "*.*" as names containing a dot; "*" also lists files with no extension.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        QString entry = parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
        out << entry;
        if (i / 2 + 1 == index)
            selected = entry;
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

// Pushes Owner and remembers the previous one; the destructor pops it, so scopes must end in
// reverse order of creation.
TDialogOwner::TDialogOwner(TWinControl* Owner) noexcept : previous_(g_dialogOwner) { g_dialogOwner = Owner; }

TDialogOwner::~TDialogOwner() { g_dialogOwner = previous_; }

void SetDialogResponder(TDialogResponder responder) { Responder() = std::move(responder); }
const TDialogResponder& DialogResponder() { return Responder(); }

// ---------------------------------------------------------------- message boxes

int MessageBox(std::string_view text, std::string_view caption, UINT flags)
{
    // The text is cut before the responder sees it, so a responder reads what the user would read.
    TDialogRequest request;
    request.kind = TDialogRequest::Kind::MessageBox;
    request.text = ShownMessage(text); // what the user reads
    request.caption = std::string(caption);
    request.flags = flags;
    // A responder's result is returned unchanged, even a value that is not one of the ID
    // constants.
    if (Ask(request))
        return request.result;

    QMessageBox box(ActiveWindow());
    box.setWindowTitle(ToQString(caption));
    box.setText(WrappableText(request.text));
    // The second hex digit selects the icon: 0x10 error, 0x20 question, 0x30 warning, 0x40
    // information; any other value shows no icon.
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Choice {
        QMessageBox::StandardButton button;
        int id;
    };
    std::vector<Choice> choices;
    // The low hex digit selects the buttons; MB_OK and any unknown value give a single OK button.
    switch (flags & 0x0F) {
    case MB_OKCANCEL: choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: choices = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    // Escape, or closing the box, answers a Yes/No question with neither: the caller leaves things as they are.
    if ((flags & 0x0F) == MB_YESNO) {
        // The hidden Cancel is not in choices, so Escape's answer matches nothing and falls to the
        // IDCANCEL at the end.
        QPushButton* neither = box.addButton(QMessageBox::Cancel);
        neither->hide();
        box.setEscapeButton(neither);
    }
    // DEFBUTTON3 is tested first. MB_YESNO | MB_DEFBUTTON3 gives def 2, past the two choices, so
    // no default is set and Qt picks one.
    std::size_t def = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    if (def < choices.size())
        box.setDefaultButton(choices[def].button);
    // exec returns the pressed standard button's value, which is matched back to its ID below.
    auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const Choice& c : choices)
        if (c.button == answer)
            return c.id;
    // A box closed without a listed button: an OK-only box counts as OK, every other set as
    // Cancel.
    return (flags & 0x0F) == MB_OK ? IDOK : IDCANCEL;
}

// The HWND is ignored; the owner comes from ActiveWindow as for the other overload.
int MessageBox(HWND, std::string_view text, std::string_view caption, UINT flags)
{
    return MessageBox(text, caption, flags);
}

int MessageDlg(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    // Indexed by TMsgDlgType; mtCustom takes the application title instead of its empty entry.
    static const char* const captions[] = {"Warning", "Error", "Information", "Confirm", ""};
    std::string caption = type == mtCustom ? Application->Title() : captions[type];
    UINT icon = 0;
    switch (type) {
    case mtWarning: icon = MB_ICONWARNING; break;
    case mtError: icon = MB_ICONERROR; break;
    case mtInformation: icon = MB_ICONINFORMATION; break;
    case mtConfirmation: icon = MB_ICONQUESTION; break;
    default: break;
    }
    // Checked in this order, so mbYes | mbNo | mbCancel gives MB_YESNOCANCEL, mbAbort with
    // anything gives Abort/Retry/Ignore, and a set matching none (mbOK alone, mbYes alone,
    // mbIgnore) gives a single OK. mbIgnore, mbAll and the To-All buttons never show on their own.
    UINT set = MB_OK;
    if ((buttons & mbYes) && (buttons & mbNo))
        set = (buttons & mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    else if ((buttons & mbOK) && (buttons & mbCancel))
        set = MB_OKCANCEL;
    else if (buttons & mbAbort)
        set = MB_ABORTRETRYIGNORE;
    else if ((buttons & mbRetry) && (buttons & mbCancel))
        set = MB_RETRYCANCEL;
    int id = MessageBox(text, caption, set | icon);
    // IDCANCEL, and any unexpected responder value, become mrCancel.
    switch (id) {
    case IDOK: return mrOk;
    case IDYES: return mrYes;
    case IDNO: return mrNo;
    case IDABORT: return mrAbort;
    case IDRETRY: return mrRetry;
    case IDIGNORE: return mrIgnore;
    default: return mrCancel;
    }
}

// No icon flag, so the box shows none.
void ShowMessage(std::string_view text) { MessageBox(text, Application->Title(), MB_OK); }

bool InputQuery(std::string_view caption, std::string_view prompt, std::string& value)
{
    // A responder's result 0 cancels and leaves value untouched; any other result takes
    // request.value as the answer.
    TDialogRequest request;
    request.kind = TDialogRequest::Kind::Input;
    request.caption = std::string(caption);
    request.text = ShownMessage(prompt);
    request.value = value;
    if (Ask(request)) {
        if (request.result == 0)
            return false;
        value = request.value;
        return true;
    }
    bool ok = false;
    // The dialog shows the cut prompt and starts with the current value.
    QString answer = QInputDialog::getText(ActiveWindow(), ToQString(caption), ToQString(request.text),
                                           QLineEdit::Normal, ToQString(value), &ok);
    if (!ok)
        return false;
    value = FromQString(answer);
    return true;
}

// A cancelled query leaves value untouched, so cancelling returns defaultValue.
std::string InputBox(std::string_view caption, std::string_view prompt, std::string_view defaultValue)
{
    std::string value(defaultValue);
    InputQuery(caption, prompt, value);
    return value;
}

// ---------------------------------------------------------------- folder chooser

bool SelectDirectory(std::string& Directory, TSelectDirOpts Options)
{
    // Both the responder and the dialog only produce chosen; the create step below runs for
    // either.
    TDialogRequest request;
    request.kind = TDialogRequest::Kind::Folder;
    request.caption = "Select Directory";
    request.value = Directory;
    std::string chosen;
    if (Ask(request)) {
        if (request.result == 0)
            return false;
        chosen = request.value;
    } else {
        QFileDialog dialog(ActiveWindow(), ToQString(request.caption));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        // Without sdAllowCreate the dialog is read-only, so no new folder can be made inside it.
        dialog.setOption(QFileDialog::ReadOnly, !(Options & sdAllowCreate));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true); // the same dialog on every desktop
        if (!Directory.empty())
            dialog.setDirectory(PathToQString(Directory));
        // An accepted dialog with nothing selected counts as cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = PathFromQString(dialog.selectedFiles().front());
    }
    if (chosen.empty())
        return false;
    // Without sdPerformCreate a folder that does not exist is still accepted and returned;
    // sdPrompt alone does nothing.
    if (!DirectoryExists(chosen) && (Options & sdPerformCreate)) {
        // Any answer but Yes, including closing the box, refuses and leaves Directory unchanged.
        if ((Options & sdPrompt) && MessageDlg("The folder " + DisplayName(chosen) + " does not exist. Create it?",
                                               mtConfirmation, mbYes | mbNo) != mrYes)
            return false;
        if (!ForceDirectories(chosen))
            return false;
    }
    Directory = chosen;
    return true;
}

// ---------------------------------------------------------------- open and save

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

// Open and save share Run; only the accept mode and the option handling differ.
bool TOpenDialog::Execute() { return Run(false); }
bool TSaveDialog::Execute() { return Run(true); }

bool TOpenDialog::Run(bool save)
{
    // OnShow fires before either path and OnClose after it, also when a responder answers.
    TDialogRequest request;
    request.kind = save ? TDialogRequest::Kind::Save : TDialogRequest::Kind::Open;
    request.caption = Title;
    request.dialog = this;
    if (OnShow)
        OnShow(this);
    bool accepted;
    if (Ask(request)) {
        // A responder that accepted but filled only FileName still leaves a one-entry Files.
        accepted = request.result != 0;
        if (accepted && Files.empty())
            Files = {FileName};
    } else {
        QFileDialog dialog(ActiveWindow(), ToQString(Title));
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        QString selected;
        QString filter = QtFilter(Filter, FilterIndex, selected);
        // The list shows each filter's description as the program wrote it (which often names the
        // patterns already), not the description with the patterns added again.
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        if (!filter.isEmpty())
            dialog.setNameFilter(filter);
        if (!selected.isEmpty())
            dialog.selectNameFilter(selected);
        // The starting folder is used only when set; otherwise Qt picks it.
        std::string dir = InitialDir;
        if (!dir.empty())
            dialog.setDirectory(PathToQString(dir));
        if (!FileName.empty())
            dialog.selectFile(PathToQString(FileName));
        if (!DefaultExt.empty())
            dialog.setDefaultSuffix(ToQString(DefaultExt));
        // Saving asks before overwriting only when ofOverwritePrompt is set.
        if (save)
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Options & ofOverwritePrompt));
        else
            dialog.setFileMode((Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                               : (Options & ofFileMustExist)  ? QFileDialog::ExistingFile
                                                              : QFileDialog::AnyFile);
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted) {
            // Files is rebuilt from the selection, and FileName is its first name (empty if none).
            Files.clear();
            for (const QString& f : dialog.selectedFiles())
                Files.push_back(PathFromQString(f));
            FileName = Files.empty() ? std::string() : Files.front();
            QStringList filters = dialog.nameFilters();
            // The filters list holds the entries QtFilter built from Filter's pairs in order, so
            // position + 1 is the 1-based FilterIndex; a filter not found (-1) leaves FilterIndex
            // as it was.
            int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
            if (index >= 0)
                FilterIndex = index + 1;
        }
    }
    if (OnClose)
        OnClose(this);
    return accepted;
}

// ---------------------------------------------------------------- find and replace

// The modeless find/replace box.
struct TFindDialog::Box : QDialog {
    // Created with the box but without a parent; Execute's layout adds each of these to the box,
    // which then owns and deletes them.
    QLineEdit* find = new QLineEdit;
    QLineEdit* replace = nullptr;
    QCheckBox* whole = new QCheckBox(QStringLiteral("Match &whole word only"));
    QCheckBox* matchCase = new QCheckBox(QStringLiteral("Match &case"));
    // Children of the box from the start: the replace box shows no direction, but owns them.
    QRadioButton* up = new QRadioButton(QStringLiteral("&Up"), this);
    QRadioButton* down = new QRadioButton(QStringLiteral("&Down"), this);
};

TFindDialog::TFindDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

// Deleting the box deletes every widget and layout Execute gave it.
TFindDialog::~TFindDialog() { delete box_; }

// Only hides: the next Execute shows the same box again, refilled from the fields.
void TFindDialog::CloseDialog()
{
    if (box_)
        box_->hide();
}

bool TFindDialog::Execute()
{
    TDialogRequest request;
    // A responder that answers ends Execute with true and shows nothing; it may call DoFind or
    // DoReplace itself.
    request.kind = IsReplace() ? TDialogRequest::Kind::Replace : TDialogRequest::Kind::Find;
    request.dialog = this;
    if (Ask(request))
        return true;
    // Built once, on the first Execute; whether it is a find or replace box is fixed then, and
    // later calls only refill its values.
    if (!box_) {
        box_ = new Box;
        box_->setWindowTitle(IsReplace() ? QStringLiteral("Replace") : QStringLiteral("Find"));
        auto* grid = new QGridLayout(box_);
        // The labels name their edits, so their "&" letters are shown as accelerators.
        auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"));
        findLabel->setBuddy(box_->find);
        grid->addWidget(findLabel, 0, 0);
        grid->addWidget(box_->find, 0, 1);
        int row = 1;
        if (IsReplace()) {
            box_->replace = new QLineEdit;
            auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"));
            replaceLabel->setBuddy(box_->replace);
            grid->addWidget(replaceLabel, row, 0);
            grid->addWidget(box_->replace, row++, 1);
        }
        // Rows run find 0, then replace 1 if present, then the check boxes and the direction row,
        // so both box kinds end with row 4 for the button column's span.
        grid->addWidget(box_->whole, row++, 0, 1, 2);
        grid->addWidget(box_->matchCase, row++, 0, 1, 2);
        if (!IsReplace()) {
            auto* dir = new QHBoxLayout;
            dir->addWidget(box_->up);
            dir->addWidget(box_->down);
            grid->addLayout(dir, row++, 0, 1, 2);
        }
        auto* buttons = new QVBoxLayout;
        auto* next = new QPushButton(QStringLiteral("&Find Next"));
        next->setDefault(true);
        buttons->addWidget(next);
        // Reads the box into FindText/ReplaceText/Options, with flag set for the pressed button.
        auto read = [this](TFindOptions flag) {
            FindText = FromQString(box_->find->text());
            Options &= ~(frFindNext | frReplace | frReplaceAll | frMatchCase | frWholeWord | frDown);
            Options |= flag;
            if (box_->matchCase->isChecked())
                Options |= frMatchCase;
            if (box_->whole->isChecked())
                Options |= frWholeWord;
            if (IsReplace() || box_->down->isChecked())
                Options |= frDown;
            // Only a TReplaceDialog with a replace edit reads ReplaceText.
            if (auto* r = dynamic_cast<TReplaceDialog*>(this); r && box_->replace)
                r->ReplaceText = FromQString(box_->replace->text());
        };
        QObject::connect(next, &QPushButton::clicked, [this, read]() {
            read(frFindNext);
            // DoFind runs through Application->Guard with this dialog, after the fields have been
            // read.
            Application->Guard(this, [this]() { DoFind(); });
        });
        if (IsReplace()) {
            auto* one = new QPushButton(QStringLiteral("&Replace"));
            auto* all = new QPushButton(QStringLiteral("Replace &All"));
            buttons->addWidget(one);
            buttons->addWidget(all);
            QObject::connect(one, &QPushButton::clicked, [this, read]() {
                read(frReplace);
                // These buttons exist only when IsReplace() is true, as TReplaceDialog returns, so
                // the static_cast meets a TReplaceDialog.
                Application->Guard(this, [this]() { static_cast<TReplaceDialog*>(this)->DoReplace(); });
            });
            QObject::connect(all, &QPushButton::clicked, [this, read]() {
                read(frReplaceAll);
                Application->Guard(this, [this]() { static_cast<TReplaceDialog*>(this)->DoReplace(); });
            });
        }
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        buttons->addWidget(cancel);
        buttons->addStretch();
        // Cancel hides the box; it stays for the next Execute.
        QObject::connect(cancel, &QPushButton::clicked, [this]() { CloseDialog(); });
        // The button column sits in column 2 and spans every row counted above.
        grid->addLayout(buttons, 0, 2, row, 1);
    }
    // Every Execute copies the fields into the box, so values changed in code since the last show
    // appear.
    box_->find->setText(ToQString(FindText));
    if (auto* r = dynamic_cast<TReplaceDialog*>(this); r && box_->replace)
        box_->replace->setText(ToQString(r->ReplaceText));
    box_->matchCase->setChecked(Options & frMatchCase);
    box_->whole->setChecked(Options & frWholeWord);
    // Exactly one direction button is checked, chosen by frDown.
    box_->down->setChecked(Options & frDown);
    box_->up->setChecked(!(Options & frDown));
    box_->matchCase->setVisible(!(Options & frHideMatchCase));
    box_->whole->setVisible(!(Options & frHideWholeWord));
    // The replace box has no direction buttons: they belong to no layout there and must not show.
    box_->up->setVisible(!IsReplace() && !(Options & frHideUpDown));
    box_->down->setVisible(!IsReplace() && !(Options & frHideUpDown));
    // Modeless: shows the box and returns at once; answers arrive later through the buttons.
    box_->show();
    box_->raise();
    box_->activateWindow();
    // Typing goes to the text to find, replacing what was looked for last.
    box_->find->setFocus();
    box_->find->selectAll();
    return true;
}

// ---------------------------------------------------------------- font and print

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

bool TFontDialog::Execute()
{
    TDialogRequest request;
    request.kind = TDialogRequest::Kind::Font;
    request.dialog = this;
    // Any nonzero responder result counts as accepted, leaving the font to the responder.
    if (Ask(request))
        return request.result != 0;
    bool ok = false;
    // The chooser starts from the current font; cancelling leaves it unchanged.
    QFont chosen = QFontDialog::getFont(&ok, font_.ToQFont(), ActiveWindow());
    if (!ok)
        return false;
    font_.SetName(FromQString(chosen.family()));
    // A font sized in pixels has pointSize -1 in Qt, so the old size is kept.
    if (chosen.pointSize() > 0)
        font_.SetSize(chosen.pointSize());
    // Built from nothing, so a style the user turned off is cleared from the font.
    TFontStyles style = 0;
    if (chosen.bold())
        style |= fsBold;
    if (chosen.italic())
        style |= fsItalic;
    if (chosen.underline())
        style |= fsUnderline;
    if (chosen.strikeOut())
        style |= fsStrikeOut;
    font_.SetStyle(style);
    return true;
}

bool TPrintDialog::Execute()
{
    TDialogRequest request;
    request.kind = TDialogRequest::Kind::Print;
    request.dialog = this;
    if (Ask(request))
        return request.result != 0;
    // A small range box: all pages, or pages From..To within MinPage..MaxPage.
    QDialog dialog(ActiveWindow());
    dialog.setWindowTitle(QStringLiteral("Print"));
    auto* layout = new QGridLayout(&dialog);
    auto* all = new QRadioButton(QStringLiteral("&All"));
    auto* pages = new QRadioButton(QStringLiteral("Pa&ges"));
    // A page of 0 counts as unset: the box proposes MinPage and MaxPage instead.
    auto* from = new QLineEdit(QString::number(FromPage > 0 ? FromPage : MinPage));
    auto* to = new QLineEdit(QString::number(ToPage > 0 ? ToPage : MaxPage));
    all->setChecked(PrintRange != prPageNums);
    pages->setChecked(PrintRange == prPageNums);
    pages->setEnabled(Options & poPageNums);
    layout->addWidget(all, 0, 0, 1, 4);
    layout->addWidget(pages, 1, 0);
    layout->addWidget(new QLabel(QStringLiteral("from:")), 1, 1);
    layout->addWidget(from, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("to:")), 1, 3);
    layout->addWidget(to, 1, 4);
    QLineEdit* file = nullptr;
    // The file row is row 3, below the buttons on row 2, and appears only for a set FileName.
    if (!FileName.empty()) {
        file = new QLineEdit(PathToQString(FileName));
        auto* label = new QLabel(QStringLiteral("&File:"));
        label->setBuddy(file);
        layout->addWidget(label, 3, 0);
        layout->addWidget(file, 3, 1, 1, 4);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    ok->setDefault(true);
    layout->addWidget(ok, 2, 3);
    layout->addWidget(cancel, 2, 4);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only two ranges come out of this box: a prSelection on entry becomes prAllPages.
    PrintRange = pages->isChecked() ? prPageNums : prAllPages;
    if (file)
        FileName = PathFromQString(file->text());
    if (PrintRange == prPageNums) {
        // Text that is not a number reads as 0 and rises to MinPage. With MinPage 1 and MaxPage
        // 10, "15" to "3" gives FromPage 10, then ToPage is clamped to 10..10. The max calls keep
        // each upper bound no lower than its lower one (MaxPage 0 with MinPage 1 gives 1..1).
        FromPage = std::clamp(from->text().toInt(), MinPage, std::max(MinPage, MaxPage));
        ToPage = std::clamp(to->text().toInt(), FromPage, std::max(FromPage, MaxPage));
    }
    return true;
}
