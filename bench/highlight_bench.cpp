// Benchmark: what one keystroke costs the syntax colours in an editor holding a source of
// 30,000 bytes, the largest file the editor opens. Each keystroke types one character into
// a line somewhere in the source; timed are the colouring of the lines it touched and the
// whole keystroke (the document's change, the colours and the line's layout). Prints the
// median, the 99th percentile and the worst of both, and the time of a full analysis of the
// project, which the editor runs after typing stops; exits 1 when a keystroke's colouring
// at the 99th percentile takes 2 ms or more.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "analysis.h"
#include "highlighter.h"

namespace {

constexpr int kSourceBytes = 30000;
constexpr int kKeystrokes = 2000;
constexpr double kLimitMs = 2.0;

// A source of our own kind: labels, instructions, constants, data, macro calls, comments.
QString source_of(int bytes) {
    QString text = QStringLiteral(".device ka4\n.def count = r20\n.macro pause\n        ldi r16, @0\n.endm\n");
    for (int i = 0;; ++i) {
        QString line;
        switch (i % 6) {
            case 0:
                line = QStringLiteral("loop%1:  ldi r16, 0x%2      ; count down from %1\n")
                           .arg(i)
                           .arg(i % 256, 2, 16, QLatin1Char('0'));
                break;
            case 1:
                line = QStringLiteral("        dec count\n");
                break;
            case 2:
                line = QStringLiteral(".equ LIMIT%1 = %1 * 2 + low(%1)\n").arg(i);
                break;
            case 3:
                line = QStringLiteral("        .db \"text %1\", 'a', $%2\n").arg(i).arg(i % 200, 0, 16);
                break;
            case 4:
                line = QStringLiteral("        pause %1\n").arg(i % 9);
                break;
            default:
                line = QStringLiteral("        brne loop%1\n").arg(i - 5);
                break;
        }
        if (text.size() + line.size() > bytes) break;
        text += line;
    }
    return text;
}

class timed_highlighter : public wtev::source_highlighter {
public:
    using source_highlighter::source_highlighter;
    qint64 nanoseconds = 0;
    long lines = 0;

protected:
    void highlightBlock(const QString& text) override {
        QElapsedTimer t;
        t.start();
        source_highlighter::highlightBlock(text);
        nanoseconds += t.nsecsElapsed();
        ++lines;
    }
};

struct summary {
    double median, p99, worst;
};

summary summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString source = source_of(kSourceBytes);

    QPlainTextEdit editor;
    editor.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.resize(900, 700);
    editor.setPlainText(source);
    auto* colours = new timed_highlighter(*editor.document(), editor.palette());
    editor.show();
    QApplication::processEvents();

    QElapsedTimer t;
    t.start();
    tev::editor::project_input project;
    project.main_source = "bench.asm";
    project.working_directory = "/nonexistent-bench-dir";
    project.buffers["/nonexistent-bench-dir/bench.asm"] = source.toStdString();
    const auto analysis = tev::editor::analyze(project);
    colours->set_names(analysis->names());
    const double analysis_ms = t.nsecsElapsed() / 1e6;

    std::vector<double> colouring, keystroke;
    long coloured_lines = 0;
    const int lines = editor.document()->blockCount();
    for (int k = 0; k < kKeystrokes; ++k) {
        const QTextBlock block = editor.document()->findBlockByNumber((k * 7919) % lines);
        QTextCursor c(block);
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, std::min(10, block.length() - 1));
        colours->nanoseconds = 0;
        const long before = colours->lines;
        t.restart();
        c.insertText(QStringLiteral("x"));
        coloured_lines += colours->lines - before;
        keystroke.push_back(t.nsecsElapsed() / 1e6);
        colouring.push_back(colours->nanoseconds / 1e6);
        c.deletePreviousChar();  // back to the same size, untimed
    }
    const summary col = summarise(colouring), key = summarise(keystroke);
    std::printf("source: %lld bytes, %d lines; %d keystrokes\n", static_cast<long long>(source.toUtf8().size()), lines,
                kKeystrokes);
    std::printf("lines coloured per keystroke: %.2f\n", double(coloured_lines) / kKeystrokes);
    std::printf("colouring per keystroke: median %.3f ms, 99%% %.3f ms, worst %.3f ms\n", col.median, col.p99,
                col.worst);
    std::printf("whole keystroke:         median %.3f ms, 99%% %.3f ms, worst %.3f ms\n", key.median, key.p99,
                key.worst);
    std::printf("analysis of the project (after typing stops): %.3f ms, %zu names\n", analysis_ms,
                analysis->names().registers.size() + analysis->names().macros.size());
    if (col.p99 >= kLimitMs) {
        std::printf("MISSED: a keystroke's colouring must stay under %.1f ms\n", kLimitMs);
        return 1;
    }
    std::printf("target met: colouring under %.1f ms\n", kLimitMs);
    return 0;
}
