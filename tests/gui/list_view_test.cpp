// The list view: loading lines, and the way from a message line to an editor's line.
#include "list_view.h"

#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using wtev::ListWindow;

namespace {

// An editor that records what the list asked of it.
struct FakeEditor : QPlainTextEdit, wtev::SourceLineView {
    // Line numbers start at 1, so 0 means that the list has not asked. went keeps the last line
    // jumped to until a test resets it, and cleared counts the calls.
    int shown = 0, went = 0, cleared = 0;
    void show_line(int line) override { shown = line; }
    void goto_line(int line) override { went = line; }
    void clear_highlight() override {
        ++cleared;
        // With this reset, shown is the line that carries the bar now, not the last one that ever
        // did.
        shown = 0;
    }
};

// The tests address these lines by row, and blank lines count: row 2 is prog.asm(12), row 3 is
// defs.inc(3), and rows 4 and 6 have no position. Adding a line here shifts them.
const QByteArray kMessages =
    "TEVASM: TEV macro assembler version 1.30  (Dec 23 2026 22:00:00)\n"
    "\n"
    "prog.asm(12) : error : Undefined variable referenced\n"
    "defs.inc(3) : warning : Register already defined by the .DEF directive\n"
    "warning : This device does not have EEPROM\n"
    "\n"
    "Assembly complete with 1 error\n";

}  // namespace

// Sets a list among fake editors in a bare QMdiArea, without the program around it. The list finds
// an editor by the caption of its window and calls it through SourceLineView, and the fake keeps
// the numbers for the test to read. Each test gets a new area, already shown and loaded with
// kMessages.
class ListViewTest : public QObject {
    Q_OBJECT

    QMdiArea* area = nullptr;
    ListWindow* list = nullptr;
    QMdiSubWindow* list_window = nullptr;

    // The caption is what the list searches for. Showing the new window can make it the active
    // one, so tests activate list_window again afterwards.
    FakeEditor* add_editor(const QString& title) {
        auto* editor = new FakeEditor;
        QMdiSubWindow* w = area->addSubWindow(editor);
        w->setWindowTitle(title);
        w->show();
        return editor;
    }
    // Clicks for real in the middle of the row, so selection, focus and activation change as they
    // do for a user. Item views take mouse events on their viewport, not on the widget itself.
    void select(int row) {
        const QRect r = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

private slots:
    void init() {
        area = new QMdiArea;
        area->resize(800, 600);
        list = new ListWindow;
        list_window = area->addSubWindow(list);
        list_window->setWindowTitle("Message");
        area->show();
        // Clicks are aimed by visualRect(), which needs a list that is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(area));
        list->load_text(kMessages);
    }
    void cleanup() {
        // The area owns its windows and they own their widgets, so this deletes the list and the
        // fake editors too.
        delete area;
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void parsesMessageLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("name");  // the text after the call
        QTest::newRow("error") << "prog.asm(12) : error : Undefined variable referenced" << 12 << "prog.asm";
        QTest::newRow("warning") << "defs.inc(3) : warning : x" << 3 << "defs.inc";
        QTest::newRow("summary") << "Assembly complete with 1 error" << 0 << "Assembly complete with 1 error";
        QTest::newRow("no parenthesis") << "warning : This device does not have EEPROM" << 0
                                        << "warning : This device does not have EEPROM";
        // The name is cut at the parenthesis even when no number follows it.
        QTest::newRow("no number") << "a(b) : error : x" << 0 << "a";
        // The word is searched for with its case, so ERROR does not count and the text stays
        // whole.
        QTest::newRow("capitals only") << "prog.asm(12) : ERROR : x" << 0 << "prog.asm(12) : ERROR : x";
        QTest::newRow("empty") << "" << 0 << "";
        QTest::newRow("name with blanks") << "my prog.asm(7) : error : x" << 7 << "my prog.asm";
        QTest::newRow("first parenthesis") << "a(1)(2) : error" << 1 << "a";
    }
    void parsesMessageLines() {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, name);
        // The call also shortens text to the name, so the number has to be compared first and the
        // text after it.
        QCOMPARE(wtev::parse_message_line(text), line);
        QCOMPARE(text, name);
    }

    void loadsLinesWithClosingItem() {
        // A row takes at most 99 characters, so 250 are split into 99 + 99 + 52.
        const QByteArray long_line = QByteArray(250, 'x');
        list->load_text("a\tb\r\n" + long_line + "\n\nlast");
        QCOMPARE(list->lines(),
                 QStringList({"a\tb", QString(99, 'x'), QString(99, 'x'), QString(52, 'x'), "", "last", "---"}));
        // The item shows the tab as blanks up to column 8, seven of them after "a", while lines()
        // still returns the tab.
        QCOMPARE(list->item(0)->text(), QString("a       b"));
        // Even an empty text gets the closing item.
        list->load_text("");
        QCOMPARE(list->lines(), QStringList({"---"}));
    }

    void clickHighlightsAndKeepsTheFocus() {
        // The message says prog.asm and the caption PROG.ASM, so this also shows that the search
        // ignores case.
        FakeEditor* prog = add_editor("PROG.ASM");
        FakeEditor* defs = add_editor("defs.inc");
        area->setActiveSubWindow(list_window);
        list->setFocus();
        select(2);
        QCOMPARE(prog->shown, 12);
        QCOMPARE(ListWindow::highlighted_view(), prog);
        // A highlight is only a preview: the editor shows its line, but focus and active window
        // stay with the list so that the arrow keys go on working there.
        QVERIFY(list->hasFocus());
        QCOMPARE(area->activeSubWindow(), list_window);

        // Down moves on: the old bar goes, the next line's comes.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(prog->cleared, 1);
        QCOMPARE(defs->shown, 3);
        QCOMPARE(ListWindow::highlighted_view(), defs);

        // Lines without a position highlight nothing.
        for (int row : {4, 6}) {
            select(row);
            QCOMPARE(ListWindow::highlighted_view(), nullptr);
            // Leaving row 3 has cleared the bar in defs.inc, which set shown back to 0.
            QCOMPARE(defs->shown, 0);
        }
    }

    void enterAndDoubleClickGoToTheLine() {
        FakeEditor* prog = add_editor("PROG.ASM");
        add_editor("other.asm");
        area->setActiveSubWindow(list_window);
        list->setFocus();
        select(2);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(prog->went, 12);
        QCOMPARE(area->activeSubWindow()->widget(), prog);

        // Forgets the first jump; otherwise the double click would seem to work without doing
        // anything.
        prog->went = 0;
        area->setActiveSubWindow(list_window);
        const QRect r = list->visualRect(list->model()->index(2, 0));
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(prog->went, 12);
    }

    void jumpOpensAFileNoWindowShows() {
        QStringList opened;
        FakeEditor* made = nullptr;
        // Stands for the program's way of opening a file. It makes a window with the name as its
        // caption, and the list must then find that window and jump in it.
        list->open_source = [&](const QString& name) {
            opened << name;
            made = add_editor(name);
            return true;
        };
        list->setFocus();
        select(3);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened, QStringList({"defs.inc"}));
        QVERIFY(made);
        QCOMPARE(made->went, 3);

        // A file that cannot be opened: nothing else happens.
        list->open_source = [&](const QString&) { return false; };
        made->went = 0;
        // The click also brings the list window back to the front after the jump away from it.
        select(2);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(area->activeSubWindow(), list_window);
        QCOMPARE(made->went, 0);
    }

    void focusClearsPositionAndLossForgetsTheView() {
        FakeEditor* prog = add_editor("PROG.ASM");
        QSignalSpy position(list, &ListWindow::position_text);
        area->setActiveSubWindow(list_window);
        list->setFocus();
        // The signal may come a little after the focus, so it is waited for. Two empty strings
        // blank both line and column.
        QTRY_VERIFY(position.count() > 0);
        QCOMPARE(position.last(), QList<QVariant>({QString(), QString()}));
        select(2);
        QCOMPARE(ListWindow::highlighted_view(), prog);
        // Focus moves straight into the highlighted editor, and the list must then stop naming it
        // as its view.
        prog->setFocus();
        QCOMPARE(ListWindow::highlighted_view(), nullptr);
    }

    // The view's Edit menu works on items; an edit can be undone.
    void editMenu() {
        QStringList texts;
        for (QAction* a : list->edit_menu()->actions())
            texts << (a->isSeparator() ? QString("-") : QString("%1 %2").arg(a->data().toInt()).arg(a->text()));
        QCOMPARE(texts, QStringList({"24321 &Undo\tCtrl+Z", "-", "24322 &Cut\tCtrl+X", "24323 C&opy\tCtrl+C",
                                     "24324 &Paste\tCtrl+V", "24325 &Delete\tDel", "24327 &Add Item\tIns",
                                     "24328 &Edit Item\tEnter", "24326 C&lear All\tCtrl+Del"}));
        // Triggers an entry by its number. An unknown number does nothing, which the comparison
        // that follows then shows.
        auto run = [&](int command) {
            for (QAction* a : list->edit_menu()->actions())
                if (a->data().toInt() == command) a->trigger();
        };
        list->load_text("a\nb\nc\n");
        list->setCurrentRow(1);
        run(24325);
        QCOMPARE(list->lines(), QStringList({"a", "c", "---"}));
        run(24321);
        QCOMPARE(list->lines(), QStringList({"a", "b", "c", "---"}));
        list->setCurrentRow(0);
        run(24322);
        QCOMPARE(QApplication::clipboard()->text(), QString("a"));
        // After the cut the list is b, c, "---", so row 1 is c, and paste puts the item before the
        // current one.
        list->setCurrentRow(1);
        run(24324);
        QCOMPARE(list->lines(), QStringList({"b", "a", "c", "---"}));
        run(24326);
        // Clear All takes the closing item too, unlike loading an empty text.
        QCOMPARE(list->lines(), QStringList());
    }

    void findsWindowsByCaption() {
        add_editor("PROG.ASM");
        QCOMPARE(wtev::find_window_by_caption(area, "prog.asm")->windowTitle(), QString("PROG.ASM"));
        // The whole caption has to match, so a leading part finds nothing.
        QCOMPARE(wtev::find_window_by_caption(area, "prog"), nullptr);
        QCOMPARE(wtev::find_window_by_caption(area, "message"), list_window);
    }
};

QTEST_MAIN(ListViewTest)
#include "list_view_test.moc"
