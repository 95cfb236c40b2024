// Searching an editor's text, and the dialog that asks what to find.
#include "find_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "message_box.h"

namespace wtev {

// Keeps one search for the whole program and runs it on whichever editor it is handed. The dialog
// fills its fields from that search in start() and copies them back in take_fields(), then emits
// find_requested without touching an editor itself. The receiver reads last_search(), so the
// fields must be stored before the signal goes out.
search_data& last_search() {
    static search_data data;
    return data;
}

bool find_next(QPlainTextEdit& view, const search_data& search) {
    // An empty text counts as not found, without a message.
    if (search.what.isEmpty()) return false;
    QTextDocument::FindFlags flags;
    if (search.match_case) flags |= QTextDocument::FindCaseSensitively;
    if (search.whole_word) flags |= QTextDocument::FindWholeWords;
    if (search.up) flags |= QTextDocument::FindBackward;
    // The search starts at the end of the selection, or at its start when going up, so a repeat
    // steps past the match selected before. In "ab ab" with the first ab selected, 0 to 2, the
    // next match is at 3. There is no wrapping round.
    QTextCursor found = view.document()->find(search.what, view.textCursor(), flags);
    if (found.isNull()) {
        show_message(&view, QStringLiteral("Cannot find \"%1\".").arg(search.what), QStringLiteral("wtevasm"),
                     QMessageBox::Warning, QMessageBox::Ok);
        return false;
    }
    view.setTextCursor(found);
    return true;
}

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Find"));
    what_ = new QLineEdit(this);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    label->setBuddy(what_);
    match_case_ = new QCheckBox(QStringLiteral("Match &case"), this);
    whole_word_ = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    // Having the group box as their common parent makes the two buttons exclude each other.
    up_ = new QRadioButton(QStringLiteral("&Up"), direction);
    down_ = new QRadioButton(QStringLiteral("&Down"), direction);
    auto* dir_layout = new QHBoxLayout(direction);
    dir_layout->addWidget(up_);
    dir_layout->addWidget(down_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::AcceptRole);
    find->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        take_fields();
        emit find_requested();
    });
    // Cancel only hides the dialog, so the same object can be started again.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    connect(what_, &QLineEdit::textChanged, find, [find](const QString& t) { find->setEnabled(!t.isEmpty()); });

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(what_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(match_case_);
    layout->addWidget(whole_word_);
    layout->addWidget(direction);
    layout->addWidget(buttons);
}

void FindDialog::start(const QString& selected) {
    const search_data& s = last_search();
    // A selection over several lines contains paragraph separators; the last search is then
    // offered instead.
    what_->setText(selected.isEmpty() || selected.contains(QChar::ParagraphSeparator) ? s.what : selected);
    what_->selectAll();
    match_case_->setChecked(s.match_case);
    whole_word_->setChecked(s.whole_word);
    (s.up ? up_ : down_)->setChecked(true);
    show();
    raise();
    activateWindow();
    what_->setFocus();
}

// Runs on Find Next alone, so Cancel leaves the last search as it was.
void FindDialog::take_fields() {
    search_data& s = last_search();
    s.what = what_->text();
    s.match_case = match_case_->isChecked();
    s.whole_word = whole_word_->isChecked();
    s.up = up_->isChecked();
}

}  // namespace wtev
