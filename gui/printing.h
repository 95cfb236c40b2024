// Printing a view's lines page by page, with the margins and page rules of the editor.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;

namespace wtev {

// The application's printer, made on first need, and made anew when the system's
// default printer is no longer the one it was made for.
QPrinter& application_printer(QPrinter*& printer);

// The texts of the print errors, "'%s' not printed. %s.".
enum class PrintError { OutOfMemory, OutOfDisk, Canceled, Aborted, Failed };
QString print_error_text(const QString& title, PrintError error);

// Margins of a printed page: character widths on the left, lines at the top and
// lines at the top and bottom together.
constexpr int kPrintLeftMargin = 6;
constexpr int kPrintTopLines = 5;
constexpr int kPrintMarginLines = 10;
// A line this long or longer cannot be read for printing and ends its page.
constexpr int kPrintLineBuffer = 255;

// Prints the lines of one view: each page shows the lines of the page as the screen
// font lays them out, the page mapped to its size at screen resolution.
class APXPrintOut {
public:
    // window gives the screen resolution and the font; lines are what is printed.
    APXPrintOut(const QString& title, QPrinter& printer, QWidget* window, QStringList lines);

    // Lines that fit on a page below the margins; 0 when not even one does.
    int lines_per_page() const { return lines_per_page_; }
    // Pages of the printout, from begin_printing on.
    int page_count() const { return pages_; }
    bool has_page(int page) const { return page >= 1 && page <= pages_; }

    // Runs the print operation: the print dialog first when prompt is set, then every
    // page with the "Printing" dialog, whose Cancel stops the job. Errors are reported
    // through report; false when nothing was printed.
    bool print(QWidget* parent, bool prompt);
    std::function<void(const QString& text)> report;

private:
    void begin_printing(QPainter& painter);
    void print_page(QPainter& painter, int page);

    QString title_;
    QPrinter& printer_;
    QWidget* window_;
    QStringList lines_;
    QFont font_;
    int line_height_ = 1;
    int char_width_ = 1;
    int lines_per_page_ = 0;
    int pages_ = 0;
};

}  // namespace wtev
