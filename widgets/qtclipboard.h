#pragma once

#include "titleblock/clipboardkeys.h"

// The desktop's clipboard through the toolkit.
class QtClipboard : public IClipboard
{
public:
    std::optional<QString> text() const override;
    void setText(const QString& text) override;
};
