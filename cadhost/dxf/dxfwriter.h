#pragma once

// Writing attribute values back into a DXF file's bytes: the value lines
// that changed are replaced, every other byte stays as it was.

#include <QByteArray>
#include <QList>
#include <QString>

// A text as a drawing's file stores it (encodingName as dxfTextEncodingName
// gives it): UTF-8 as is; in a code page, "\U+XXXX" for each character the
// code page lacks (two for a character beyond the BMP). A backslash that
// would read back as the start of such an escape is escaped itself.
// Raises DxfError (fileName in the message) for a text with a line break or
// NUL, which would break the file's structure.
QByteArray dxfEncodeText(const QString& text, const QString& encodingName, const QString& fileName);

struct DxfValueEdit
{
    qint64 offset = 0; // of the value line, line end excluded
    qint64 length = 0;
    QByteArray bytes;  // the new value line
};

// data with each range replaced by its bytes. Raises DxfError when a range
// lies outside data or overlaps another.
QByteArray dxfReplaceValues(const QByteArray& data, QList<DxfValueEdit> edits, const QString& fileName);
