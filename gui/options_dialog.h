// The options dialog: the assembly and exit settings of the General section.
#pragma once

#include <QDialog>

namespace wtev {

// Dialog controls by number.
constexpr int IDC_GENERIC = 22006;
constexpr int IDC_INTEL = 22007;
constexpr int IDC_MOTOROLA = 22008;
constexpr int IDC_WRAP = 22009;
constexpr int IDC_LIST_EXTENSION = 22010;
constexpr int IDC_ROM_EXTENSION = 22011;
constexpr int IDC_AUTO_ASM = 22012;
constexpr int IDC_CLOSE_ALL = 22013;

class tevOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit tevOptionsDlg(QWidget* parent);
    // The control with that number (its "control_id" property), or null.
    QWidget* control(int id) const;

    // Writes all six keys from the controls and closes the dialog.
    void accept() override;

private:
    void SetupWindow();
};

}  // namespace wtev
