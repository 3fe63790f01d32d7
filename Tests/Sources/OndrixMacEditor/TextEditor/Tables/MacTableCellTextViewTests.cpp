#include "Support/Platform/MemoryPasteboard.h"
#include "Platform/Pasteboard/Qt/QtPasteboard.h"
#include "Platform/TextStyles/RichTextWriter.h"
#include "NSItemProvider/PasteboardType.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Sources/OndrixMacEditor/TextEditor/Tables/QtTableTestSupport.h"

using namespace qttabletest;
namespace Standard = platform::StandardPasteboardType;

namespace {

class MacTableCellTextViewTests : public QtTableFixture {
protected:
    void SetUp() override {
        QtTableFixture::SetUp();
        show(tableNote({{"Alpha", "Beta"}, {"Gamma", "Delta"}}));
    }
    /// The cell that has the keyboard focus, if any.
    [[nodiscard]] std::optional<TableCellLocation> focusedCell() const {
        for (const auto &[location, cell] : widget().grid().cellViews())
            if (cell->textView().isFirstResponder())
                return location;
        return std::nullopt;
    }
    /// Puts the focus into a cell with a selection.
    void edit(qint64 row, qint64 column, Range selection) {
        click(row, column);
        cellView(row, column).setSelectedTextRange(selection);
    }
    [[nodiscard]] static QString identifierKey() { return rawValue(InlineMetadata::AttributeKey::paragraphIdentifier); }
};

} // namespace

TEST_F(MacTableCellTextViewTests, TypingInACellChangesTheNoteTable) {
    ASSERT_EQ(noteCell(0, 0), "Alpha");
    edit(0, 0, Range(5, 0));
    EXPECT_EQ(focusedCell(), (TableCellLocation{0, 0}));
    EXPECT_EQ(widget().highlightedCellLocation(), (TableCellLocation{0, 0}));
    type(cellView(0, 0), QStringLiteral("s!"));
    EXPECT_EQ(cellView(0, 0).string(), "Alphas!");
    EXPECT_EQ(noteCell(0, 0), "Alphas!") << "each keystroke reaches the note's table";
    key(cellView(0, 0), Qt::Key_Backspace);
    EXPECT_EQ(noteCell(0, 0), "Alphas");
    EXPECT_EQ(noteCell(1, 1), "Delta") << "the other cells stay";
    EXPECT_EQ(session->view->mirrorMismatchCount(), 0);
    EXPECT_EQ(cellView(0, 0).mirrorMismatchCount(), 0);
}

TEST_F(MacTableCellTextViewTests, KeysAtTheEdgesOfTheTextMoveBetweenCells) {
    struct Case {
        const char *name;
        TableCellLocation from;
        Range selection;
        int key;
        Qt::KeyboardModifiers modifiers;
        TableCellLocation to;
        Range selected;
        qint64 rows;
    };
    const Case cases[] = {
        {"Tab goes on, selecting the whole text", {0, 0}, Range(2, 0), Qt::Key_Tab, {}, {0, 1}, Range(0, 4), 2},
        {"Tab in the last cell adds a row", {1, 1}, Range(0, 0), Qt::Key_Tab, {}, {2, 0}, Range(0, 0), 3},
        {"Back-Tab goes back, selecting the whole text", {1, 0}, Range(0, 0), Qt::Key_Backtab, Qt::ShiftModifier,
         {0, 1}, Range(0, 4), 2},
        {"Right at the end goes to the start of the next cell", {0, 0}, Range(5, 0), Qt::Key_Right, {}, {0, 1},
         Range(0, 0), 2},
        {"Right inside the text stays", {0, 0}, Range(2, 0), Qt::Key_Right, {}, {0, 0}, Range(3, 0), 2},
        {"Left at the start goes to the end of the previous cell", {0, 1}, Range(0, 0), Qt::Key_Left, {}, {0, 0},
         Range(5, 0), 2},
        {"Left with a selection from the start stays", {0, 1}, Range(0, 2), Qt::Key_Left, {}, {0, 1}, Range(0, 0), 2},
        {"Up in the first line goes to the end of the cell above", {1, 0}, Range(2, 0), Qt::Key_Up, {}, {0, 0},
         Range(5, 0), 2},
        {"Down in the last line goes to the start of the cell below", {0, 1}, Range(2, 0), Qt::Key_Down, {}, {1, 1},
         Range(0, 0), 2},
    };
    for (const Case &c : cases) {
        show(tableNote({{"Alpha", "Beta"}, {"Gamma", "Delta"}}));
        edit(c.from.row, c.from.column, c.selection);
        key(cellView(c.from.row, c.from.column), c.key, c.modifiers);
        EXPECT_EQ(noteTable().tableDimensions().numberOfRows, c.rows) << c.name;
        EXPECT_EQ(focusedCell(), c.to) << c.name;
        EXPECT_EQ(widget().highlightedCellLocation(), c.to) << c.name;
        if (focusedCell() == c.to) {
            EXPECT_EQ(cellTextView(c.to.row, c.to.column).cellSelectedTextRange(), c.selected) << c.name;
        }
    }
}

TEST_F(MacTableCellTextViewTests, CopiedCellTextPastesIntoAnotherCellAsNoteText) {
    platform::MemoryPasteboard board;
    edit(0, 0, Range(0, 2));
    ASSERT_TRUE(cellTextView(0, 0).runPasteboardCommand(QStringLiteral("copy"), board));
    EXPECT_EQ(board.types(), (QStringList{PasteboardType::sectionText(), Standard::rtf, Standard::string}));
    EXPECT_EQ(board.string(Standard::string), "Al");

    edit(1, 1, Range(0, 5));
    ASSERT_TRUE(cellTextView(1, 1).runPasteboardCommand(QStringLiteral("paste"), board));
    settle();
    EXPECT_EQ(noteCell(1, 1), "Al");
    const platform::AttributedString pasted = noteTable().cellModel(TableCellLocation{1, 1}).text();
    const QVariant identity = pasted.attribute(identifierKey(), 0);
    EXPECT_TRUE(identity.isValid()) << "the pasted paragraph is a paragraph of the note";
    EXPECT_NE(identity, noteTable().cellModel(TableCellLocation{0, 0}).text().attribute(identifierKey(), 0))
        << "under an identity of its own";
}

TEST_F(MacTableCellTextViewTests, TextFromOtherProgramsClaimsNoOtherParagraphsIdentity) {
    const struct {
        const char *name;
        QString type;
        QByteArray data;
    } cases[] = {
        {"plain text", Standard::string, QByteArrayLiteral("pasted")},
        {"rich text", Standard::rtf, platform::richTextDocument(platform::AttributedString(QStringLiteral("pasted")))},
    };
    for (const auto &c : cases) {
        show(tableNote({{"Alpha", "Beta"}, {"Gamma", "Delta"}}));
        const QVariant alphaIdentity = noteTable().cellModel(TableCellLocation{0, 0}).text().attribute(identifierKey(), 0);
        ASSERT_TRUE(alphaIdentity.isValid());
        edit(0, 1, Range(4, 0));
        MacTableCellTextView &view = cellTextView(0, 1);
        // Text in the cell that claims the identity of another cell's paragraph.
        view.textStorage().addAttribute(identifierKey(), alphaIdentity, Range(0, 4));
        platform::MemoryPasteboard board;
        board.setData(c.data, c.type);
        ASSERT_TRUE(view.readSelection(board, c.type)) << c.name;
        settle();
        EXPECT_EQ(noteCell(0, 1), "Betapasted") << c.name << ": the grid was told";
        const platform::AttributedString shown = view.textStorage();
        EXPECT_EQ(shown.string(), "Betapasted") << c.name;
        for (qsizetype at = 0; at < shown.length(); ++at)
            EXPECT_NE(shown.attribute(identifierKey(), at), alphaIdentity) << c.name << " at " << at;
        EXPECT_EQ(noteTable().cellModel(TableCellLocation{0, 0}).text().attribute(identifierKey(), 0), alphaIdentity)
            << c.name << ": the other cell keeps its paragraph";
    }
}

TEST_F(MacTableCellTextViewTests, NoteTextThatIsNoDictionaryIsRefused) {
    edit(0, 0, Range(0, 5));
    platform::MemoryPasteboard board;
    ASSERT_TRUE(board.setPropertyList(QVariantList{QStringLiteral("paragraphs")}, PasteboardType::sectionText()));
    EXPECT_FALSE(cellTextView(0, 0).readSelection(board, PasteboardType::sectionText()));
    EXPECT_EQ(cellView(0, 0).string(), "Alpha");
    EXPECT_EQ(noteCell(0, 0), "Alpha");
}

TEST_F(MacTableCellTextViewTests, PasteboardTypesPutTheNoteTextFirst) {
    const MacTableCellTextView &view = cellTextView(0, 0);
    EXPECT_EQ(view.writablePasteboardTypes(), (QStringList{PasteboardType::sectionText(), Standard::rtf, Standard::string}));
    const QStringList readable = view.readablePasteboardTypes();
    ASSERT_GE(readable.size(), 3);
    EXPECT_EQ(readable.mid(0, 3), (QStringList{PasteboardType::sectionText(), Standard::rtf, Standard::string}));
    EXPECT_TRUE(readable.contains(Standard::plainText));
}

TEST_F(MacTableCellTextViewTests, MeasuringAnswersTheProposedWidthAndTheTextHeight) {
    MacTableCellTextView &view = cellTextView(0, 0);
    const QSizeF oneLine = view.sizeThatFits(QSizeF(400, 10000));
    EXPECT_EQ(oneLine.width(), 400);
    EXPECT_GT(oneLine.height(), 8);
    EXPECT_LT(oneLine.height(), 40);
    const QSizeF narrow = view.sizeThatFits(QSizeF(12, 10000));
    EXPECT_EQ(narrow.width(), 12);
    EXPECT_GT(narrow.height(), oneLine.height()) << "a narrow cell breaks the word over lines";
    EXPECT_EQ(view.textStorage().string(), "Alpha") << "measuring leaves the cell's text alone";

    MacTableCellTextView empty(QRectF(0, 0, 50, 20));
    EXPECT_EQ(empty.sizeThatFits(QSizeF(80, 500)), QSizeF(80, 0)) << "an empty text needs no height";
}

TEST_F(MacTableCellTextViewTests, UnscriptRemovesSubscriptAndSuperscript) {
    edit(0, 0, Range(0, 5));
    MacTableCellTextView &view = cellTextView(0, 0);
    view.toggleSuperscriptInSelection();
    const QString superscript = InlineStyles::stringAttributeValue(InlineStyle::superscript).key();
    ASSERT_TRUE(view.textStorage().attribute(superscript, 1).isValid());
    view.setCellSelectedTextRange(Range(0, 5));
    EXPECT_TRUE(cellView(0, 0).doCommand(QStringLiteral("unscript")));
    EXPECT_FALSE(view.textStorage().attribute(superscript, 1).isValid());
    EXPECT_EQ(view.textStorage().string(), "Alpha");
}

TEST_F(MacTableCellTextViewTests, ACellKeepsItsShownTextUntilTheThemeChanges) {
    auto &cell = dynamic_cast<MacTableGridCell &>(*widget().grid().cellView({0, 0}));
    const auto firstTheme = cell.themeForMostRecentLoad();
    ASSERT_TRUE(firstTheme);
    EXPECT_EQ(firstTheme, ThemeManager::shared().theme());
    // A display attribute the model does not carry: the framework's
    // comparison calls the texts equal, so the shown one stays.
    const QString colour = platform::TextAttributeName::foregroundColor;
    cellTextView(0, 0).textStorage().addAttribute(colour, QVariant::fromValue(platform::Color::orange()), Range(0, 5));
    cell.loadText();
    EXPECT_TRUE(cellTextView(0, 0).textStorage().attribute(colour, 0).isValid()) << "same theme: kept";

    const QByteArray previous = qgetenv("ONDRIX_APPEARANCE");
    qputenv("ONDRIX_APPEARANCE", previous == "dark" ? "light" : "dark");
    ThemeManager::shared().updateTheme(true);
    cell.loadText();
    EXPECT_NE(cell.themeForMostRecentLoad(), firstTheme);
    EXPECT_NE(cellTextView(0, 0).textStorage().attribute(colour, 0), QVariant::fromValue(platform::Color::orange()))
        << "a new theme: the model's text again";
    EXPECT_EQ(cellView(0, 0).string(), "Alpha");
    if (previous.isEmpty())
        qunsetenv("ONDRIX_APPEARANCE");
    else
        qputenv("ONDRIX_APPEARANCE", previous);
    ThemeManager::shared().updateTheme(true);
}
