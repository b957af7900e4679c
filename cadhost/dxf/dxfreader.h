#pragma once

// Reader for ASCII and binary DXF drawings (R12 to R2018) at the group-code
// level. It keeps what the stand-in host serves (header limits, model space
// entities, block references and their attributes), the byte position of
// every attribute value, so a writer can later replace just those bytes,
// and, when asked, the geometry a plot draws (dxfgeometry.h).

#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>

namespace dxf {
struct Geometry;
}

class QByteArray;
class QIODevice;

struct DxfAttrib
{
    QString tag;  // group 2
    QString text; // group 1, decoded
    // Byte range of group 1's raw value in the file: its line without the
    // line end (ASCII), its string without the NUL (binary); -1 when the
    // attribute has no value.
    qint64 textOffset = -1;
    qint64 textLength = 0;
};

struct DxfEntity
{
    QString type;   // "LINE", "INSERT", ...
    QString handle; // group 5; generated ("R12_<index>") when missing or already taken
    QString layer;  // group 8, "0" when absent
    QString blockName;    // INSERT only: group 2
    int columnCount = 1;  // INSERT only: group 70, at least 1
    int rowCount = 1;     // INSERT only: group 71, at least 1
    bool attributesFollow = false; // INSERT only: group 66 is 1
    QList<DxfAttrib> attribs;      // INSERT only: the ATTRIBs after it, in file order
    int flags = 0;        // group 70 of other entities (POLYLINE kind, DIMENSION type)
};

// Both hold only implicitly shared Qt values: growing a list may move them bytewise.
Q_DECLARE_TYPEINFO(DxfAttrib, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(DxfEntity, Q_RELOCATABLE_TYPE);

struct DxfDrawing
{
    QString acadVer;  // $ACADVER, empty when the file has no header
    QString codePage; // $DWGCODEPAGE as written, empty when absent
    double limMin[2]{0, 0};
    double limMax[2]{420, 297};
    QList<DxfEntity> modelSpace; // ENTITIES section, paper space left out, file order
    QString textEncodingName;    // iconv name the strings were decoded with, e.g. "UTF-8", "CP932"
    // What a plot draws, null when the read left it out. Its ATTRIB texts
    // refer to modelSpace by index.
    std::shared_ptr<const dxf::Geometry> geometry;
};

class DxfError : public std::runtime_error
{
public:
    // line: 1-based line of the file the problem was found at, 0 for none
    // (binary files name a byte offset in the detail instead).
    DxfError(const QString& fileName, int line, const QString& detail);

    // "<file>: line <n>: <detail>" or "<file>: <detail>".
    QString message() const { return m_message; }
    QString fileName() const { return m_fileName; }
    int line() const { return m_line; }
    QString detail() const { return m_detail; }

private:
    QString m_message;
    QString m_fileName;
    QString m_detail;
    int m_line = 0;
};

// Reads the whole device (opening it for reading if it is closed), the
// geometry included. fileName is used in messages only. All of these throw
// DxfError.
DxfDrawing readDxf(QIODevice* device, const QString& fileName);
DxfDrawing readDxfFile(const QString& path);
// A drawing file's bytes, as readDxfFile reads them.
QByteArray readDxfFileBytes(const QString& path);
DxfDrawing readDxfData(const QByteArray& data, const QString& fileName);
// The drawing model alone, geometry null: what opening a drawing needs. It
// checks the file as closely as readDxfData, but leaves out the blocks and
// the tables and entity values that only draw, so it costs a fraction.
DxfDrawing readDxfModel(const QByteArray& data, const QString& fileName);
// The geometry alone, as readDxfData makes it from the same bytes.
std::shared_ptr<const dxf::Geometry> readDxfGeometry(const QByteArray& data, const QString& fileName);

// The automation "EntityName" of an entity: "AcDbBlockReference" for an
// INSERT, "AcDbMInsertBlock" for one with more than one row or column, ...
QString entityObjectName(const DxfEntity& entity);
