// The frame: menus, accelerators, tool bar, status bar, command enabling, help, placement and CurDir.
#include <QAccessible>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>

#include "commands.h"
#include "gui_fixture.h"

using namespace wtev;

// Starts the whole application and checks the frame from outside: what its menus, tool bar and
// status bar show, what the commands do, and what is kept in the ini file between runs. Unlike a
// test that only needs a running program, these call f.start() themselves, because some put an ini
// file in place first or stop and start again. Menu entries are found by the command number stored
// in each action's data.
class FrameTest : public QObject {
    Q_OBJECT
    wtev_test::gui_fixture f;

    // The menu bar as "title: number text | ..." lines; "-" for a separator.
    QStringList menu_dump() {
        // Hidden entries are left out, so the dump shows the menus as the user has them at that
        // moment. An action's text holds its shortcut after a tab, which is why the expected
        // strings contain \t.
        QStringList lines;
        for (QAction* top : f.frame().menuBar()->actions()) {
            if (!top->isVisible()) continue;
            // A title without a popup, such as Assemble, is itself a command and gets its number
            // in front.
            if (!top->menu()) {
                lines << QStringLiteral("%1 %2").arg(top->data().toInt()).arg(top->text());
                continue;
            }
            QStringList items;
            for (QAction* a : top->menu()->actions()) {
                if (!a->isVisible()) continue;
                items << (a->isSeparator() ? QStringLiteral("-")
                                           : QStringLiteral("%1 %2").arg(a->data().toInt()).arg(a->text()));
            }
            lines << top->text() + ": " + items.join(" | ");
        }
        return lines;
    }

    // One command may have several actions, in the menus, on the tool bar or as a bare shortcut.
    // This returns the first that sits in a menu or on the menu bar, or nullptr if there is none,
    // so callers check it before use.
    QAction* menu_action(int cmd) {
        for (QAction* a : f.frame().actions_for(cmd))
            for (QObject* o : a->associatedObjects())
                if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o)) return a;
        return nullptr;
    }

private slots:
    // Prepares the fixture but does not start the application; what a test writes with put_ini has
    // to be there before f.start().
    void init() { f.init(); }
    void cleanup() { f.cleanup(); }

    // Fixes the complete menus: order, separators, command numbers, mnemonics and the shortcuts
    // shown.
    void menu_without_editor() {
        f.start();
        QCOMPARE(f.frame().windowTitle(), QStringLiteral("wtevasm"));
        const QStringList expected = {
            "&File: 24331 &New\tCtrl+N | 24332 &Open...\tCtrl+O | 24336 &Reload | 24339 &Close | - | "
            "24333 &Save\tCtrl+S | 24334 Save &As... | - | 24337 &Print...\tCtrl+P | 24338 Print Set&up... | - | "
            "24310 E&xit\tAlt+F4",
            "&Edit: 24321 &Undo\tAlt+BkSp | - | 24322 Cu&t\tShift+Del | 24323 &Copy\tCtrl+Ins | "
            "24324 &Paste\tShift+Ins | - | 24325 C&lear\tCtrl+Del",
            "&Search: 24351 &Find... | 24353 &Next\tF3",
            "101 &Assemble",
            "102 &Options...",
            "&Window: 24361 &Cascade | 24362 &Tile vertical | 24363 Tile &horizontal | 24364 Arrange &Icons | "
            "24365 C&lose All",
            "&Help: 2010 &Contents | 2011 &Using help | - | 2009 &About...",
        };
        QCOMPARE(menu_dump(), expected);
    }

    // An open editor brings its own Edit menu, with other shortcuts and a Clear All entry. Seven
    // titles remain, as many as without an editor, so the editor's menus replace the frame's and
    // are not added to them.
    void menu_with_editor() {
        f.start();
        f.frame().dispatch(CM_FILENEW);
        // Brings the menus up to date at once, without waiting for the event loop.
        f.frame().update_actions();
        const QStringList dump = menu_dump();
        QCOMPARE(dump.at(1),
                 QStringLiteral("&Edit: 24321 &Undo\tCtrl+Z | - | 24322 &Cut\tCtrl+X | 24323 C&opy\tCtrl+C | "
                                "24324 &Paste\tCtrl+V | 24325 &Delete\tDel | 24326 C&lear All\tCtrl+Del"));
        QCOMPARE(dump.at(2), QStringLiteral("&Search: 24351 &Find... | 24353 &Next\tF3"));
        QCOMPARE(dump.size(), 7);
    }

    // Each row gives the state of a command before and after a file is opened. The file is freshly
    // opened, with no edit and no selection, so Undo and Cut stay off even then.
    void enabled_states_data() {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<bool>("without_editor");
        QTest::addColumn<bool>("with_editor");
        QTest::newRow("New") << int(CM_FILENEW) << true << true;
        QTest::newRow("Open") << int(CM_FILEOPEN) << true << true;
        QTest::newRow("Reload") << int(CM_RELOAD) << true << true;
        QTest::newRow("Close") << int(CM_FILECLOSE) << false << true;
        QTest::newRow("Save") << int(CM_FILESAVE) << false << true;
        QTest::newRow("Save As") << int(CM_FILESAVEAS) << false << true;
        QTest::newRow("Exit") << int(CM_EXIT) << true << true;
        QTest::newRow("Undo, nothing to undo") << int(CM_EDITUNDO) << false << false;
        QTest::newRow("Cut, no selection") << int(CM_EDITCUT) << false << false;
        QTest::newRow("Clear All") << int(CM_EDITCLEAR) << false << true;
        QTest::newRow("Find") << int(CM_EDITFIND) << false << true;
        QTest::newRow("Next") << int(CM_EDITFINDNEXT) << false << true;
        QTest::newRow("Assemble") << int(CM_ASSEMBLE) << false << true;
        QTest::newRow("Options") << int(CM_OPTIONS) << true << true;
        QTest::newRow("Cascade") << int(CM_CASCADECHILDREN) << false << true;
        QTest::newRow("Close All") << int(CM_CLOSECHILDREN) << false << true;
        QTest::newRow("Contents") << int(CM_HELPCONTENTS) << true << true;
        QTest::newRow("About") << int(CM_HELPABOUT) << true << true;
    }

    void enabled_states() {
        QFETCH(int, cmd);
        QFETCH(bool, without_editor);
        QFETCH(bool, with_editor);
        f.start();
        f.frame().update_actions();
        QVERIFY(menu_action(cmd));
        QCOMPARE(menu_action(cmd)->isEnabled(), without_editor);
        f.app->doc_manager().create_doc(*doc_templates().front(), f.file("a.asm", "nop\n"));
        f.frame().update_actions();
        // Looks the action up again, since opening the editor may have put another one in the
        // menu.
        QCOMPARE(menu_action(cmd)->isEnabled(), with_editor);
    }

    // The commands follow the editor without a key or a click: a selection enables Cut, an edit Undo.
    void commands_follow_the_editor() {
        f.start();
        f.app->doc_manager().create_doc(*doc_templates().front(), f.file("a.asm", "nop\n"));
        auto* editor = qobject_cast<QPlainTextEdit*>(f.client().active_child()->widget());
        QApplication::processEvents();
        QVERIFY(!menu_action(CM_EDITCUT)->isEnabled());
        QVERIFY(!menu_action(CM_EDITUNDO)->isEnabled());
        editor->selectAll();
        QApplication::processEvents();
        QVERIFY(menu_action(CM_EDITCUT)->isEnabled());
        // Inserting replaces the selected text, so one step gives Undo something to do and takes
        // the selection away from Cut.
        editor->insertPlainText("x");
        QApplication::processEvents();
        QVERIFY(menu_action(CM_EDITUNDO)->isEnabled());
        QVERIFY(!menu_action(CM_EDITCUT)->isEnabled());
    }

    // The numbers are those of the menus: New, Open, Reload and Save come first, and Print is
    // last.
    void tool_bar_order() {
        f.start();
        QStringList order;
        for (QAction* a : f.frame().tool_bar()->actions())
            order << (a->isSeparator() ? QStringLiteral("-") : QString::number(a->data().toInt()));
        QCOMPARE(order.join(' '),
                 QStringLiteral("24331 24332 24336 24333 - 24322 24323 24324 - 24321 - 24351 24353 - 24337"));
        for (QAction* a : f.frame().tool_bar()->actions()) {
            if (a->isSeparator()) continue;
            QVERIFY2(!a->icon().isNull(), qPrintable(a->text()));
            // Drawn at the pixel size asked for, not scaled up from 16x16.
            const QImage two = a->icon().pixmap(QSize(16, 16), 2.0).toImage();
            // 16 by 16 at a pixel ratio of 2 has to yield 32 by 32 real pixels.
            QCOMPARE(two.size(), QSize(32, 32));
            // An icon with just a 16 pixel image would look the same as its enlarged copy.
            QVERIFY(two != QImage(a->icon().pixmap(QSize(16, 16), 1.0).toImage()).scaled(32, 32));
        }
    }

    void accelerators_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<int>("cmd");
        QTest::newRow("Ctrl+S") << QKeySequence("Ctrl+S") << int(CM_FILESAVE);
        QTest::newRow("Ctrl+O") << QKeySequence("Ctrl+O") << int(CM_FILEOPEN);
        QTest::newRow("Ctrl+N") << QKeySequence("Ctrl+N") << int(CM_FILENEW);
        QTest::newRow("Ctrl+P") << QKeySequence("Ctrl+P") << int(CM_FILEPRINT);
        // The Edit menus show Ctrl+Del beside both Clear and Clear All. A shortcut can go to one
        // command, and it is CM_EDITDELETE.
        QTest::newRow("Ctrl+Del, first row wins") << QKeySequence("Ctrl+Del") << int(CM_EDITDELETE);
        QTest::newRow("Shift+Del") << QKeySequence("Shift+Del") << int(CM_EDITCUT);
        QTest::newRow("Ctrl+Ins") << QKeySequence("Ctrl+Ins") << int(CM_EDITCOPY);
        QTest::newRow("Shift+Ins") << QKeySequence("Shift+Ins") << int(CM_EDITPASTE);
        QTest::newRow("Alt+Backspace") << QKeySequence("Alt+Backspace") << int(CM_EDITUNDO);
        QTest::newRow("F3") << QKeySequence("F3") << int(CM_EDITFINDNEXT);
    }

    // Exactly one action of the frame may hold the key. Qt treats a shortcut shared by two enabled
    // actions as ambiguous and triggers neither.
    void accelerators() {
        QFETCH(QKeySequence, key);
        QFETCH(int, cmd);
        f.start();
        int found = 0;
        for (QAction* a : f.frame().actions())
            if (a->shortcut() == key) {
                ++found;
                QCOMPARE(a->data().toInt(), cmd);
            }
        QCOMPARE(found, 1);
    }

    // Alt+Minus, pressed in the editor, must open the window menu of that child.
    void window_menu_of_the_active_child_by_keyboard() {
        f.start();
        f.app->doc_manager().create_doc(*doc_templates().front(), f.file("a.asm", "nop\n"));
        QApplication::setActiveWindow(&f.frame());
        wtevasmMDIChild* child = f.client().active_child();
        QVERIFY(child && child->systemMenu());
        QTest::keyClick(child->widget(), Qt::Key_Minus, Qt::AltModifier);
        QTRY_VERIFY(child->systemMenu()->isVisible());
        // Closes the popup, so that it does not hold on to keyboard and mouse.
        child->systemMenu()->hide();
    }

    // A command without a hint has an empty text here and must show exactly that.
    void hints_data() {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Exit") << int(CM_EXIT) << "Quits wtevasmApp and prompts to save the documents";
        QTest::newRow("Open") << int(CM_FILEOPEN) << "Opens an existing document";
        QTest::newRow("Reload") << int(CM_RELOAD) << "Reload file in active window";
        QTest::newRow("Clear") << int(CM_EDITDELETE) << "Delete the selected text";
        QTest::newRow("About") << int(CM_HELPABOUT) << "About the wtevasm application";
        QTest::newRow("Assemble has none") << int(CM_ASSEMBLE) << "";
        QTest::newRow("Tile horizontal has none") << int(CM_TILECHILDRENHORIZ) << "";
    }

    void hints() {
        QFETCH(int, cmd);
        QFETCH(QString, hint);
        f.start();
        // Puts another message up first. Without it, an empty hint could not be told from a hint
        // that never arrived.
        f.frame().statusBar()->showMessage(QStringLiteral("before"));
        // Sends the status tip just as pointing at the entry does.
        menu_action(cmd)->showStatusText(f.frame().menuBar());
        QCOMPARE(f.frame().statusBar()->currentMessage(), hint);
    }

    // Popups are looked up by their title with the ampersand in it.
    void popup_hints() {
        f.start();
        QCOMPARE(f.frame().popup("&File")->menuAction()->statusTip(), QStringLiteral("File/document operations"));
        QCOMPARE(f.frame().popup("&Window")->menuAction()->statusTip(),
                 QStringLiteral("Window arrangement and selection"));
    }

    // With no document open there is no caret to report, so the position gadgets are empty.
    void status_bar_gadgets() {
        f.start();
        TTevStatBar* bar = f.frame().status();
        QCOMPARE(bar->gadget_text(IDT_LINE), QString());
        QCOMPARE(bar->gadget_text(IDT_COLUMN), QString());
        QCOMPARE(bar->indicator_text(3), QString());
    }

    // A screen reader names each part of the frame and each window of a document.
    void parts_have_accessible_names() {
        f.start();
        f.app->doc_manager().create_doc(*doc_templates().front(), f.file("a.asm", "nop\n"));
        // The status bar's labels are added below, so a new gadget is checked without a change
        // here.
        QList<QWidget*> parts = {f.frame().status(), f.frame().tool_bar(), &f.client(),
                                 f.client().active_child()->widget()};
        for (QLabel* gadget : f.frame().status()->findChildren<QLabel*>()) parts << gadget;
        for (QWidget* w : parts) {
            QAccessibleInterface* info = QAccessible::queryAccessibleInterface(w);
            QVERIFY(info);
            QVERIFY2(!info->text(QAccessible::Name).isEmpty(), w->metaObject()->className());
        }
    }

    // A screen reader hears what the status bar shows: the caret's position, the typing
    // mode and the hint, each as it changes.
    void status_bar_speaks_what_it_shows() {
        f.start();
        f.app->doc_manager().create_doc(*doc_templates().front(), f.file("a.asm", "nop\n\tldi r16, 1\n"));
        auto* editor = qobject_cast<QPlainTextEdit*>(f.client().active_child()->widget());
        QVERIFY(editor);
        auto spoken = [](QWidget* w, QAccessible::Text kind) {
            return QAccessible::queryAccessibleInterface(w)->text(kind);
        };
        QWidget* line = f.frame().status()->findChild<QLabel*>("IDT_LINE");
        QWidget* column = f.frame().status()->findChild<QLabel*>("IDT_COLUMN");
        QWidget* overtype = nullptr;
        // This indicator is found by its accessible name, the very name that has to stay the same
        // when the mode changes.
        for (QLabel* gadget : f.frame().status()->findChildren<QLabel*>())
            if (gadget->accessibleName() == "Overtype") overtype = gadget;
        QVERIFY(line && column && overtype);

        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_End);
        QCOMPARE(spoken(line, QAccessible::Name), QStringLiteral("Ln 2"));
        QCOMPARE(spoken(line, QAccessible::Description), QStringLiteral("Line"));
        // A tab and the 10 characters of "ldi r16, 1" make 11, so the end of the line is Col 12.
        QCOMPARE(spoken(column, QAccessible::Name), QStringLiteral("Col 12"));
        QCOMPARE(spoken(column, QAccessible::Description), QStringLiteral("Column"));
        // A list has no position: the emptied gadget is heard by its name again.
        f.frame().status()->show_position(QString(), QString());
        QCOMPARE(spoken(line, QAccessible::Name), QStringLiteral("Line"));
        // The caret is at the line's end already. The key moves nothing, yet the position has to
        // come back to the emptied gadget.
        QTest::keyClick(editor, Qt::Key_End);
        QCOMPARE(spoken(line, QAccessible::Name), QStringLiteral("Ln 2"));

        QCOMPARE(spoken(overtype, QAccessible::Description), QStringLiteral("off"));
        QTest::keyClick(editor, Qt::Key_Insert);
        QCOMPARE(spoken(overtype, QAccessible::Name), QStringLiteral("Overtype"));
        QCOMPARE(spoken(overtype, QAccessible::Description), QStringLiteral("on"));

        TTevStatBar* bar = f.frame().status();
        // The hint becomes the bar's description and goes when the message is cleared, while the
        // bar's name stays.
        menu_action(CM_FILENEW)->showStatusText(f.frame().menuBar());
        QCOMPARE(spoken(bar, QAccessible::Description), QStringLiteral("Creates a new document"));
        bar->clearMessage();
        QCOMPARE(spoken(bar, QAccessible::Description), QString());
        QCOMPARE(spoken(bar, QAccessible::Name), QStringLiteral("Status bar"));
    }

    // Each key is pressed twice, to see its indicator light and go out again. Indicator 0 is for
    // Caps Lock and 1 for Num Lock; both are expected to be off at the start. The waits allow for
    // an indicator that changes a little after the key.
    void lock_keys_light_their_indicators() {
        f.start();
        TTevStatBar* bar = f.frame().status();
        QTest::keyClick(&f.frame(), Qt::Key_CapsLock);
        QTRY_COMPARE(bar->indicator_text(0), QStringLiteral("CAPS"));
        QTest::keyClick(&f.frame(), Qt::Key_NumLock);
        QTRY_COMPARE(bar->indicator_text(1), QStringLiteral("NUM"));
        QTest::keyClick(&f.frame(), Qt::Key_CapsLock);
        QTRY_COMPARE(bar->indicator_text(0), QString());
        QTest::keyClick(&f.frame(), Qt::Key_NumLock);
        QTRY_COMPARE(bar->indicator_text(1), QString());
    }

    void help_closed_at_exit() {
        f.start();
        f.frame().dispatch(CM_HELPCONTENTS);
        QCOMPARE(f.app->help_flag, int16_t(1));
        // A QPointer turns null when the window is deleted, so it can still be tested after the
        // frame has closed.
        QPointer<QTextBrowser> help = f.app->help_window();
        QVERIFY(help && help->isVisible());
        QVERIFY(help->toPlainText().contains("Assemble"));
        // Contents opens at the top of the page, which gives the check for Using help below its
        // starting point.
        QCOMPARE(help->verticalScrollBar()->value(), 0);
        f.frame().dispatch(CM_HELPUSING);
        QVERIFY(help->isVisible());
        // Using help opens at its own topic, further down the page.
        QVERIFY(help->verticalScrollBar()->value() > 0);
        QVERIFY(f.close());
        // Deletions asked for with deleteLater wait for the event loop, which is not running here,
        // so they are carried out by hand. Afterwards the window may be deleted or merely hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!help || !help->isVisible());
    }

    // With no ini values put in place, the window opens in state 1, neither maximized nor
    // minimized, and the current directory stays as it was.
    void first_start_uses_defaults() {
        const QString before = QDir::currentPath();
        f.start();
        QVERIFY(f.frame().isVisible());
        QCOMPARE(show_state(f.frame()), 1);
        QCOMPARE(QDir::currentPath(), before);
    }

    // Closing while maximized must save State=3 together with the normal rectangle, so that the
    // next start can maximize the window and still restore it to its old size.
    void placement_and_state_kept() {
        f.start();
        f.frame().setGeometry(40, 50, 600, 400);
        QApplication::processEvents();
        // Read back after the events have run, because the window system may not grant exactly the
        // geometry asked for.
        const QRect normal = f.frame().geometry();
        f.frame().showMaximized();
        QApplication::processEvents();
        QVERIFY(f.close());
        const QString ini = f.ini();
        QVERIFY2(ini.contains("State=3"), qPrintable(ini));
        QVERIFY2(ini.contains(QStringLiteral("Left=%1").arg(normal.left())), qPrintable(ini));
        // The file holds the edge as left plus width, so 40 and 600 give Right=640. QRect::right()
        // would give 639.
        QVERIFY2(ini.contains(QStringLiteral("Right=%1").arg(normal.left() + normal.width())), qPrintable(ini));
        f.stop();
        f.start();
        QVERIFY(f.frame().isMaximized());
        // isMaximized alone would not show that the size to return to has survived as well.
        QCOMPARE(f.frame().normalGeometry(), normal);
    }

    // The directory is saved on closing and taken up again at the next start.
    void current_directory_kept() {
        f.start();
        QDir::setCurrent(f.work->path());
        QVERIFY(f.close());
        QVERIFY(f.ini().contains("CurDir=" + f.work->path()));
        f.stop();
        // Moves away in between; otherwise the check would pass even if the start restored
        // nothing.
        QDir::setCurrent(f.start_dir);
        f.start();
        QCOMPARE(QDir::currentPath(), f.work->path());
    }

    // Values that name no directory: a path that does not exist, a plain file, and bytes that are
    // not text.
    void bad_current_directory_ignored_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("missing") << QByteArray("/no/such/dir");
        QTest::newRow("a file") << QByteArray("/etc/hostname");
        QTest::newRow("binary") << QByteArray("\x01\xff\xfe");
    }

    // A bad value is passed over, and the program stays in the directory it was started from.
    void bad_current_directory_ignored() {
        QFETCH(QByteArray, value);
        f.put_ini("[General]\nCurDir=" + value + "\n");
        const QString before = QDir::currentPath();
        f.start();
        QCOMPARE(QDir::currentPath(), before);
    }

    void too_long_current_directory_is_not_cut() {
        // Cut to the 79 characters the buffer holds, it would name another directory that exists.
        const QString full = f.work->path() + "/" + QString(100, 'd');
        QVERIFY(QDir().mkpath(full));
        // Creates the shortened path as well. If it did not exist, a cut value would be refused as
        // missing and the test would prove nothing.
        QVERIFY(QDir().mkpath(full.left(79)));
        f.put_ini("[General]\nCurDir=" + full.toLocal8Bit() + "\n");
        const QString before = QDir::currentPath();
        f.start();
        QCOMPARE(QDir::currentPath(), before);
        // The way out is checked too: a path that does not fit is saved as an empty value, not as
        // its first 79 characters.
        QDir::setCurrent(full);
        QVERIFY(f.close());
        QVERIFY(f.ini().contains("CurDir=\n"));
    }

    // Right and Bottom are edges, not sizes, so Left=500 with Right=100 means a width of -400. The
    // off-screen row has a proper size of 1000 by 1000 and is bad by its place alone.
    void bad_placement_data() {
        QTest::addColumn<QByteArray>("main");
        QTest::newRow("not numbers") << QByteArray("Left=a\nTop=b\nRight=c\nBottom=d\nState=x\n");
        QTest::newRow("negative size") << QByteArray("Left=500\nTop=500\nRight=100\nBottom=100\n");
        QTest::newRow("huge") << QByteArray("Left=0\nTop=0\nRight=2000000000\nBottom=2000000000\n");
        QTest::newRow("off screen") << QByteArray("Left=-50000\nTop=-50000\nRight=-49000\nBottom=-49000\n");
        QTest::newRow("state out of range") << QByteArray("State=77\n");
    }

    // Does not ask for one particular fallback. It is enough that the window is visible, touches
    // the primary screen and has a width from 1 to 100000.
    void bad_placement() {
        QFETCH(QByteArray, main);
        f.put_ini("[MainWnd]\n" + main);
        f.start();
        QVERIFY(f.frame().isVisible());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.intersects(f.frame().geometry()));
        QVERIFY(f.frame().width() > 0 && f.frame().width() <= 100000);
    }
};

QTEST_MAIN(FrameTest)
#include "frame_test.moc"
