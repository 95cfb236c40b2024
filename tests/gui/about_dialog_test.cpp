// The about box: texts from the version record, the bitmap, and a record that lacks strings.
#include "about_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "session.h"

class AboutDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and data row. The dialogs live on the stack of
    // the tests, so a top-level widget still present here was left behind by one of them.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void showsTheProgramsRecord() {
        wtev::wtevasmAboutDlg dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QString("About wtevasm"));
        QCOMPARE(dialog.control(22001)->text(), QString("wtevasm Version 1.30"));
        QCOMPARE(dialog.control(22002)->text(), QString("Copyright (C) 2026 The TEVASM developers"));
        QCOMPARE(dialog.control(22003)->text(), QString());
        // The expected text is built from the same two functions at run time, since a fixed date
        // would fail after the next build.
        QCOMPARE(dialog.control(22004)->text(), QString("%1 %2").arg(tev::io_build_date(), tev::io_build_time()));
        // A null name matches any object name, so this asks for some label that sits directly in
        // the dialog.
        QVERIFY(dialog.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly));
        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
        QVERIFY(texts.contains("TEV Assembler for Linux"));
        // The button is found by its object name, the control's number written as text.
        auto* ok = dialog.findChild<QPushButton*>("1");
        QVERIFY(ok && ok->isDefault() && ok->text() == "OK");

        // The bitmap is ours and drawn at 10,10.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage shot = dialog.grab().toImage();
        const QImage bitmap(":/wtevasm/about.png");
        QVERIFY(!bitmap.isNull());
        // The red bar of the picture, where no dialog colour could be.
        QPoint red(-1, -1);
        // Rows are scanned from the top until the first opaque pixel with red above 180 and green
        // below 80. The start value -1 means not found, and testing it in both loop conditions
        // ends both loops at the first hit.
        for (int y = 0; y < bitmap.height() && red.x() < 0; ++y)
            for (int x = 0; x < bitmap.width() && red.x() < 0; ++x)
                if (qAlpha(bitmap.pixel(x, y)) == 255 && qRed(bitmap.pixel(x, y)) > 180 &&
                    qGreen(bitmap.pixel(x, y)) < 80)
                    red = QPoint(x, y);
        QVERIFY(red.x() >= 0);
        // The picture's origin is added to the pixel's place: a bar found at 3,5 is looked up at
        // 13,15 of the screenshot.
        QCOMPARE(QColor(shot.pixel(QPoint(10, 10) + red)), QColor(bitmap.pixel(red)));
        // Return has to reach the default button, which closes the dialog as accepted.
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The record names the platform the program was built for and its file there.
    void recordNamesTheBuildsPlatform() {
        QFile record(":/wtevasm/version.txt");
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QByteArray text = record.readAll();
        QVERIFY(text.contains("\\FileDescription=wtevasm for Linux\n"));
        QVERIFY(text.contains("\\OriginalFilename=wtevasm\n"));
    }

    // Without a string, its control keeps the resource text or stays empty.
    void missingStrings_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("copyright");
        QTest::addColumn<QString>("special");
        QTest::newRow("no record") << QByteArray() << "Version"
                                   << ""
                                   << "";
        // The string table alone is not enough: without a Translation entry the product name is
        // not picked up.
        QTest::newRow("no translation") << QByteArray("\\StringFileInfo\\040904E4\\ProductName=x\n") << "Version"
                                        << ""
                                        << "";
        QTest::newRow("no version") << QByteArray(
                                           "\\VarFileInfo\\Translation=0x04E40409\n"
                                           "\\StringFileInfo\\040904E4\\ProductName=x\n")
                                    << "Version"
                                    << ""
                                    << "";
        QTest::newRow("other translation")
            << QByteArray(
                   "\\VarFileInfo\\Translation=0x04B00407\n"
                   "\\StringFileInfo\\040904E4\\ProductName=x\n\\StringFileInfo\\040904E4\\ProductVersion=2\n"
                   "\\StringFileInfo\\040704b0\\LegalCopyright=(C) us\n")
            << "Version"
            << "(C) us"
            << "";
        // Here 0x04E40409 leads to 040904E4, where name and version are both present and join to
        // "p Version 2.0".
        QTest::newRow("special build")
            << QByteArray(
                   "\\VarFileInfo\\Translation=0x04E40409\n\\StringFileInfo\\040904E4\\ProductName=p\n"
                   "\\StringFileInfo\\040904E4\\ProductVersion=2.0\n"
                   "\\StringFileInfo\\040904E4\\SpecialBuild=test build\n")
            << "p Version 2.0"
            << ""
            << "test build";
    }
    void missingStrings() {
        QFETCH(QByteArray, record);
        QFETCH(QString, version);
        QFETCH(QString, copyright);
        QFETCH(QString, special);
        QTemporaryDir dir;
        QFile file(dir.filePath("record"));
        // An empty record leaves the file uncreated, so that row tests a path with nothing behind
        // it, not an empty file.
        if (!record.isEmpty()) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(record);
            file.close();
        }
        wtev::wtevasmAboutDlg dialog(nullptr, wtev::ProjectRCVersion(file.fileName()));
        QCOMPARE(dialog.control(22001)->text(), version);
        QCOMPARE(dialog.control(22002)->text(), copyright);
        QCOMPARE(dialog.control(22003)->text(), special);
    }
};

// Widgets need a QApplication, which this macro sets up. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
