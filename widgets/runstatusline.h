#pragma once

#include <QToolButton>

class RunReport;

// One line under the progress bar with the last run's outcome; a click shows
// the whole report.
class RunStatusLine : public QToolButton
{
    Q_OBJECT

public:
    explicit RunStatusLine(QWidget* parent = nullptr);
    void showReport(const QString& summary, const QString& fullText);
    QString fullText() const { return m_fullText; }

private:
    void openReport();
    QString m_fullText;
};
