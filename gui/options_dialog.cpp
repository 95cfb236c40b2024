// The options dialog, laid out from its control rows in dialog units.
#include "options_dialog.h"

#include <strings.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "settings.h"

namespace wtev {

namespace {

// The constructor's switch turns each kind into a widget; both button kinds become push buttons,
// but only the default one answers Enter from elsewhere in the dialog.
enum control_kind { DEFAULT_BUTTON, BUTTON, EDIT, STATIC, RADIO, GROUP, CHECK };

// An id of -1 marks a control that is not looked up by number.
struct control_row {
    int id;
    control_kind kind;
    const char* text;
    int x, y, w, h;  // dialog units
};

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Widgets are created in row order, which also sets the Tab order and the initial stacking, so
// moving a row changes both.
constexpr control_row kControls[] = {
    {IDOK, DEFAULT_BUTTON, "OK", 155, 16, 50, 14},
    {IDCANCEL, BUTTON, "Cancel", 155, 37, 50, 14},
    {IDC_LIST_EXTENSION, EDIT, "", 10, 10, 30, 12},
    {IDC_ROM_EXTENSION, EDIT, "", 10, 30, 30, 12},
    {-1, STATIC, "List-file extension", 45, 12, 70, 9},
    {-1, STATIC, "Output-file extension", 45, 32, 80, 9},
    {IDC_GENERIC, RADIO, "Generic format", 20, 61, 77, 12},
    {IDC_INTEL, RADIO, "Intel Intellec 8/MDS", 20, 87, 78, 12},
    {IDC_MOTOROLA, RADIO, "Motorola S-record", 20, 74, 76, 12},
    {-1, GROUP, "Output file format", 10, 50, 92, 54},
    {IDC_WRAP, CHECK, "Wrap relative jumps", 11, 109, 78, 12},
    {IDC_AUTO_ASM, CHECK, "Save before assemble", 107, 109, 86, 12},
    {IDC_CLOSE_ALL, CHECK, "Close all windows before exit", 11, 123, 105, 12},
};

constexpr int kWidth = 217;
constexpr int kHeight = 138;
// Applied when the settings are saved; the edit fields themselves accept longer text.
constexpr int kExtensionChars = 3;

// Ignores case; an empty or unknown value counts as no.
bool is_yes(const std::string& value) {
    return strcasecmp(value.c_str(), "yes") == 0;
}

}  // namespace

tevOptionsDlg::tevOptionsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("wTEVasm Options"));
    // Dialog units: a quarter of the average character width, an eighth of the character height.
    const QFontMetrics fm(font());
    // Averages the 52 letters, then takes a quarter. If they measure 364 pixels together, a unit
    // is 1.75 pixels and x = 155 lands at 271.
    const double unit_x =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0 / 4.0;
    const double unit_y = fm.height() / 8.0;
    auto px = [](double units, double unit) { return static_cast<int>(units * unit + 0.5); };
    for (const control_row& row : kControls) {
        const QString text = QString::fromLatin1(row.text);
        QWidget* w = nullptr;
        switch (row.kind) {
            case DEFAULT_BUTTON:
            case BUTTON: {
                auto* button = new QPushButton(text, this);
                button->setDefault(row.kind == DEFAULT_BUTTON);
                button->setAutoDefault(row.kind == DEFAULT_BUTTON);
                // accept is virtual, so OK reaches the override that writes the settings, while
                // Cancel closes without writing.
                connect(button, &QPushButton::clicked, this, row.id == IDOK ? &QDialog::accept : &QDialog::reject);
                w = button;
                break;
            }
            case EDIT:
                w = new QLineEdit(this);
                break;
            case STATIC:
                w = new QLabel(text, this);
                break;
            case RADIO:
                w = new QRadioButton(text, this);
                break;
            case GROUP:
                w = new QGroupBox(text, this);
                break;
            case CHECK:
                w = new QCheckBox(text, this);
                break;
        }
        // This property is what control() searches by.
        w->setProperty("control_id", row.id);
        // Never smaller than the text needs, where the font is wider than the units assume.
        QSize hint = row.kind == GROUP ? QSize() : w->sizeHint();
        if (row.kind == EDIT) hint.setWidth(0);  // an edit field's hint is far wider than three characters
        w->setGeometry(px(row.x, unit_x), px(row.y, unit_y), std::max(px(row.w, unit_x), hint.width()),
                       std::max(px(row.h, unit_y), hint.height()));
        if (row.kind == GROUP) w->lower();  // under its radio buttons, which must take the clicks
    }
    // Each edit field is named by the text beside it.
    auto name_edit = [this](int id, const char* label) {
        // Matches on the label's text, so a wording changed in kControls must be changed in the
        // name_edit calls too. The id must be in the table, as the result of control() is used
        // unchecked.
        for (QLabel* l : findChildren<QLabel*>())
            if (l->text() == QLatin1String(label)) l->setBuddy(control(id));
        control(id)->setAccessibleName(QString::fromLatin1(label));
    };
    name_edit(IDC_LIST_EXTENSION, "List-file extension");
    name_edit(IDC_ROM_EXTENSION, "Output-file extension");
    // Measured after all controls are placed, since a wide font can push them past the nominal
    // size; six units of margin are then kept.
    setFixedSize(std::max(px(kWidth, unit_x), childrenRect().right() + px(6, unit_x)),
                 std::max(px(kHeight, unit_y), childrenRect().bottom() + px(6, unit_y)));
    // Comes last because it fills controls that must already exist.
    SetupWindow();
}

// A widget without the property reads as 0, so 0 must not be used as a control number. The labels
// and the group share -1, and a search for that would give only the first found.
QWidget* tevOptionsDlg::control(int id) const {
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property("control_id").toInt() == id) return w;
    return nullptr;
}

void tevOptionsDlg::SetupWindow() {
    static_cast<QLineEdit*>(control(IDC_LIST_EXTENSION))
        ->setText(QString::fromStdString(read_setting(setting::list_extension)));
    static_cast<QLineEdit*>(control(IDC_ROM_EXTENSION))
        ->setText(QString::fromStdString(read_setting(setting::rom_extension)));
    // Exact comparisons here, unlike the Assemble command's.
    const std::string format = read_setting(setting::file_format);
    // Anything but the two exact spellings selects Intel: a stored "generic" shows as Intel, and
    // pressing OK then writes "Intel-HEX".
    const int selected = format == "Generic" ? IDC_GENERIC : format == "Motorola-S" ? IDC_MOTOROLA : IDC_INTEL;
    // The radio buttons share the dialog as parent, so checking one clears the others.
    static_cast<QRadioButton*>(control(selected))->setChecked(true);
    static_cast<QCheckBox*>(control(IDC_WRAP))->setChecked(is_yes(read_setting(setting::wrap)));
    static_cast<QCheckBox*>(control(IDC_AUTO_ASM))->setChecked(is_yes(read_setting(setting::auto_asm)));
    static_cast<QCheckBox*>(control(IDC_CLOSE_ALL))->setChecked(is_yes(read_setting(setting::close_all)));
    control(IDC_LIST_EXTENSION)->setFocus();
}

void tevOptionsDlg::accept() {
    auto extension = [this](int id) {
        // Keeps the first three characters as typed: "list" is stored as "lis", and a leading dot
        // would count as one of the three.
        return static_cast<QLineEdit*>(control(id))->text().left(kExtensionChars).toStdString();
    };
    auto yes_no = [this](int id) {
        return std::string(static_cast<QCheckBox*>(control(id))->isChecked() ? "yes" : "no");
    };
    write_setting(setting::list_extension, extension(IDC_LIST_EXTENSION));
    write_setting(setting::rom_extension, extension(IDC_ROM_EXTENSION));
    // These strings must stay identical to the ones SetupWindow compares with, or the choice would
    // not be shown again. Intel is the fallback in both places.
    const char* format = static_cast<QRadioButton*>(control(IDC_GENERIC))->isChecked()    ? "Generic"
                         : static_cast<QRadioButton*>(control(IDC_MOTOROLA))->isChecked() ? "Motorola-S"
                                                                                          : "Intel-HEX";
    write_setting(setting::file_format, format);
    write_setting(setting::wrap, yes_no(IDC_WRAP));
    write_setting(setting::auto_asm, yes_no(IDC_AUTO_ASM));
    write_setting(setting::close_all, yes_no(IDC_CLOSE_ALL));
    // Closes the dialog with the Accepted result once all six keys have been written.
    QDialog::accept();
}

}  // namespace wtev
