// Error marks on an editor: which lines they mark, how they follow edits, one mark per
// line with all its messages, the margin's signs and tooltips, colours on light and dark.
#include "error_marks.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>

#include "colour_contrast.h"

using namespace wtev;

namespace {

// An editor as the program's: it leaves the margin its room.
class marked_editor : public QPlainTextEdit {
public:
    // The margin exists before the body runs, so its sizeHint can give the width to keep free at
    // the left of the text.
    marked_editor() : margin(new mark_margin(*this)) { setViewportMargins(margin->sizeHint().width(), 0, 0, 0); }
    mark_margin* margin;

protected:
    // The base class lays out the viewport first; the margin then takes its place for the new
    // size.
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        margin->place();
    }
};

// The marked lines, numbered from 1 in ascending order. Each block is asked for its mark, so the
// list shows where the marks are after an edit, not where they were set.
QList<int> marked_lines(QTextDocument& doc) {
    QList<int> lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (error_marks::of(doc).mark_of(b)) lines << b.blockNumber() + 1;
    return lines;
}

}  // namespace

// Sets marks on the document of a small editor, then edits the text or asks for what is shown.
// error_marks::of must give the same marks each time for one document, since the tests set them
// through one call and read them through another. Marks are given by line number but stay with
// their text afterwards.
class ErrorMarksTest : public QObject {
    Q_OBJECT

private slots:
    void marks_follow_edits_data() {
        QTest::addColumn<int>("position");  // where the edit starts
        QTest::addColumn<int>("removed");   // characters taken away there
        QTest::addColumn<QString>("added");
        QTest::addColumn<QList<int>>("lines");
        // "one\ntwo\nthree\nfour\nfive": line 2 starts at 4, line 4 at 14.
        QTest::newRow("no edit") << 0 << 0 << "" << QList<int>{2, 4};
        QTest::newRow("line inserted above") << 0 << 0 << "zero\n" << QList<int>{3, 5};
        QTest::newRow("line inserted at a marked line's start") << 4 << 0 << "new\n" << QList<int>{3, 5};
        QTest::newRow("marked line split") << 5 << 0 << "\n" << QList<int>{2, 5};
        QTest::newRow("typing in a marked line") << 6 << 0 << "xx" << QList<int>{2, 4};
        QTest::newRow("marked line deleted") << 4 << 4 << "" << QList<int>{3};
        // Takes away the break at 3, which gives "onetwo": the mark survives on the joined line.
        QTest::newRow("marked line joined to the one above") << 3 << 1 << "" << QList<int>{1, 3};
        QTest::newRow("everything replaced") << 0 << 23 << "other" << QList<int>{};
    }

    void marks_follow_edits() {
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, added);
        QFETCH(QList<int>, lines);
        marked_editor editor;
        editor.setPlainText("one\ntwo\nthree\nfour\nfive");
        error_marks::of(*editor.document()).set({{2, true, "a"}, {4, false, "b"}, {9, true, "past the end"}});
        QTextCursor c(editor.document());
        c.setPosition(position);
        // Inserting over a selection replaces it, so one path serves deletions, insertions and the
        // row with no edit.
        c.setPosition(position + removed, QTextCursor::KeepAnchor);
        c.insertText(added);
        QCOMPARE(marked_lines(*editor.document()), lines);
        // The underline moves with its line too.
        QCOMPARE(error_marks::of(*editor.document()).underlines(editor.palette()).size(), lines.size());
    }

    void one_mark_per_line_with_all_messages() {
        marked_editor editor;
        editor.resize(300, 200);
        editor.show();
        editor.setPlainText("nop\n  foo r1\nnop\n");
        error_marks& marks = error_marks::of(*editor.document());
        marks.set({{2, false, "first"}, {2, true, "second"}, {3, false, "third"}});
        QCOMPARE(marks.marks().size(), size_t(2));
        const error_marks::mark* m = marks.mark_of(editor.document()->findBlockByNumber(1));
        QVERIFY(m);
        QVERIFY(m->error);
        QCOMPARE(m->messages, QStringLiteral("warning : first\nerror : second"));
        // The wave leaves out the two spaces of indentation.
        QCOMPARE(m->where.selectedText(), QStringLiteral("foo r1"));

        // The editor shows the waves; the margin and the text give the messages as tooltips.
        const QList<QTextEdit::ExtraSelection> shown = editor.extraSelections();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].format.underlineStyle(), QTextCharFormat::WaveUnderline);
        QCOMPARE(shown[0].format.underlineColor(), mark_colour(true, editor.palette()));
        QCOMPARE(shown[1].format.underlineColor(), mark_colour(false, editor.palette()));
        // The same height serves both widgets, as the margin runs level with the viewport.
        const int y = editor.cursorRect(QTextCursor(editor.document()->findBlockByNumber(1))).center().y();
        for (QWidget* over : {static_cast<QWidget*>(editor.margin), editor.viewport()}) {
            QHelpEvent help(QEvent::ToolTip, QPoint(4, y), over->mapToGlobal(QPoint(4, y)));
            QApplication::sendEvent(over, &help);
            QTRY_COMPARE(QToolTip::text(), m->messages);
            // The first tooltip must be gone before the second widget is asked, or its text would
            // pass for the second one's.
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
        }
        QVERIFY(editor.margin->accessibleDescription().startsWith("Lines with errors: 1, with warnings only: 1"));

        marks.clear();
        QVERIFY(marks.marks().empty());
        QVERIFY(editor.extraSelections().isEmpty());
    }

    void colours_readable_on_light_and_dark() {
        for (const QColor& base : {QColor(Qt::white), QColor(255, 255, 225), QColor(30, 30, 30), QColor(Qt::black)}) {
            QPalette palette;
            // Only the Base role is set, so the colours have to suit the background from that
            // alone.
            palette.setColor(QPalette::Base, base);
            for (bool error : {true, false}) {
                const QColor c = mark_colour(error, palette);
                // A contrast of 3 to 1 is the usual minimum for graphics that carry meaning.
                QVERIFY2(wtev_test::contrast(c, base) >= 3.0,
                         qPrintable(QString("%1 on %2").arg(c.name(), base.name())));
            }
            // Errors and warnings must also stay apart from each other.
            QVERIFY(mark_colour(true, palette) != mark_colour(false, palette));
        }
    }
};

QTEST_MAIN(ErrorMarksTest)
#include "error_marks_test.moc"
