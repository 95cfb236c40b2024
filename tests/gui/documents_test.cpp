// Documents across sessions: recording at exit and reopening at start, CloseAll, stale and
// bad entries, the file dialog's rules, Reload and Save, and unusable settings places.
#include <QMenu>
#include <QPlainTextEdit>

#include "commands.h"
#include "editor_view.h"
#include "gui_fixture.h"
#include "list_doc_view.h"

using namespace wtev;

// Drives the whole editor through one fixture and checks what survives from one session to the
// next. Most tests write a settings file or open documents, start the application, dispatch
// commands or close it, and then compare window titles, recorded entries and captured messages.
// The fixture holds the state shared by a test: the application, the working directory, the
// messages and the answer given to questions. Settings must be put in place before the start, and
// a second start after a stop reads what the first session wrote.
class DocumentsTest : public QObject {
    Q_OBJECT
    wtev_test::gui_fixture f;

    // Opens a document without the file dialog. The front template is used whatever the name, so
    // even a list file name would go through that template here. The file is written first,
    // because its path is what the document manager receives.
    TFileDocument* open(const QString& name, const QByteArray& text = "nop\n") {
        return f.app->doc_manager().create_doc(*doc_templates().front(), f.file(name, text));
    }

    // Titles come in the order of the client's children, which the tests use to check both which
    // windows exist and the sequence in which they were opened.
    QStringList titles() {
        QStringList list;
        for (wtevasmMDIChild* child : f.client().children()) list << child->windowTitle();
        return list;
    }

    // Gives an empty string when no child is active, so a comparison fails cleanly instead of
    // following a null pointer.
    QString active_title() {
        wtevasmMDIChild* child = f.client().active_child();
        return child ? child->windowTitle() : QString();
    }

    // Entries count from 1, as the keys doc1, doc2 and so on do.
    QString entry(int k) { return QString::fromStdString(read_doc_entry(k)); }

private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each row of a
    // data-driven one, so rows don't share a session.
    void init() { f.init(); }
    void cleanup() { f.cleanup(); }

    void two_documents_reopen_in_order() {
        f.start();
        // The frame is made large enough for the rectangles set below to fit on the client, and
        // the pending events are run so that the new size is in effect before they are used.
        f.frame().resize(900, 700);
        QApplication::processEvents();
        open("older.asm");
        f.client().active_child()->set_restored_rect(QRect(10, 20, 300, 200));
        open("newer.asm");
        f.client().active_child()->set_restored_rect(QRect(40, 50, 320, 210));
        QVERIFY(f.close());
        QCOMPARE(read_setting_int(setting::num_doc), 2);
        // An entry is the path followed by left, top, right and bottom, not width and height: 40 +
        // 320 gives 360 and 50 + 210 gives 260. The document opened last is recorded first.
        QCOMPARE(entry(1), f.work->filePath("newer.asm") + ",40,50,360,260");
        QCOMPARE(entry(2), f.work->filePath("older.asm") + ",10,20,310,220");
        f.stop();
        f.start();
        // Entries are reopened from the highest number down, so doc2 gives the first window and
        // doc1 the last. That restores the old order and leaves the newest document active.
        QCOMPARE(titles(), QStringList({"older.asm", "newer.asm"}));
        QCOMPARE(active_title(), QStringLiteral("newer.asm"));
        QCOMPARE(f.client().children()[0]->geometry(), QRect(10, 20, 300, 200));
        QCOMPARE(f.client().children()[1]->geometry(), QRect(40, 50, 320, 210));
    }

    void stale_entries_are_blanked() {
        // Seven entries with a gap at doc6 and a NumDoc of 5. Two documents are recorded later, so
        // doc3 to doc5 are left over from the longer list.
        f.put_ini(
            "[Files]\nNumDoc=5\ndoc1=/gone/1.asm,0,0,1,1\ndoc2=/gone/2.asm,0,0,1,1\ndoc3=/gone/3.asm,0,0,1,1\n"
            "doc4=/gone/4.asm,0,0,1,1\ndoc5=/gone/5.asm,0,0,1,1\ndoc6=\ndoc7=/gone/7.asm,0,0,1,1\n");
        f.start();
        QVERIFY(titles().isEmpty());
        // A recorded file that has gone is passed over without a message.
        QVERIFY(f.messages.empty());
        open("a.asm");
        open("b.asm");
        QVERIFY(f.close());
        QCOMPARE(read_setting_int(setting::num_doc), 2);
        QVERIFY(entry(1).startsWith(f.work->filePath("b.asm") + ","));
        QVERIFY(entry(2).startsWith(f.work->filePath("a.asm") + ","));
        for (int k = 3; k <= 6; ++k) QCOMPARE(entry(k), QString());
        // Looks at the raw file: a stale key stays in place with an empty value instead of being
        // removed.
        QVERIFY(f.ini().contains("\ndoc5=\n"));
        // The blanking stops at the first empty entry.
        QCOMPARE(entry(7), QStringLiteral("/gone/7.asm,0,0,1,1"));
    }

    // The setting is in capitals here and in small letters in the next test; both must have the
    // same effect. Nothing is recorded at exit, so the second session starts without windows.
    void close_all_yes_opens_nothing_next_time() {
        f.put_ini("[General]\nCloseAll=YES\n");
        f.start();
        open("a.asm");
        open("b.asm");
        QVERIFY(f.close());
        QCOMPARE(read_setting_int(setting::num_doc), 0);
        f.stop();
        f.start();
        QVERIFY(titles().isEmpty());
    }

    // Closing all documents and closing the frame could each ask about the same change. Answering
    // No must let the exit go on after a single question.
    void close_all_asks_each_changed_document_once() {
        f.put_ini("[General]\nCloseAll=yes\n");
        f.start();
        TFileDocument* doc = open("a.asm");
        doc->view()->set_modified(true);
        f.answer = QMessageBox::No;
        QVERIFY(f.close());
        QCOMPARE(f.messages.size(), size_t(1));
    }

    // Cancel stops the exit, yet the session is recorded all the same: the count of documents and
    // the window state are in the settings although the frame stays open.
    void refused_close_keeps_running_and_records() {
        f.start();
        TFileDocument* doc = open("a.asm");
        doc->view()->set_modified(true);
        f.answer = QMessageBox::Cancel;
        QVERIFY(!f.close());
        QVERIFY(f.frame().isVisible());
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].text,
                 QStringLiteral("The document has been changed.\n\nDo you want to save the changes?"));
        QCOMPARE(read_setting_int(setting::num_doc), 1);
        QVERIFY(f.ini().contains("State="));
        // The answer is still Cancel, so the change is dropped to leave no modified document for
        // the teardown to ask about.
        doc->view()->set_modified(false);
    }

    // Each row breaks one part of an entry. An @ stands for the path of a file that exists, so in
    // those rows the numbers alone are at fault: one too few, letters, or 99999999999, which
    // doesn't fit in 32 bits.
    void bad_entries_are_skipped_silently_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("no comma") << QByteArray("just text");
        QTest::newRow("missing file") << QByteArray("/no/such/file.asm,0,0,100,100");
        QTest::newRow("a directory") << QByteArray("/tmp,0,0,100,100");
        QTest::newRow("three numbers") << QByteArray("@,0,0,100");
        QTest::newRow("not numbers") << QByteArray("@,a,b,c,d");
        QTest::newRow("numbers too big") << QByteArray("@,0,0,99999999999,1");
        QTest::newRow("binary") << QByteArray("\x01\xff,\x02,\x03,\x04,\x05");
        QTest::newRow("only numbers") << QByteArray(",1,2,3,4");
    }

    void bad_entries_are_skipped_silently() {
        QFETCH(QByteArray, value);
        // Rows without an @ pass through unchanged.
        value.replace("@", f.file("real.asm", "nop\n").toLocal8Bit());
        f.put_ini("[Files]\nNumDoc=1\ndoc1=" + value + "\n");
        f.start();
        QVERIFY(titles().isEmpty());
        QVERIFY(f.messages.empty());
    }

    void entries_are_read_as_written_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("num_doc");
        QTest::addColumn<int>("windows");
        QTest::newRow("plain") << "a.asm" << QByteArray("1") << 1;
        // The four numbers have to be taken from the end of the entry. In
        // "a,b,1,2.asm,5,6,205,106" they are 5, 6, 205 and 106, and all before them is the path,
        // commas and digits included.
        QTest::newRow("commas in the path") << "a,b,1,2.asm" << QByteArray("1") << 1;
        // The count is only an upper bound: two thousand million with a single entry present opens
        // one window and must not keep the start busy. A negative or unreadable count opens none.
        QTest::newRow("NumDoc huge") << "a.asm" << QByteArray("2000000000") << 1;
        QTest::newRow("NumDoc negative") << "a.asm" << QByteArray("-3") << 0;
        QTest::newRow("NumDoc not a number") << "a.asm" << QByteArray("many") << 0;
        QTest::newRow("a list file opens in an editor") << "prog.lst" << QByteArray("1") << 1;
    }

    void entries_are_read_as_written() {
        QFETCH(QString, name);
        QFETCH(QByteArray, num_doc);
        QFETCH(int, windows);
        const QString path = f.file(name, "nop\n");
        f.put_ini("[Files]\nNumDoc=" + num_doc + "\ndoc1=" + path.toLocal8Bit() + ",5,6,205,106\n");
        f.start();
        QCOMPARE(int(f.client().children().size()), windows);
        // With no window there is no first child to look at.
        if (!windows) return;
        QCOMPARE(titles(), QStringList({name}));
        QCOMPARE(f.client().children()[0]->view().doc().path(), path);
        // A reopened entry gets an editor even when it is named prog.lst, whereas File > Open
        // shows a name with that extension in a list view.
        QVERIFY(dynamic_cast<wtevasmEditView*>(&f.client().children()[0]->view()));
    }

    // Entries hold edges, so "300,300,100,100" means a width and height of -200, and
    // "-5000,10,-4800,110" is a window 200 wide that lies wholly to the left of the client.
    void rectangles_are_kept_on_the_client_data() {
        QTest::addColumn<QByteArray>("rect");
        QTest::newRow("off to the left") << QByteArray("-5000,10,-4800,110");
        QTest::newRow("far below") << QByteArray("10,90000,210,90100");
        QTest::newRow("huge") << QByteArray("0,0,900000,900000");
        QTest::newRow("negative size") << QByteArray("300,300,100,100");
    }

    void rectangles_are_kept_on_the_client() {
        QFETCH(QByteArray, rect);
        const QString path = f.file("a.asm", "nop\n");
        f.put_ini("[Files]\nNumDoc=1\ndoc1=" + path.toLocal8Bit() + "," + rect + "\n");
        f.start();
        QCOMPARE(f.client().children().size(), size_t(1));
        const QRect area = f.client().viewport()->rect();
        const QRect got = f.client().children()[0]->geometry();
        // The top left corner must lie inside the client, and the width must be positive and no
        // greater than the client's. On failure the actual rectangle is printed as x,y and width x
        // height.
        QVERIFY2(
            area.contains(got.topLeft()) && got.width() > 0 && got.width() <= area.width(),
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }

    // Unlike a missing file, a file of 30001 bytes exists but is refused by the editor, and the
    // user is told: one message that names the path, and no window.
    void too_large_entry_is_reported() {
        const QString path = f.file("big.asm", QByteArray(30001, 'x'));
        f.put_ini("[Files]\nNumDoc=1\ndoc1=" + path.toLocal8Bit() + ",0,0,100,100\n");
        f.start();
        QVERIFY(titles().isEmpty());
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].caption, QStringLiteral("Error"));
        QVERIFY(f.messages[0].text.contains(path));
    }

    void duplicate_entries_open_one_window() {
        const QByteArray path = f.file("a.asm", "nop\n").toLocal8Bit();
        // Both entries name the same file, so the second must find the document already open. The
        // repeated section header with a further key must not upset the reading either.
        f.put_ini("[Files]\nNumDoc=2\ndoc1=" + path + ",0,0,100,100\ndoc2=" + path + ",0,0,100,100\n[Files]\ndoc3=x\n");
        f.start();
        QCOMPARE(titles(), QStringList({"a.asm"}));
    }

    // Writing settings must leave foreign text untouched: bytes that aren't text, a section header
    // without its bracket, a line without an equals sign and a comment. The value of 5000
    // characters tests a long line.
    void garbage_settings_are_kept_around_the_keys() {
        const QByteArray garbage = "\x01\x02\xff binary\n[General\nno equals sign\n;comment\n\n[General]\nWrap=yes\n";
        f.put_ini(garbage + "ListExtension=" + QByteArray(5000, 'L') + "\n");
        f.start();
        QVERIFY(f.close());
        const QString ini = f.ini();
        // Latin-1 turns every byte into one character, so the prefix is compared byte for byte and
        // also shows that new keys are added after the existing text.
        QVERIFY(ini.startsWith(QString::fromLatin1(garbage)));
        QVERIFY(ini.contains("NumDoc=0"));
    }

    void unwritable_settings_place_runs_with_defaults() {
        // A settings directory below a plain file cannot be made, not even by root.
        const QString blocker = f.file("blocker", "");
        // Set before the start, so that the session looks for its settings in the blocked place
        // from the beginning. Opening and closing must then still work, without a message.
        qputenv("XDG_CONFIG_HOME", (blocker + "/config").toLocal8Bit());
        f.start();
        open("a.asm");
        QVERIFY(f.close());
        QVERIFY(f.messages.empty());
    }

    void name_in_use_by_another_buffer() {
        f.start();
        TFileDocument* a = open("a.asm");
        TFileDocument* b = open("b.asm", "ret\n");
        // The prompt stands in for the file dialog and picks the name of the other open document.
        // Save As must refuse it and leave the path of b as it was.
        f.app->doc_manager().file_prompt = [&](bool, const QString&) { return a->path(); };
        QVERIFY(!f.app->doc_manager().save_as(*b));
        QCOMPARE(b->path(), f.work->filePath("b.asm"));
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].text, QStringLiteral("Name is in use by another buffer"));
        QCOMPARE(f.messages[0].caption, QStringLiteral("ERROR"));
        // The current document under its own name is simply saved.
        f.app->doc_manager().file_prompt = [&](bool, const QString&) { return b->path(); };
        b->view()->set_modified(true);
        QVERIFY(f.app->doc_manager().save_as(*b));
        QVERIFY(!b->is_dirty());
        // The count is still 1 from the refusal, so saving under its own name raised no further
        // message.
        QCOMPARE(f.messages.size(), size_t(1));
    }

    void save_as_gives_a_new_document_its_name() {
        f.start();
        f.frame().dispatch(CM_FILENEW);
        TFileDocument* doc = f.app->doc_manager().current_document();
        QVERIFY(doc && doc->path().isEmpty());
        auto* editor = dynamic_cast<QPlainTextEdit*>(doc->view()->window());
        editor->setPlainText("nop\n");
        const QString target = f.work->filePath("new.asm");
        // Gives a name only when asked for one to save, so the test also proves that Save on a
        // document without a path turns to the save prompt and not the open one.
        f.app->doc_manager().file_prompt = [&](bool save, const QString&) { return save ? target : QString(); };
        f.frame().dispatch(CM_FILESAVE);
        QCOMPARE(doc->path(), target);
        QCOMPARE(f.client().active_child()->windowTitle(), QStringLiteral("new.asm"));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("nop\n"));
        // The first save cleared the change, so this one has nothing to write and only says so.
        f.frame().dispatch(CM_FILESAVE);
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].text, QStringLiteral("The document has not been changed."));
    }

    void reload_without_a_document_asks_for_one() {
        f.start();
        const QString path = f.file("picked.asm", "nop\n");
        bool asked_to_open = false;
        f.app->doc_manager().file_prompt = [&](bool save, const QString&) {
            asked_to_open = !save;
            return path;
        };
        f.frame().dispatch(CM_RELOAD);
        // The prompt may come after the dispatch has returned, so this runs the event loop until
        // the flag is set or the wait times out.
        QTRY_VERIFY(asked_to_open);
        QCOMPARE(titles(), QStringList({"picked.asm"}));
    }

    void reload_leaves_the_message_window_alone() {
        f.start();
        TDocTemplate* list = f.app->doc_manager().match_template("X.LST");
        TFileDocument* doc = f.app->doc_manager().create_doc(*list, QString(), false);
        // The test makes no file under this name, so a reload that went to the disk would have
        // nothing to read and the lines would not survive.
        doc->set_path("wtevasm.msg");
        doc->set_title("message");
        auto* view = dynamic_cast<ListWindowView*>(doc->view());
        view->load_text("prog.asm(3) : error : x\n");
        f.frame().dispatch(CM_RELOAD);
        QCOMPARE(view->lines(), QStringList({"prog.asm(3) : error : x", "---"}));
        QVERIFY(f.messages.empty());
        // Save As keeps the messages in a file of the user's choice.
        const QString target = f.work->filePath("run.txt");
        f.app->doc_manager().file_prompt = [&](bool, const QString&) { return target; };
        QVERIFY(f.app->doc_manager().save_as(*doc));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The closing "---" belongs to the view and is left out of the saved text.
        QCOMPARE(saved.readAll(), QByteArray("prog.asm(3) : error : x\n"));
    }

    void assemble_fills_one_message_window() {
        f.start();
        TFileDocument* doc = open("prog.asm", "nop\n ldi r16, nowhere\n");
        // Moves away from the document's directory first, so that the later check shows that
        // assembling itself changes to it.
        QDir::setCurrent(f.start_dir);
        f.frame().dispatch(CM_ASSEMBLE);
        QCOMPARE(titles(), QStringList({"prog.asm", "Message"}));
        QCOMPARE(QDir::currentPath(), f.work->path());
        auto* messages = dynamic_cast<ListWindowView*>(&f.client().children()[1]->view());
        QVERIFY(messages);
        QVERIFY(messages->lines().contains("prog.asm(2) : error : Undefined variable referenced"));
        QCOMPARE(messages->lines().last(), QStringLiteral("---"));
        // Clicking the diagnostic marks the line in the editor.
        const int row = int(messages->lines().indexOf("prog.asm(2) : error : Undefined variable referenced"));
        messages->setCurrentRow(row);
        messages->preview();
        QCOMPARE(dynamic_cast<wtevasmEditView*>(doc->view())->highlight_line, int16_t(2));
        // A second run from the editor reuses the window; from the message window it is refused.
        f.client().setActiveSubWindow(f.client().children()[0]);
        // The first run left the message window active, so the editor had to be activated before
        // this command. Afterwards the message window is active again, which is why the next
        // dispatch is refused.
        f.frame().dispatch(CM_ASSEMBLE);
        QCOMPARE(titles(), QStringList({"prog.asm", "Message"}));
        QCOMPARE(active_title(), QStringLiteral("Message"));
        f.frame().dispatch(CM_ASSEMBLE);
        QCOMPARE(f.messages.back().text, QStringLiteral("Can't assemble the \"Message\" window"));
        // The message window is not recorded for the next session.
        QVERIFY(f.close());
        // Two windows were open, but only prog.asm counts.
        QCOMPARE(read_setting_int(setting::num_doc), 1);
    }

    void new_windows_land_on_the_client() {
        f.start();
        f.frame().resize(900, 700);
        QApplication::processEvents();
        open("a.asm");
        open("b.asm", "nop\n bogus\n");
        f.frame().dispatch(CM_ASSEMBLE);
        QCOMPARE(titles(), QStringList({"a.asm", "b.asm", "Message"}));
        const QRect client = f.client().viewport()->rect();
        // No window inside the client can be at -1,-1, so the first one passes the comparison
        // below.
        QPoint previous(-1, -1);
        for (wtevasmMDIChild* child : f.client().children()) {
            QVERIFY2(client.contains(child->geometry()), qPrintable(child->windowTitle()));
            // Each new window steps away from the one before, so none hides another's title.
            QVERIFY(child->pos() != previous);
            previous = child->pos();
        }
    }

    void window_arrangement_and_list() {
        f.start();
        f.frame().resize(900, 700);
        QApplication::processEvents();
        open("a.asm");
        open("b.asm");
        wtevasmMDIChild* a = f.client().children()[0];
        wtevasmMDIChild* b = f.client().children()[1];
        f.frame().dispatch(CM_TILECHILDREN);
        // Side by side: the tops are level and the right edge of a doesn't pass the left edge of
        // b. The horizontal command below stacks them instead, with equal left edges.
        QCOMPARE(a->y(), b->y());
        QVERIFY(a->x() + a->width() <= b->x());
        f.frame().dispatch(CM_TILECHILDRENHORIZ);
        QCOMPARE(a->x(), b->x());
        QVERIFY(a->y() + a->height() <= b->y());
        QMenu* window = f.frame().popup("&Window");
        // Stands in for the user opening the menu, so that its list of windows is up to date
        // before the entries are read.
        emit window->aboutToShow();
        QStringList entries;
        QAction* first = nullptr;
        for (QAction* act : window->actions())
            if (act->text().startsWith('&') && act->text().at(1).isDigit()) {
                entries << act->text();
                if (!first) first = act;
            }
        QCOMPARE(entries, QStringList({"&1 a.asm", "&2 b.asm"}));
        first->trigger();
        QCOMPARE(active_title(), QStringLiteral("a.asm"));
        f.frame().dispatch(CM_CLOSECHILDREN);
        // Closed windows may be deleted later through a posted event, which a test slot doesn't
        // otherwise handle before it returns. Sending these events now removes the windows before
        // they are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(titles().isEmpty());
    }

    void open_picks_the_view_by_name_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("list");
        QTest::newRow("source") << "prog.asm" << false;
        // In capitals, to show that the extension is matched without regard to case.
        QTest::newRow("listing") << "PROG.LST" << true;
        QTest::newRow("other name") << "notes.txt" << false;
    }

    void open_picks_the_view_by_name() {
        QFETCH(QString, name);
        QFETCH(bool, list);
        f.start();
        const QString path = f.file(name, "line one\n");
        f.app->doc_manager().file_prompt = [&](bool, const QString&) { return path; };
        f.frame().dispatch(CM_FILEOPEN);
        QCOMPARE(titles(), QStringList({name}));
        TView& view = f.client().children()[0]->view();
        QCOMPARE(dynamic_cast<ListWindowView*>(&view) != nullptr, list);
        QCOMPARE(QString::fromLatin1(view.view_name()), list ? QStringLiteral("List View") : QStringLiteral("Edit View"));
        // Opening it again brings the same window forward.
        f.frame().dispatch(CM_FILEOPEN);
        QCOMPARE(titles(), QStringList({name}));
    }

    // File > Close closes the active window, asking first about a changed document.
    void close_closes_the_active_window() {
        f.start();
        open("a.asm");
        open("b.asm");
        f.frame().dispatch(CM_FILECLOSE);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(titles(), QStringList({"a.asm"}));
        // A real edit in the widget marks the document as changed, where other tests set the flag
        // directly.
        qobject_cast<QPlainTextEdit*>(f.client().active_child()->widget())->insertPlainText("x");
        f.answer = QMessageBox::Cancel;
        f.frame().dispatch(CM_FILECLOSE);
        // The count of one also shows that the unchanged b.asm was closed without a question.
        // Cancel keeps the window; No, below, drops the text and closes it.
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(titles(), QStringList({"a.asm"}));
        f.answer = QMessageBox::No;
        f.frame().dispatch(CM_FILECLOSE);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(titles(), QStringList());
        // The document must leave the manager too, not just its window.
        QCOMPARE(f.app->doc_manager().documents().size(), size_t(0));
    }

    void files_on_the_command_line_open() {
        f.start();
        const QString a = f.file("a.asm", "nop\n"), b = f.file("b.asm", "nop\n");
        // A bad name in the middle is reported once and doesn't stop the files after it. The last
        // file opened becomes active.
        f.app->open_files({a, "/no/such.asm", b});
        QCOMPARE(titles(), QStringList({"a.asm", "b.asm"}));
        QCOMPARE(active_title(), QStringLiteral("b.asm"));
        QCOMPARE(f.messages.size(), size_t(1));
        // Naming a file that is already open adds no window but brings its own to the front.
        f.app->open_files({a});
        QCOMPARE(titles().size(), 2);
        QCOMPARE(active_title(), QStringLiteral("a.asm"));
    }
};

// Supplies the main function, which creates the application object and runs the private slots. The
// include after it brings in the meta-object code, needed because the class is declared in a
// source file and not in a header.
QTEST_MAIN(DocumentsTest)
#include "documents_test.moc"
