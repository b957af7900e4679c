// Paper space: the layouts (OBJECTS' LAYOUT records), the active layout's
// entities after model space, and the viewports through which a layout
// shows model space.

#include "groupvalues.h"

namespace dxf {

void GeometryBuilder::beginPaperSpace()
{
    endSequence();
    endBlock();
    if (m_inModel)
        m_g.modelCount = static_cast<quint32>(m_g.items.size()) - m_g.modelFirst;
    m_inModel = false;
    m_inPaper = true;
    m_g.paperFirst = static_cast<quint32>(m_g.items.size());
}

void GeometryBuilder::paperVariable(std::string_view name, int code, std::string_view raw)
{
    if (name == "$PSLTSCALE") {
        if (code == 70)
            m_g.psltscale = integer(raw) != 0;
        return;
    }
    double* point = name == "$PLIMMIN" ? m_g.paperLimMin : m_g.paperLimMax;
    const double value = number(raw);
    if (code == 10)
        point[0] = value;
    else if (code == 20)
        point[1] = value;
}

// A LAYOUT object: its plot settings come first; the layout's own name,
// tab order, limits and block record follow its AcDbLayout marker.
void GeometryBuilder::layout(Groups g)
{
    size_t i = 0;
    while (i < g.size() && !(g[i].code == 100 && trimmed(g[i].value) == "AcDbLayout"))
        ++i;
    if (i == g.size())
        return;
    Layout l;
    quint64 block = 0;
    bool named = false;
    for (++i; i < g.size(); ++i) {
        const Group& x = g[i];
        switch (x.code) {
        case 1:
            l.name = m_decode(trimmed(x.value));
            named = true;
            break;
        case 71:
            l.tabOrder = static_cast<int>(std::clamp<long long>(integer(x.value), -1000000, 1000000));
            break;
        case 10: l.limMin[0] = number(x.value); l.hasLimits = true; break;
        case 20: l.limMin[1] = number(x.value); break;
        case 11: l.limMax[0] = number(x.value); break;
        case 21: l.limMax[1] = number(x.value); break;
        case 330:
            block = hexHandle(x.value);
            break;
        default:
            break;
        }
    }
    if (!named || l.name.compare(QLatin1String("Model"), Qt::CaseInsensitive) == 0)
        return;
    if (m_g.layouts.size() >= 4096)
        return; // more tabs than any drawing has: the rest are not plotted
    m_g.layouts.push_back(std::move(l));
    m_layoutBlocks.push_back(block);
}

void GeometryBuilder::viewport(Groups g)
{
    // Viewport 1 is the layout's own view of the paper; one switched off
    // shows nothing; an R12 viewport keeps its view in extended data.
    const long long id = intOf(g, 69, 2);
    const long long status = intOf(g, 68, 1);
    if (id == 1 || status == 0 || (intOf(g, 90) & 0x20000))
        return;
    const double viewHeight = num(g, 45);
    const double height = num(g, 41);
    if (!(viewHeight > 0) || !(height > 0) || !(num(g, 40) > 0)) {
        unknown("VIEWPORT");
        return;
    }
    // The view centre is in display coordinates: the model's own unless the
    // view looks along another direction, which a plan plot cannot show.
    const double dx = num(g, 16), dy = num(g, 26), dz = num(g, 36, 1);
    if (dx != 0 || dy != 0 || dz <= 0) {
        unknown("VIEWPORT (3D view)");
        return;
    }
    const double targetX = num(g, 17), targetY = num(g, 27);
    auto& n = m_g.numbers;
    m_start = static_cast<quint32>(n.size());
    put(n, {num(g, 10), num(g, 20), num(g, 40), height, num(g, 12) + targetX, num(g, 22) + targetY, viewHeight,
            num(g, 51)});
    const quint32 countAt = static_cast<quint32>(n.size());
    n.push_back(0);
    for (const Group& x : g) {
        if (x.code != 331)
            continue;
        if (const auto it = m_layerByHandle.find(hexHandle(x.value)); it != m_layerByHandle.end()) {
            n.push_back(double(it->second));
            n[countAt] += 1;
        }
    }
    push(Kind::Viewport, styleOf(g));
}

// Each layout finds its items: the block whose record it names, or the run
// after model space for the active one ("*Paper_Space"). A drawing with
// paper space entities but no LAYOUT records (R12) has one layout of them.
void GeometryBuilder::finishLayouts()
{
    for (size_t i = 0; i < m_g.layouts.size(); ++i) {
        Layout& l = m_g.layouts[i];
        const quint64 handle = i < m_layoutBlocks.size() ? m_layoutBlocks[i] : 0;
        for (size_t b = 0; b < m_g.blocks.size() && handle != 0; ++b) {
            if (m_g.blocks[b].handle != handle)
                continue;
            // The active layout's block is empty: its entities are in ENTITIES.
            if (m_g.blocks[b].name.compare(QLatin1String("*Paper_Space"), Qt::CaseInsensitive) != 0)
                l.block = static_cast<qint32>(b);
            break;
        }
        if (l.block < 0 && !l.hasLimits) {
            std::copy(std::begin(m_g.paperLimMin), std::end(m_g.paperLimMin), l.limMin);
            std::copy(std::begin(m_g.paperLimMax), std::end(m_g.paperLimMax), l.limMax);
            l.hasLimits = true;
        }
    }
    if (m_g.layouts.empty() && m_g.paperCount > 0) {
        Layout l;
        l.name = QStringLiteral("Layout1");
        l.hasLimits = true;
        std::copy(std::begin(m_g.paperLimMin), std::end(m_g.paperLimMin), l.limMin);
        std::copy(std::begin(m_g.paperLimMax), std::end(m_g.paperLimMax), l.limMax);
        m_g.layouts.push_back(std::move(l));
    }
    std::stable_sort(m_g.layouts.begin(), m_g.layouts.end(),
                     [](const Layout& a, const Layout& b) { return a.tabOrder < b.tabOrder; });
    m_layoutBlocks.clear();
}

} // namespace dxf
