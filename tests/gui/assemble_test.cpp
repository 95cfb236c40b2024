// The Assemble command against a stand-in for the windowed program: names, settings,
// the message text, the failure rules and the files a run leaves.
#include "assemble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <vector>

using wtev::AssembleHost;
using wtev::AssembleOutcome;

namespace {

// A file that can't be opened reads as empty, the same as an empty file. Tests that must tell the
// two apart check for existence or content as well.
QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failing QVERIFY records the failure but returns from this helper alone; the calling test runs
// on. An existing file is truncated, and the QFile destructor closes it on return.
void write_file(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The listing header holds the clock time of the run.
QByteArray without_date(QByteArray listing) {
    // Matches dates such as "Thu Jan  1 00:00:00 1970"; the day may be padded with a blank, hence
    // the class of blank or digit.
    static const QRegularExpression date("\\w{3} \\w{3} [ \\d]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}");
    // Latin-1 maps each byte to one character and back, so the rest of the listing passes through
    // unchanged.
    return QString::fromLatin1(listing).replace(date, "DATE").toLatin1();
}

// The document's text is held here, but its path names a real file, so a commit changes what the
// assembler will read.
struct FakeDocument : wtev::AssembleDocument {
    std::string name, full_path;
    bool changed = false;
    QByteArray editor_text;  // what a commit writes
    int commits = 0;
    std::string title() const override { return name; }
    std::string path() const override { return full_path; }
    bool is_changed() const override { return changed; }
    // On failure the changed flag stays set, as it would for a document that is still unsaved.
    bool commit() override {
        ++commits;
        QFile f(QString::fromStdString(full_path));
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write(editor_text);
        changed = false;
        return true;
    }
};

// One recorded message box, kept so that a test can check text, caption and icon after the command
// returns.
struct Box {
    std::string text, caption;
    AssembleHost::Icon icon;
};

// Plays the user and the main window: answers come from fields set before the run, and what the
// command shows is stored in others. The document is borrowed, not owned; null stands for no open
// window.
struct FakeHost : AssembleHost {
    FakeDocument* document = nullptr;
    std::map<std::string, std::string> settings;
    std::vector<Box> boxes;
    Answer answer = Answer::No;
    int questions = 0;
    std::string question;      // text|caption
    std::string save_as_path;  // empty: the user cancels Save As
    int shown = 0;
    std::string messages;

    wtev::AssembleDocument* current_document() override { return document; }
    // Changes the document's name and path but writes no file. The text reaches the disk later,
    // when the command commits the document.
    void save_as(wtev::AssembleDocument&) override {
        if (save_as_path.empty()) return;
        document->full_path = save_as_path;
        document->name = QFileInfo(QString::fromStdString(save_as_path)).fileName().toStdString();
    }
    // A key that was not set gives the caller's fallback, so tests with an empty map run on the
    // command's own defaults.
    std::string setting(const char* key, const char* fallback) override {
        auto it = settings.find(key);
        return it == settings.end() ? fallback : it->second;
    }
    void message_box(const std::string& text, const std::string& caption, Icon icon) override {
        boxes.push_back({text, caption, icon});
    }
    // Text and caption are joined with a bar so that one comparison covers both.
    Answer ask(const std::string& text, const std::string& caption) override {
        ++questions;
        question = text + "|" + caption;
        return answer;
    }
    // The counter lets a test tell a run that showed nothing from one that showed an empty text.
    void show_messages(const std::string& text) override {
        ++shown;
        messages = text;
    }
};

// LIMIT comes from the include file, so this source assembles only together with a defs.inc that
// defines it.
const QByteArray kMain =
    ".device ka4\n"
    ".include \"defs.inc\"\n"
    "start:  ldi r16, LIMIT\n"
    "        rjmp start\n";
const QByteArray kBadInclude =
    ".equ LIMIT = 10\n"
    "        ldi r16, MISSING\n";

// The jump at word 0 aims at 0xFFF. Counted from the word after the jump that is 4094 words
// forward, or two back where addresses wrap at 0x1000, which makes the source sensitive to the
// Wrap setting.
const QByteArray kWrap =
    ".device ka4\n"
    ".org 0\n"
    "        rjmp far\n"
    ".org 0xFFF\n"
    "far:    nop\n";

// Conditionals, in a body too, and the source's own messages.
const QByteArray kConditional =
    ".macro put\n"
    "  .if @1 == 0\n"
    "        clr @0\n"
    "  .else\n"
    "        ldi @0, @1\n"
    "  .endif\n"
    ".endm\n"
    ".ifndef BOARD\n"
    ".equ BOARD = 2\n"
    ".endif\n"
    ".if BOARD == 1\n"
    "        put r16, 0\n"
    ".elif BOARD == 2\n"
    ".message \"board 2\"\n"
    "        put r16, 0\n"
    "        put r17, 5\n"
    ".else\n"
    ".error \"no board\"\n"
    ".endif\n"
    ".warning \"done\"\n";

}  // namespace

// Each test works on a document in its own temporary directory, runs the command through the fake
// host, and then inspects the host's records and the files on disk. The document and host are
// members, so init must reset them between tests and data rows.
class AssembleTest : public QObject {
    Q_OBJECT

    QTemporaryDir* dir = nullptr;
    FakeDocument doc;
    FakeHost host;

    QString at(const QString& name) const { return dir->filePath(name); }
    // Writes the file and makes it the current document. The editor text equals the file's, so a
    // test of saving has to set a different text and the changed flag afterwards.
    void open_document(const QString& name, const QByteArray& text) {
        write_file(at(name), text);
        doc.name = name.toStdString();
        doc.full_path = at(name).toStdString();
        doc.editor_text = text;
        host.document = &doc;
    }
    // Directories are listed too, because some tests place one at an output's name. The names are
    // sorted, with capitals first, and the expected lists must follow that order.
    QStringList files() const {
        return QDir(dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    // Starting in the system's temporary directory makes it visible when the command moves to the
    // document's directory.
    void init() {
        dir = new QTemporaryDir;
        doc = FakeDocument();
        host = FakeHost();
        QDir::setCurrent(QDir::tempPath());
    }
    // The command leaves the process inside the test's directory, so that is left first; deleting
    // the QTemporaryDir object then removes the directory with its files.
    void cleanup() {
        QDir::setCurrent(QDir::tempPath());
        delete dir;
    }

    // The run's console and diagnostics, interleaved as the console shows them.
    void messagesAreTheConsoleOfTheRun() {
        open_document("PROG.ASM", kMain);
        write_file(at("defs.inc"), kBadInclude);
        // Assembled means that the run took place, not that the source was free of errors: this
        // one reports an error and still gives that outcome.
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Assembled);
        QCOMPARE(host.shown, 1);
        QVERIFY(host.boxes.empty());
        const QStringList lines = QString::fromStdString(host.messages).split('\n');
        QVERIFY(lines[0].startsWith("TEVASM: TEV macro assembler version 1.30  ("));
        // The fifth line taken is empty, which pins the end of the block as well as the order of
        // the four names.
        const int creating = lines.indexOf("Creating   'PROG.EEP'");
        QVERIFY(creating > 0);
        QCOMPARE(lines.mid(creating, 5), QStringList({"Creating   'PROG.EEP'", "Creating   'PROG.HEX'",
                                                      "Creating   'PROG.OBJ'", "Creating   'PROG.LST'", ""}));
        QVERIFY(lines.contains("defs.inc(2) : error : Undefined variable referenced"));
        QVERIFY(lines.contains("Assembly complete with 1 error"));
        // The temporary path may lead through a symbolic link, so it is resolved before it is
        // compared with the current directory.
        QCOMPARE(QDir::currentPath(), QDir(dir->path()).canonicalPath());
        // Failed: the listing stays, the other outputs go.
        QCOMPARE(files(), QStringList({"PROG.ASM", "PROG.LST", "defs.inc"}));
    }

    // The same source and options give the same files as the console assembler.
    void outputsEqualThoseOfTevasm_data() {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("wrap");
        // Three sources, three formats and both wrap settings make 18 rows. The format is given
        // twice: as the setting's value for the command and as the option for the console program.
        const struct {
            const char* name;
            QByteArray text;
        } sources[] = {{"echo", read_file(TEVASM_SOURCE_DIR "/examples/echo.asm")}, {"wrap", kWrap}, {"conditional", kConditional}};
        const struct {
            const char *setting, *option;
        } formats[] = {{"Generic", "-g"}, {"Motorola-S", "-m"}, {"Intel-HEX", "-i"}};
        for (const auto& s : sources)
            for (const auto& f : formats)
                for (bool wrap : {false, true})
                    QTest::addRow("%s %s%s", s.name, f.setting, wrap ? " wrap" : "")
                        << s.text << QString(f.setting) << QString(f.option) << wrap;
    }
    void outputsEqualThoseOfTevasm() {
        QFETCH(QByteArray, source);
        QFETCH(QString, format);
        QFETCH(QString, option);
        QFETCH(bool, wrap);
        const QByteArray defs = read_file(TEVASM_SOURCE_DIR "/examples/tevdefs.inc");
        // The console program runs in a directory of its own, so neither run can find or overwrite
        // the other's outputs.
        QTemporaryDir cli;
        write_file(cli.filePath("prog.asm"), source);
        write_file(cli.filePath("tevdefs.inc"), defs);
        QProcess tevasm;
        tevasm.setWorkingDirectory(cli.path());
        // Both output channels are read as one, because the text compared with it holds console
        // lines and diagnostics together.
        tevasm.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{option};
        if (wrap) args << "-w";
        // Listing and image are named to match the command's capital extensions. The object and
        // EEPROM names are left to the program, which derives them in lower case.
        tevasm.start(TEVASM_BINARY, args << "prog.asm"
                                         << "prog.LST"
                                         << "prog.HEX");
        QVERIFY(tevasm.waitForFinished());

        open_document("prog.asm", source);
        write_file(at("tevdefs.inc"), defs);
        host.settings = {{"FileFormat", format.toStdString()}, {"Wrap", wrap ? "yes" : "no"}};
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Assembled);

        // The console texts differ only in the object and EEPROM names' case.
        QString console = QString::fromLatin1(tevasm.readAll());
        // After this the texts must agree in full, including the order of the lines.
        console.replace("prog.obj", "prog.OBJ").replace("prog.eep", "prog.EEP");
        QCOMPARE(QString::fromStdString(host.messages), console);
        const struct {
            const char *cli, *gui;
        } outputs[] = {{"prog.HEX", "prog.HEX"}, {"prog.obj", "prog.OBJ"}, {"prog.eep", "prog.EEP"}};
        for (const auto& o : outputs) {
            // Existence is compared first, since read_file would make a missing file equal to an
            // empty one. A row whose source fails may leave no output, but then it must do so on
            // both sides.
            QCOMPARE(QFile::exists(at(o.gui)), QFile::exists(cli.filePath(o.cli)));
            QByteArray gui = read_file(at(o.gui)), expected = read_file(cli.filePath(o.cli));
            // The name starts after eight characters: "S0", two digits of length and four of
            // address. The outputs' names have eight letters each, such as "prog.HEX", so they
            // take 16 hex digits.
            if (gui.startsWith("S0")) {
                // An S-record file starts with its own name, and the EEPROM names differ in case.
                QCOMPARE(gui.left(gui.indexOf('\n')).mid(8, 16), QByteArray(o.gui).toHex().toUpper());
                // The first line is dropped from both files, as a different name also changes its
                // checksum. Both keep the line break, and the data records are compared in full.
                gui = gui.mid(gui.indexOf('\n'));
                expected = expected.mid(expected.indexOf('\n'));
            }
            QCOMPARE(gui, expected);
        }
        QCOMPARE(without_date(read_file(at("prog.LST"))), without_date(read_file(cli.filePath("prog.LST"))));
    }

    // A second run in the same process starts from a clean state.
    void secondRunGivesTheSameFiles() {
        // Symbols, macros or counters left from the first run would show up as new errors or
        // changed bytes in the second.
        open_document("PROG.ASM", read_file(TEVASM_SOURCE_DIR "/examples/echo.asm"));
        write_file(at("tevdefs.inc"), read_file(TEVASM_SOURCE_DIR "/examples/tevdefs.inc"));
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Assembled);
        const QByteArray hex = read_file(at("PROG.HEX")), obj = read_file(at("PROG.OBJ"));
        const std::string first = host.messages;
        // Without this check two runs that wrote no image would compare as equal.
        QVERIFY(!hex.isEmpty());
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Assembled);
        QCOMPARE(read_file(at("PROG.HEX")), hex);
        QCOMPARE(read_file(at("PROG.OBJ")), obj);
        QCOMPARE(host.messages, first);
    }

    void outputNames_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("romExtension");
        QTest::addColumn<QStringList>("expected");  // image, listing, object, EEPROM
        // The names are cut at the first dot, so "A.B.ASM" gives "A.HEX". With no dot in the title
        // the extension is added without one: "PROG" becomes "PROGHEX". A longer image extension
        // keeps four characters, "ROMFILE" becoming "ROMF".
        QTest::newRow("defaults") << "PROG.ASM"
                                  << "" << QStringList{"PROG.HEX", "PROG.LST", "PROG.OBJ", "PROG.EEP"};
        QTest::newRow("no dot") << "PROG"
                                << "" << QStringList{"PROGHEX", "PROGLST", "PROGOBJ", "PROGEEP"};
        QTest::newRow("two dots") << "A.B.ASM"
                                  << "" << QStringList{"A.HEX", "A.LST", "A.OBJ", "A.EEP"};
        QTest::newRow("S19") << "PROG.ASM"
                             << "S19" << QStringList{"PROG.S19", "PROG.LST", "PROG.OBJ", "PROG.EEP"};
        QTest::newRow("cut to 4") << "PROG.ASM"
                                  << "ROMFILE" << QStringList{"PROG.ROMF", "PROG.LST", "PROG.OBJ", "PROG.EEP"};
        QTest::newRow("lower case kept") << "prog.asm"
                                         << "hex" << QStringList{"prog.hex", "prog.LST", "prog.OBJ", "prog.EEP"};
    }
    void outputNames() {
        QFETCH(QString, title);
        QFETCH(QString, romExtension);
        QFETCH(QStringList, expected);
        // The byte in the EEPROM segment is there so that the fourth output is written too.
        open_document(title, ".dseg\n.eseg\n.db 1\n.cseg\n nop\n");
        if (!romExtension.isEmpty()) host.settings["RomExtension"] = romExtension.toStdString();
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Assembled);
        for (const QString& name : expected) QVERIFY2(QFile::exists(at(name)), qPrintable(name));
        // The one added is the source: five entries in total, so a leftover temporary file would
        // fail the row.
        QCOMPARE(files().size(), expected.size() + 1);
    }

    // A window opened from a message line is titled by the name the file was included by.
    void titleWithADirectory_data() {
        QTest::addColumn<QString>("file");  // where the document's file lies
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("included");  // the name in the messages
        QTest::addColumn<QStringList>("outputs");
        // This title leads to the document's file, so the messages use it with its directory.
        QTest::newRow("from the including file's directory")
            << "inc.d/defs.asm"
            << "inc.d/defs.asm"
            << "inc.d/defs.asm" << QStringList{"inc.d/defs.HEX", "inc.d/defs.LST", "inc.d/defs.OBJ"};
        // No file lies at other/defs.asm. The messages then carry the bare file name, and the
        // outputs still go beside the real file in lib.
        QTest::newRow("name that does not lead to the file")
            << "lib/defs.asm"
            << "other/defs.asm"
            << "defs.asm" << QStringList{"lib/defs.HEX", "lib/defs.LST", "lib/defs.OBJ"};
    }
    void titleWithADirectory() {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, included);
        QFETCH(QStringList, outputs);
        // Opening a file for writing does not create its directory, so it has to exist before the
        // document is written.
        QVERIFY(QDir(dir->path()).mkpath(QFileInfo(file).path()));
        open_document(file, ".device ka4\n        ldi r16, MISSING\n        nop\n");
        // open_document has set the name to the file's; the title under test replaces it, while
        // the path stays correct.
        doc.name = title.toStdString();
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Assembled);
        QVERIFY(host.boxes.empty());
        const QString messages = QString::fromStdString(host.messages);
        QVERIFY2(messages.contains("\n" + included + "(2) : error : Undefined variable referenced\n"),
                 qPrintable(messages));
        host.messages.clear();
        // The failed run leaves no image or object, so a source without errors is needed to see
        // where the outputs go. It has no EEPROM data, which is why no such file is expected.
        open_document(file, ".device ka4\n        nop\n");
        doc.name = title.toStdString();
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Assembled);
        for (const QString& name : outputs) QVERIFY2(QFile::exists(at(name)), qPrintable(name));
    }

    void savePrompt_data() {
        QTest::addColumn<QString>("autoAsm");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("assembled");
        // The prepared answer is Cancel on purpose: if the command asked in spite of AutoAsm, the
        // run would stop and the row would fail.
        QTest::newRow("AutoAsm yes") << "yes" << int(AssembleHost::Answer::Cancel) << 0 << true << true;
        QTest::newRow("AutoAsm YES") << "YES" << int(AssembleHost::Answer::Cancel) << 0 << true << true;
        QTest::newRow("Yes") << "no" << int(AssembleHost::Answer::Yes) << 1 << true << true;
        QTest::newRow("No") << "no" << int(AssembleHost::Answer::No) << 1 << false << true;
        // The empty value leaves AutoAsm unset, so this row also covers the command's default,
        // which is to ask.
        QTest::newRow("Cancel") << "" << int(AssembleHost::Answer::Cancel) << 1 << false << false;
    }
    void savePrompt() {
        QFETCH(QString, autoAsm);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(bool, saved);
        QFETCH(bool, assembled);
        open_document("PROG.ASM", " nop\n");
        doc.changed = true;
        // One instruction on disk and two in the editor: the word count in the messages tells
        // which text was assembled.
        doc.editor_text = " nop\n nop\n";
        if (!autoAsm.isEmpty()) host.settings["AutoAsm"] = autoAsm.toStdString();
        host.answer = AssembleHost::Answer(answer);
        QCOMPARE(wtev::assemble_current_document(host) == AssembleOutcome::Assembled, assembled);
        QCOMPARE(host.questions, questions);
        if (questions)
            QCOMPARE(QString::fromStdString(host.question),
                     QString("The document has been changed. Do you\nwant to save before assembling?|WTEVASM"));
        // Answering No assembles the old file and must leave it alone; Cancel leaves it alone as
        // well and produces no image.
        QCOMPARE(read_file(at("PROG.ASM")), saved ? doc.editor_text : QByteArray(" nop\n"));
        QCOMPARE(QFile::exists(at("PROG.HEX")), assembled);
        if (assembled)
            QVERIFY(host.messages.find(saved ? "Code             :    2 words" : "Code             :    1 words") !=
                    std::string::npos);
    }

    // The document has no path yet. In the first half the host's path for Save As is empty, which
    // counts as a cancel and must end the command without a box or messages.
    void newDocumentGoesThroughSaveAs() {
        doc.name = "noname00.asm";
        doc.editor_text = " nop\n";
        host.document = &doc;
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Cancelled);
        QVERIFY(host.boxes.empty());
        QCOMPARE(host.shown, 0);

        host.save_as_path = at("SAVED.ASM").toStdString();
        // The new path has no file behind it yet. The changed flag and AutoAsm make the command
        // commit the text there, without a question, before it assembles.
        doc.changed = true;
        host.settings["AutoAsm"] = "yes";
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Assembled);
        QVERIFY(QFile::exists(at("SAVED.HEX")));
    }

    // Message boxes that stop the command; nothing of the source may be lost.
    void failures_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("settings");  // key=value
        QTest::addColumn<QString>("directory");     // a directory made at this name
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("left");  // files left beside the source
        // An empty list of leftovers also tells the test to delete the source before the run.
        QTest::newRow("missing source") << "GONE.ASM" << QStringList() << ""
                                        << "Unable to open 'GONE.ASM'" << QStringList();
        // A directory at an output's name keeps a file from being created there, whatever rights
        // the user has, and it must still be there afterwards.
        QTest::newRow("image") << "PROG.ASM" << QStringList() << "PROG.HEX"
                               << "Unable to create 'PROG.HEX'" << QStringList{"PROG.ASM", "PROG.HEX"};
        QTest::newRow("list") << "PROG.ASM" << QStringList() << "PROG.LST"
                              << "Unable to create 'PROG.LST'" << QStringList{"PROG.ASM", "PROG.LST"};
        // Outputs are moved into place only when the run ends: the list file made before
        // the failing one goes with it, and no output name changes.
        QTest::newRow("object") << "PROG.ASM" << QStringList() << "PROG.OBJ"
                                << "Unable to create 'PROG.OBJ'" << QStringList{"PROG.ASM", "PROG.OBJ"};
        QTest::newRow("EEPROM") << "PROG.ASM" << QStringList() << "PROG.EEP"
                                << "Unable to create 'PROG.EEP'" << QStringList{"PROG.ASM", "PROG.EEP"};
        // The source already has the extension of the listing, so the derived name is the source
        // itself.
        QTest::newRow("list document") << "PROG.LST" << QStringList() << ""
                                       << "Output file 'PROG.LST' would overwrite input file 'PROG.LST'"
                                       << QStringList{"PROG.LST"};
        // The image's extension comes from a setting, and here it leads back to the source.
        QTest::newRow("extension of the source")
            << "PROG.ASM" << QStringList{"RomExtension=ASM"} << ""
            << "Output file 'PROG.ASM' would overwrite input file 'PROG.ASM'" << QStringList{"PROG.ASM"};
        // Both outputs get the name PROG.LST. The command must refuse before either is created, so
        // the source is alone in the directory.
        QTest::newRow("two outputs in one")
            << "PROG.ASM" << QStringList{"RomExtension=LST"} << ""
            << "Output files 'PROG.LST' and 'PROG.LST' are the same file" << QStringList{"PROG.ASM"};
        QTest::newRow("image over the object")
            << "PROG.ASM" << QStringList{"RomExtension=OBJ"} << ""
            << "Output files 'PROG.OBJ' and 'PROG.OBJ' are the same file" << QStringList{"PROG.ASM"};
    }
    void failures() {
        QFETCH(QString, title);
        QFETCH(QStringList, settings);
        QFETCH(QString, directory);
        QFETCH(QString, text);
        QFETCH(QStringList, left);
        const QByteArray source = " nop\n";
        open_document(title, source);
        if (left.isEmpty()) QFile::remove(at(title));
        if (!directory.isEmpty()) QVERIFY(QDir(dir->path()).mkdir(directory));
        // A setting is split at its first equals sign: "RomExtension=ASM" gives the key
        // RomExtension and the value ASM.
        for (const QString& s : settings)
            host.settings[s.section('=', 0, 0).toStdString()] = s.section('=', 1).toStdString();

        const AssembleOutcome outcome = wtev::assemble_current_document(host);
        QVERIFY(outcome == AssembleOutcome::Failed || outcome == AssembleOutcome::Refused);
        // Calling back() on an empty vector is undefined, so a missing box has to end the test
        // here.
        QVERIFY(!host.boxes.empty());
        QCOMPARE(QString::fromStdString(host.boxes.back().text), text);
        QCOMPARE(QString::fromStdString(host.boxes.back().caption), QString("ERROR"));
        QCOMPARE(host.boxes.back().icon, AssembleHost::Icon::Error);
        QCOMPARE(host.shown, 0);
        QCOMPARE(files(), left);
        // The text is compared as well as the name, because a source that was overwritten would
        // still be in the list.
        if (!left.isEmpty()) QCOMPARE(read_file(at(title)), source);
    }

    void unwritableDirectory() {
        open_document("PROG.ASM", " nop\n");
        // Without write permission on the directory no entry can be created in it, while the
        // source can still be opened and read.
        QVERIFY(QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Root is not bound by permission bits, so the directory is tried with a real file instead
        // of trusting the call above.
        const bool root_writes = QFile(at("probe")).open(QIODevice::WriteOnly);
        if (root_writes) {
            QFile::remove(at("probe"));
            // QSKIP leaves the function, so the permissions are restored first to let cleanup
            // remove the directory.
            QFile::setPermissions(dir->path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("this user writes into read-only directories");
        }
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Failed);
        // Restored before the checks for the same reason: a failing comparison returns at once,
        // and files can't be deleted from a read-only directory.
        QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(QString::fromStdString(host.boxes.back().text), QString("Unable to create 'PROG.HEX'"));
        QCOMPARE(files(), QStringList{"PROG.ASM"});
        QCOMPARE(read_file(at("PROG.ASM")), QByteArray(" nop\n"));
    }

    void refusals_data() {
        QTest::addColumn<bool>("document");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("no document") << false << ""
                                     << "No active documents" << int(AssembleHost::Icon::Warning);
        // This document has a real file, so it is the title "Message" that makes the command
        // refuse it.
        QTest::newRow("message window") << true << "Message"
                                        << "Can't assemble the \"Message\" window" << int(AssembleHost::Icon::Error);
    }
    void refusals() {
        QFETCH(bool, document);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(int, icon);
        // Without this call the host's document stays null, as init left it.
        if (document) open_document(title, " nop\n");
        wtev::assemble_current_document(host);
        // Exactly one box is required, which also makes the index below valid.
        QCOMPARE(int(host.boxes.size()), 1);
        QCOMPARE(QString::fromStdString(host.boxes[0].text), text);
        QCOMPARE(QString::fromStdString(host.boxes[0].caption), QString("ERROR"));
        QCOMPARE(int(host.boxes[0].icon), icon);
        QCOMPARE(host.shown, 0);
    }

    // The run keeps its scratch data to itself: a user's files of those names stay.
    void usersScratchNamedFilesSurvive() {
        open_document("PROG.ASM", read_file(TEVASM_SOURCE_DIR "/examples/echo.asm"));
        write_file(at("tevdefs.inc"), read_file(TEVASM_SOURCE_DIR "/examples/tevdefs.inc"));
        // Both names are filled with the user's text before the run, so reuse, truncation or
        // deletion of either one shows in the comparisons below.
        write_file(at("wtevasm.msg"), "my notes\n");
        write_file(at("macros.tmp"), "my macros\n");
        QCOMPARE(wtev::assemble_current_document(host), AssembleOutcome::Assembled);
        QCOMPARE(read_file(at("wtevasm.msg")), QByteArray("my notes\n"));
        QCOMPARE(read_file(at("macros.tmp")), QByteArray("my macros\n"));
        // A run that stopped early would also have left the two files alone, so its completion is
        // checked too.
        QVERIFY(host.messages.find("Assembly complete with no errors.") != std::string::npos);
    }
};

// The host is a fake and no widget is created, so a core application is enough and the test needs
// no display.
QTEST_GUILESS_MAIN(AssembleTest)
#include "assemble_test.moc"
