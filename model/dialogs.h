#pragma once

#include <QString>
#include <QStringList>

// Message boxes and the message pump, behind a small interface so that the
// logic runs in tests and on the command line without anyone to press a button.
class IDialogs
{
public:
    virtual ~IDialogs() = default;
    virtual void showMessage(const QString& text) = 0;
    // A Yes/No question; true only for Yes.
    virtual bool confirm(const QString& text) = 0;
    // Lets pending window messages through.
    virtual void processMessages() = 0;
};

// Records what would have been shown; answers confirmations as told.
class RecordingDialogs : public IDialogs
{
public:
    void showMessage(const QString& text) override { messages.append(text); }
    bool confirm(const QString& text) override
    {
        questions.append(text);
        return answerYes;
    }
    void processMessages() override { ++pumps; }

    QStringList messages;
    QStringList questions;
    bool answerYes = true;
    int pumps = 0;
};

// Messages go to standard error; questions are answered as told. For runs
// where nobody can press a button.
class StderrDialogs : public IDialogs
{
public:
    explicit StderrDialogs(bool answerYes = true) : m_answerYes(answerYes) {}
    void showMessage(const QString& text) override;
    bool confirm(const QString& text) override;
    void processMessages() override {}

private:
    bool m_answerYes;
};
