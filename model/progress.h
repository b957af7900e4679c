#pragma once

// The progress bar as the long operations drive it.
class IProgress
{
public:
    virtual ~IProgress() = default;
    virtual int maximum() const = 0;
    virtual void setMaximum(int max) = 0;
    virtual int value() const = 0;
    virtual void setValue(int value) = 0;
    void step() { setValue(value() + 1); }
};

// A progress bar with nobody watching: keeps its figures.
class ProgressState : public IProgress
{
public:
    int maximum() const override { return m_max; }
    void setMaximum(int max) override { m_max = max; }
    int value() const override { return m_value; }
    void setValue(int value) override { m_value = value; }

private:
    int m_max = 100;
    int m_value = 0;
};
