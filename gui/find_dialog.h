// The editors' Find dialog and the search they share.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace wtev {

struct search_data {
    QString what;
    bool match_case = false;
    bool whole_word = false;
    bool up = false;
};

// The last search of any editor; Find next repeats it.
search_data& last_search();

// Finds the next match from the caret (or the previous one when searching up) and
// selects it; otherwise reports "Cannot find" and leaves the caret. True when found.
bool find_next(QPlainTextEdit& view, const search_data& search);

// Modeless, one for the program; searches the editor that is current when Find next is pressed.
class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent);
    // Fills the fields from the last search and brings the dialog up.
    void start(const QString& selected);

signals:
    void find_requested();

private:
    void take_fields();
    QLineEdit* what_;
    QCheckBox* match_case_;
    QCheckBox* whole_word_;
    QRadioButton* up_;
    QRadioButton* down_;
};

}  // namespace wtev
