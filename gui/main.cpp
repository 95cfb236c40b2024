// wtevasm: the windowed editor and assembler. Creates the application, runs it, ends it.
#include <QApplication>
#include <QFileInfo>
#include <QStringList>

#include "app.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    // No display name: the window system would add it to every caption ("ERROR — wtevasm").
    QApplication::setApplicationName(QStringLiteral("wtevasm"));
    // Named files are taken from where the program was started, before CurDir moves it.
    QStringList files;
    for (const QString& arg : QApplication::arguments().mid(1)) files << QFileInfo(arg).absoluteFilePath();
    wtev::wtevasmApp app;
    app.start(files);
    return QApplication::exec();
}
