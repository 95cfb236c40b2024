// Printing to PDF: pages, the lines on each, margins, the long-line rule and print errors.
#include "printing.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Prints lines reading line1, line2 and so on to a PDF in a temporary folder, then reads the PDF
// back with pdftotext and pdfinfo to see which lines landed on which page. The page is sized in
// lines of the view's own font, so the expected counts do not depend on the font or screen
// resolution. Cancelling and failure are checked through the result of print and the texts handed
// to its report callback.
QString pdf_tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) qWarning("%s is missing: scripts/common.sh installs poppler-utils", name);
    return path;
}

// Waits for the tool to end and gives back only its standard output. A tool that cannot start
// yields an empty string, so the caller's comparison fails.
QString run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The numbers of the "line N" words on a page of the PDF.
QList<int> lines_on_page(const QString& pdf, int page) {
    // The same number as first and last page limits the output to that page, and the final dash
    // sends the text to standard output.
    const QString text =
        run(pdf_tool("pdftotext"), {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    QList<int> numbers;
    // The closing word boundary matters: "line5xxx" does not match, so padded lines are left out
    // of the result even when they are printed.
    static const QRegularExpression word("\\bline(\\d+)\\b");
    // Matches come in text order, so comparing with range() checks the order of the lines as well
    // as their presence.
    for (auto it = word.globalMatch(text); it.hasNext();) numbers << it.next().captured(1).toInt();
    return numbers;
}

// Both ends are included, and the list is empty when last is below first.
QList<int> range(int first, int last) {
    QList<int> out;
    for (int i = first; i <= last; ++i) out << i;
    return out;
}

}  // namespace

// Every test gets its own folder, view and printer from init, and cleanup frees them, so no page
// size or output name carries over.
class PrintingTest : public QObject {
    Q_OBJECT

    QPlainTextEdit* view = nullptr;
    QTemporaryDir* dir = nullptr;
    std::unique_ptr<QPrinter> printer;
    int line_height = 0, char_width = 0;

    // A page that holds `lines` lines of the view's font, and a bit.
    void set_page(double lines) {
        const double dpi = view->logicalDpiY();
        printer->setPageSize(QPageSize(QSizeF(400, lines * line_height * 72.0 / dpi), QPageSize::Point));
        // The printer's own margins are set to zero, so the margins found in the PDF come from the
        // printing code.
        printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    }
    QStringList numbered(int count) {
        QStringList lines;
        for (int i = 1; i <= count; ++i) lines << QString("line%1").arg(i);
        return lines;
    }

private slots:
    void init() {
        dir = new QTemporaryDir;
        view = new QPlainTextEdit;
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        const QFontMetrics metrics(view->font());
        // Both measures are in the view's screen pixels and must be scaled before they are
        // compared with positions in the PDF.
        line_height = metrics.lineSpacing();
        char_width = metrics.maxWidth();
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir->filePath("out.pdf"));
    }
    void cleanup() {
        // The printer goes before the folder, because its output file lies in there and the folder
        // is deleted with its object.
        printer.reset();
        delete view;
        delete dir;
        // Also catches a progress dialog left behind by print, since the view is already gone.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void pagesHoldTheLinesBelowTheMargins() {
        if (pdf_tool("pdftotext").isEmpty()) QFAIL("pdftotext is needed");
        // Seventy whole lines fit, and ten of them go to margins, which leaves the 60 checked
        // below. The extra half line keeps rounding from costing a line.
        set_page(70.5);
        wtev::APXPrintOut printout("PROG.ASM", *printer, view, numbered(130));
        QVERIFY(printout.print(nullptr, false));
        QCOMPARE(printout.lines_per_page(), 60);
        // 130 lines at 60 a page make two full pages and a third with 10.
        QCOMPARE(printout.page_count(), 3);
        const QString pdf = printer->outputFileName();
        // The line break in the pattern keeps 3 from matching the start of a larger number such as
        // 30.
        QVERIFY(run(pdf_tool("pdfinfo"), {pdf}).contains(QRegularExpression("Pages: +3\\n")));
        QCOMPARE(lines_on_page(pdf, 1), range(1, 60));
        QCOMPARE(lines_on_page(pdf, 2), range(61, 120));
        QCOMPARE(lines_on_page(pdf, 3), range(121, 130));

        // Six character widths on the left, five lines at the top, in screen units mapped to the page.
        const QString box = run(pdf_tool("pdftotext"), {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
        // The "<" after line1 keeps line10 and its like from matching. The two captures are the
        // left and top edges of the word in points.
        const QRegularExpressionMatch first =
            QRegularExpression("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>line1<").match(box);
        QVERIFY2(first.hasMatch(), qPrintable(box.left(600)));
        const double to_points = 72.0 / view->logicalDpiY();
        QVERIFY(qAbs(first.captured(1).toDouble() - 6 * char_width * to_points) < 2);
        // The top edge gets a whole line of slack, because a word's box need not start where its
        // line does.
        QVERIFY(qAbs(first.captured(2).toDouble() - 5 * line_height * to_points) < line_height * to_points);
    }

    // A text that fills its last page exactly gets no empty page after it.
    void fullLastPageIsTheLast() {
        set_page(70.5);
        // Exactly twice 60, the case where a page count rounded up carelessly would give three.
        wtev::APXPrintOut printout("PROG.ASM", *printer, view, numbered(120));
        QVERIFY(printout.print(nullptr, false));
        QCOMPARE(printout.page_count(), 2);
        QVERIFY(run(pdf_tool("pdfinfo"), {printer->outputFileName()}).contains(QRegularExpression("Pages: +2\\n")));
    }

    // A line too long for the line buffer ends its page; the next page goes on as usual.
    void longLineEndsItsPage() {
        set_page(70.5);
        QStringList lines = numbered(130);
        lines[4] = "line5" + QString(249, 'x');    // 254 characters: printed
        // Index 10 is the eleventh line: 6 characters and 294 more make 300.
        lines[10] = "line11" + QString(294, 'x');  // 300 characters: ends page 1
        wtev::APXPrintOut printout("PROG.ASM", *printer, view, lines);
        QVERIFY(printout.print(nullptr, false));
        QCOMPARE(printout.page_count(), 3);
        QCOMPARE(lines_on_page(printer->outputFileName(), 1), range(1, 4) << range(6, 10));
        QCOMPARE(lines_on_page(printer->outputFileName(), 2), range(61, 120));
    }

    // Cancel in the "Printing" dialog stops the job between pages.
    void cancelStopsTheJob() {
        set_page(70.5);
        QStringList reports;
        // 600 lines make ten pages, so there are page breaks left at which the cancel can be
        // noticed.
        wtev::APXPrintOut printout("PROG.ASM", *printer, view, numbered(600));
        printout.report = [&](const QString& text) { reports << text; };
        QStringList seen;
        // Must be queued before print, which does not return until the job ends. It fires when
        // print lets events through.
        QTimer::singleShot(0, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->windowTitle() != "Printing" || !w->isVisible()) continue;
                // The labels are gathered before the click, while the dialog is surely still open.
                for (QLabel* label : w->findChildren<QLabel*>()) seen << label->text();
                for (QPushButton* button : w->findChildren<QPushButton*>())
                    if (button->text() == "Cancel") button->click();
            }
        });
        QVERIFY(!printout.print(nullptr, false));
        // Comparing the whole list also proves that the cancel is reported once.
        QCOMPARE(reports, QStringList({"'PROG.ASM' not printed. Printing canceled."}));
        QVERIFY(seen.contains("Now printing"));
        QVERIFY(seen.contains("'PROG.ASM' on the"));
    }

    void errorsAreReported() {
        // The folder "missing" is never created, so the output file cannot be opened.
        printer->setOutputFileName(dir->filePath("missing/out.pdf"));
        QStringList reports;
        wtev::APXPrintOut printout("PROG.ASM", *printer, view, numbered(3));
        printout.report = [&](const QString& text) { reports << text; };
        QVERIFY(!printout.print(nullptr, false));
        QCOMPARE(reports, QStringList({"'PROG.ASM' not printed. Error encountered during print."}));
        // The wording is checked apart from a print job, with a name of its own.
        QCOMPARE(wtev::print_error_text("A", wtev::PrintError::Canceled),
                 QString("'A' not printed. Printing canceled."));
    }
};

QTEST_MAIN(PrintingTest)
#include "printing_test.moc"
