// Recovery copies of changed documents: when they are written and removed, how they are
// kept private, which ones a start claims, damaged and foreign files, the offer, and a
// program killed after typing whose text the next start gives back.
#include "recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app.h"
#include "editor_view.h"
#include "gui_fixture.h"
#include "message_box.h"

using namespace wtev;

namespace {

// A copy in the documented format, written by hand.
const QByteArray kGoodCopy =
    "wtevasm recovery copy 1\npath: /w/prog%25 1.asm\ntitle: prog%25 1.asm\nowner: 1\n"
    "written: 2026-12-30T21:05:03.250Z\nlength: 10\n\nldi r16,1\n";

int mode_of(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class RecoveryTest : public QObject {
    Q_OBJECT
    wtev_test::gui_fixture f;
    std::unique_ptr<QTemporaryDir> tmp;
    QString dir;

    // The program as its entry starts it, with no file named.
    void start_program() {
        f.app = std::make_unique<wtevasmApp>();
        f.app->start({});
        QApplication::processEvents();
    }
    QStringList copies_in(const QString& folder) { return QDir(folder).entryList({"*.copy"}, QDir::Files); }

    // An editor's document: changed by typing, unchanged after a save.
    std::unique_ptr<QTextDocument> document(const QString& text = QString()) {
        auto doc = std::make_unique<QTextDocument>();
        doc->setDocumentLayout(new QPlainTextDocumentLayout(doc.get()));
        doc->setPlainText(text);
        doc->setModified(false);
        return doc;
    }

    void type(QTextDocument& doc, const QString& text) {
        QTextCursor c(&doc);
        c.movePosition(QTextCursor::End);
        c.insertText(text);
    }

    QStringList files() { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }

private slots:
    void init() {
        f.init();
        tmp = std::make_unique<QTemporaryDir>();
        dir = tmp->filePath("state/wtevasm/recovery");
    }
    void cleanup() {
        f.cleanup();
        tmp.reset();
    }

    void folder_follows_state_home() {
        qputenv("XDG_STATE_HOME", "/x/state");
        QCOMPARE(recovery_dir(), QStringLiteral("/x/state/wtevasm/recovery"));
        qputenv("XDG_STATE_HOME", "relative");
        QCOMPARE(recovery_dir(), QDir::homePath() + "/.local/state/wtevasm/recovery");
        qunsetenv("XDG_STATE_HOME");
        QCOMPARE(recovery_dir(), QDir::homePath() + "/.local/state/wtevasm/recovery");
    }

    // Written once typing stops, private, whole, and gone on save and with the document.
    void copy_follows_the_document() {
        auto doc = document("nop\n");
        auto* recovery = new document_recovery(*doc, dir, 50);
        recovery->set_name("/w/prog.asm", "prog.asm");
        QCOMPARE(document_recovery::of(*doc), recovery);
        QTest::qWait(120);
        QVERIFY(files().isEmpty());  // an unchanged document has no copy

        type(*doc, "ldi r16,1");
        QVERIFY(files().isEmpty());  // not while typing
        QTRY_COMPARE(files().size(), 1);
        const QString copy = recovery->copy_file();
        QCOMPARE(files(), QStringList({QFileInfo(copy).fileName()}));
        QCOMPARE(mode_of(dir), 0700);
        QCOMPARE(mode_of(copy), 0600);
        const QByteArray bytes = contents(copy);
        QVERIFY(bytes.startsWith("wtevasm recovery copy 1\npath: /w/prog.asm\ntitle: prog.asm\nowner: "));
        QVERIFY(bytes.endsWith("\nlength: 13\n\nnop\nldi r16,1"));
        {  // what it wrote reads back, once no one holds it
            const QString twin = dir + "/00000000000000ff.copy";
            put(twin, bytes);
            recovery_scan scan = scan_recovery(dir);
            QCOMPARE(scan.copies.size(), size_t(1));
            QCOMPARE(scan.copies[0].path, QStringLiteral("/w/prog.asm"));
            QCOMPARE(scan.copies[0].title, QStringLiteral("prog.asm"));
            QCOMPARE(scan.copies[0].text, QStringLiteral("nop\nldi r16,1"));
            scan.copies[0].copy.remove();
        }

        // A new name is recorded at once, in place of the last copy.
        recovery->set_name("/w/renamed.asm", "renamed.asm");
        QCOMPARE(recovery->copy_file(), copy);
        QVERIFY(contents(copy).contains("\npath: /w/renamed.asm\n"));

        doc->setModified(false);  // saved
        QVERIFY(files().isEmpty());
        type(*doc, "\n");
        QTRY_COMPARE(files().size(), 1);
        doc.reset();  // closed without saving, or a normal exit
        QVERIFY(files().isEmpty());
    }

    // A copy that already sits in the folder with wide permissions is made private again.
    void folder_is_made_private() {
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        auto doc = document();
        auto* recovery = new document_recovery(*doc, dir, 0);
        type(*doc, "x");
        recovery->update();
        QCOMPARE(mode_of(dir), 0700);
        QCOMPARE(files().size(), 1);
    }

    // The writer's lock keeps its copy from any other start; once it lets go, the copy is claimed.
    void live_copies_are_not_claimed() {
        auto doc = document();
        auto* recovery = new document_recovery(*doc, dir, 0);
        type(*doc, "text");
        recovery->update();
        QCOMPARE(files().size(), 1);
        recovery_scan scan = scan_recovery(dir);
        QVERIFY(scan.copies.empty());
        QVERIFY(scan.skipped.isEmpty());

        // Claimed by one scan, the copy is no other scan's.
        put(dir + "/00000000000000aa.copy", kGoodCopy);
        scan = scan_recovery(dir);
        QCOMPARE(scan.copies.size(), size_t(1));
        QCOMPARE(scan_recovery(dir).copies.size(), size_t(0));
        // Let go without a decision, it stays for the next start.
        scan = recovery_scan();
        QCOMPARE(scan_recovery(dir).copies.size(), size_t(1));
    }

    void hand_written_copy_is_read() {
        QVERIFY(QDir().mkpath(dir));
        put(dir + "/0123456789abcdef.copy", kGoodCopy);
        recovery_scan scan = scan_recovery(dir);
        QVERIFY(scan.skipped.isEmpty());
        QCOMPARE(scan.copies.size(), size_t(1));
        const recovered_copy& copy = scan.copies.front();
        QCOMPARE(copy.path, QStringLiteral("/w/prog% 1.asm"));
        QCOMPARE(copy.title, QStringLiteral("prog% 1.asm"));
        QCOMPARE(copy.text, QStringLiteral("ldi r16,1\n"));
        QCOMPARE(copy.written, QDateTime(QDate(2026, 12, 30), QTime(21, 5, 3, 250), Qt::UTC));
    }

    void damaged_and_foreign_files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        auto good = [](const char* from, const char* to) { return QByteArray(kGoodCopy).replace(from, to); };
        QTest::newRow("foreign name") << "notes.txt" << kGoodCopy;
        QTest::newRow("upper-case name") << "0123456789ABCDEF.copy" << kGoodCopy;
        QTest::newRow("empty") << "0000000000000001.copy" << QByteArray();
        QTest::newRow("no header end") << "0000000000000002.copy" << QByteArray("wtevasm recovery copy 1\npath: /a");
        QTest::newRow("other format") << "0000000000000003.copy" << good("copy 1\n", "copy 2\n");
        QTest::newRow("cut short") << "0000000000000004.copy" << kGoodCopy.chopped(3);
        QTest::newRow("longer") << "0000000000000005.copy" << kGoodCopy + "more";
        QTest::newRow("bad length") << "0000000000000006.copy" << good("length: 10", "length: ten");
        QTest::newRow("no title") << "0000000000000007.copy" << good("title: prog%25 1.asm\n", "");
        QTest::newRow("no path") << "0000000000000008.copy" << good("path: /w/prog%25 1.asm\n", "");
        QTest::newRow("bad time") << "0000000000000009.copy" << good("2026-12-30T", "yesterday ");
        QTest::newRow("line without colon") << "000000000000000a.copy" << good("owner: 1", "owner 1");
        QTest::newRow("not UTF-8") << "000000000000000b.copy" << good("ldi r16,1", "ldi r16,\xff");
        QTest::newRow("binary") << "000000000000000c.copy"
                                << QByteArray(
                                       "\x7f"
                                       "ELF\0\0\n\n\0",
                                       9);
        QTest::newRow("too large") << "000000000000000d.copy" << QByteArray(2 << 20, 'x');
    }

    // Each is skipped and named once; a good copy beside them is still offered.
    void damaged_and_foreign_files() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QVERIFY(QDir().mkpath(dir));
        put(dir + "/" + name, bytes);
        put(dir + "/0123456789abcdef.copy", kGoodCopy);
        recovery_scan scan = scan_recovery(dir);
        QCOMPARE(scan.skipped, QStringList({name}));
        QCOMPARE(scan.copies.size(), size_t(1));
        offer_recovered(nullptr, std::move(scan), [](const recovered_copy&) { return nullptr; });
        QCOMPARE(f.messages.size(), size_t(2));
        QVERIFY(f.messages[0].text.contains(name));
        QVERIFY(QFile::exists(dir + "/" + name));  // left as it is
    }

    void other_kinds_of_files() {
        QVERIFY(QDir().mkpath(dir + "/0000000000000001.copy"));
        put(tmp->filePath("elsewhere"), kGoodCopy);
        QVERIFY(QFile::link(tmp->filePath("elsewhere"), dir + "/0000000000000002.copy"));
        QVERIFY(::mkfifo(QFile::encodeName(dir + "/0000000000000003.copy").constData(), 0600) == 0);
        recovery_scan scan = scan_recovery(dir);
        QCOMPARE(scan.skipped,
                 QStringList({"0000000000000001.copy", "0000000000000002.copy", "0000000000000003.copy"}));
        QVERIFY(scan.copies.empty());
    }

    // A half-written copy of an ended writer is its own debris: removed without a word.
    void stale_temporary_is_removed() {
        QVERIFY(QDir().mkpath(dir));
        put(dir + "/.0123456789abcdef.copy.tmp", kGoodCopy.left(20));
        put(dir + "/0123456789abcdef.copy", kGoodCopy);
        recovery_scan scan = scan_recovery(dir);
        QVERIFY(scan.skipped.isEmpty());
        QCOMPARE(scan.copies.size(), size_t(1));
        QCOMPARE(files(), QStringList({"0123456789abcdef.copy"}));
    }

    void offer_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("text");  // the editor's text afterwards
        QTest::addColumn<bool>("kept");     // the copy is still in the folder afterwards
        QTest::newRow("restored") << int(QMessageBox::Yes) << true << "ldi r16,1\n" << true;
        QTest::newRow("declined") << int(QMessageBox::No) << true << "nop\n" << false;
        QTest::newRow("cannot open") << int(QMessageBox::Yes) << false << "nop\n" << true;
    }

    void offer() {
        QFETCH(int, answer);
        QFETCH(bool, opens);
        QFETCH(QString, text);
        QFETCH(bool, kept);
        f.answer = QMessageBox::StandardButton(answer);
        QVERIFY(QDir().mkpath(dir));
        const QString file = dir + "/0123456789abcdef.copy";
        put(file, kGoodCopy);
        auto doc = document("nop\n");
        new document_recovery(*doc, dir, 0);
        QString asked_path;
        offer_recovered(nullptr, scan_recovery(dir), [&](const recovered_copy& copy) {
            asked_path = copy.path;
            return opens ? doc.get() : nullptr;
        });
        QCOMPARE(f.messages.size(), size_t(1));
        QVERIFY(f.messages[0].text.contains("/w/prog% 1.asm"));
        QVERIFY(f.messages[0].text.contains(
            QDateTime(QDate(2026, 12, 30), QTime(21, 5, 3), Qt::UTC).toLocalTime().toString("yyyy-MM-dd hh:mm:ss")));
        QCOMPARE(asked_path, answer == QMessageBox::Yes ? QStringLiteral("/w/prog% 1.asm") : QString());
        QCOMPARE(doc->toPlainText(), text);
        QCOMPARE(doc->isModified(), answer == QMessageBox::Yes && opens);
        QCOMPARE(QFile::exists(file), kept);
        if (!opens || answer != QMessageBox::Yes) return;
        // The restored copy is now the document's own: rewritten, held, and gone with it.
        QCOMPARE(document_recovery::of(*doc)->copy_file(), file);
        QVERIFY(scan_recovery(dir).copies.empty());
        doc->undo();
        QCOMPARE(doc->toPlainText(), QStringLiteral("nop\n"));
        doc.reset();
        QVERIFY(!QFile::exists(file));
    }

    // Two copies of one file: the older goes into the file's editor, the newer into an
    // editor of its own; neither takes the other's place.
    void two_copies_of_one_file() {
        const QString folder = recovery_dir();
        QVERIFY(QDir().mkpath(folder));
        const QString source = f.file("prog.asm", "nop\n");
        auto copy = [&](const char* time, const QByteArray& text) {
            return "wtevasm recovery copy 1\npath: " + source.toUtf8() +
                   "\ntitle: prog.asm\nowner: 1\nwritten: " + time + "\nlength: " + QByteArray::number(text.size()) +
                   "\n\n" + text;
        };
        put(folder + "/0000000000000002.copy", copy("2026-12-30T10:00:00.000Z", "newer\n"));
        put(folder + "/0000000000000001.copy", copy("2026-12-30T09:00:00.000Z", "older\n"));
        f.answer = QMessageBox::Yes;
        start_program();
        QCOMPARE(f.messages.size(), size_t(2));
        QStringList texts;
        for (TFileDocument* doc : f.app->doc_manager().documents())
            texts << doc->path() + ":" + dynamic_cast<wtevasmEditView*>(doc->view())->toPlainText();
        texts.sort();
        QCOMPARE(texts, QStringList({source + ":older\n", ":newer\n"}));
        QCOMPARE(contents(source), QByteArray("nop\n"));
        f.answer = QMessageBox::No;
        QVERIFY(f.close());
        f.stop();
        QVERIFY(copies_in(folder).isEmpty());
    }

    // A wtevasm killed after typing: while it runs another start leaves its copy alone; after
    // the kill the next start offers the text back into an editor, the file on disk unchanged.
    void killed_program_gives_its_text_back() {
        const QString folder = recovery_dir();
        const QString source = f.file("prog.asm", "nop\n");
        QProcess typist;
        typist.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        typist.setProcessEnvironment(env);
        typist.start(QCoreApplication::applicationFilePath(), {"--typist", source, "ldi r16,1 "});
        QVERIFY(typist.waitForStarted());
        QVERIFY(typist.waitForReadyRead(30000));
        QCOMPARE(typist.readLine(), QByteArray("typed\n"));
        QTRY_COMPARE_WITH_TIMEOUT(copies_in(folder).size(), 1, 15000);

        start_program();
        QVERIFY(f.messages.empty());
        QVERIFY(f.app->doc_manager().documents().empty());
        QVERIFY(f.close());
        f.stop();

        typist.kill();  // SIGKILL: nothing of its own clean-up runs
        QVERIFY(typist.waitForFinished());
        QCOMPARE(copies_in(folder).size(), 1);
        put(folder + "/notes.txt", "not a copy");
        f.answer = QMessageBox::Yes;
        start_program();
        QCOMPARE(f.messages.size(), size_t(2));
        QVERIFY(f.messages[0].text.contains("notes.txt"));
        QCOMPARE(f.messages[1].buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(f.messages[1].text.contains(source));
        QVERIFY(f.messages[1].text.contains(QRegularExpression("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")));
        TFileDocument* doc = f.app->doc_manager().find_document(source);
        QVERIFY(doc);
        auto* editor = dynamic_cast<wtevasmEditView*>(doc->view());
        QVERIFY(editor);
        QCOMPARE(editor->toPlainText(), QStringLiteral("ldi r16,1 nop\n"));
        QVERIFY(doc->is_dirty());
        QCOMPARE(contents(source), QByteArray("nop\n"));
        // Now this program's copy: no other start takes it.
        QVERIFY(scan_recovery(folder).copies.empty());

        // Closed without saving at a normal exit, the copy goes.
        f.answer = QMessageBox::No;
        QVERIFY(f.close());
        f.stop();
        QVERIFY(copies_in(folder).isEmpty());
        QCOMPARE(contents(source), QByteArray("nop\n"));
    }
};

// The child of killed_program_gives_its_text_back: the program as its entry starts it with
// one file, typing text into its editor, then running until it is killed.
static int typist(int argc, char** argv) {
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wtevasm"));
    wtevasmApp app;
    app.start({QString::fromLocal8Bit(argv[2])});
    auto* editor = app.doc_manager().documents().empty()
                       ? nullptr
                       : dynamic_cast<wtevasmEditView*>(app.doc_manager().documents().front()->view());
    if (!editor) return 1;
    QTest::keyClicks(editor, QString::fromLocal8Bit(argv[3]));
    std::printf("typed\n");
    std::fflush(stdout);
    return QApplication::exec();
}

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--typist") == 0) return typist(argc, argv);
    QApplication qt(argc, argv);
    RecoveryTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "recovery_test.moc"
