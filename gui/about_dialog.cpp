// The about box and the version record it reads its texts from.
#include "about_dialog.h"

#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <array>
#include <cstdio>

#include "session.h"

namespace wtev {

namespace {

// Controls of dialog 22000 in dialog units, as rows.
enum ControlKind { TEXT_LEFT, TEXT_RIGHT, DEFAULT_BUTTON, GRAY_FRAME };
struct control_row {
    int id;
    ControlKind kind;
    const char* text;
    int x, y, width, height;
};
constexpr std::array<control_row, 7> kControls = {{
    {22001, TEXT_LEFT, "Version", 95, 24, 119, 8},
    {-1, TEXT_LEFT, "TEV Assembler for Windows", 95, 12, 119, 8},
    {22002, TEXT_LEFT, "", 95, 36, 119, 8},
    {22003, TEXT_RIGHT, "", 152, 59, 66, 8},
    {1, DEFAULT_BUTTON, "OK", 91, 53, 40, 14},
    {22004, TEXT_LEFT, "", 3, 59, 75, 8},
    {-1, GRAY_FRAME, "", 90, 6, 128, 42},
}};
constexpr int kDialogWidth = 222, kDialogHeight = 71;
constexpr int kTextLimit = 255;

// Dialog units: a quarter of the average character width, an eighth of its height.
struct dialog_units {
    int cx, cy;
    QRect rect(int x, int y, int w, int h) const { return {x * cx / 4, y * cy / 8, w * cx / 4, h * cy / 8}; }
};

}  // namespace

ProjectRCVersion::ProjectRCVersion(const QString& resource_path) {
    QFile record(resource_path);
    if (!record.open(QIODevice::ReadOnly)) return;
    data_ = record.readAll();
    QString translation;
    bool ok = false;
    if (lookup("\\VarFileInfo\\Translation", translation)) translation_ = translation.toUInt(&ok, 0);
    if (!ok) {
        data_.clear();
        return;
    }
    // Stored as language then code page, read as one number: swap the halves.
    translation_ = (translation_ << 16) | (translation_ >> 16);
}

bool ProjectRCVersion::lookup(const QString& path, QString& value) const {
    for (const QByteArray& line : data_.split('\n')) {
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
    std::snprintf(path, sizeof path, "\\StringFileInfo\\%08lx\\%s", static_cast<unsigned long>(translation_), name);
    return lookup(QString::fromLatin1(path), value);
}

wtevasmAboutDlg::wtevasmAboutDlg(QWidget* parent, const ProjectRCVersion& version) : QDialog(parent) {
    setWindowTitle("About wtevasm");
    setObjectName("22000");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    const QFontMetrics metrics(font());
    const dialog_units du{metrics.averageCharWidth(), metrics.height()};
    setFixedSize(du.rect(0, 0, kDialogWidth, kDialogHeight).size());
    bitmap_ = QPixmap(":/wtevasm/about.png");

    for (const control_row& row : kControls) {
        const QRect where = du.rect(row.x, row.y, row.width, row.height);
        QWidget* widget = nullptr;
        switch (row.kind) {
        case DEFAULT_BUTTON: {
            auto* button = new QPushButton(row.text, this);
            button->setDefault(true);
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
            widget = button;
            break;
        }
        case GRAY_FRAME: {
            auto* frame = new QFrame(this);
            frame->setFrameShape(QFrame::Box);
            frame->setFrameShadow(QFrame::Plain);
            frame->setForegroundRole(QPalette::Mid);
            widget = frame;
            frame->lower();
            break;
        }
        default: {
            auto* label = new QLabel(row.text, this);
            label->setAlignment((row.kind == TEXT_RIGHT ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
            widget = label;
            break;
        }
        }
        if (row.id != -1) widget->setObjectName(QString::number(row.id));
        widget->setGeometry(where);
    }

    QString name, number, text;
    if (version.product_name(name) && version.product_version(number)) {
        const QString resource_text = control(22001)->text().left(128);
        control(22001)->setText(QString("%1 %2 %3").arg(name, resource_text, number).left(kTextLimit));
    }
    if (version.legal_copyright(text)) control(22002)->setText(text.left(kTextLimit));
    if (version.special_build(text)) control(22003)->setText(text.left(kTextLimit));
    control(22004)->setText(QString("%1 %2").arg(tev::io_build_date(), tev::io_build_time()));
    // Painted, so a screen reader learns what it shows from the dialog's description.
    setAccessibleDescription(control(22001)->text());
}

QLabel* wtevasmAboutDlg::control(int id) const { return findChild<QLabel*>(QString::number(id)); }

void wtevasmAboutDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(10, 10, bitmap_);
}

}  // namespace wtev
