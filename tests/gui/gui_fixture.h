// What the GUI suites share: a settings directory and a scratch directory per test,
// the running program, and message boxes answered by the test.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <vector>

#include "app.h"
#include "main_window.h"
#include "mdi.h"
#include "message_box.h"
#include "settings.h"

namespace wtev_test {

struct gui_fixture {
    std::unique_ptr<QTemporaryDir> config;
    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<wtev::wtevasmApp> app;
    std::vector<wtev::message_request> messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    QString start_dir;

    // A fresh settings file location and scratch directory; no program yet.
    void init() {
        start_dir = QDir::currentPath();
        config = std::make_unique<QTemporaryDir>();
        work = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", config->path().toLocal8Bit());
        // Recovery copies of changed documents go beside the settings, never to the user's.
        qputenv("XDG_STATE_HOME", config->filePath("state").toLocal8Bit());
        messages.clear();
        answer = QMessageBox::Ok;
        wtev::set_message_handler([this](const wtev::message_request& r) {
            messages.push_back(r);
            return answer;
        });
    }

    void cleanup() {
        stop();
        wtev::set_message_handler({});
        QDir::setCurrent(start_dir);
        work.reset();
        config.reset();
        QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a window was left open");
    }

    // Starts the program as its entry does.
    wtev::wtevasmApp& start() {
        app = std::make_unique<wtev::wtevasmApp>();
        app->InitMainWindow();
        QApplication::processEvents();
        return *app;
    }

    // Closes the frame as the user does; true when the program agreed to end.
    bool close() {
        bool closed = app->main_window()->close();
        QApplication::processEvents();
        return closed;
    }

    void stop() {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Closes and starts again, as a user's next session.
    wtev::wtevasmApp& restart() {
        close();
        stop();
        return start();
    }

    wtev::wtevFrame& frame() { return *app->main_window(); }
    wtev::wtevasmMDIClient& client() { return *frame().client(); }

    QString file(const QString& name, const QByteArray& contents) const {
        QString path = work->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(contents);
        return path;
    }

    QString ini() const {
        QFile f(QString::fromStdString(wtev::settings_path()));
        f.open(QIODevice::ReadOnly);
        return QString::fromLatin1(f.readAll());
    }

    void put_ini(const QByteArray& text) const {
        QDir().mkpath(config->path());
        QFile f(QString::fromStdString(wtev::settings_path()));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
};

}  // namespace wtev_test
