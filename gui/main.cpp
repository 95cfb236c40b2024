// wtevasm: the windowed editor and assembler. Creates the application, runs it, ends it.
#include <QApplication>
#include <QStringList>

#include "app.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wtevasm"));
    QApplication::setApplicationDisplayName(QStringLiteral("wtevasm"));
    wtev::wtevasmApp app;
    app.InitMainWindow();
    QStringList files = QApplication::arguments();
    files.removeFirst();
    app.open_files(files);
    return QApplication::exec();
}
