// Program entry: the application title, the one window, the message loop.

#include "TarnwickUnit.h"
#include "config/attdefs.h"
#include "host/dbus/dbushostconnector.h"
#include "qtdialogs.h"
#include "stringgrid.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

namespace {

// Saves a picture of each page, for a look at the window without a desktop.
void saveScreenshots(TForm5& form, const QString& folder)
{
    QDir().mkpath(folder);
    for (int page = 0; page < form.PageControl1->count(); ++page) {
        form.PageControl1->setCurrentIndex(page);
        QApplication::processEvents();
        const QString path = QDir(folder).absoluteFilePath(QStringLiteral("tarnwick-page%1.png").arg(page + 1));
        if (form.grab().save(path))
            std::printf("screenshot: %s\n", qPrintable(QDir::toNativeSeparators(path)));
        else
            std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
    }
    form.PageControl1->setCurrentIndex(0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick Ver.0.98  '17/08/19"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption acquire(QStringLiteral("acquire"), QStringLiteral("Press 取得 once the window is shown."));
    const QCommandLineOption untick(QStringLiteral("untick"),
                                    QStringLiteral("After acquiring, untick the given rows (comma-separated)."),
                                    QStringLiteral("rows"));
    const QCommandLineOption screenshots(QStringLiteral("screenshots"),
                                         QStringLiteral("Save a picture of every page into the folder, then quit."),
                                         QStringLiteral("folder"));
    parser.addOptions({acquire, untick, screenshots});
    parser.process(app);

    QtDialogs dialogs;
    host::DBusHostConnector host;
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

        QTimer::singleShot(0, &Form5, [&] {
            if (parser.isSet(acquire) || parser.isSet(screenshots)) {
                Form5.Button1Click();
                for (const QString& row : parser.value(untick).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    Form5.StringGrid1->setFlag(1, row.toInt(), false);
                Form5.DispCheckedCount();
            }
            if (parser.isSet(screenshots)) {
                saveScreenshots(Form5, parser.value(screenshots));
                QApplication::quit();
            }
        });
        rc = QApplication::exec();
        dialogs.setParent(nullptr);
    }
    AttDefs.clear();
    return rc;
}
