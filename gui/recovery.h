// Crash recovery: a copy of each changed document in a private folder, and the copies a
// wtevasm that ended without removing them left behind, offered back at the next start.
//
// A copy is one file "<16 hex digits>.copy", mode 0600, in a folder of mode 0700. It is
// UTF-8 text: a header of "key: value" lines, an empty line, then the document's text:
//
//     wtevasm recovery copy 1
//     path: /home/user/prog.asm      (empty for a document never saved; '%', control
//     title: prog.asm                 characters and DEL are written as %XX)
//     owner: 4711                     (process id of the writer, for people reading it)
//     written: 2026-12-30T21:05:03.250Z
//     length: 1234                    (bytes of text after the empty line)
//
// Each copy is written whole under a hidden temporary name and renamed over the last one.
// The writer holds an exclusive flock on the copy as long as it lives, so a copy whose
// lock can be taken belongs to a process that has ended; that lock, not the process id,
// decides whose a copy is, and taking it is how a starting wtevasm claims a copy.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QTextDocument;
class QWidget;

namespace wtev {

// $XDG_STATE_HOME/wtevasm/recovery when XDG_STATE_HOME is absolute, else
// ~/.local/state/wtevasm/recovery.
QString recovery_dir();

// A copy file held under its lock: the copy and its lock go together.
class held_copy {
public:
    held_copy() = default;
    held_copy(QString file, int fd) : file_(std::move(file)), fd_(fd) {}
    held_copy(held_copy&& other) noexcept;
    held_copy& operator=(held_copy&& other) noexcept;
    ~held_copy();  // lets the lock go, keeps the file
    const QString& file() const { return file_; }
    bool empty() const { return fd_ < 0; }
    // Deletes the file, then lets the lock go.
    void remove();

private:
    QString file_;
    int fd_ = -1;
};

// A copy left behind by a wtevasm that has ended, claimed by this one.
struct recovered_copy {
    QString path;   // the document's file; empty for one never saved
    QString title;  // the name its window had
    QDateTime written;
    QString text;
    held_copy copy;
};

struct recovery_scan {
    // Oldest first.
    std::vector<recovered_copy> copies;
    // Files of the folder that are no readable copy: left where they are.
    QStringList skipped;
};

// Claims every copy in dir whose writer has ended. Copies of running wtevasms are left
// alone and unreported; half-written temporaries of ended ones are deleted.
recovery_scan scan_recovery(const QString& dir);

// Keeps a copy of one document while it is changed: written once typing has stopped for
// delay_ms, removed when the document is saved or back to unchanged, and removed when the
// document goes (closed without saving, a normal exit). A crash leaves it behind.
// A child of the document, so it goes with it.
class document_recovery : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 3000;
    explicit document_recovery(QTextDocument& doc, QString dir = recovery_dir(), int delay_ms = kDelayMs);
    ~document_recovery() override;
    // The one of doc, or null.
    static document_recovery* of(const QTextDocument& doc);

    // The name the copy records; an existing copy is rewritten with it.
    void set_name(const QString& path, const QString& title);
    // The copy's file; empty while there is none.
    QString copy_file() const { return copy_.file(); }
    // Writes or removes the copy now, as the document stands.
    void update();
    // Takes over a recovered copy as this document's own, so that it is rewritten and
    // removed as the document's copy is and no later start offers it again.
    void adopt(held_copy copy);

private:
    bool write();
    QTextDocument& doc_;
    QString dir_;
    QString path_;
    QString title_;
    QTimer idle_;
    held_copy copy_;
};

// What start-up does with the copies found: a question with each one's name and time,
// Yes puts its text into the editor open returns (the file on disk is not written; the
// document is marked changed), No deletes the copy. open returns null when it cannot
// open one: that copy is kept for the next start. The skipped files are named in one message.
using open_for_recovery = std::function<QTextDocument*(const recovered_copy& copy)>;
void offer_recovered(QWidget* parent, recovery_scan scan, const open_for_recovery& open);

}  // namespace wtev
