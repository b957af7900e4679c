#pragma once

// Whether a written PDF is well formed, as qpdf --check sees it: clean means
// exit 0 and no warning (a content stream with a number qpdf cannot parse
// makes it warn and exit 3).

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace pdfcheck {

struct Verdict
{
    bool clean = false;
    QString output; // what qpdf said, for the failure message
};

inline Verdict check(const QString& pdf)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    Verdict v;
    if (!p.waitForFinished(120000)) {
        v.output = QStringLiteral("qpdf did not finish: ") + p.errorString();
        return v;
    }
    v.output = QString::fromUtf8(p.readAll());
    v.clean = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
              && !v.output.contains(QLatin1String("WARNING"), Qt::CaseInsensitive);
    return v;
}

// The same for bytes held in memory, written to a private folder first.
inline Verdict checkBytes(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        return {false, QStringLiteral("cannot write %1").arg(path)};
    }
    file.close();
    return check(path);
}

} // namespace pdfcheck
