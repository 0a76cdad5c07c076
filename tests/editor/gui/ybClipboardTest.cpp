// Tests of the editing control's clipboard: plain text beside the private block that keeps the
// selection mode, the undo records of cut and paste, and clipboards that fail.
#include "editor/gui/ybCustomEdit.h"

#include "editor/model/ybClipboardBlock.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"

#include "EditOnForm.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

const QString kBlockMime = QString::fromLatin1("application/x-kovra-ybedit-control-block-type");

TPoint P(int x, int y) { return TPoint{x, y}; }

struct ClipboardFixture : ::testing::Test {
    TForm form{nullptr};
    TybCustomEdit* a = nullptr;
    TybCustomEdit* b = nullptr;
    void SetUp() override
    {
        form.SetBounds(0, 0, 600, 300);
        a = kovra_test::PlaceEdit(form, 0, 0);
        b = kovra_test::PlaceEdit(form, 300, 0);
        a->SetAllText("abcd\r\nefgh\r\nijkl");
        b->SetAllText("12345\r\n67890\r\nxyz");
        QGuiApplication::clipboard()->clear();
    }
    static void Select(TybCustomEdit* e, TSelectionMode mode, TPoint from, TPoint to)
    {
        e->SetSelectionMode(mode);
        e->SetSelectionBegin(from);
        e->SetSelectionEnd(to);
        e->SetCaretPosition(to);
    }
};

TEST_F(ClipboardFixture, BlocksKeepTheirShapeBetweenEditors)
{
    const struct {
        TSelectionMode mode;
        TPoint from, to;
        std::string plain;  // what other programs see
        TPoint caret;       // where b's caret stands for the paste
        std::string pasted; // b's text afterwards
        TPoint caretAfter;
    } cases[] = {
        // A column block goes in as a column block; the caret ends below it.
        {smColumn, P(2, 1), P(4, 2), "bc\r\nfg", P(2, 1), "1bc2345\r\n6fg7890\r\nxyz\r\n", P(2, 3)},
        // Below the end of the text the block appends lines padded to its column.
        {smColumn, P(2, 1), P(4, 2), "bc\r\nfg", P(4, 3), "12345\r\n67890\r\nxyzbc\r\n   fg\r\n", P(4, 4)},
        // Whole lines go in before the caret line, whatever the caret's column.
        {smLine, P(3, 1), P(1, 2), "abcd\r\nefgh\r\n", P(3, 2), "12345\r\nabcd\r\nefgh\r\n67890\r\nxyz\r\n", P(1, 4)},
        // Lines up to the end of the text carry no last line break: the last one joins the caret line.
        {smLine, P(1, 2), P(2, 3), "efgh\r\nijkl", P(3, 2), "12345\r\nefgh\r\nijkl67890\r\nxyz\r\n", P(5, 3)},
        {smNormal, P(3, 1), P(2, 2), "cd\r\ne", P(2, 3), "12345\r\n67890\r\nxcd\r\neyz\r\n", P(2, 4)},
    };
    for (const auto& c : cases) {
        SetUp();
        Select(a, c.mode, c.from, c.to);
        a->CopyToClipboard();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.plain) << c.mode;
        const QByteArray block = QGuiApplication::clipboard()->mimeData()->data(kBlockMime);
        EXPECT_EQ(std::string(block.constData(), static_cast<std::size_t>(block.size())),
                  MakeClipboardBlock(c.mode, c.plain));
        EXPECT_TRUE(b->CanPaste());

        const std::string before = b->GetAllText();
        b->SetCaretPosition(c.caret);
        b->SetSelectionBegin(c.caret);
        b->PasteFromClipboard();
        EXPECT_EQ(b->GetAllText(), c.pasted) << c.mode;
        EXPECT_EQ(b->GetCaretPosition(), c.caretAfter) << c.mode;
        EXPECT_EQ(b->SelectionMode(), smNormal); // the editor's own mode is left alone
        EXPECT_EQ(b->UndoList().GetCount(), 1);
        b->Undo(); // one step takes exactly the pasted text out
        EXPECT_EQ(b->GetAllText(), before) << c.mode;
        b->Redo();
        EXPECT_EQ(b->GetAllText(), c.pasted) << c.mode;
    }
}

// What a copy puts, in every mode: the selection as the editor gives it in the private block, and up to a
// NUL as the plain text; a column block padded where its lines are short.
TEST_F(ClipboardFixture, CopyPutsTheSelectedTextAsBlockAndPlainText)
{
    const struct {
        TSelectionMode mode;
        TPoint from, to;
        std::string selected;
        std::string plain;
    } cases[] = {
        {smNormal, P(2, 1), P(3, 3), "b\0c\r\nef\r\nij"s, "b"},
        {smColumn, P(2, 1), P(6, 3), "b\0c \r\nf   \r\njklm"s, "b"},
        {smColumn, P(3, 2), P(5, 3), "  \r\nkl", "  \r\nkl"},
        {smLine, P(2, 2), P(1, 3), "ef\r\nijklm", "ef\r\nijklm"},
    };
    for (const auto& c : cases) {
        a->SetAllText("ab\0c\r\nef\r\nijklm"s);
        Select(a, c.mode, c.from, c.to);
        ASSERT_EQ(a->GetSelectedText(), c.selected) << c.mode;
        a->CopyToClipboard();
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.plain) << c.mode;
        const QByteArray block = QGuiApplication::clipboard()->mimeData()->data(kBlockMime);
        EXPECT_EQ(std::string(block.constData(), static_cast<std::size_t>(block.size())),
                  MakeClipboardBlock(c.mode, c.selected))
            << c.mode;
    }
}

// The plain text of a copy is made from the private block when a reader asks for it, each time, and not
// at the copy: a copy and a paste between editors turn no byte into the desktop's text. What the reader
// gets is what was copied, Cyrillic letters and all, up to a NUL, as a paste in an editor gets.
TEST_F(ClipboardFixture, CopyMakesThePlainTextOnlyWhenItIsRead)
{
    a->SetAllText("\xCF\xF0\xE8\xE2\xE5\xF2 1\r\n2\r\n3\0 4"s);
    a->SelectAll();
    const std::uint64_t before = ClipboardTextConverted();
    a->CopyToClipboard();
    Select(b, smNormal, P(1, 1), P(1, 1));
    b->PasteFromClipboard();
    EXPECT_EQ(b->GetAllText(), "\xCF\xF0\xE8\xE2\xE5\xF2 1\r\n2\r\n312345\r\n67890\r\nxyz\r\n");
    EXPECT_EQ(ClipboardTextConverted(), before);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(data->hasText());
    EXPECT_TRUE(data->formats().contains(QString::fromLatin1("text/plain")));
    EXPECT_EQ(ClipboardTextConverted(), before);
    for (int read = 1; read <= 2; ++read) {
        EXPECT_EQ(data->text(), QString::fromUtf8("Привет 1\r\n2\r\n3"));
        EXPECT_EQ(data->data(QString::fromLatin1("text/plain")), QByteArray("Привет 1\r\n2\r\n3"));
    }
    EXPECT_EQ(Clipboard().AsText(), "\xCF\xF0\xE8\xE2\xE5\xF2 1\r\n2\r\n3");
}

TEST_F(ClipboardFixture, ForeignPlainTextAlwaysPastesAsAStream)
{
    QGuiApplication::clipboard()->setText("p\nq"); // another program's line end
    b->SetSelectionMode(smColumn);
    b->SetCaretPosition(P(2, 1));
    b->SetSelectionBegin(P(2, 1));
    b->PasteFromClipboard();
    EXPECT_EQ(b->GetAllText(), "1p\r\nq2345\r\n67890\r\nxyz\r\n");
    b->Undo();
    EXPECT_EQ(b->GetAllText(), "12345\r\n67890\r\nxyz\r\n");

    // Text holding a NUL: everything before the NUL arrives.
    QGuiApplication::clipboard()->setText(QString::fromLatin1("ab\0cd", 5));
    b->SetSelectionMode(smNormal);
    b->SetCaretPosition(P(1, 3));
    b->SetSelectionBegin(P(1, 3));
    b->PasteFromClipboard();
    EXPECT_EQ(b->GetCurrentLine(), "abxyz");
}

TEST_F(ClipboardFixture, PastingOverASelectionUndoesToTheSelection)
{
    QGuiApplication::clipboard()->setText("XY\r\nZ");
    Select(b, smNormal, P(4, 1), P(2, 1)); // backwards
    b->PasteFromClipboard();
    EXPECT_EQ(b->GetAllText(), "1XY\r\nZ45\r\n67890\r\nxyz\r\n");
    b->Undo();
    EXPECT_EQ(b->GetAllText(), "12345\r\n67890\r\nxyz\r\n");
    EXPECT_EQ(b->GetSelectedText(), "23");
    EXPECT_FALSE(b->CanUndo()); // the deletion and the insertion were one step

    // A column block pasted over a line selection.
    Select(a, smColumn, P(1, 1), P(3, 2));
    a->CopyToClipboard();
    Select(b, smLine, P(1, 2), P(2, 2));
    b->PasteFromClipboard();
    EXPECT_EQ(b->GetAllText(), "12345\r\nabxyz\r\nef\r\n");
    b->Undo();
    EXPECT_EQ(b->GetAllText(), "12345\r\n67890\r\nxyz\r\n");
}

TEST_F(ClipboardFixture, CutLeavesOneRecordAndUndoReselects)
{
    const struct {
        TSelectionMode mode;
        TPoint from, to;
        std::string cut, left, selected;
    } cases[] = {
        {smNormal, P(2, 1), P(3, 2), "bcd\r\nef", "agh\r\nijkl\r\n", "bcd\r\nef"},
        {smColumn, P(2, 1), P(4, 3), "bc\r\nfg\r\njk", "ad\r\neh\r\nil\r\n", "bc\r\nfg\r\njk"},
        {smLine, P(2, 2), P(2, 3), "efgh\r\nijkl", "abcd\r\n\r\n", "efgh\r\nijkl"},
    };
    for (const auto& c : cases) {
        SetUp();
        Select(a, c.mode, c.from, c.to);
        a->CutToClipboard();
        EXPECT_EQ(Clipboard().AsText(), c.cut) << c.mode;
        EXPECT_EQ(a->GetAllText(), c.left) << c.mode;
        EXPECT_EQ(a->UndoList().GetCount(), 1) << c.mode;
        EXPECT_EQ(a->UndoList().Record(0).Reason, urBackDelete);
        a->Undo();
        EXPECT_EQ(a->GetAllText(), "abcd\r\nefgh\r\nijkl\r\n") << c.mode;
        EXPECT_EQ(a->GetSelectedText(), c.selected) << c.mode;
    }
}

TEST_F(ClipboardFixture, NothingToCopyOrPaste)
{
    QGuiApplication::clipboard()->setText("keep");
    a->CopyToClipboard(); // no selection
    a->CutToClipboard();
    a->PutTextOnClipboard("");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "keep");
    EXPECT_EQ(a->GetAllText(), "abcd\r\nefgh\r\nijkl\r\n");

    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(a->CanPaste());
    std::vector<TybStatusChanges> reports;
    a->OnStatusChange = [&](TObject*, TybStatusChanges c) { reports.push_back(c); };
    a->AddStatusChange(0); // what was collected before the handler came
    reports.clear();
    a->PasteFromClipboard();
    EXPECT_EQ(reports, std::vector<TybStatusChanges>{ybscSelection});
    EXPECT_EQ(a->GetAllText(), "abcd\r\nefgh\r\nijkl\r\n");
    EXPECT_FALSE(a->CanUndo());
}

TEST_F(ClipboardFixture, ForeignBlocksAreBoundedAndUnknownModesReadAsNormal)
{
    const struct {
        std::string block;
        std::string line; // b's first line after pasting at (1, 1)
    } cases[] = {
        {"\x09"
         "ab\0cd"s,
         "ab12345"}, // unknown mode, text up to the NUL
        {"\x01"
         "Q"s,
         "Q12345"},     // column block without its NUL
        {""s, "12345"}, // nothing at all
    };
    for (const auto& c : cases) {
        SetUp();
        auto* data = new QMimeData;
        data->setData(kBlockMime, QByteArray(c.block.data(), static_cast<qsizetype>(c.block.size())));
        data->setText("plain");
        QGuiApplication::clipboard()->setMimeData(data);
        b->PasteFromClipboard();
        EXPECT_EQ(b->Lines().LineText(0), c.line);
        EXPECT_EQ(b->LineCount(), 3);
    }
}

// A clipboard that can be made to refuse being opened or taking data.
class FailingClipboard : public TClipboardBackend {
public:
    bool open = true;
    bool write = true;
    std::unique_ptr<QMimeData> data = std::make_unique<QMimeData>();
    bool Open() override { return open; }
    bool Write(std::unique_ptr<QMimeData> d) override
    {
        if (!write)
            return false;
        data = std::move(d);
        return true;
    }
    const QMimeData* Read() override { return data.get(); }
};

struct FailingClipboardFixture : ClipboardFixture {
    FailingClipboard* stub = nullptr;
    std::unique_ptr<TClipboardBackend> saved;
    void SetUp() override
    {
        ClipboardFixture::SetUp();
        auto backend = std::make_unique<FailingClipboard>();
        stub = backend.get();
        saved = SetClipboardBackend(std::move(backend));
    }
    void TearDown() override { SetClipboardBackend(std::move(saved)); }
};

TEST_F(FailingClipboardFixture, ACopyThatFailsRaisesAndACutThatFailsDeletesNothing)
{
    Select(a, smNormal, P(1, 1), P(3, 1));
    for (bool open : {false, true}) {
        stub->open = open;
        stub->write = false;
        try {
            a->CopyToClipboard();
            ADD_FAILURE() << "no exception";
        } catch (const EybEditError& e) {
            EXPECT_EQ(e.Message(), "Clipboard copy operation failed");
        }
        EXPECT_FALSE(Clipboard().IsOpen());
        EXPECT_THROW(a->CutToClipboard(), EybEditError);
        EXPECT_FALSE(Clipboard().IsOpen());
        EXPECT_EQ(a->GetAllText(), "abcd\r\nefgh\r\nijkl\r\n");
        EXPECT_FALSE(a->CanUndo());
        EXPECT_EQ(a->GetSelectedText(), "ab");
    }
}

TEST_F(FailingClipboardFixture, APasteWhoseBlockCannotBeTakenRaises)
{
    stub->data->setData(kBlockMime, QByteArray("\x01xy\0", 4));
    stub->open = false; // offered, but the clipboard cannot be opened to read it
    try {
        b->PasteFromClipboard();
        ADD_FAILURE() << "no exception";
    } catch (const EybEditError& e) {
        EXPECT_EQ(e.Message(), "Clipboard paste operation failed.");
    }
    EXPECT_EQ(b->GetAllText(), "12345\r\n67890\r\nxyz\r\n");
    EXPECT_FALSE(Clipboard().IsOpen());
    stub->open = true;
    b->PasteFromClipboard();
    EXPECT_EQ(b->Lines().LineText(0), "xy12345");
}

} // namespace
