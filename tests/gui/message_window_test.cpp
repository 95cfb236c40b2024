// Assembling in the running program: the message window, preview and jump, reuse of the
// window, printing and the about box, as a user does them.
#include <QClipboard>
#include <QFontDatabase>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>

#include "about_dialog.h"
#include "commands.h"
#include "editor_view.h"
#include "error_marks.h"
#include "gui_fixture.h"
#include "list_doc_view.h"

using wtev::ListWindow;
using wtev::ListWindowView;

namespace {

const QByteArray kMain =
    ".device ka4\n"
    ".include \"inc/defs.inc\"\n"
    "start:  ldi r16, UNKNOWN\n"
    "        rjmp start\n";
const QByteArray kDefs =
    ".equ LIMIT = 10\n"
    "        ldi r16, MISSING\n";

}  // namespace

// Each test drives the whole program through the fixture f, which init() and cleanup() set up and
// tear down around it. The helpers find windows by title among the client's children, so a test
// sees what is open at that moment.
class MessageWindowTest : public QObject {
    Q_OBJECT
    wtev_test::gui_fixture f;

    wtev::wtevasmMDIChild* child_titled(const QString& title) {
        for (wtev::wtevasmMDIChild* child : f.client().children())
            if (child->windowTitle() == title) return child;
        return nullptr;
    }
    // Adds each comparison as 0 or 1. Tests use it where a second window of the same title would
    // be the failure, which child_titled could not show.
    int count_titled(const QString& title) {
        int n = 0;
        for (wtev::wtevasmMDIChild* child : f.client().children()) n += child->windowTitle() == title;
        return n;
    }
    // Looks the window up anew on every call, because a test may have closed it. The result is
    // null when there is no such window or it holds something other than a list.
    ListWindowView* messages() {
        wtev::wtevasmMDIChild* child = child_titled("Message");
        return child ? qobject_cast<ListWindowView*>(child->widget()) : nullptr;
    }
    // The title depends on how a file was opened: an include opened directly is "defs.inc", one
    // opened from a message is "inc/defs.inc".
    wtev::wtevasmEditView* editor(const QString& title) {
        wtev::wtevasmMDIChild* child = child_titled(title);
        return child ? qobject_cast<wtev::wtevasmEditView*>(child->widget()) : nullptr;
    }
    // Opens PROG.ASM with its include beside it and assembles it.
    void assemble_prog() {
        // The directory has to exist first: the fixture's file() creates no directories and does
        // not report a failed open.
        QDir(f.work->path()).mkdir("inc");
        f.file("inc/defs.inc", kDefs);
        f.app->open_files({f.file("PROG.ASM", kMain)});
        QVERIFY(editor("PROG.ASM"));
        // The window is looked for straight afterwards, so the command must have opened it by the
        // time it returns.
        f.frame().dispatch(wtev::CM_ASSEMBLE);
        QVERIFY(messages());
    }
    void select(ListWindow* list, const QString& starting) {
        // The text is escaped because the parentheses in "PROG.ASM(3)" would otherwise form a
        // group. The trailing ".*" is needed because a string list's indexOf matches the
        // expression against the whole line.
        const int row = list->lines().indexOf(QRegularExpression("^" + QRegularExpression::escape(starting) + ".*"));
        QVERIFY2(row >= 0, qPrintable(starting));
        // Item views take mouse events on their viewport, and visualRect gives the row's place in
        // the viewport's coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
        // Makes sure the click landed on the row meant before a test relies on it.
        QCOMPARE(list->currentRow(), row);
    }

private slots:
    void init() {
        f.init();
        f.start();
        f.frame().show();
        // Focus and mouse events need a window that is really on screen, so each test starts after
        // the frame has been exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&f.frame()));
    }
    void cleanup() { f.cleanup(); }

    void messageWindowShowsTheRun() {
        assemble_prog();
        const QStringList lines = messages()->lines();
        // Compares the beginning alone; what follows the parenthesis is left open.
        QVERIFY(lines[0].startsWith("TEVASM: TEV macro assembler version 1.30  ("));
        const int creating = lines.indexOf("Creating   'PROG.EEP'");
        QCOMPARE(lines.mid(creating, 4), QStringList({"Creating   'PROG.EEP'", "Creating   'PROG.HEX'",
                                                      "Creating   'PROG.OBJ'", "Creating   'PROG.LST'"}));
        const int include_error = lines.indexOf("inc/defs.inc(2) : error : Undefined variable referenced");
        const int main_error = lines.indexOf("PROG.ASM(3) : error : Undefined variable referenced");
        QVERIFY(creating < include_error && include_error < main_error);
        QVERIFY(lines.indexOf("Assembly complete with 2 errors") > main_error);
        QCOMPARE(lines.last(), QString("---"));
        QCOMPARE(f.client().active_child(), child_titled("Message"));
        QVERIFY(f.messages.empty());
        // By the end of the run the program's current directory is the source's. It is compared in
        // canonical form because the scratch path may go through a symbolic link.
        QCOMPARE(QDir::currentPath(), QDir(f.work->path()).canonicalPath());
    }

    // Marked lines of an open editor, and the messages of the first of them.
    QList<int> marked(wtev::wtevasmEditView* view, QString* first = nullptr) {
        QList<int> lines;
        // The marks belong to the document and not to the view. A document that has none yields
        // null, which ends the loop at once and gives an empty list.
        const wtev::error_marks* marks = wtev::error_marks::find(*view->document());
        for (QTextBlock b = view->document()->begin(); marks && b.isValid(); b = b.next()) {
            const wtev::error_marks::mark* m = marks->mark_of(b);
            if (!m) continue;
            if (first && lines.isEmpty()) *first = m->messages;
            // Block numbers start at 0, the lines in messages at 1.
            lines << b.blockNumber() + 1;
        }
        return lines;
    }

    // Every open editor marks the lines of its file the run complained about, the include's
    // too; the marks go with the text, and the next run that finds nothing takes them away.
    // A source's own .message is no complaint.
    void errorMarksAfterAssemble() {
        QDir(f.work->path()).mkdir("inc");
        // Adds a fifth line that makes the run print a message, so the marks can be shown to leave
        // it out.
        const QByteArray main = kMain + "        .message \"built\"\n";
        f.app->open_files({f.file("inc/defs.inc", kDefs), f.file("PROG.ASM", main)});
        wtev::wtevasmEditView* prog = editor("PROG.ASM");
        wtev::wtevasmEditView* defs = editor("defs.inc");
        QVERIFY(prog && defs);
        f.frame().dispatch(wtev::CM_ASSEMBLE);
        QVERIFY(messages());
        QString tooltip;
        QCOMPARE(marked(prog, &tooltip), QList<int>{3});
        QCOMPARE(tooltip, QString("error : Undefined variable referenced"));
        QCOMPARE(marked(defs), QList<int>{2});
        // The mark also shows as an extra selection that covers the text of the line.
        QCOMPARE(prog->extraSelections().size(), 1);
        QCOMPARE(prog->extraSelections()[0].cursor.selectedText(), QString("start:  ldi r16, UNKNOWN"));
        // The message window is as it was without marks.
        QVERIFY(messages()->lines().contains("PROG.ASM(3) : error : Undefined variable referenced"));

        // The text goes in at the top, so the marked line moves from 3 to 4 and its mark must move
        // with it.
        QTextCursor(prog->document()).insertText("; a line more\n");
        QCOMPARE(marked(prog), QList<int>{4});
        QCOMPARE(prog->extraSelections()[0].cursor.selectedText(), QString("start:  ldi r16, UNKNOWN"));

        // Mended on disk; the changed editor is not saved, so the files on disk are assembled.
        f.file("PROG.ASM", QByteArray(main).replace("UNKNOWN", "LIMIT"));
        f.file("inc/defs.inc", QByteArray(kDefs).replace("MISSING", "LIMIT"));
        // The command works on the active window, and the first run left the message window in
        // front.
        f.client().setActiveSubWindow(child_titled("PROG.ASM"));
        // Answers the question about saving the changed editor. Yes would write UNKNOWN back over
        // the file just mended.
        f.answer = QMessageBox::No;
        f.frame().dispatch(wtev::CM_ASSEMBLE);
        QVERIFY(messages()->lines().contains("Assembly complete with no errors."));
        QCOMPARE(marked(prog), QList<int>{});
        QCOMPARE(marked(defs), QList<int>{});
        QVERIFY(prog->extraSelections().isEmpty());
    }

    void clickHighlightsEnterGoesThere() {
        assemble_prog();
        ListWindowView* list = messages();
        wtev::wtevasmEditView* prog = editor("PROG.ASM");
        // Down onto the line highlights it; Up off it takes the bar away again.
        select(list, "inc/defs.inc(2)");
        // 0 stands for no bar. The include is not open in an editor, so its message has nothing to
        // highlight.
        QCOMPARE(prog->highlight_line, 0);
        // The message for PROG.ASM is the row right below the include's, so one key press reaches
        // it.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentItem()->text(), QString("PROG.ASM(3) : error : Undefined variable referenced"));
        QCOMPARE(prog->highlight_line, 3);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(prog->highlight_line, 0);
        // QCOMPARE needs both sides to have the same type, hence the cast of the null pointer.
        QCOMPARE(ListWindow::highlighted_view(), static_cast<wtev::SourceLineView*>(nullptr));
        select(list, "Assembly complete");
        QCOMPARE(ListWindow::highlighted_view(), static_cast<wtev::SourceLineView*>(nullptr));

        select(list, "PROG.ASM(3)");
        QCOMPARE(prog->highlight_line, 3);
        QCOMPARE(ListWindow::highlighted_view(), static_cast<wtev::SourceLineView*>(prog));
        // A preview leaves the focus in the list, so the arrow keys go on working there; the line
        // gadget stays empty because a list has no caret.
        QVERIFY(list->hasFocus());
        QCOMPARE(f.frame().status()->gadget_text(wtev::IDT_LINE), QString());

        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(f.client().active_child(), child_titled("PROG.ASM"));
        QVERIFY(prog->hasFocus());
        QCOMPARE(prog->textCursor().blockNumber(), 2);
        QCOMPARE(prog->textCursor().positionInBlock(), 0);
        QCOMPARE(f.frame().status()->gadget_text(wtev::IDT_LINE), QString("Ln 3"));
        QCOMPARE(f.frame().status()->gadget_text(wtev::IDT_COLUMN), QString("Col 1"));
        QCOMPARE(prog->highlight_line, 0);  // gaining the focus clears the bar
    }

    // The include file is not open: a double click opens it under the name the source gives.
    void jumpOpensTheIncludeFile() {
        assemble_prog();
        ListWindowView* list = messages();
        select(list, "inc/defs.inc(2)");
        // A single click previews in editors that are already open and opens none itself.
        QCOMPARE(ListWindow::highlighted_view(), static_cast<wtev::SourceLineView*>(nullptr));
        const int row = list->currentRow();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualRect(list->model()->index(row, 0)).center());
        wtev::wtevasmEditView* defs = editor("inc/defs.inc");
        QVERIFY(defs);
        QCOMPARE(f.client().active_child(), child_titled("inc/defs.inc"));
        QCOMPARE(defs->textCursor().blockNumber(), 1);
        QCOMPARE(defs->toPlainText(), QString::fromLatin1(kDefs));
        QCOMPARE(defs->doc().path(), QDir(f.work->path()).filePath("inc/defs.inc"));
        QCOMPARE(f.frame().status()->gadget_text(wtev::IDT_LINE), QString("Ln 2"));
    }

    // A listing opens in a list window with its lines; the list has no caret position.
    void listFileOpensInAList() {
        const QString path = f.file("PROG.LST", "first\nsecond\n");
        wtev::TTevDocManager& manager = f.app->doc_manager();
        // The template is picked by a name like "x.lst", for which no file exists; the path given
        // beside it is what gets loaded.
        QVERIFY(manager.create_doc(*manager.match_template("x.lst"), path));
        auto* list = qobject_cast<ListWindowView*>(f.client().active_child()->widget());
        QVERIFY(list);
        // The closing "---" is added by the list and is not in the file.
        QCOMPARE(list->lines(), QStringList({"first", "second", "---"}));
        QCOMPARE(list->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
        // Puts a value in place first, so the empty text below proves that gaining the focus
        // cleared it. The focus is taken away before it is given because a widget that already has
        // it gets no focus event.
        f.frame().status()->set_gadget_text(wtev::IDT_LINE, "Ln 9");
        list->clearFocus();
        list->setFocus();
        QCOMPARE(f.frame().status()->gadget_text(wtev::IDT_LINE), QString());
    }

    // Edits in a list window are the document's changes: saved whole, and asked about.
    void editedListIsSavedAsItsLines() {
        // At 155 characters this line shows that a long one is written back uncut.
        const QByteArray long_line = "0000 " + QByteArray(150, 'c');
        const QString path = f.file("PROG.LST", "first\n" + long_line + "\nthird\n");
        wtev::TTevDocManager& manager = f.app->doc_manager();
        wtev::TFileDocument* doc = manager.create_doc(*manager.match_template("x.lst"), path);
        QVERIFY(doc);
        auto* list = qobject_cast<ListWindowView*>(f.client().active_child()->widget());
        QVERIFY(!doc->is_dirty());
        list->setCurrentRow(0);
        f.frame().dispatch(wtev::CM_EDITDELETE);
        QVERIFY(doc->is_dirty());
        f.frame().dispatch(wtev::CM_FILESAVE);
        QVERIFY(f.messages.empty());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The deleted first line is gone from the file, and the list's own "---" has not been
        // written into it.
        QCOMPARE(saved.readAll(), long_line + "\nthird\n");
        QVERIFY(!doc->is_dirty());
        // After the first deletion row 0 is the long line, so row 1 is "third".
        list->setCurrentRow(1);
        f.frame().dispatch(wtev::CM_EDITDELETE);
        f.answer = QMessageBox::Cancel;
        // Cancel on the question about the changes must keep the frame open.
        QVERIFY(!f.close());
        QCOMPARE(f.messages.size(), size_t(1));
        // Takes back the changed state, so the list no longer counts as having unsaved edits when
        // cleanup() ends the program.
        list->set_modified(false);
    }

    // The tool bar offers a list's item commands only when they have something to work on.
    void listCommandsEnabledByWhatTheyNeed() {
        assemble_prog();
        ListWindowView* list = messages();
        // Paste depends on the clipboard, which may still hold text from before the test.
        QApplication::clipboard()->clear();
        auto enabled = [&](int cmd) {
            // Brings the actions up to date before reading them. An action is found by the command
            // number in its data, and a command that is not on the bar reads as disabled.
            f.frame().update_actions();
            for (QAction* a : f.frame().tool_bar()->actions())
                if (a->data().toInt() == cmd) return a->isEnabled();
            return false;
        };
        // With no current row there is nothing to cut or copy.
        list->setCurrentItem(nullptr);
        QVERIFY(!enabled(wtev::CM_EDITUNDO));
        QVERIFY(!enabled(wtev::CM_EDITCUT));
        QVERIFY(!enabled(wtev::CM_EDITCOPY));
        QVERIFY(!enabled(wtev::CM_EDITPASTE));
        select(list, "Assembly complete");
        QVERIFY(enabled(wtev::CM_EDITCUT));
        f.frame().dispatch(wtev::CM_EDITCOPY);
        // The copy just made filled the clipboard, and that is what enables Paste; the deletion
        // below does the same for Undo.
        QVERIFY(enabled(wtev::CM_EDITPASTE));
        f.frame().dispatch(wtev::CM_EDITDELETE);
        QVERIFY(enabled(wtev::CM_EDITUNDO));
        list->set_modified(false);
    }

    void listEditMenuHints_data() {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Undo") << int(wtev::CM_EDITUNDO) << "Reverses the last operation";
        QTest::newRow("Delete") << int(wtev::CM_EDITDELETE) << "Delete the selected text";
        QTest::newRow("Clear All") << int(wtev::CM_EDITCLEAR) << "Clear the document";
    }
    void listEditMenuHints() {
        QFETCH(int, cmd);
        QFETCH(QString, hint);
        // Leaves the message window in front, so the Edit menu is looked at with a list active.
        assemble_prog();
        f.frame().update_actions();
        QMenu* edit = f.frame().popup("&Edit");
        QVERIFY(edit);
        QCOMPARE(edit->menuAction()->statusTip(), QStringLiteral("Edit operations"));
        // Sends the status tip as pointing at the item would, without opening the menu; it travels
        // from the menu bar to the frame's status bar.
        for (QAction* a : edit->actions())
            if (a->data().toInt() == cmd) a->showStatusText(f.frame().menuBar());
        QCOMPARE(f.frame().statusBar()->currentMessage(), hint);
    }

    void messageWindowIsReusedUntilClosed() {
        assemble_prog();
        QCOMPARE(count_titled("Message"), 1);
        // The run put the message window in front, so the source has to be made active again
        // before it can be assembled.
        f.client().setActiveSubWindow(child_titled("PROG.ASM"));
        f.frame().dispatch(wtev::CM_ASSEMBLE);
        QCOMPARE(count_titled("Message"), 1);
        QCOMPARE(f.client().active_child(), child_titled("Message"));

        // Assembling the message window itself is refused.
        f.frame().dispatch(wtev::CM_ASSEMBLE);
        // A total of one message also shows that the two runs before it asked nothing.
        QCOMPARE(int(f.messages.size()), 1);
        QCOMPARE(f.messages[0].text, QString("Can't assemble the \"Message\" window"));
        QCOMPARE(f.messages[0].caption, QString("ERROR"));

        child_titled("Message")->close();
        // Closing a window may leave its deletion to a later event. Handling those events now
        // takes the window out of the client before it is counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(count_titled("Message"), 0);
        f.client().setActiveSubWindow(child_titled("PROG.ASM"));
        f.frame().dispatch(wtev::CM_ASSEMBLE);
        QCOMPARE(count_titled("Message"), 1);
        QCOMPARE(messages()->lines().last(), QString("---"));
    }

    // Print is there with an editor or a list active, and a list prints its lines.
    void printsTheActiveWindow_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("expected");
        QTest::newRow("editor") << "PROG.ASM"
                                << "rjmp start";
        QTest::newRow("message window") << "Message"
                                        << "Assembly complete with 2 errors";
    }
    void printsTheActiveWindow() {
        QFETCH(QString, window);
        QFETCH(QString, expected);
        // No document is open yet, so there is nothing to print.
        QVERIFY(!f.frame().actions_for(wtev::CM_FILEPRINT).front()->isEnabled());
        assemble_prog();
        const QString pdf = f.work->filePath("out.pdf");
        // The user picks printing into a file in the print dialog.
        f.app->printer = new QPrinter(QPrinter::HighResolution);
        // Output goes to a file, so the test needs no real printer.
        f.app->printer->setOutputFormat(QPrinter::PdfFormat);
        f.app->printer->setOutputFileName(pdf);
        // Must be set before the command is dispatched: the dialog blocks in an event loop of its
        // own, and it is in that loop that the timer fires and accepts it.
        QTimer::singleShot(0, this, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->accept();
        });
        f.client().setActiveSubWindow(child_titled(window));
        f.frame().update_actions();
        QVERIFY(f.frame().actions_for(wtev::CM_FILEPRINT).front()->isEnabled());
        QVERIFY(f.frame().actions_for(wtev::CM_FILEPRINTERSETUP).front()->isEnabled());
        f.frame().dispatch(wtev::CM_FILEPRINT);
        QVERIFY(f.messages.empty());
        QProcess text;
        // The "-" makes pdftotext write the text to its standard output. The test needs that
        // program installed, or the wait below fails.
        text.start(QStandardPaths::findExecutable("pdftotext"), {pdf, "-"});
        QVERIFY(text.waitForFinished());
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(expected));
        // The count is back at 0 once the print command has ended.
        QCOMPARE(f.app->printing, 0);
    }

    void aboutBoxFromTheHelpMenu() {
        QString version;
        // The dialog blocks dispatch() until it is accepted, so the timer set beforehand reads the
        // text and closes it. If no about box appears, version stays empty and the comparison at
        // the end fails.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<wtev::wtevasmAboutDlg*>(QApplication::activeModalWidget());
            if (!dialog) return;
            version = dialog->control(22001)->text();
            dialog->accept();
        });
        f.frame().dispatch(wtev::CM_HELPABOUT);
        QCOMPARE(version, QString("wtevasm Version 1.30"));
    }
};

QTEST_MAIN(MessageWindowTest)
#include "message_window_test.moc"
