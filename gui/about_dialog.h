// The about box and the version record it reads its texts from.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPixmap>
#include <cstdint>

class QLabel;

namespace wtev {

// Reads the version record embedded in the program: string values by name, in the
// string table of the record's first translation.
class ProjectRCVersion {
public:
    // The program's own record, or the record at resource_path.
    explicit ProjectRCVersion(const QString& resource_path = QStringLiteral(":/wtevasm/version.txt"));
    // Each returns whether the string exists and, if so, puts it into value.
    bool product_name(QString& value) const { return query("ProductName", value); }
    bool product_version(QString& value) const { return query("ProductVersion", value); }
    bool legal_copyright(QString& value) const { return query("LegalCopyright", value); }
    bool special_build(QString& value) const { return query("SpecialBuild", value); }

private:
    bool lookup(const QString& path, QString& value) const;
    bool query(const char* name, QString& value) const;
    QByteArray data_;  // empty when the program has no record
    uint32_t translation_ = 0;
};

// Dialog 22000: product and version, copyright line, special build, build date.
class wtevasmAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit wtevasmAboutDlg(QWidget* parent, const ProjectRCVersion& version = ProjectRCVersion());
    // The control with the given id (22001 to 22004).
    QLabel* control(int id) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap bitmap_;
};

}  // namespace wtev
