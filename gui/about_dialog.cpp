// The about box and the version record it reads its texts from.
#include "about_dialog.h"

#include <QBoxLayout>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <array>
#include <cstdio>

#include "session.h"

namespace wtev {

namespace {

// Controls of dialog 22000, as rows: the three lines in the frame beside the bitmap
// from top to bottom, then the bottom row from left to right.
enum ControlKind { FRAME_LINE, BOTTOM_LEFT, DEFAULT_BUTTON, BOTTOM_RIGHT };
// The id becomes the widget's object name, by which control() finds it; -1 leaves the widget
// unnamed.
struct control_row {
    int id;
    ControlKind kind;
    const char* text;
};
// The constructor uses control(22001) to control(22004) without a null test, so each of these ids
// must keep a row that is built as a label.
constexpr std::array<control_row, 6> kControls = {{
    {-1, FRAME_LINE, "TEV Assembler for " WTEVASM_PLATFORM},
    {22001, FRAME_LINE, "Version"},
    {22002, FRAME_LINE, ""},
    {22004, BOTTOM_LEFT, ""},
    {1, DEFAULT_BUTTON, "OK"},
    {22003, BOTTOM_RIGHT, ""},
}};
// Most characters kept of a label text made from the version record.
constexpr int kTextLimit = 255;
// Both the grid's margin and the painting position, so that the bitmap lands on the space reserved
// for it.
constexpr int kBitmapAt = 10;

}  // namespace

// Loads the whole record, then its translation, which every later query needs for its path. If
// either cannot be read, data_ stays or becomes empty and each query returns false.
ProjectRCVersion::ProjectRCVersion(const QString& resource_path) {
    QFile record(resource_path);
    if (!record.open(QIODevice::ReadOnly)) return;
    data_ = record.readAll();
    QString translation;
    bool ok = false;
    // Base 0 lets the number carry a 0x prefix. A missing key leaves ok false, so it ends the same
    // way as a malformed number.
    if (lookup("\\VarFileInfo\\Translation", translation)) translation_ = translation.toUInt(&ok, 0);
    if (!ok) {
        data_.clear();
        return;
    }
    // Stored as language then code page, read as one number: swap the halves.
    translation_ = (translation_ << 16) | (translation_ >> 16);
}

// Scans "path=value" lines and takes the first match; value is left untouched when there is none.
bool ProjectRCVersion::lookup(const QString& path, QString& value) const {
    for (const QByteArray& line : data_.split('\n')) {
        // Only the first '=' separates, so a value may contain others.
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        if (QString::fromUtf8(line.left(eq)).compare(path, Qt::CaseInsensitive) != 0) continue;
        value = QString::fromUtf8(line.mid(eq + 1));
        return true;
    }
    return false;
}

bool ProjectRCVersion::query(const char* name, QString& value) const {
    if (data_.isEmpty()) return false;
    char path[128];
    // For example, a stored 0x04b00409 has become 0x040904b0 by now, and ProductName is looked up
    // as \StringFileInfo\040904b0\ProductName.
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%08lx\\%s", static_cast<unsigned long>(translation_), name);
    return lookup(QString::fromLatin1(path), value);
}

wtevasmAboutDlg::wtevasmAboutDlg(QWidget* parent, const ProjectRCVersion& version) : QDialog(parent) {
    setWindowTitle("About wtevasm");
    setObjectName("22000");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    bitmap_ = QPixmap(":/wtevasm/about.png");

    // Laid out rather than placed, so no text is cut whatever the font.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(kBitmapAt, kBitmapAt, kBitmapAt, kBitmapAt);
    // An empty cell the size of the bitmap, with a gap before the frame; paintEvent draws into it.
    grid->addItem(
        new QSpacerItem(bitmap_.width() + kBitmapAt, bitmap_.height(), QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 0);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setForegroundRole(QPalette::Mid);
    auto* lines = new QVBoxLayout(frame);
    grid->addWidget(frame, 0, 1);
    auto* bottom = new QHBoxLayout;
    grid->addLayout(bottom, 1, 0, 1, 2);
    for (const control_row& row : kControls) {
        QWidget* widget = nullptr;
        if (row.kind == DEFAULT_BUTTON) {
            auto* button = new QPushButton(row.text, this);
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
            widget = button;
        } else {
            auto* label = new QLabel(row.text, this);
            label->setAlignment((row.kind == BOTTOM_RIGHT ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
            widget = label;
        }
        if (row.id != -1) widget->setObjectName(QString::number(row.id));
        if (row.kind == FRAME_LINE) {
            lines->addWidget(widget);
            continue;
        }
        // The labels share the spare width, while the button keeps its own.
        bottom->addWidget(widget, row.kind == DEFAULT_BUTTON ? 0 : 1);
    }
    // The dialog follows its layout's size hint, so it still grows to fit the texts set below.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    QString name, number, text;
    // Both strings are needed; without either, the line keeps its text from kControls.
    if (version.product_name(name) && version.product_version(number)) {
        // The label's own text becomes the middle word: name "X" and number "1.2" give "X Version
        // 1.2". It must be read before setText replaces it.
        const QString resource_text = control(22001)->text().left(128);
        control(22001)->setText(QString("%1 %2 %3").arg(name, resource_text, number).left(kTextLimit));
    }
    if (version.legal_copyright(text)) control(22002)->setText(text.left(kTextLimit));
    if (version.special_build(text)) control(22003)->setText(text.left(kTextLimit));
    control(22004)->setText(QString("%1 %2").arg(tev::io_build_date(), tev::io_build_time()));
    // Painted, so a screen reader learns what it shows from the dialog's description.
    setAccessibleDescription(control(22001)->text());
}

// Null when no label bears the id, as for 1, which is a button.
QLabel* wtevasmAboutDlg::control(int id) const {
    return findChild<QLabel*>(QString::number(id));
}

void wtevasmAboutDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(kBitmapAt, kBitmapAt, bitmap_);
}

}  // namespace wtev
