/*
 * Two workloads that go through the automation interfaces as a client would. The scan walks each
 * model space from the front and stops once its wanted attributes are found; the write-back walks
 * from the end and stops at the first title block it meets. Both test the entity name before
 * asking for the block reference interface, so other entities cost no interface query.
 */
#include "scan.h"

#include "app/generate.h"

#include <algorithm>

namespace {

using host::Variant;

// One attribute value being looked for. The settled flag is separate from the value so that an
// attribute with empty text still counts as found.
struct Definition
{
    QString block;
    QString tag;
    bool settled = false;
    QString value;
};

QList<Definition> definitions()
{
    const QString title = QLatin1String(cadhost::kGeneratedTitleBlock);
    return {{title, QStringLiteral("ZSHEET")}, {title, QStringLiteral("ZTITLE")}, {title, QStringLiteral("ZDATE")}};
}

bool allSettled(const QList<Definition>& defs)
{
    for (const Definition& d : defs)
        if (!d.settled)
            return false;
    return true;
}

// Needs an array of at least two numbers; a limit of 420 by 297 becomes "420,297".
QString pointText(const Variant& p)
{
    return QStringLiteral("%1,%2").arg(p.array().at(0).toDouble()).arg(p.array().at(1).toDouble());
}

} // namespace

ScanResult acquisitionScan(host::IAcadApplication& app)
{
    ScanResult result;
    const QString blockReference = QStringLiteral("AcDbBlockReference");
    auto docs = app.Documents();
    const qint32 count = docs->Count();
    for (qint32 j = 0; j < count; ++j) {
        auto doc = docs->Item(Variant(j));
        QStringList line = {doc->GetVariable(QStringLiteral("DWGNAME")).toText(),
                            doc->GetVariable(QStringLiteral("DWGPREFIX")).toText(),
                            pointText(doc->GetVariable(QStringLiteral("LIMMAX"))),
                            pointText(doc->GetVariable(QStringLiteral("LIMMIN")))};
        QList<Definition> defs = definitions();
        auto space = doc->ModelSpace();
        const qint32 m = space->Count();
        // The search ends with the entity that settles the last definition. In a generated drawing
        // of 1000 entities the title block is at index 998, so 999 entities are read.
        for (qint32 k = 0; k < m && !allSettled(defs); ++k) {
            auto entity = space->Item(Variant(k));
            ++result.entitiesRead;
            // The match is exact, so an AcDbMInsertBlock entity is passed over even though it also
            // inserts a block.
            if (entity->EntityName() != blockReference)
                continue;
            auto ref = host::queryInterface<host::IAcadBlockReference>(entity);
            if (!ref->HasAttributes())
                continue;
            const QString name = ref->Name();
            const Variant attributes = ref->GetAttributes();
            const host::VariantArray& array = attributes.array();
            // By element position: an index loop up to the upper bound could overflow.
            for (const Variant& element : array.items) {
                auto att = host::queryInterface<host::IAcadAttributeReference>(element.object());
                const QString tag = att->TagString();
                // The first matching attribute wins: a later one with the same block and tag finds
                // the definition settled and leaves its value alone.
                for (Definition& d : defs)
                    if (!d.settled && d.block == name && d.tag == tag) {
                        d.value = att->TextString();
                        d.settled = true;
                    }
            }
        }
        // Values follow the order of definitions(), and one not found adds an empty field, so each
        // line is built from the same seven fields.
        for (const Definition& d : defs)
            line << d.value;
        result.values << line.join(u'|');
        ++result.documents;
    }
    return result;
}

int titleBlockWriteBack(host::IAcadApplication& app, const QString& suffix)
{
    int written = 0;
    const QString title = QLatin1String(cadhost::kGeneratedTitleBlock);
    auto docs = app.Documents();
    for (qint32 j = 0, n = docs->Count(); j < n; ++j) {
        auto space = docs->Item(Variant(j))->ModelSpace();
        // From the end, where the title block sits; Count() - 1 would overflow for INT32_MIN.
        for (qint32 k = std::max(space->Count(), 0); k-- > 0;) {
            auto entity = space->Item(Variant(k));
            if (entity->EntityName() != u"AcDbBlockReference")
                continue;
            auto ref = host::queryInterface<host::IAcadBlockReference>(entity);
            if (ref->Name() != title)
                continue;
            const Variant attributes = ref->GetAttributes();
            for (const Variant& element : attributes.array().items) {
                auto att = host::queryInterface<host::IAcadAttributeReference>(element.object());
                // The suffix goes onto the text as it is now, so a second run with "x" turns
                // "A-001x" into "A-001xx".
                att->setTextString(att->TextString() + suffix);
                att->Update();
                ++written;
            }
            // At most one title block per drawing is written. One without attributes ends the
            // search too, adding nothing to the count.
            break;
        }
    }
    host::flushWrites(app); // the end of the run: every write has reached the host
    return written;
}
