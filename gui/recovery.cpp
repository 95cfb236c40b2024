// Crash recovery: writing, claiming and offering back the copies of changed documents.
#include "recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "message_box.h"

namespace wtev {

namespace {

// encode writes this as the first line and decode refuses bytes that start with any other. If it
// is changed, copies written before the change are no longer offered: scan_recovery lists them as
// skipped and leaves them on disk.
constexpr char kMagic[] = "wtevasm recovery copy 1";
// scan_recovery spells this suffix out again in its name pattern, so the two have to change
// together.
constexpr char kCopySuffix[] = ".copy";
constexpr char kTempSuffix[] = ".tmp";
// The editor holds 30,000 bytes; anything much larger is no copy of ours.
constexpr qint64 kMaxCopyBytes = 1 << 20;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The folder, made if missing; false when it is not a directory of this user's.
bool ensure_private_dir(const QString& dir) {
    // Only the parents come from mkpath. The folder itself is made by mkdir below, so that it has
    // mode 0700 from its first moment.
    QDir().mkpath(QFileInfo(dir).path());
    const QByteArray name = native(dir);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat does not follow a link, so a symbolic link under the folder's name is refused even
    // when it leads to a directory of this user's.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return (st.st_mode & 0777) == 0700 || ::chmod(name.constData(), 0700) == 0;
}

// Header values keep to one line: '%', control characters and DEL become %XX.
QByteArray escape(const QString& value) {
    // Working on UTF-8 bytes leaves letters beyond ASCII as they are. A newline (0x0a) gives "a",
    // padded to "0a", then "%0A"; a '%' gives "%25", which lets decode undo the escaping exactly.
    QByteArray out;
    for (char c : value.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '%' || b < 0x20 || b == 0x7f)
            out += '%' + QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    return out;
}

// The length is counted in UTF-8 bytes, not characters, since decode compares it with the bytes
// after the empty line. Only path and title need escaping; the text may hold anything, as nothing
// after the empty line is parsed.
QByteArray encode(const QString& path, const QString& title, const QString& text) {
    const QByteArray body = text.toUtf8();
    QByteArray out = kMagic;
    out += "\npath: " + escape(path);
    out += "\ntitle: " + escape(title);
    out += "\nowner: " + QByteArray::number(QCoreApplication::applicationPid());
    out += "\nwritten: " + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8();
    out += "\nlength: " + QByteArray::number(body.size());
    out += "\n\n" + body;
    return out;
}

std::optional<recovered_copy> decode(const QByteArray& bytes) {
    // The first empty line ends the header. Escaped values hold no newline, so it cannot come from
    // a path or title, and empty lines in the text come later.
    const qsizetype end = bytes.indexOf("\n\n");
    if (end < 0) return std::nullopt;
    const QList<QByteArray> lines = bytes.left(end).split('\n');
    if (lines.front() != kMagic) return std::nullopt;
    recovered_copy copy;
    bool have_path = false, have_title = false;
    // No body has this size, so a header without a length line is refused by the comparison at the
    // end.
    qint64 length = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(": ");
        // A header line without ": " or with nothing before it makes the whole copy unreadable.
        // Keys not tested below, such as owner, are passed over.
        if (colon <= 0) return std::nullopt;
        const QByteArray key = line.left(colon);
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(colon + 2)));
        if (key == "path") {
            copy.path = value;
            have_path = true;
        } else if (key == "title") {
            copy.title = value;
            have_title = true;
        } else if (key == "written") {
            copy.written = QDateTime::fromString(value, Qt::ISODateWithMs);
        } else if (key == "length") {
            bool ok = false;
            length = value.toLongLong(&ok);
            if (!ok) return std::nullopt;
        }
    }
    const QByteArray body = bytes.mid(end + 2);
    // A body shorter or longer than its recorded length is refused here, which catches a cut file.
    // An empty path passes, since a document never saved has one, but the path line itself must be
    // there.
    if (!have_path || !have_title || !copy.written.isValid() || length != body.size()) return std::nullopt;
    // Stateless makes a sequence cut off at the end of the body an error, instead of being held
    // back for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The assignment to a QString is what runs the decoding, so hasError has its answer only after
    // this line.
    copy.text = utf8.decode(body);
    if (utf8.hasError()) return std::nullopt;
    return copy;
}

bool write_all(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write may take fewer bytes than asked for; the loop goes on from where it stopped and
        // retries when a signal interrupts it.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

std::optional<QByteArray> read_all(int fd) {
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(buffer, n);
        // Tested after each block, so at most one buffer beyond the limit is held in memory. The
        // caller then counts the file as skipped.
        if (bytes.size() > kMaxCopyBytes) return std::nullopt;
    }
}

// True when the open file is still the one under the name: its writer did not replace or
// remove it between the opening and the lock.
bool still_named(int fd, const QByteArray& name, struct stat& st) {
    struct stat named {};
    // Device and inode together identify a file. st is filled on the way, and scan_recovery uses
    // it to test the file type without a second call.
    return ::fstat(fd, &st) == 0 && ::lstat(name.constData(), &named) == 0 && st.st_dev == named.st_dev &&
           st.st_ino == named.st_ino;
}

// "/d/00000000000000ff.copy" gives "/d/.00000000000000ff.copy.tmp". Staying in the same folder
// keeps both names on one file system, which rename needs to replace the copy in one step.
QString temp_name_of(const QString& file) {
    const QFileInfo info(file);
    return info.path() + QLatin1String("/.") + info.fileName() + QLatin1String(kTempSuffix);
}

}  // namespace

QString recovery_dir() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base = QDir::isAbsolutePath(state) ? state : QDir::homePath() + QLatin1String("/.local/state");
    return base + QLatin1String("/wtevasm/recovery");
}

held_copy::held_copy(held_copy&& other) noexcept : file_(std::move(other.file_)), fd_(other.fd_) {
    // empty() goes by the descriptor alone, so this makes the source empty and keeps its
    // destructor from closing a descriptor it no longer owns.
    other.fd_ = -1;
}

held_copy& held_copy::operator=(held_copy&& other) noexcept {
    if (this == &other) return *this;
    // Lets go of the lock held so far but leaves that file on disk; a caller that wants it deleted
    // calls remove() first.
    if (fd_ >= 0) ::close(fd_);
    file_ = std::move(other.file_);
    fd_ = other.fd_;
    other.fd_ = -1;
    return *this;
}

held_copy::~held_copy() {
    if (fd_ >= 0) ::close(fd_);
}

void held_copy::remove() {
    // Makes a call on an empty object do nothing, which the callers in document_recovery rely on.
    if (fd_ < 0) return;
    // Deleted while still locked, so that no one claims it in between.
    ::unlink(native(file_).constData());
    ::close(fd_);
    fd_ = -1;
    file_.clear();
}

recovery_scan scan_recovery(const QString& dir) {
    recovery_scan scan;
    static const QRegularExpression copy_name(QStringLiteral("^[0-9a-f]{16}\\.copy$"));
    const QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // A temporary is a copy's name between "." and ".tmp". For ".00000000000000ff.copy.tmp",
        // 26 characters, mid takes 26 - 1 - 4 = 21 from the second on, "00000000000000ff.copy";
        // sizeof counts the closing zero byte, hence its own - 1.
        const bool temp = name.startsWith(QLatin1Char('.')) && name.endsWith(QLatin1String(kTempSuffix)) &&
                          copy_name.match(name.mid(1, name.size() - 1 - qsizetype(sizeof kTempSuffix - 1))).hasMatch();
        if (!temp && !copy_name.match(name).hasMatch()) {
            scan.skipped << name;
            continue;
        }
        const QByteArray file = native(dir + QLatin1Char('/') + name);
        // Not blocking on a pipe or a device that borrowed a copy's name.
        const int fd = ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (!temp) scan.skipped << name;
            continue;
        }
        // Locked: its wtevasm is still running (or another one has just claimed it).
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        struct stat st {};
        // Between open and flock the writer may have renamed a newer copy over this one or removed
        // it. The lock would then be on a file without that name, and going on would offer old
        // text.
        if (!still_named(fd, file, st)) {
            ::close(fd);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            if (!temp) scan.skipped << name;
            ::close(fd);
            continue;
        }
        if (temp) {
            // Half written when its writer ended; the copy before it is still whole.
            ::unlink(file.constData());
            ::close(fd);
            continue;
        }
        std::optional<QByteArray> bytes = read_all(fd);
        std::optional<recovered_copy> copy = bytes ? decode(*bytes) : std::nullopt;
        if (!copy) {
            scan.skipped << name;
            ::close(fd);
            continue;
        }
        // From here the held_copy owns the descriptor and its lock, so this path, unlike the
        // others, does not close it.
        copy->copy = held_copy(QString::fromLocal8Bit(file), fd);
        scan.copies.push_back(std::move(*copy));
    }
    // entryList sorted by name, and the stable sort keeps that order for copies with the same
    // time.
    std::stable_sort(scan.copies.begin(), scan.copies.end(),
                     [](const recovered_copy& a, const recovered_copy& b) { return a.written < b.written; });
    return scan;
}

// Being a child of doc, this object is destroyed in the QObject part of the document's destructor.
// The QTextDocument part is gone by then, so the destructor here must not use doc_.
document_recovery::document_recovery(QTextDocument& doc, QString dir, int delay_ms)
    : QObject(&doc), doc_(doc), dir_(std::move(dir)) {
    idle_.setSingleShot(true);
    idle_.setInterval(delay_ms);
    connect(&idle_, &QTimer::timeout, this, &document_recovery::update);
    // Each change starts the wait afresh: with 3000 ms, changes at 0, 2000 and 4000 ms lead to one
    // write at 7000 ms.
    connect(&doc, &QTextDocument::contentsChanged, this, [this] {
        if (doc_.isModified()) idle_.start();
    });
    connect(&doc, &QTextDocument::modificationChanged, this, [this](bool changed) {
        if (changed) return;
        idle_.stop();
        copy_.remove();
    });
}

document_recovery::~document_recovery() {
    copy_.remove();
}

document_recovery* document_recovery::of(const QTextDocument& doc) {
    return doc.findChild<document_recovery*>(QString(), Qt::FindDirectChildrenOnly);
}

void document_recovery::set_name(const QString& path, const QString& title) {
    path_ = path;
    title_ = title;
    // Without a copy the new name is only remembered and goes into the next one written.
    if (!copy_.empty()) write();
}

void document_recovery::update() {
    // A direct call does the work the timer was waiting to do, so the pending run is dropped.
    idle_.stop();
    if (!doc_.isModified()) {
        copy_.remove();
        return;
    }
    write();
}

// The document must already hold the recovered text and be marked changed, because update()
// removes the copy of an unchanged document. A document that has a copy of its own keeps that one,
// and the recovered file is deleted.
void document_recovery::adopt(held_copy copy) {
    if (copy_.empty())
        copy_ = std::move(copy);
    else
        copy.remove();
    update();
}

// On failure copy_ is not touched, so the last complete copy stays on disk under its lock.
bool document_recovery::write() {
    if (!ensure_private_dir(dir_)) {
        // Said once: the editor works on, only without its safety net.
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "wtevasm: no recovery copies: %s is not a private folder of yours\n",
                         qPrintable(dir_));
        told = true;
        return false;
    }
    // The first write picks a random 64-bit name, padded so that 255 becomes
    // "00000000000000ff.copy", the form scan_recovery looks for. Later writes, and those after
    // adopt(), keep the name.
    const QString file =
        copy_.empty()
            ? dir_ + QLatin1Char('/') +
                  QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, QLatin1Char('0')) +
                  QLatin1String(kCopySuffix)
            : copy_.file();
    const QByteArray temp = native(temp_name_of(file));
    int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier attempt of this document's that failed half way.
        ::unlink(temp.constData());
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0) return false;
    // Locked before it has its name, so that it is never seen unlocked while this process lives.
    const bool written = ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         write_all(fd, encode(path_, title_, doc_.toPlainText())) && ::fdatasync(fd) == 0 &&
                         ::rename(temp.constData(), native(file).constData()) == 0;
    // The chain above stops at its first failure. The data is synced before the rename, so the
    // copy's name never moves to text that has not reached the disk.
    if (!written) {
        ::unlink(temp.constData());
        ::close(fd);
        return false;
    }
    // Closes the descriptor of the copy just replaced. The new file was locked before the rename,
    // so the name had a locked file behind it throughout.
    copy_ = held_copy(file, fd);
    return true;
}

// scan is taken by value: copies neither adopted nor removed lose their lock when it is destroyed
// on return, and their files stay for a later start.
void offer_recovered(QWidget* parent, recovery_scan scan, const open_for_recovery& open) {
    if (!scan.skipped.isEmpty())
        show_message(parent,
                     QStringLiteral("These files in the recovery folder\n%1\nare no copies of unsaved documents "
                                    "and were left as they are:\n%2")
                         .arg(recovery_dir(), scan.skipped.join(QLatin1Char('\n'))),
                     QStringLiteral("wtevasm"), QMessageBox::Warning, QMessageBox::Ok);
    for (recovered_copy& copy : scan.copies) {
        const QString name = !copy.path.isEmpty()    ? copy.path
                             : !copy.title.isEmpty() ? copy.title
                                                     : QFileInfo(copy.copy.file()).fileName();
        const QString when = copy.written.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        const auto answer = show_message(
            parent,
            QStringLiteral("wtevasm ended without saving the changes to\n%1\nA copy of them from %2 was kept.\n\n"
                           "Restore it in an editor? No deletes the copy.")
                .arg(name, when),
            QStringLiteral("wtevasm"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
        // Every answer but Yes deletes the copy for good.
        if (answer != QMessageBox::Yes) {
            copy.copy.remove();
            continue;
        }
        QTextDocument* doc = open(copy);
        if (!doc) continue;
        // One step of undo takes the editor back to the file as it is on disk.
        QTextCursor cursor(doc);
        cursor.select(QTextCursor::Document);
        cursor.insertText(copy.text);
        // adopt() needs the mark, even if inserting the text did not set it, for instance with an
        // empty text in an empty document.
        doc->setModified(true);
        if (document_recovery* recovery = document_recovery::of(*doc)) recovery->adopt(std::move(copy.copy));
    }
}

}  // namespace wtev
