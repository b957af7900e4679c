/*
 * Forwards document calls to the CAD host over COM and turns the answers into the host interface's
 * types. Most methods go through call or getObject; child objects become proxies that share this
 * document's link. SendCommand, Preview and Layouts first depend on what the link says the host
 * offers: without the addition, SendCommand builds a reduced outcome itself, and the other two
 * fall back to the base class, which raises HostError.
 */
#include "comobjects.h"

namespace hostcom {

using host::HostError;
using host::Variant;

namespace {

// The first input of a command text: the command a host without outcomes ran.
QString firstInput(const QString& text)
{
    // "PLOT\nY\n" gives "PLOT". A text that opens with a line break gives an empty input, which is
    // not taken for a plot.
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return text.left(end).trimmed();
}

// PLOT, _PLOT, -PLOT, ._PLOT: the plot command in any of its typed forms.
bool isPlotCommand(QString typed)
{
    // Prefix characters come off one by one in any order, so "_.-plot" ends as "plot". The whole
    // remainder must match: "PLOTTER" does not.
    while (typed.startsWith(u'_') || typed.startsWith(u'-') || typed.startsWith(u'.'))
        typed.remove(0, 1);
    return typed.compare(QLatin1String("PLOT"), Qt::CaseInsensitive) == 0;
}

// Unpacks [results, waiting]: [[["PLOT", true, "sent"]], ""] becomes one result that is done and
// no waiting command. A wrong number of parts or fields raises HostError, so no item is read past
// the end.
host::CommandOutcome outcomeOf(const Variant& answer)
{
    const host::VariantArray& parts = answer.array();
    if (parts.items.size() != 2)
        throw HostError(QStringLiteral("CAD ホストの SendCommand の応答の形が正しくありません"));
    host::CommandOutcome outcome;
    for (const Variant& r : parts.items[0].array().items) {
        const host::VariantArray& fields = r.array();
        if (fields.items.size() != 3)
            throw HostError(QStringLiteral("CAD ホストのコマンドの結果の形が正しくありません"));
        outcome.results.append(host::CommandResult{fields.items[0].toText(), fields.items[1].toBool(),
                                                   fields.items[2].toText()});
    }
    outcome.waiting = parts.items[1].toText();
    return outcome;
}

} // namespace

Variant DocumentProxy::GetVariable(const QString& name)
{
    Args args;
    args.text(name);
    return call(L"GetVariable", std::move(args));
}

std::shared_ptr<host::IAcadModelSpace> DocumentProxy::ModelSpace()
{
    ComPtr<IDispatch> d = getObject(L"ModelSpace");
    return std::make_shared<ModelSpaceProxy>(m_link, std::move(d));
}

std::shared_ptr<host::IAcadPlotConfigurations> DocumentProxy::PlotConfigurations()
{
    ComPtr<IDispatch> d = getObject(L"PlotConfigurations");
    return std::make_shared<PlotConfigurationsProxy>(m_link, std::move(d));
}

std::shared_ptr<host::IAcadPlot> DocumentProxy::Plot()
{
    ComPtr<IDispatch> d = getObject(L"Plot");
    return std::make_shared<PlotProxy>(m_link, std::move(d));
}

void DocumentProxy::Regen(qint32 which)
{
    callVoid(L"Regen", std::move(Args().integer(which)));
}

host::CommandOutcome DocumentProxy::SendCommand(const QString& text)
{
    Args args;
    args.text(text);
    // The long wait is for plots and saves, which may keep the host busy for some time before it
    // answers.
    const Variant answer = call(L"SendCommand", std::move(args), Wait::Long);
    if (m_link->offers(Addition::CommandOutcomes))
        return outcomeOf(answer);
    // The host runs the text as typed and tells nothing. A plot is reported
    // as sent (the run's report then says so); of anything else nothing is
    // known, so nothing is claimed done (a save is then not reported saved).
    host::CommandOutcome outcome;
    if (const QString command = firstInput(text); isPlotCommand(command))
        outcome.results.append(host::CommandResult{command, true, sentWithoutOutcome()});
    return outcome;
}

QByteArray DocumentProxy::Preview(const QString& device, const QString& paper, const QString& styleTable,
                                  double scale, qint32 width, qint32 height, const QString& layout)
{
    if (!m_link->offers(Addition::Preview))
        return IAcadDocument::Preview(device, paper, styleTable, scale, width, height, layout);
    Args args;
    args.text(device).text(paper).text(styleTable).real(scale).integer(width).integer(height).text(layout);
    VariantValue result;
    // Invoked directly instead of through call, because the raw VARIANT is needed to read the
    // image as a byte array.
    m_link->invoke(dispatch(), m_kind, L"Preview", DISPATCH_METHOD, args, result.put(), Wait::Long);
    const VARIANT& v = result.get();
    // Only a one-dimensional array of bytes is accepted; the length computed below relies on that.
    if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray || SafeArrayGetDim(v.parray) != 1)
        throw HostError(QStringLiteral("CAD ホストのプレビューの応答がバイト列ではありません"));
    LONG lower = 0;
    // Both bounds are inclusive, so 0 and 99 mean 100 bytes. The starting values 0 and -1 describe
    // an empty array.
    LONG upper = -1;
    SafeArrayGetLBound(v.parray, 1, &lower);
    SafeArrayGetUBound(v.parray, 1, &upper);
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(v.parray, &data)))
        throw HostError(QStringLiteral("CAD ホストのプレビューを読めません"));
    // The bytes are copied while the array is locked; data must not be used after the unaccess
    // call, and the array itself belongs to result.
    const QByteArray png(static_cast<const char*>(data), qsizetype(upper) - lower + 1);
    SafeArrayUnaccessData(v.parray);
    return png;
}

QStringList DocumentProxy::Layouts()
{
    if (!m_link->offers(Addition::Layouts))
        return IAcadDocument::Layouts();
    QStringList names;
    for (const Variant& name : call(L"Layouts", {}, Wait::Long).array().items)
        names.append(name.toText());
    return names;
}

} // namespace hostcom
