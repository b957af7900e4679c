// Program entry: the application title, the one window, the message loop.

#include "TarnwickUnit.h"
#include "config/attdefs.h"
#include "dbusconnector.h"
#include "dialogs.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick Ver.0.98  '17/08/19"));

    QtDialogs dialogs;
    DBusHostConnector host;
    FormServices services;
    services.host = &host;
    services.dialogs = &dialogs;
    services.programPath = QApplication::applicationFilePath();

    int rc = 0;
    {
        TForm5 Form5(services);
        dialogs.setParent(&Form5);
        // Top-most, centred on the screen.
        Form5.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            Form5.move(screen->availableGeometry().center() - Form5.rect().center());
        Form5.show();
        rc = QApplication::exec();
        dialogs.setParent(nullptr);
    }
    AttDefs.clear();
    return rc;
}
