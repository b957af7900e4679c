/*
 * Turns the drawing model and its logs into one JSON object, cut to a byte budget when the caller
 * sets one. modelState makes a single Budget and passes it through every list, so the order in
 * which the lists are built decides what is kept: logs, zooms and plots, then the drawings one
 * after another. putArray asks the budget before it appends an item; the first refusal ends that
 * list and, as the budget then stays full, leaves the lists after it empty.
 */
#include "modelstate.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace cadhost {
namespace {

// Takes a reference to an array of exactly two doubles, so a pointer or a longer array does not
// compile.
QJsonArray point(const double (&p)[2])
{
    return QJsonArray{p[0], p[1]};
}

QJsonObject entityState(const cad::Entity& e)
{
    QJsonObject o{{QStringLiteral("handle"), e.handle}, {QStringLiteral("objectName"), e.objectName}};
    // Only an insert has the block and attribute keys; for other entities they are absent, not
    // empty.
    if (!e.isInsert())
        return o;
    o.insert(QStringLiteral("blockName"), e.blockName);
    o.insert(QStringLiteral("hasAttributes"), e.hasAttributes);
    o.insert(QStringLiteral("attributesLowerBound"), e.attributesLowerBound);
    QJsonArray attributes;
    for (const cad::Attribute& a : e.attributes)
        attributes.append(QJsonObject{{QStringLiteral("tag"), a.tag},
                                      {QStringLiteral("text"), a.text},
                                      {QStringLiteral("updates"), a.updates}});
    // The attributes are part of the entity's own object, so the budget takes an insert with all
    // of them or leaves it out whole.
    o.insert(QStringLiteral("attributes"), attributes);
    return o;
}

QJsonObject configurationState(const cad::PlotConfiguration& p)
{
    return QJsonObject{
        {QStringLiteral("name"), p.name},
        {QStringLiteral("modelType"), p.modelType},
        {QStringLiteral("configName"), p.configName},
        {QStringLiteral("canonicalMediaName"), p.canonicalMediaName},
        {QStringLiteral("styleSheet"), p.styleSheet},
        {QStringLiteral("plotType"), p.plotType},
        {QStringLiteral("centerPlot"), p.centerPlot},
        {QStringLiteral("useStandardScale"), p.useStandardScale},
        {QStringLiteral("scaleNumerator"), p.scaleNumerator},
        {QStringLiteral("scaleDenominator"), p.scaleDenominator},
        {QStringLiteral("deviceRefreshes"), p.deviceRefreshes},
    };
}

// What is left of the answer's bytes, taken value by value as the state is
// built: a value that does not fit, and all after it, are left out (the
// state then names how many). Negative: no bound.
class Budget
{
public:
    explicit Budget(qint64 bytes) : m_left(bytes) {}
    bool take(const QJsonObject& value)
    {
        if (m_left < 0)
            return true;
        // The size is in bytes of UTF-8, not characters: a kanji in a text counts as three.
        const qint64 n = QJsonDocument(value).toJson(QJsonDocument::Compact).size() + 1; // and a comma
        // Once one value was refused, a smaller one after it is refused too. Each list is
        // therefore an unbroken run from its start, and its LeftOut count is simply the tail.
        if (m_full || n > m_left) {
            m_full = true;
            return false;
        }
        m_left -= n;
        return true;
    }
    // Taken whether it fits or not: the parts every state has.
    void spend(const QJsonObject& value)
    {
        // The floor of 0 matters: a negative m_left means no bound, so overspending here would
        // otherwise lift the limit for everything after it.
        if (m_left >= 0)
            m_left = qMax<qint64>(0, m_left - QJsonDocument(value).toJson(QJsonDocument::Compact).size());
    }

private:
    qint64 m_left;
    bool m_full = false;
};

// Appends what fits of items to object[name]; "<name>LeftOut": the count of
// the rest, when there is one.
template <class T, class Make>
void putArray(QJsonObject& object, const QString& name, const QList<T>& items, Budget& budget, Make make)
{
    QJsonArray array;
    qsizetype i = 0;
    for (; i < items.size(); ++i) {
        const QJsonObject value = make(items[i]);
        if (!budget.take(value))
            break;
        array.append(value);
    }
    // The array is inserted even when empty. With 100 bytes left and five items of 40 bytes, each
    // costs 41: two are taken, 18 bytes remain, the third is refused and LeftOut becomes 3.
    object.insert(name, array);
    if (i < items.size())
        object.insert(name + QStringLiteral("LeftOut"), qint64(items.size() - i));
}

QJsonObject documentState(const cad::Document& d, Budget& budget)
{
    QJsonObject o{
        {QStringLiteral("id"), qint64(d.id)},
        {QStringLiteral("name"), d.name},
        {QStringLiteral("prefix"), d.prefix},
        {QStringLiteral("path"), d.path},
        {QStringLiteral("limMin"), point(d.limMin)},
        {QStringLiteral("limMax"), point(d.limMax)},
        {QStringLiteral("regens"), d.regens},
    };
    // Charged before the lists, so that they share only what the fixed parts leave.
    budget.spend(o);
    // Ahead of the entities, which could use up the budget and leave no room for the
    // configurations.
    putArray(o, QStringLiteral("plotConfigurations"), d.plotConfigurations, budget, configurationState);
    putArray(o, QStringLiteral("entities"), d.modelSpace, budget, entityState);
    return o;
}

QJsonObject commandState(const cad::Command& c)
{
    return QJsonObject{{QStringLiteral("documentId"), qint64(c.documentId)}, {QStringLiteral("text"), c.text}};
}

} // namespace

QJsonObject modelState(const cad::HostModel& model, qint64 maxBytes)
{
    // Only list items and the drawings' fixed parts are charged. The list names, brackets and
    // LeftOut counts are not, so a caller with a hard limit must pass somewhat less than that
    // limit.
    Budget budget(maxBytes);
    QJsonObject state{{QStringLiteral("activeIndex"), model.activeIndex}};
    // The logs first: they are bounded, a drawing's entities need not be.
    putArray(state, QStringLiteral("commandLog"), model.commandLog, budget, commandState);
    putArray(state, QStringLiteral("commands"), model.commands, budget, commandState);
    for (const auto& [name, dropped] : {std::pair{QStringLiteral("commandLogDropped"), model.commandLogDropped},
                                        std::pair{QStringLiteral("commandsDropped"), model.commandsDropped}})
        if (dropped > 0)
            state.insert(name, dropped);
    putArray(state, QStringLiteral("zooms"), model.zooms, budget, [](const cad::Zoom& z) {
        return QJsonObject{{QStringLiteral("documentId"), qint64(z.documentId)},
                           {QStringLiteral("lowerLeft"), point(z.lowerLeft)},
                           {QStringLiteral("upperRight"), point(z.upperRight)}};
    });
    putArray(state, QStringLiteral("plots"), model.plots, budget, [](const cad::PlotRecord& p) {
        return QJsonObject{{QStringLiteral("documentId"), qint64(p.documentId)},
                           {QStringLiteral("configName"), p.configName}};
    });
    QJsonArray documents;
    // Every drawing gets an entry, even with the budget used up, so positions in "documents" still
    // match activeIndex.
    for (const auto& d : model.documents)
        documents.append(documentState(*d, budget));
    state.insert(QStringLiteral("documents"), documents);
    return state;
}

} // namespace cadhost
