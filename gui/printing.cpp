// Printing a view's lines page by page, with the margins and page rules of the editor.
#include "printing.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

#include "list_view.h"

namespace wtev {

namespace {

// Pairs an error with the sentence that print_error_text puts after the title.
struct error_row {
    PrintError error;
    const char* text;
};
constexpr std::array<error_row, 5> kPrintErrors = {{
    {PrintError::OutOfMemory, "Out of memory"},
    {PrintError::OutOfDisk, "Out of disk space"},
    {PrintError::Canceled, "Printing canceled"},
    {PrintError::Aborted, "Printing aborted in Print Manager"},
    {PrintError::Failed, "Error encountered during print"},
}};

// The job's progress, with the Cancel button that stops it between pages.
class PrintingDialog : public QDialog {
public:
    PrintingDialog(QWidget* parent, const QString& title, const QPrinter& printer) : QDialog(parent) {
        setWindowTitle("Printing");
        auto* layout = new QVBoxLayout(this);
        // An empty printer name is shown as PDF, and an empty output file name as the default
        // port.
        const QString device = printer.printerName().isEmpty() ? QString("PDF") : printer.printerName();
        const QString port = printer.outputFileName().isEmpty() ? QString("default") : printer.outputFileName();
        for (const QString& text :
             {QString("Now printing"), QString("'%1' on the").arg(title), QString("%1 on %2").arg(device, port)})
            layout->addWidget(new QLabel(text, this));
        page_ = new QLabel(this);
        // Hidden until show_page supplies the first page number.
        page_->hide();
        layout->addWidget(page_);
        auto* cancel = new QPushButton("Cancel", this);
        layout->addWidget(cancel);
        // The click only sets a flag; print looks at it before each page, so a page already being
        // drawn is finished.
        connect(cancel, &QPushButton::clicked, this, [this] { canceled = true; });
    }
    void show_page(int page, int pages) {
        page_->setText(QString("Now printing Page %1 of %2").arg(page).arg(pages));
        page_->show();
    }
    bool canceled = false;

private:
    QLabel* page_;
};

}  // namespace

// Returns the shared printer, creating it on first use. When the default printer's name has
// changed since it was taken up, the object is deleted and made anew, so its earlier settings are
// lost and references from former calls must not be kept.
QPrinter& application_printer(QPrinter*& printer) {
    // There is no notice of a change of the default printer here, so each use asks.
    static const QPrinter* known = nullptr;
    static QString made_for;
    const QString now = QPrinterInfo::defaultPrinterName();
    if (printer && printer == known && now != made_for) {
        delete printer;
        printer = nullptr;
    }
    if (!printer) printer = new QPrinter(QPrinter::HighResolution);
    // Remembers the pointer together with the default name of that moment, the pair the next call
    // compares with.
    if (printer != known) {
        known = printer;
        made_for = now;
    }
    return *printer;
}

// For "a.asm" and Canceled this gives "'a.asm' not printed. Printing canceled." Both arguments go
// in at once, so a %2 inside a title is not replaced. An error outside the table gives an empty
// string.
QString print_error_text(const QString& title, PrintError error) {
    for (const error_row& row : kPrintErrors) {
        if (row.error == error) return QString("'%1' not printed. %2.").arg(title, row.text);
    }
    return QString();
}

APXPrintOut::APXPrintOut(const QString& title, QPrinter& printer, QWidget* window, QStringList lines)
    : title_(title), printer_(printer), window_(window), lines_(std::move(lines)) {
    font_ = window_ ? window_->font() : QApplication::font();
    const QFontMetrics metrics(font_);
    // At least 1, because begin_printing divides by it.
    line_height_ = std::max(1, metrics.lineSpacing());
    char_width_ = std::max(1, metrics.maxWidth());
    // Printed text keeps its screen size in pixels; the page mapping scales it.
    font_.setPixelSize(QFontInfo(font_).pixelSize());
}

// Needs the font metrics from the constructor and must run before the first page, as it sets the
// line and page counts.
void APXPrintOut::begin_printing(QPainter& painter) {
    const QRect page = printer_.pageRect(QPrinter::DevicePixel).toRect();
    const int screen_x = window_ ? window_->logicalDpiX() : 96, screen_y = window_ ? window_->logicalDpiY() : 96;
    // The page's size at screen resolution: client coordinates land on the page.
    const int width = page.width() * screen_x / printer_.logicalDpiX();
    const int height = page.height() * screen_y / printer_.logicalDpiY();
    // Maps screen pixels onto device pixels: a page 4800 dots wide at 600 dpi becomes 4800 * 96 /
    // 600 = 768 units on a 96 dpi screen.
    painter.setViewport(0, 0, page.width(), page.height());
    painter.setWindow(0, 0, width, height);
    painter.setFont(font_);
    // A page too short for its margins holds zero lines, not a negative number. The page count
    // rounds up: at 60 lines a page, 120 lines need 2 pages and 121 need 3.
    lines_per_page_ = std::max(0, height / line_height_ - kPrintMarginLines);
    // Every line once, and no empty page after a text that fills its last page.
    pages_ = lines_per_page_ == 0 ? 0 : std::max<int>(1, (lines_.size() + lines_per_page_ - 1) / lines_per_page_);
}

void APXPrintOut::print_page(QPainter& painter, int page) {
    for (int i = 0; i < lines_per_page_; ++i) {
        // Pages count from 1, so with 60 lines a page, page 2 starts at index 60.
        const qsizetype index = static_cast<qsizetype>(lines_per_page_) * (page - 1) + i;
        if (index >= lines_.size() || lines_[index].size() >= kPrintLineBuffer) break;
        // The very wide cell and the flags below keep a long line from being wrapped or cut at the
        // cell; it runs on to the right.
        const QRect cell(kPrintLeftMargin * char_width_, (i + kPrintTopLines) * line_height_, 1 << 20, line_height_);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, expand_tabs(lines_[index]));
    }
}

// False means failed, canceled or declined in the print dialog; only the first two are reported.
bool APXPrintOut::print(QWidget* parent, bool prompt) {
    auto fail = [&](PrintError error) {
        if (report) report(print_error_text(title_, error));
        return false;
    };
    if (prompt) {
        QPrintDialog dialog(&printer_, parent);
        // A printout has no page range to choose.
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    // Set before the painter begins, since that starts the job under this name.
    printer_.setDocName(title_);
    QPainter painter;
    if (!painter.begin(&printer_)) return fail(PrintError::Failed);
    begin_printing(painter);
    PrintingDialog progress(parent, title_, printer_);
    progress.show();
    for (int page = 1; has_page(page); ++page) {
        progress.show_page(page, pages_);
        // Lets the dialog repaint and a click on Cancel arrive, as the loop otherwise never
        // returns to the event loop.
        QApplication::processEvents();
        if (progress.canceled) {
            printer_.abort();
            return fail(PrintError::Canceled);
        }
        // Beginning the painter has already opened the first page, so a new one is requested from
        // the second on.
        if (page > 1 && !printer_.newPage()) return fail(PrintError::Failed);
        print_page(painter, page);
    }
    // Ending the painter finishes the job, so an error that appears only then is still caught.
    if (!painter.end() || printer_.printerState() == QPrinter::Error) return fail(PrintError::Failed);
    return true;
}

}  // namespace wtev
