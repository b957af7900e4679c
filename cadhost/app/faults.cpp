/*
 * Turns one fault specification, KIND or KIND=VALUES, into flags that the host consults later;
 * nothing fails at the time it is applied. Faults of the program go to the Faults struct, the
 * others into the model, on the application, a drawing, an entity or one of its attributes. Those
 * naming a drawing look it up among the open ones, so the drawings must be loaded first.
 */
#include "faults.h"

#include <QStringList>

namespace cadhost {
namespace {

cad::Document* drawingNamed(cad::HostModel& model, const QString& name)
{
    for (const auto& doc : model.documents)
        if (doc->name == name)
            return doc.get();
    return nullptr;
}

cad::Entity* entityWithHandle(cad::Document& doc, const QString& handle)
{
    // Handles are hexadecimal, so 1f and 1F name the same entity.
    for (cad::Entity& e : doc.modelSpace)
        if (e.handle.compare(handle, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

} // namespace

QString faultForms()
{
    return QStringLiteral(
        "  refuse-application                       /Application lacks the application interface\n"
        "  refuse-block-reference=DRAWING:HANDLE    the insert refuses the block reference interface\n"
        "  refuse-attribute=DRAWING:HANDLE:I        element I of its attributes is no attribute reference\n"
        "  refuse-write=DRAWING:HANDLE:I            element I of its attributes refuses TextString writes\n"
        "  attributes-lower-bound=DRAWING:HANDLE:N  its attribute array starts at N\n"
        "  fail-variable=DRAWING:NAME               GetVariable(NAME) fails in that drawing\n"
        "  hold-work=FILE                           all work on the worker (plots, saves, measures,\n"
        "                                           previews) waits until FILE exists\n"
        "  hold-plots=FILE                          every plot and save waits until FILE exists\n"
        "  hold-after-work=FILE                     and after its work, until FILE exists or the host quits\n"
        "  answer-limit=BYTES                       answers larger than BYTES are refused as too large\n"
        "                                           for the bus (default 32 MiB)\n"
        "  deaf-plots                               a held plot ignores the host quitting, as Qt does\n"
        "                                           while it finishes a large PDF page\n");
}

bool applyFault(cad::HostModel& model, const QString& spec, QString* error, Faults* faults)
{
    // Without '=' eq is -1, and left(-1) gives the whole text as the kind.
    // "refuse-write=plan.dxf:1F:0" gives the kind refuse-write and the values plan.dxf, 1F and 0.
    const qsizetype eq = spec.indexOf(u'=');
    const QString kind = spec.left(eq);
    const QStringList args = eq < 0 ? QStringList() : spec.mid(eq + 1).split(u':');
    // Sets the error and returns false, so each check can leave in one statement. Both texts go
    // into one arg() call, so a "%2" inside the specification is not taken for a placeholder.
    const auto fail = [&](const QString& why) {
        *error = QStringLiteral("--fault %1: %2").arg(spec, why);
        return false;
    };
    if (kind == u"refuse-application" && eq < 0) {
        model.refusesApplication = true;
        return true;
    }
    if (kind == u"deaf-plots" && eq < 0) {
        if (faults)
            faults->deafPlots = true;
        return true;
    }
    // Takes everything after '=' rather than the split values, which would cut a path at its first
    // ':'.
    if ((kind == u"hold-work" || kind == u"hold-after-work" || kind == u"hold-plots") && eq >= 0) {
        if (faults)
            (kind == u"hold-work"    ? faults->holdWork
             : kind == u"hold-plots" ? faults->holdPlots
                                     : faults->holdAfterWork) = spec.mid(eq + 1); // a path may hold ':'
        return true;
    }
    if (kind == u"answer-limit" && eq >= 0) {
        bool ok = false;
        const qint64 bytes = spec.mid(eq + 1).toLongLong(&ok);
        // Zero is refused too, since in Faults it stands for no limit of its own.
        if (!ok || bytes <= 0)
            return fail(QStringLiteral("expected a number of bytes"));
        if (faults)
            faults->answerLimit = bytes;
        return true;
    }
    // How many values the kind takes; 0 marks an unknown kind. A kind handled above but written in
    // the wrong form, such as refuse-application=x or hold-work without '=', also ends up here as
    // unknown.
    const int wanted = kind == u"fail-variable" || kind == u"refuse-block-reference" ? 2
        : kind == u"refuse-attribute" || kind == u"refuse-write" || kind == u"attributes-lower-bound" ? 3
                                                                                     : 0;
    if (wanted == 0)
        return fail(QStringLiteral("unknown fault"));
    // A drawing name holding ':' splits into too many values and is refused here.
    if (args.size() != wanted)
        return fail(QStringLiteral("expected %1 values separated by ':'").arg(wanted));
    cad::Document* doc = drawingNamed(model, args[0]);
    if (!doc)
        return fail(QStringLiteral("no open drawing is named %1").arg(args[0]));
    if (kind == u"fail-variable") {
        // Stored in upper case, so extmin and EXTMIN are the same fault.
        doc->failingVariables.insert(args[1].toUpper());
        return true;
    }
    cad::Entity* e = entityWithHandle(*doc, args[1]);
    if (!e)
        return fail(QStringLiteral("%1 has no entity with handle %2").arg(args[0], args[1]));
    if (kind == u"refuse-block-reference") {
        e->refusesBlockReference = true;
        return true;
    }
    bool ok = false;
    const int n = args[2].toInt(&ok);
    if (!ok)
        return fail(QStringLiteral("%1 is no number").arg(args[2]));
    // Handled before the range check, because N is a lower bound here and not an index: it may be
    // negative or beyond the number of attributes.
    if (kind == u"attributes-lower-bound") {
        e->attributesLowerBound = n;
        return true;
    }
    // The index counts from 0 whatever lower bound the entity was given: with 3 attributes, 0 to 2
    // are accepted.
    if (n < 0 || n >= e->attributes.size())
        return fail(QStringLiteral("entity %1 has no attribute %2").arg(args[1]).arg(n));
    if (kind == u"refuse-write")
        e->attributes[n].refusesWrite = true;
    else
        e->attributes[n].refusesInterface = true;
    return true;
}

} // namespace cadhost
