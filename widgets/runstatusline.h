#pragma once

#include <QAbstractButton>

class RunReport;

// One line under the progress bar with the last run's outcome, drawn as a
// link: a click shows the whole report. A text too long for the line shows
// its start, elided at the end, and the whole of it as the tooltip.
class RunStatusLine : public QAbstractButton
{
    Q_OBJECT

public:
    explicit RunStatusLine(QWidget* parent = nullptr);
    void showReport(const QString& summary, const QString& fullText);
    // Empties the line when a new action starts, so that no outcome of an
    // earlier one stays up.
    void clear();
    QString fullText() const { return m_fullText; }
    // What the line shows in its current width.
    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void openReport();
    void updateCursor();
    QRect textRect() const;
    QString m_fullText;
};
