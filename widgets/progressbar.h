#pragma once

#include "model/progress.h"

#include <QProgressBar>

// The window's progress bar as the long operations drive it.
class ProgressBarView : public IProgress
{
public:
    explicit ProgressBarView(QProgressBar& bar) : m_bar(bar) {}
    int maximum() const override { return m_bar.maximum(); }
    void setMaximum(int max) override { m_bar.setMaximum(max); }
    int value() const override { return m_bar.value(); }
    void setValue(int value) override { m_bar.setValue(value); }

private:
    QProgressBar& m_bar;
};
