// The editor view: typing in insert and overtype mode, position indicators, the size
// limits, the line highlight, Find, Reload, and files that are not plain sources.
#include <QClipboard>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "commands.h"
#include "editor_view.h"
#include "find_dialog.h"
#include "gui_fixture.h"
#include "highlighter.h"

using namespace wtev;

// Drives the real editor window with synthetic keys, clicks and dispatched commands, then reads
// the outcome from the view's text, the status bar and the message boxes that the fixture collects
// in f.messages. init starts the application anew for each test and each data row, and cleanup
// ends it. open() is the usual way in: it writes a file, opens it and gives the view the focus.
// insert_mode and last_search() live outside the view, so a test that depends on them sets or
// checks them itself.
class EditorTest : public QObject {
    Q_OBJECT
    wtev_test::gui_fixture f;

    // Writes the text to a file of the fixture and opens it through the first document template.
    // Gives nullptr when create_doc refuses the file, which file_size_limit relies on. Pending
    // events run before it returns, so the focus change has been handled by the time a test acts.
    wtevasmEditView* open(const QByteArray& text, const QString& name = "prog.asm") {
        TFileDocument* doc = f.app->doc_manager().create_doc(*doc_templates().front(), f.file(name, text));
        if (!doc) return nullptr;
        auto* view = dynamic_cast<wtevasmEditView*>(doc->view());
        QApplication::setActiveWindow(&f.frame());
        view->setFocus();
        QApplication::processEvents();
        return view;
    }

    // The position counts characters from 0 over the whole text, with a line break as one. Setting
    // it without KeepAnchor also drops any selection.
    void place_caret(wtevasmEditView* view, int position) {
        QTextCursor c = view->textCursor();
        c.setPosition(position);
        view->setTextCursor(c);
    }

    QString line_text() { return f.frame().status()->gadget_text(IDT_LINE); }
    QString column_text() { return f.frame().status()->gadget_text(IDT_COLUMN); }

    // Sends press and release with exactly the text given, so that a test can pair Ctrl+A with its
    // control character. sendEvent delivers at once and takes no ownership, so the events can live
    // on the stack.
    void type_char(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(w, &release);
    }

private slots:
    // Qt Test calls this before each row of a data-driven test as well, so no row sees the
    // documents or messages of another.
    void init() {
        f.init();
        f.start();
    }
    void cleanup() { f.cleanup(); }

    // Every editor colours its source: here the mnemonic of the first line.
    void source_is_coloured() {
        // The mnemonic stands at 8: "start:" takes 0 to 5 and two spaces take 6 and 7. The
        // highlighter is looked up among the document's children.
        wtevasmEditView* view = open("start:  ldi r16, 1 ; go\n");
        const auto* colours = view->document()->findChild<source_highlighter*>();
        QVERIFY(colours);
        // A syntax highlighter puts its formats in the block's layout and not in the document's
        // own character formats. It may run from the event loop, hence the wait for the list to
        // fill.
        const QTextBlock line = view->document()->firstBlock();
        QTRY_VERIFY(!line.layout()->formats().isEmpty());
        bool mnemonic = false;
        for (const QTextLayout::FormatRange& r : line.layout()->formats())
            mnemonic |=
                r.start == 8 && r.length == 3 && r.format == colours->format_of(tev::editor::token_class::mnemonic);
        QVERIFY(mnemonic);
    }

    // The mode column goes straight into insert_mode: 1 inserts, 0 overtypes. Columns on the
    // status bar start at 1, so a caret behind two characters shows Col 3.
    void typing_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("keys");  // 'R' is Enter, 'B' Backspace, 'A' Ctrl+A
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("position");
        QTest::newRow("insert") << QByteArray("abc") << 0 << 1 << "xy"
                                << "xyabc"
                                << "Ln 1 Col 3";
        // x takes the place of a and y that of b; c is left.
        QTest::newRow("overtype replaces") << QByteArray("abc") << 0 << 0 << "xy"
                                           << "xyc"
                                           << "Ln 1 Col 3";
        // A period is the exception in overtype mode: it pushes the text along and replaces
        // nothing.
        QTest::newRow("overtype period inserts") << QByteArray("abc") << 0 << 0 << "."
                                                 << ".abc"
                                                 << "Ln 1 Col 2";
        // Backspace at caret 2 removes b and closes the gap, in overtype mode as in insert mode.
        QTest::newRow("overtype backspace deletes") << QByteArray("abc") << 2 << 0 << "B"
                                                    << "ac"
                                                    << "Ln 1 Col 2";
        // Overtyping must not eat the line break. At caret 3 the line has no character left to
        // replace, so x and y are added and "def" stays on its own line.
        QTest::newRow("overtype at line end inserts") << QByteArray("abc\ndef") << 3 << 0 << "xy"
                                                      << "abcxy\ndef"
                                                      << "Ln 1 Col 6";
        // Both cases in one row: x replaces b, then the line is used up and y and z are inserted
        // before the break.
        QTest::newRow("overtype past the line end") << QByteArray("ab\ncd") << 1 << 0 << "xyz"
                                                    << "axyz\ncd"
                                                    << "Ln 1 Col 5";
        // Enter in overtype mode does not split the line. "abc" stays whole although the caret is
        // behind the a, and an empty line opens below it.
        QTest::newRow("overtype Enter mid-line") << QByteArray("abc\ndef") << 1 << 0 << "R"
                                                 << "abc\n\ndef"
                                                 << "Ln 2 Col 1";
        QTest::newRow("insert Enter mid-line") << QByteArray("abc") << 1 << 1 << "R"
                                               << "a\nbc"
                                               << "Ln 2 Col 1";
        // Ctrl+A arrives with the character 1 as its text. Overtype code that looked just at
        // whether a key brings text would replace the a with it.
        QTest::newRow("overtype Ctrl+letter types nothing") << QByteArray("abc") << 0 << 0 << "A"
                                                            << "abc"
                                                            << "Ln 1 Col 1";
    }

    void typing() {
        QFETCH(QByteArray, text);
        QFETCH(int, caret);
        QFETCH(int, mode);
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        QFETCH(QString, position);
        wtevasmEditView* view = open(text);
        // Set after open() and before the first key, since the mode is read as keys arrive and is
        // not tied to this view.
        insert_mode = static_cast<int16_t>(mode);
        place_caret(view, caret);
        // R, B and A stand for keys here, so a row cannot type these three capitals as text.
        for (QChar k : keys) {
            if (k == 'R')
                QTest::keyClick(view, Qt::Key_Return);
            else if (k == 'B')
                QTest::keyClick(view, Qt::Key_Backspace);
            else if (k == 'A')
                type_char(view, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
            else
                QTest::keyClick(view, k.toLatin1());
        }
        QCOMPARE(view->toPlainText(), expected);
        QCOMPARE(line_text() + " " + column_text(), position);
    }

    // Of the three Insert combinations only the plain key changes the mode. Shift+Insert is tried
    // while overtype is on, so a wrong toggle would show as 1.
    void insert_key_toggles_overtype() {
        wtevasmEditView* view = open("abc");
        QCOMPARE(insert_mode, int16_t(1));
        // Indicator 3 is empty in insert mode and reads OVR in overtype mode.
        QCOMPARE(f.frame().status()->indicator_text(3), QString());
        QTest::keyClick(view, Qt::Key_Insert);
        QCOMPARE(insert_mode, int16_t(0));
        QCOMPARE(f.frame().status()->indicator_text(3), QStringLiteral("OVR"));
        QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(insert_mode, int16_t(0));
        // Ctrl+Insert is Copy: it leaves the mode alone.
        view->selectAll();
        QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(insert_mode, int16_t(0));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abc"));
        QTest::keyClick(view, Qt::Key_Insert);
        QCOMPARE(insert_mode, int16_t(1));
        QCOMPARE(f.frame().status()->indicator_text(3), QString());
    }

    // The status bar must follow the caret however it moves: by mouse, by arrow keys and with a
    // selection.
    void position_after_clicks_and_keys() {
        wtevasmEditView* view = open("first\n\tsecond\nthird line\n");
        place_caret(view, 8);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(1, 2));
        QCOMPARE(line_text() + " " + column_text(), QStringLiteral("Ln 1 Col 1"));
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_End);
        // The tab counts as one column: a tab and the six letters of "second" put the line's end
        // at Col 8.
        QCOMPARE(line_text() + " " + column_text(), QStringLiteral("Ln 2 Col 8"));
        // cursorRect gives viewport coordinates, which is what the click needs. Just the line is
        // checked afterwards, as the column hit depends on the font.
        const QRect third = view->cursorRect(QTextCursor(view->document()->findBlockByNumber(2)));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, third.center() + QPoint(2, 0));
        QCOMPARE(line_text(), QStringLiteral("Ln 3"));
        // A selection counts from its start, not from where the caret ends.
        QTextCursor c = view->textCursor();
        c.setPosition(2);
        c.setPosition(14, QTextCursor::KeepAnchor);
        view->setTextCursor(c);
        // Shift alone changes neither text nor selection, but it sends the view a key press and
        // release.
        QTest::keyClick(view, Qt::Key_Shift);
        QCOMPARE(line_text() + " " + column_text(), QStringLiteral("Ln 1 Col 3"));
    }

    // The limit itself still opens; one byte more does not.
    void file_size_limit_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("opens");
        QTest::newRow("30000 bytes") << 30000 << true;
        QTest::newRow("30001 bytes") << 30001 << false;
    }

    void file_size_limit() {
        QFETCH(int, size);
        QFETCH(bool, opens);
        QByteArray text(size, 'x');
        // Breaks at 79, 159 and so on overwrite an x each, so the lines are 80 bytes long and the
        // total size stays as asked.
        for (int i = 79; i < size; i += 80) text[i] = '\n';
        wtevasmEditView* view = open(text, "big.asm");
        QCOMPARE(view != nullptr, opens);
        // A refused file must leave nothing behind, neither a child window nor a document in the
        // manager.
        QCOMPARE(f.client().children().size(), opens ? size_t(1) : size_t(0));
        QCOMPARE(f.app->doc_manager().documents().size(), opens ? size_t(1) : size_t(0));
        if (opens) {
            QVERIFY(f.messages.empty());
            return;
        }
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].caption, QStringLiteral("Error"));
        QCOMPARE(f.messages[0].text, "The file:\n" + f.work->filePath("big.asm") +
                                         "\nis too large for the editor.\nUse the command line assembler or include "
                                         "files instead.");
    }

    // The file starts one short of the limit and is plain ASCII without line breaks, so here
    // characters and bytes agree. The a fills the last place, the b is refused with one message.
    void typing_beyond_the_limit() {
        QByteArray text(MAX_EDIT_FILE - 1, 'x');
        wtevasmEditView* view = open(text);
        place_caret(view, 0);
        QTest::keyClick(view, 'a');
        QCOMPARE(view->toPlainText().size(), MAX_EDIT_FILE);
        QVERIFY(f.messages.empty());
        QTest::keyClick(view, 'b');
        // Runs pending events first, so that a message raised from the event loop is counted too.
        QApplication::processEvents();
        QCOMPARE(view->toPlainText().size(), MAX_EDIT_FILE);
        QVERIFY(view->toPlainText().startsWith("ax"));
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].text,
                 QStringLiteral("You have reached the maximum number of characters in this "
                                "editor.\nUse the command line assembler or include files instead."));
        // Overtyping at the limit replaces, so it still works.
        insert_mode = 0;
        // The caret still stands behind the a, because the refused b did not move it; c therefore
        // replaces the first x.
        QTest::keyClick(view, 'c');
        QVERIFY(view->toPlainText().startsWith("ac"));
        QCOMPARE(f.messages.size(), size_t(1));
        // A paste that does not fit leaves the text as it is.
        view->selectAll();
        // Puts a full-size text on the clipboard. Moving the caret then drops the selection; with
        // it still in place the paste would replace the whole text and fit.
        view->copy();
        place_caret(view, 5);
        view->paste();
        QApplication::processEvents();
        QCOMPARE(view->toPlainText().size(), MAX_EDIT_FILE);
        QCOMPARE(f.messages.size(), size_t(2));
    }

    // The limit is the file's size: line ends and characters count as the file holds them.
    void limit_counts_the_bytes_of_the_file_data() {
        // Both lines are longer in the file than in the editor: "nop" with CR LF is 5 bytes but 4
        // characters, and the UTF-8 comment is 4 bytes but 3 characters.
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("CR LF lines") << QByteArray("nop\r\n");
        QTest::newRow("UTF-8 comment") << QByteArray(";\xc3\xa9\n");
    }
    void limit_counts_the_bytes_of_the_file() {
        QFETCH(QByteArray, line);
        // Whole lines are added while they leave room for at least one x, then the x's fill up to
        // one byte below the limit. With a limit of 30000 the CR LF row gets 5999 lines, 29995
        // bytes, and four x's.
        QByteArray text;
        while (text.size() + line.size() <= MAX_EDIT_FILE - 2) text += line;
        text += QByteArray(MAX_EDIT_FILE - 1 - text.size(), 'x');
        wtevasmEditView* view = open(text);
        place_caret(view, 0);
        QTest::keyClick(view, 'a');
        QTest::keyClick(view, 'b');
        QApplication::processEvents();
        // The a fits and the b does not. A count of characters would see thousands of free places
        // in either row and let both in.
        QCOMPARE(f.messages.size(), size_t(1));
        QVERIFY(view->toPlainText().startsWith("a"));
        QVERIFY(!view->toPlainText().startsWith("ab"));
        QVERIFY(view->doc().commit());
        // The saved file is exactly at the limit, which shows that the count agrees with what
        // commit writes.
        QCOMPARE(QFileInfo(view->doc().path()).size(), qint64(MAX_EDIT_FILE));
    }

    void show_line_scrolls_and_draws_the_bar() {
        QByteArray text;
        for (int i = 1; i <= 200; ++i) text += "        ldi r16, " + QByteArray::number(i) + "\n";
        wtevasmEditView* view = open(text);
        f.frame().resize(800, 600);
        QApplication::processEvents();
        view->show_line(150);
        QVERIFY(view->first_visible_line() <= 149 && 149 <= view->last_visible_line());
        QCOMPARE(view->highlight_line, int16_t(150));
        // Just above the view: line 50 with the view starting at line 51 (index 50).
        view->verticalScrollBar()->setValue(50);
        // The vertical scroll bar of a plain text edit counts lines, not pixels, so the value 50
        // puts index 50 at the top.
        QCOMPARE(view->first_visible_line(), 50);
        view->show_line(50);
        QVERIFY(view->first_visible_line() <= 49);
        const QImage shot = view->viewport()->grab().toImage();
        const int y = view->cursorRect(QTextCursor(view->document()->findBlockByNumber(49))).center().y();
        QCOMPARE(QColor(shot.pixel(view->viewport()->width() - 3, y)), QColor(255, 0, 0));
        // Black text on the bar shows white; no pixel of the bar is black.
        bool white = false, black = false;
        // Edges of smoothed letters mix white and red, so the scan asks for nearly white or nearly
        // black pixels. Pure red counts as neither.
        for (int x = 0; x < shot.width(); ++x) {
            QColor c(shot.pixel(x, y));
            white |= c.red() > 240 && c.green() > 240 && c.blue() > 240;
            black |= c.red() < 40 && c.green() < 40 && c.blue() < 40;
        }
        QVERIFY(white);
        QVERIFY(!black);
        // Gaining the focus clears the bar.
        f.frame().setFocus();
        // The frame takes the focus first, since a widget that already has it gets no focus event
        // from setFocus.
        view->setFocus();
        QApplication::processEvents();
        QCOMPARE(view->highlight_line, int16_t(0));
    }

    void goto_line_moves_the_caret() {
        wtevasmEditView* view = open("a\n  b\n  c\n");
        view->goto_line(3);
        QCOMPARE(view->textCursor().position(), 6);
        QVERIFY(!view->textCursor().hasSelection());
        QCOMPARE(line_text() + " " + column_text(), QStringLiteral("Ln 3 Col 1"));
        view->goto_line(99);
        QCOMPARE(view->textCursor().blockNumber(), view->document()->blockCount() - 1);
    }

    void find_and_find_next() {
        wtevasmEditView* view = open("ldi r16, 1\nLDI r17, 2\nnop\n");
        // Fills in the search that Find Next repeats, so the dialog need not be opened first.
        // match_case starts false, so "ldi" finds LDI as well.
        last_search() = {"ldi", false, false, false};
        place_caret(view, 0);
        f.frame().dispatch(CM_EDITFINDNEXT);
        QCOMPARE(view->textCursor().selectionStart(), 0);
        // The search goes on behind the match just selected: the first line has 10 characters and
        // its break, so the next match is at 11. The third try finds nothing, as the search does
        // not wrap to the top.
        f.frame().dispatch(CM_EDITFINDNEXT);
        QCOMPARE(view->textCursor().selectionStart(), 11);
        QCOMPARE(line_text(), QStringLiteral("Ln 2"));
        f.frame().dispatch(CM_EDITFINDNEXT);
        QCOMPARE(f.messages.size(), size_t(1));
        QCOMPARE(f.messages[0].text, QStringLiteral("Cannot find \"ldi\"."));
        last_search().match_case = true;
        // Behind position 1 there is only the upper-case LDI, which no longer matches.
        place_caret(view, 1);
        f.frame().dispatch(CM_EDITFINDNEXT);
        QCOMPARE(f.messages.size(), size_t(2));
        f.frame().dispatch(CM_EDITFIND);
        // dispatch has returned with the dialog still open, so it does not block the editor.
        QVERIFY(f.frame().find_dialog()->isVisible());
        f.frame().find_dialog()->close();
    }

    // Reload drops unsaved typing without asking and leaves the document unmodified.
    void reload_takes_the_file_as_it_is_now() {
        wtevasmEditView* view = open("old\n");
        QTest::keyClicks(view, "typed");
        QVERIFY(view->doc().is_dirty());
        f.file("prog.asm", "changed on disk\n");
        f.frame().dispatch(CM_RELOAD);
        QCOMPARE(view->toPlainText(), QStringLiteral("changed on disk\n"));
        QVERIFY(!view->doc().is_dirty());
        QVERIFY(f.messages.empty());
        // Grown past the limit: refused, and the text in the editor stays.
        f.file("prog.asm", QByteArray(30001, 'y'));
        f.frame().dispatch(CM_RELOAD);
        QCOMPARE(view->toPlainText(), QStringLiteral("changed on disk\n"));
        QCOMPARE(f.messages.size(), size_t(1));
        QVERIFY(f.messages[0].text.contains("is too large for the editor"));
    }

    // A new document has no file to read again, so Reload must leave the draft alone and show no
    // message.
    void reload_keeps_a_new_document() {
        f.frame().dispatch(CM_FILENEW);
        auto* view = dynamic_cast<wtevasmEditView*>(f.app->doc_manager().current_document()->view());
        QTest::keyClicks(view, "draft");
        f.frame().dispatch(CM_RELOAD);
        QCOMPARE(view->toPlainText(), QStringLiteral("draft"));
        QVERIFY(f.messages.empty());
        // Unmarks the draft, so it does not count as unsaved work when the fixture closes.
        view->set_modified(false);
    }

    // Bytes that a careless load or save would change: line ends, NULs, and sequences that are not
    // valid UTF-8.
    void odd_files_round_trip_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF lines") << QByteArray("nop\r\nret\r\n");
        // The length is given because a QByteArray made from the bare literal would end at the
        // first NUL.
        QTest::newRow("NUL bytes") << QByteArray("nop\0\0ret\n", 9);
        // The literal is split after \x7f, since the E that follows would be read as another hex
        // digit.
        QTest::newRow("binary") << QByteArray(
            "\x7f"
            "ELF\x02\x01\xff\xfe\x80\n\x01\x02",
            12);
        QTest::newRow("Latin-1 comment") << QByteArray("; caf\xe9\nnop\n");
        QTest::newRow("UTF-8 comment") << QByteArray("; caf\xc3\xa9\nnop\n");
        // Exactly 30000 bytes, the largest size that opens, so the x typed by the test finds no
        // room.
        QTest::newRow("one long line") << QByteArray(29999, 'a') + "\n";
        QTest::newRow("no final newline") << QByteArray("nop");
    }

    void odd_files_round_trip() {
        QFETCH(QByteArray, bytes);
        wtevasmEditView* view = open(bytes);
        QVERIFY(view);
        // Typing and taking the character back puts the text through an edit before it is saved,
        // and the file must still match byte for byte.
        QTest::keyClick(view, 'x');
        QTest::keyClick(view, Qt::Key_Backspace);
        QVERIFY(view->doc().commit());
        QFile saved(view->doc().path());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
    }

    void unreadable_paths_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << "/no/such/file.asm";
        QTest::newRow("a directory") << "/tmp";
    }

    // Neither path may leave a child window, and the frame must stay up with a single message.
    // What the message says after the path is not checked.
    void unreadable_paths() {
        QFETCH(QString, path);
        f.app->open_files({path});
        QCOMPARE(f.client().children().size(), size_t(0));
        QCOMPARE(f.messages.size(), size_t(1));
        QVERIFY(f.messages[0].text.startsWith("Unable to open document.\n" + path));
        QVERIFY(f.frame().isVisible());
    }
};

// The class sits in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(EditorTest)
#include "editor_test.moc"
