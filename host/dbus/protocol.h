#pragma once

// What the cadhost service and the Tarnwick link agree on beyond the names in
// com.tarnwick.CadHost.xml: the error name, the object path scheme and the
// read codes of a model space page.

#include "cadproto_names.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace cadproto {

inline QString str(const char* latin1) { return QString::fromLatin1(latin1); }

// A failing automation call answers this D-Bus error with the host's message.
inline constexpr char kErrorName[] = "com.tarnwick.CadHost.Error";
inline constexpr char kApplicationPath[] = "/Application";
inline constexpr char kDocumentsPath[] = "/Documents";
inline constexpr char kControlPath[] = "/Control";

// The reads a model space page answers, as numbered in the XML.
enum class Read {
    EntityName = 1,
    QueryBlockReference = 2,
    Name = 3,
    HasAttributes = 4,
    GetAttributes = 5,
    QueryAttributeReference = 6,
    TagString = 7,
    TextString = 8,
};

// A model space page's answer to the BlockReference query of an entity.
enum class Query : quint8 { NotAsked = 0, Refused = 1, Accepted = 2, Failed = 3 };
// A model space page names at most this many distinct EntityName answers.
inline constexpr int kMaxPageNames = 256;

// One object of the automation model, by where it lives.
struct ObjectPath
{
    enum class Kind {
        Application,
        Documents,
        Document,
        ModelSpace,
        Entities, // the node above the entities: no object, only children
        Entity,
        Attributes, // the node above an entity's attributes
        Attribute,
        PlotConfigurations,
        PlotConfiguration,
        Plot,
        Control,
    };
    Kind kind = Kind::Application;
    quint64 document = 0;
    qint32 entity = -1;  // position in model space
    qint32 element = -1; // attribute element or plot configuration position

    QString toString() const;
};

// nullopt for a path that names nothing of ours.
std::optional<ObjectPath> parseObjectPath(QStringView path);

QString documentPath(quint64 document);
QString entityPath(quint64 document, qint32 entity);
QString attributePath(quint64 document, qint32 entity, qint32 element);

} // namespace cadproto
