#pragma once

// A window over an in-process host, with its files in a temporary folder.

#include "TarnwickUnit.h"
#include "cadhost/model/builder.h"
#include "cadhost/model/inprocess.h"
#include "config/attdefs.h"
#include "fakeprinters.h"
#include "recordingplotter.h"
#include "qtdialogs.h"
#include "qtprinters.h"
#include "stringgrid.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class FormFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Run logs go to the test's folder, never to the user's.
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit());
    }
    void TearDown() override
    {
        form.reset();
        AttDefs.clear();
    }

    QString programPath() const { return dir.filePath(QStringLiteral("tarnwick")); }
    QString definitionPath() const { return dir.filePath(QStringLiteral("tarnwick.tsv")); }
    QString settingsPath() const { return dir.filePath(QStringLiteral("tarnwickini")); }

    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Creates the window; the host is the given model (or none running).
    TForm5& open(std::shared_ptr<cad::HostModel> hostModel = nullptr)
    {
        model = hostModel ? hostModel : std::make_shared<cad::HostModel>();
        installPlotter();
        connector = std::make_unique<cad::InProcessConnector>(model);
        FormServices services;
        services.host = connector.get();
        services.dialogs = &dialogs;
        services.printers = &printers;
        services.clipboard = clipboard;
        services.programPath = programPath();
        form = std::make_unique<TForm5>(services);
        form->resize(496, 385);
        return *form;
    }

    // The host plots to the fake printers (a model with its own plotter keeps it).
    void installPlotter()
    {
        if (model->plotter)
            return;
        plotter = std::make_shared<RecordingPlotter>(printers, *model);
        model->plotter = plotter;
    }

    // Closes the window as the program end does (FormDestroy runs).
    void close() { form.reset(); }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    FakePrinters printers = FakePrinters::office();
    IClipboard* clipboard = nullptr; // nullptr: the desktop's
    std::shared_ptr<cad::HostModel> model;
    std::shared_ptr<RecordingPlotter> plotter;
    std::unique_ptr<cad::InProcessConnector> connector;
    std::unique_ptr<TForm5> form;
};
