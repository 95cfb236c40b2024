// Syntax colours: one table of formats per class for a light and a dark base, applied to
// the spans the editor service finds in each line.
#include "highlighter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include "analysis.h"

namespace wtev {

namespace {

using tev::editor::token_class;

struct colour_row {
    token_class cls;
    QRgb light;  // on a light base
    QRgb dark;   // on a dark base
    bool bold;
    bool italic;
};

// Identifiers and operators keep the editor's own text colour.
constexpr colour_row kColours[] = {
    {token_class::mnemonic, 0x0000b4, 0x6cb2ff, true, false},
    {token_class::directive, 0x8b008b, 0xe08be0, false, false},
    {token_class::register_name, 0x006868, 0x4fd1c5, false, false},
    {token_class::number, 0x9c3d00, 0xf0a060, false, false},
    {token_class::string, 0x006e00, 0x8fd18f, false, false},
    {token_class::character, 0x006e00, 0x8fd18f, false, false},
    {token_class::comment, 0x6b6b6b, 0x9c9c9c, false, true},
    {token_class::label, 0x800000, 0xff9090, true, false},
    {token_class::macro_parameter, 0xa84b00, 0xffc66d, false, false},
    {token_class::macro, 0x6a4800, 0xd9b870, true, false},
    {token_class::function, 0x00508c, 0x80c8ff, false, false},
    {token_class::invalid, 0xcc0000, 0xff6b6b, false, false},
};

}  // namespace

std::array<QTextCharFormat, size_t(token_class::invalid) + 1> source_highlighter::formats_for(bool dark) {
    std::array<QTextCharFormat, size_t(token_class::invalid) + 1> formats;
    for (const colour_row& row : kColours) {
        QTextCharFormat& f = formats[static_cast<size_t>(row.cls)];
        f.setForeground(QColor::fromRgb(dark ? row.dark : row.light));
        if (row.bold) f.setFontWeight(QFont::Bold);
        if (row.italic) f.setFontItalic(true);
    }
    return formats;
}

source_highlighter::source_highlighter(QTextDocument& doc, const QPalette& palette)
    : QSyntaxHighlighter(&doc), formats_(formats_for(palette.color(QPalette::Base).lightness() < 128)) {
    names_timer_.setSingleShot(true);
    connect(&names_timer_, &QTimer::timeout, this, &source_highlighter::learn_names);
    connect(&doc, &QTextDocument::contentsChanged, this, [this] {
        if (in_project_) names_timer_.start(kNamesDelayMs);
    });
}

source_highlighter::~source_highlighter() {
    // The base class detaches from the document, which reports a change: by then
    // this object's part is gone, so it must hear nothing more.
    if (document()) disconnect(document(), nullptr, this, nullptr);
}

void source_highlighter::set_project(const QString& path) {
    path_ = path;
    in_project_ = true;
    names_timer_.start(0);
}

void source_highlighter::learn_names() {
    // A document never saved stands in the current directory under a name of its own.
    const QFileInfo main(path_.isEmpty() ? QDir::current().filePath(QStringLiteral("untitled.asm")) : path_);
    tev::editor::project_input project;
    project.main_source = QFile::encodeName(main.fileName()).toStdString();
    project.working_directory = QFile::encodeName(main.absolutePath()).toStdString();
    project.buffers[tev::editor::clean_path(project.main_source, project.working_directory)] =
        document()->toPlainText().toStdString();
    set_names(tev::editor::analyze(project)->names());
}

void source_highlighter::set_names(tev::editor::known_names names) {
    if (names.registers == names_.registers && names.macros == names_.macros) return;
    names_ = std::move(names);
    rehighlight();
}

void source_highlighter::highlightBlock(const QString& text) {
    // The spans count bytes of the line as the file holds it; outside ASCII they are mapped
    // back to the characters of the editor.
    bytes_ = text.toUtf8();
    const bool ascii = bytes_.size() == text.size();
    if (!ascii) {
        char_at_.assign(size_t(bytes_.size()) + 1, 0);
        qsizetype b = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            const int width = c < 0x80                    ? 1
                              : c < 0x800                 ? 2
                              : QChar::isHighSurrogate(c) ? 4
                              : QChar::isLowSurrogate(c)  ? 0
                                                          : 3;
            for (int k = 0; k < width && b < bytes_.size(); ++k) char_at_[size_t(b++)] = int(i);
        }
        char_at_[size_t(bytes_.size())] = int(text.size());
    }
    auto at = [&](uint32_t byte) { return ascii ? int(byte) : char_at_[std::min<size_t>(byte, bytes_.size())]; };
    tev::editor::classify_line(std::string_view(bytes_.constData(), size_t(bytes_.size())), spans_, &names_);
    for (const tev::editor::token_span& span : spans_) {
        const QTextCharFormat& f = format_of(span.cls);
        if (f.isEmpty()) continue;
        const int from = at(span.start);
        setFormat(from, at(span.start + span.length) - from, f);
    }
}

}  // namespace wtev
