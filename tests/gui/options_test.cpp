// The options dialog: its controls, what it reads at open, what OK and Cancel write.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "gui_fixture.h"
#include "options_dialog.h"

using namespace wtev;

// Drives the options dialog as a user would and checks what it shows and what it stores. The
// fixture is set up and torn down around each test. The dialog takes its state from the settings
// while it is being constructed, so a test that needs given settings puts the ini text first and
// builds the dialog after. Controls are then reached by number through control(). What was saved
// is checked in the raw ini text or through read_setting.
class OptionsTest : public QObject {
    Q_OBJECT
    wtev_test::gui_fixture f;

    // W must be the class of the widget with that id or a base of it. qobject_cast gives null
    // otherwise, and the callers use the result unchecked.
    template <class W>
    W* control(tevOptionsDlg& dialog, int id) {
        return qobject_cast<W*>(dialog.control(id));
    }

    // Gives the id of the first radio button found checked, or 0 when none of the three is.
    int selected_format(tevOptionsDlg& dialog) {
        for (int id : {IDC_GENERIC, IDC_INTEL, IDC_MOTOROLA})
            if (control<QRadioButton>(dialog, id)->isChecked()) return id;
        return 0;
    }

private slots:
    void init() { f.init(); }
    void cleanup() { f.cleanup(); }

    void controls_and_texts() {
        tevOptionsDlg dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("wTEVasm Options"));
        const std::pair<int, const char*> texts[] = {
            {1, "OK"},
            {2, "Cancel"},
            {IDC_GENERIC, "Generic format"},
            {IDC_INTEL, "Intel Intellec 8/MDS"},
            {IDC_MOTOROLA, "Motorola S-record"},
            {IDC_WRAP, "Wrap relative jumps"},
            {IDC_AUTO_ASM, "Save before assemble"},
            {IDC_CLOSE_ALL, "Close all windows before exit"},
        };
        // Push buttons, radio buttons and check boxes all derive from QAbstractButton, so one cast
        // serves the whole table.
        for (auto [id, text] : texts)
            QCOMPARE(qobject_cast<QAbstractButton*>(dialog.control(id))->text(), QString::fromLatin1(text));
        // ok_stores_what_was_typed leans on this: Return pressed in a text field reaches the
        // default button.
        QVERIFY(control<QPushButton>(dialog, 1)->isDefault());
        QCOMPARE(control<QLineEdit>(dialog, IDC_LIST_EXTENSION)->accessibleName(),
                 QStringLiteral("List-file extension"));
        QCOMPARE(control<QLineEdit>(dialog, IDC_ROM_EXTENSION)->accessibleName(),
                 QStringLiteral("Output-file extension"));
        // On the screen: Generic, Motorola, Intel from the top.
        QVERIFY(dialog.control(IDC_GENERIC)->y() < dialog.control(IDC_MOTOROLA)->y());
        QVERIFY(dialog.control(IDC_MOTOROLA)->y() < dialog.control(IDC_INTEL)->y());
        // A click on a radio button reaches it, not the group box drawn around it.
        dialog.show();
        QWidget* motorola = dialog.control(IDC_MOTOROLA);
        // childAt takes dialog coordinates and finds only visible widgets, so the dialog is shown
        // first. The button's geometry is relative to its parent, so this also needs the button to
        // be a direct child of the dialog.
        QCOMPARE(dialog.childAt(motorola->geometry().center()), motorola);
    }

    // No ini text is put here, so these are the values the dialog falls back on.
    void first_open_defaults() {
        tevOptionsDlg dialog(nullptr);
        QCOMPARE(control<QLineEdit>(dialog, IDC_LIST_EXTENSION)->text(), QStringLiteral("LST"));
        QCOMPARE(control<QLineEdit>(dialog, IDC_ROM_EXTENSION)->text(), QStringLiteral("HEX"));
        QCOMPARE(selected_format(dialog), IDC_INTEL);
        for (int id : {IDC_WRAP, IDC_AUTO_ASM, IDC_CLOSE_ALL}) QVERIFY(!control<QCheckBox>(dialog, id)->isChecked());
    }

    // Qt Test calls this once, then runs reading() for every row, with init and cleanup around
    // each run. A key left out of a row tests its fallback: no FileFormat shows Intel, no Wrap
    // leaves the box clear.
    void reading_data() {
        QTest::addColumn<QByteArray>("general");
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("Generic") << QByteArray("FileFormat=Generic\nWrap=yes\nAutoAsm=yes\nCloseAll=yes\n")
                                 << int(IDC_GENERIC) << true;
        // Format names are matched with their case. A name that does not match falls back to Intel
        // instead of leaving the group with nothing chosen.
        QTest::newRow("generic in lower case shows Intel")
            << QByteArray("FileFormat=generic\n") << int(IDC_INTEL) << false;
        QTest::newRow("Motorola-S") << QByteArray("FileFormat=Motorola-S\n") << int(IDC_MOTOROLA) << false;
        QTest::newRow("MOTOROLA-S shows Intel") << QByteArray("FileFormat=MOTOROLA-S\n") << int(IDC_INTEL) << false;
        // Unlike the format names, yes is compared without regard to case.
        QTest::newRow("yes in any case ticks")
            << QByteArray("Wrap=YES\nAutoAsm=Yes\nCloseAll=yEs\n") << int(IDC_INTEL) << true;
        // Starting with the right word is not enough: "yes please" leaves the box clear, and
        // "Generic-and-more" shows Intel.
        QTest::newRow("yes cut by its buffer")
            << QByteArray("FileFormat=Generic-and-more\nWrap=yes please\n") << int(IDC_INTEL) << false;
    }

    void reading() {
        QFETCH(QByteArray, general);
        QFETCH(int, format);
        QFETCH(bool, ticked);
        // Rows hold only keys, so the section header is added here. The file must be in place
        // before the next line builds the dialog.
        f.put_ini("[General]\n" + general);
        tevOptionsDlg dialog(nullptr);
        QCOMPARE(selected_format(dialog), format);
        for (int id : {IDC_WRAP, IDC_AUTO_ASM, IDC_CLOSE_ALL})
            QCOMPARE(control<QCheckBox>(dialog, id)->isChecked(), ticked);
    }

    // LISTING is cut to LIS, while S19 just fits and comes back whole.
    void extensions_are_read_three_characters_long() {
        f.put_ini("[General]\nListExtension=LISTING\nRomExtension=S19\n");
        tevOptionsDlg dialog(nullptr);
        QCOMPARE(control<QLineEdit>(dialog, IDC_LIST_EXTENSION)->text(), QStringLiteral("LIS"));
        QCOMPARE(control<QLineEdit>(dialog, IDC_ROM_EXTENSION)->text(), QStringLiteral("S19"));
    }

    // Nothing is changed before the click, yet every key is expected in the file: OK writes the
    // defaults too, not just what differs.
    void ok_writes_all_six_keys() {
        {
            tevOptionsDlg dialog(nullptr);
            QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);
        }
        const QString ini = f.ini();
        // The added line break ties the match to the end of the value, so "Wrap=no" would not be
        // satisfied by "Wrap=none".
        for (const char* line :
             {"ListExtension=LST", "RomExtension=HEX", "FileFormat=Intel-HEX", "Wrap=no", "AutoAsm=no", "CloseAll=no"})
            QVERIFY2(ini.contains(QString::fromLatin1(line) + "\n"), line);
    }

    void ok_stores_what_was_typed() {
        tevOptionsDlg dialog(nullptr);
        dialog.show();
        QLineEdit* list = control<QLineEdit>(dialog, IDC_LIST_EXTENSION);
        // Without the selection the typed text would join the LST already there instead of
        // replacing it.
        list->selectAll();
        QTest::keyClicks(list, "ABCD");
        control<QLineEdit>(dialog, IDC_ROM_EXTENSION)->clear();
        control<QRadioButton>(dialog, IDC_MOTOROLA)->click();
        control<QCheckBox>(dialog, IDC_WRAP)->click();
        control<QCheckBox>(dialog, IDC_CLOSE_ALL)->click();
        // The key goes to the text field, not the button, so this covers accepting by Return as
        // well as the saving.
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Four letters were typed and three are stored, the same limit that applies on reading.
        QCOMPARE(read_setting(setting::list_extension, 100), std::string("ABC"));
        // A cleared field is stored as an empty value and does not turn back into HEX.
        QCOMPARE(read_setting(setting::rom_extension, 100), std::string(""));
        QCOMPARE(read_setting(setting::file_format), std::string("Motorola-S"));
        QCOMPARE(read_setting(setting::wrap), std::string("yes"));
        // This box was not clicked, so it shows that the two clicks around it did not spill over.
        QCOMPARE(read_setting(setting::auto_asm), std::string("no"));
        QCOMPARE(read_setting(setting::close_all), std::string("yes"));
        // A second dialog proves that the stored name is one the reader recognises, closing the
        // loop from write to read.
        tevOptionsDlg again(nullptr);
        QCOMPARE(selected_format(again), int(IDC_MOTOROLA));
        control<QRadioButton>(again, IDC_GENERIC)->click();
        // Saving hangs on accept() itself, so it works without a click on the OK button.
        again.accept();
        QCOMPARE(read_setting(setting::file_format), std::string("Generic"));
    }

    void cancel_writes_nothing() {
        // The comment line and the lone key make a rewrite visible: OK would add the five other
        // keys.
        const QByteArray before = "; mine\n[General]\nWrap=yes\n";
        f.put_ini(before);
        tevOptionsDlg dialog(nullptr);
        dialog.show();
        control<QLineEdit>(dialog, IDC_LIST_EXTENSION)->setText("XYZ");
        control<QCheckBox>(dialog, IDC_WRAP)->click();
        QTest::mouseClick(control<QPushButton>(dialog, 2), Qt::LeftButton);
        QCOMPARE(f.ini(), QString::fromLatin1(before));
        tevOptionsDlg escaped(nullptr);
        escaped.show();
        // Escape must leave the file alone too. Nothing is edited here, but a save would still
        // show through the added keys.
        QTest::keyClick(&escaped, Qt::Key_Escape);
        QCOMPARE(f.ini(), QString::fromLatin1(before));
    }

    void opened_by_its_command() {
        f.start();
        // Queued before the command is sent, because dispatch does not return while the modal
        // dialog is open. The timer fires inside the dialog's own event loop and closes it.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<tevOptionsDlg*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->reject();
        });
        f.frame().dispatch(102);
        // Either outcome is fine after a reject: no settings file at all, or one without the Wrap
        // key that OK writes.
        QVERIFY(!QFile::exists(QString::fromStdString(settings_path())) || !f.ini().contains("Wrap="));
    }
};

QTEST_MAIN(OptionsTest)
#include "options_test.moc"
