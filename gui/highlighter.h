// Syntax colours of a source document, line by line from the editor service's token
// classes, so that what is coloured is what the assembler reads.
#pragma once

#include <QByteArray>
#include <QPalette>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTimer>
#include <array>
#include <vector>

#include "token_classes.h"

namespace wtev {

class source_highlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Colours chosen for the lightness of palette's base.
    source_highlighter(QTextDocument& doc, const QPalette& palette);
    ~source_highlighter() override;

    // The format a token of cls gets; an empty one leaves the editor's own colours.
    const QTextCharFormat& format_of(tev::editor::token_class cls) const { return formats_[static_cast<size_t>(cls)]; }
    // .def aliases and macro names known from the project: the lines are coloured again
    // when they change.
    void set_names(tev::editor::known_names names);
    // Learns the names from an analysis of the project whose main source is the document,
    // saved at path (empty: never saved), its includes read from disk: at once, and again
    // once typing has stopped for kNamesDelayMs.
    void set_project(const QString& path);
    static constexpr int kNamesDelayMs = 700;
    // The formats of the class table for a light or a dark base.
    static std::array<QTextCharFormat, size_t(tev::editor::token_class::invalid) + 1> formats_for(bool dark);

protected:
    void highlightBlock(const QString& text) override;

private:
    void learn_names();
    QString path_;
    bool in_project_ = false;
    QTimer names_timer_;
    std::array<QTextCharFormat, size_t(tev::editor::token_class::invalid) + 1> formats_;
    tev::editor::known_names names_;
    // Kept between lines so that a keystroke allocates nothing.
    std::vector<tev::editor::token_span> spans_;
    QByteArray bytes_;
    std::vector<int> char_at_;
};

}  // namespace wtev
