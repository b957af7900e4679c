#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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
    // A cause and what to do about it, after a message whose text stays as
    // it is: for a status line or standard error. Message boxes ignore it.
    virtual void showNote(const QString& text) { Q_UNUSED(text); }
    // Asks where to save a file; empty when the user cancels (or nobody
    // can answer).
    virtual QString askSaveFile(const QString& caption, const QString& suggested, const QString& filter)
    {
        Q_UNUSED(caption);
        Q_UNUSED(suggested);
        Q_UNUSED(filter);
        return {};
    }
};

// Passes everything on to another set of dialogs, and notes also to a
// function (the window's status line).
class NotingDialogs : public IDialogs
{
public:
    NotingDialogs(IDialogs& inner, std::function<void(const QString&)> note)
        : m_inner(inner), m_note(std::move(note)) {}
    void showMessage(const QString& text) override { m_inner.showMessage(text); }
    bool confirm(const QString& text) override { return m_inner.confirm(text); }
    void processMessages() override { m_inner.processMessages(); }
    void showNote(const QString& text) override
    {
        m_inner.showNote(text);
        m_note(text);
    }
    QString askSaveFile(const QString& caption, const QString& suggested, const QString& filter) override
    {
        return m_inner.askSaveFile(caption, suggested, filter);
    }

private:
    IDialogs& m_inner;
    std::function<void(const QString&)> m_note;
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
    void showNote(const QString& text) override { notes.append(text); }
    QString askSaveFile(const QString& caption, const QString&, const QString&) override
    {
        questions.append(caption);
        return saveFileAnswer;
    }

    QString saveFileAnswer; // what a save dialog answers: empty cancels
    QStringList messages;
    QStringList notes;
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
    void showNote(const QString& text) override;

private:
    bool m_answerYes;
};
