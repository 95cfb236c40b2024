// Syntax colours: the format each token of a source line gets, names known from the
// project and learnt from its analysis, lines outside ASCII, colours on a light and a
// dark base, and that an edit colours its own line only.
#include "highlighter.h"

#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <optional>

#include "colour_contrast.h"

using namespace wtev;
using tev::editor::token_class;

namespace {

// Changes the Base role alone and leaves the rest of the palette at its defaults, so two
// highlighters built from it differ in nothing but the background they colour for.
QPalette palette_on(const QColor& base) {
    QPalette p;
    p.setColor(QPalette::Base, base);
    return p;
}

// The format the highlighter gave the characters [from, from + length) of block, by the
// name of its class: "plain" when left as they are, "mixed" when they differ. Classes may
// share a colour, so the one expected is tried first.
QString format_name(const QTextBlock& block, int from, int length, const source_highlighter& h,
                    const QString& expected) {
    // Stays unset until a character has been looked at, which keeps "nothing seen yet" apart from
    // "seen, with no format".
    std::optional<QTextCharFormat> seen;
    for (int i = from; i < from + length; ++i) {
        QTextCharFormat here;
        // A syntax highlighter puts its colours into the block layout's format ranges, not into
        // the document's own character formats, so they are read there. A character no range
        // covers keeps the empty format and counts as plain; where ranges overlap, the last one
        // wins.
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            if (i >= r.start && i < r.start + r.length) here = r.format;
        if (seen && *seen != here) return "mixed";
        seen = here;
    }
    if (!seen || seen->isEmpty()) return "plain";
    QStringList names;
    // Walks the classes by number, which relies on them running from 0 with invalid as the last. A
    // class added after invalid would never be named here.
    for (int c = 0; c <= int(token_class::invalid); ++c)
        if (h.format_of(token_class(c)) == *seen) names << tev::editor::token_class_name(token_class(c));
    if (names.contains(expected)) return expected;
    // A "?" means the characters have a format that belongs to no class. The first of several
    // names serves to make a failed comparison readable, since the expected name was not among
    // them.
    return names.isEmpty() ? "?" : names.front();
}

// Counts how many blocks Qt asks to have coloured, and passes each on to the real highlighter so
// the colours can still be checked.
class counting_highlighter : public source_highlighter {
public:
    using source_highlighter::source_highlighter;
    int lines = 0;

protected:
    void highlightBlock(const QString& text) override {
        ++lines;
        source_highlighter::highlightBlock(text);
    }
};

}  // namespace

class HighlighterTest : public QObject {
    Q_OBJECT

private slots:
    void tokens_data() {
        // Rows must stream their values in the order of these columns, and tokens() fetches them
        // by these names and types.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("registers");  // .def aliases known from the project
        QTest::addColumn<QStringList>("macros");
        QTest::addColumn<QStringList>("tokens");  // "text=format", left to right
        QTest::newRow("instruction") << "start:  ldi r16, 0x1F ; load it" << QStringList() << QStringList()
                                     << QStringList{"start=label", ":=plain",     "ldi=mnemonic",     "r16=register",
                                                    ",=plain",     "0x1F=number", "; load it=comment"};
        QTest::newRow("upper case") << "  LDI R16, $ff" << QStringList() << QStringList()
                                    << QStringList{"LDI=mnemonic", "R16=register", "$ff=number"};
        // An unknown mnemonic stays plain, while an unknown directive is marked invalid in a later
        // row. The x is a register without being among the names handed in.
        QTest::newRow("unknown mnemonic")
            << "  foo r1, x" << QStringList() << QStringList() << QStringList{"foo=plain", "r1=register", "x=register"};
        QTest::newRow("directive and symbol") << ".equ LIMIT = 10" << QStringList() << QStringList()
                                              << QStringList{".equ=directive", "LIMIT=plain", "10=number"};
        QTest::newRow("unknown directive")
            << ".colour 3" << QStringList() << QStringList() << QStringList{".colour=invalid"};
        // No aliases are handed in, so temp gets its register colour from the .def on its own
        // line.
        QTest::newRow(".def name") << ".def temp = r17" << QStringList() << QStringList()
                                   << QStringList{".def=directive", "temp=register", "r17=register"};
        // This row and the next use the same line. The difference in temp's colour therefore comes
        // from the names given to set_names alone.
        QTest::newRow(".def alias used") << "  mov temp, r1" << QStringList{"temp"} << QStringList()
                                         << QStringList{"mov=mnemonic", "temp=register", "r1=register"};
        QTest::newRow("alias not known") << "  mov temp, r1" << QStringList() << QStringList()
                                         << QStringList{"mov=mnemonic", "temp=plain"};
        QTest::newRow("strings and characters")
            << "  .db \"Hi there\", 'x', 2" << QStringList() << QStringList()
            << QStringList{".db=directive", "\"Hi there\"=string", "'x'=character", "2=number"};
        // The assembler ends the statement at a ';' wherever it stands.
        QTest::newRow("';' in a string") << "  .db \"a;b\"" << QStringList() << QStringList()
                                         << QStringList{"\"a=string", ";b\"=comment"};
        QTest::newRow("macro parameters")
            << "  ldi @0, @9+1" << QStringList() << QStringList()
            << QStringList{"ldi=mnemonic", "@0=macro_parameter", "@9=macro_parameter", "+=plain", "1=number"};
        QTest::newRow("macro defined") << ".macro blink" << QStringList() << QStringList()
                                       << QStringList{".macro=directive", "blink=macro"};
        // The known name is "blink" and the line says "Blink": macro names are matched without
        // regard to case.
        QTest::newRow("macro called") << "  Blink 3" << QStringList() << QStringList{"blink"}
                                      << QStringList{"Blink=macro", "3=number"};
        QTest::newRow("function") << "  ldi r16, low(LIMIT)" << QStringList() << QStringList()
                                  << QStringList{"low=function", "(=plain", "LIMIT=plain"};
        // The whole line must have one single format. A register or string colour inside the
        // comment would come back as "mixed".
        QTest::newRow("comment only") << "; nop r1 \"x\"" << QStringList() << QStringList()
                                      << QStringList{"; nop r1 \"x\"=comment"};
        // Positions must count QString's UTF-16 units, not UTF-8 bytes. The string token takes 4
        // units but 7 bytes, so the 1 stands at position 12 and byte counting would put it at 15.
        QTest::newRow("outside ASCII") << "  .db \"\u00e9\u20ac\", 1 ; \u00fc ldi" << QStringList() << QStringList()
                                       << QStringList{".db=directive", "\"\u00e9\u20ac\"=string", "1=number",
                                                      "; \u00fc ldi=comment"};
    }

    void tokens() {
        QFETCH(QString, line);
        QFETCH(QStringList, registers);
        QFETCH(QStringList, macros);
        QFETCH(QStringList, tokens);
        QTextDocument doc;
        // Gives the document the layout class that QPlainTextEdit works with. The document is the
        // layout's parent and so deletes it.
        doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
        auto* h = new source_highlighter(doc, palette_on(Qt::white));
        doc.setPlainText(line);
        // Names learnt after the text was coloured colour it again.
        tev::editor::known_names names;
        for (const QString& r : registers) names.registers.insert(r.toStdString());
        for (const QString& m : macros) names.macros.insert(m.toStdString());
        // The formats are read below without the event loop running in between, so set_names must
        // have coloured the text again by the time it returns.
        h->set_names(names);
        int from = 0;
        for (const QString& token : tokens) {
            // Splits at the last '=', so a token's text may hold one itself: "0x1F=number" gives
            // the text "0x1F" and the format "number".
            const qsizetype eq = token.lastIndexOf('=');
            const QString text = token.left(eq);
            // Searches from the end of the previous token, so a row must list its tokens from left
            // to right. In "  foo r1, x" they are found at 2, 6 and 10. Text between them that a
            // row leaves out goes unchecked.
            const int at = int(line.indexOf(text, from));
            QVERIFY2(at >= 0, qPrintable(text));
            QCOMPARE(format_name(doc.firstBlock(), at, int(text.size()), *h, token.mid(eq + 1)), token.mid(eq + 1));
            from = at + int(text.size());
        }
    }

    void formats_follow_the_palette() {
        QTextDocument light_doc, dark_doc;
        // Both highlighters are declared after their documents and so are destroyed before them.
        const source_highlighter light(light_doc, palette_on(QColor(255, 255, 255)));
        const source_highlighter dark(dark_doc, palette_on(QColor(30, 30, 30)));
        for (int c = 0; c <= int(token_class::invalid); ++c) {
            const auto cls = token_class(c);
            // Identifiers and operators get no format at all, so they show in the editor's own
            // text colour and have no contrast of their own to measure.
            if (cls == token_class::identifier || cls == token_class::operator_) {
                QVERIFY(light.format_of(cls).isEmpty());
                continue;
            }
            const char* name = tev::editor::token_class_name(cls);
            QVERIFY2(light.format_of(cls) != dark.format_of(cls), name);
            // The colours made for a white base are also measured on a slightly yellow one, so
            // they need some margin beyond the base they were built for. The dark set below is
            // tested likewise on three bases.
            for (const QColor& base : {QColor(Qt::white), QColor(255, 255, 225)})
                QVERIFY2(wtev_test::contrast(light.format_of(cls).foreground().color(), base) >= 4.5, name);
            for (const QColor& base : {QColor(Qt::black), QColor(30, 30, 30), QColor(50, 50, 60)})
                QVERIFY2(wtev_test::contrast(dark.format_of(cls).foreground().color(), base) >= 4.5, name);
        }
    }

    // The project's .def aliases and macros, its includes' too, colour the document once
    // learnt, and again after an edit defines more.
    void names_come_from_the_project() {
        QTemporaryDir dir;
        QFile inc(dir.filePath("defs.inc"));
        QVERIFY(inc.open(QIODevice::WriteOnly));
        inc.write(".def counter = r18\n");
        // Closing writes the buffered text to disk, where the analysis has to find it.
        inc.close();
        QTextDocument doc;
        doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
        // The blocks count from 0: the .include is block 0, the call of pause block 3, "inc
        // counter" block 4 and "dec temp" block 5.
        doc.setPlainText(".include \"defs.inc\"\n.macro pause\n.endm\n  pause\n  inc counter\n  dec temp\n");
        auto* h = new source_highlighter(doc, palette_on(Qt::white));
        // prog.asm is never written to disk. Its path tells where defs.inc is to be looked for,
        // while the source text is the document's.
        h->set_project(dir.filePath("prog.asm"));
        const QTextBlock call = doc.findBlockByNumber(3), inc_line = doc.findBlockByNumber(4);
        // The names arrive while the event loop runs, so this waits for them. Once counter is
        // coloured, the checks after it can compare at once.
        QTRY_COMPARE(format_name(inc_line, 6, 7, *h, "register"), QString("register"));
        QCOMPARE(format_name(call, 2, 5, *h, "macro"), QString("macro"));
        QCOMPARE(format_name(doc.findBlockByNumber(5), 6, 4, *h, "register"), QString("plain"));
        // A new cursor stands at the start of the document, so the .def becomes block 0 and "dec
        // temp" moves from block 5 to block 6.
        QTextCursor(&doc).insertText(".def temp = r19\n");
        QTRY_COMPARE(format_name(doc.findBlockByNumber(6), 6, 4, *h, "register"), QString("register"));
    }

    // A keystroke colours its own line; the lines after it keep their colours untouched.
    void an_edit_colours_its_line_only() {
        QTextDocument doc;
        doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
        auto* h = new counting_highlighter(doc, palette_on(Qt::white));
        QString text;
        for (int i = 0; i < 200; ++i) text += QStringLiteral("l%1: ldi r16, %1 ; \"\n").arg(i);
        doc.setPlainText(text);
        // Setting the text coloured every line, so the count starts afresh before the keystroke.
        h->lines = 0;
        QTextCursor c(doc.findBlockByNumber(50));
        c.movePosition(QTextCursor::EndOfBlock);
        c.insertText("\"");  // closes the comment's quote: nothing beyond the line depends on it
        QCOMPARE(h->lines, 1);
        QCOMPARE(format_name(doc.findBlockByNumber(51), 0, 3, *h, "label"), QString("label"));
    }
};

QTEST_MAIN(HighlighterTest)
#include "highlighter_test.moc"
