/*
 * Predicts how many block instances and primitives a plot will draw, without drawing it, and
 * refuses it when a cap is passed. Walk works out each block's cost once, innermost blocks first,
 * and multiplies it by the cells of the inserts that use it. measureRange sums the items of one
 * space, and measurePlot combines paper space with its viewports before comparing the totals with
 * the caps. The arithmetic saturates, so a count too large for 64 bits stays large. layerPlots
 * decides which items count.
 */
#include "plotcost.h"

#include "itemlinetype.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace cadplot {
namespace {

using dxf::Item;
using dxf::Kind;

constexpr quint64 kMax = std::numeric_limits<quint64>::max();

// Saturates at kMax. A sum that wrapped round could come out small and pass under a cap.
quint64 add(quint64 a, quint64 b)
{
    quint64 r = 0;
    return __builtin_add_overflow(a, b, &r) ? kMax : r;
}

// Nested arrays multiply quickly: 2^40 cells of a block with 2^40 primitives would wrap to 0, but
// here give kMax.
quint64 mul(quint64 a, quint64 b)
{
    quint64 r = 0;
    return __builtin_mul_overflow(a, b, &r) ? kMax : r;
}

// A saturated count is only a lower bound, so it is worded as one.
QString number(quint64 n)
{
    return n == kMax ? QStringLiteral("more than %1").arg(kMax - 1) : QString::number(n);
}

// A depth-first walk over the blocks with its own stack, so deep nesting does not use up the call
// stack. Results are kept between calls to measure, which holds only while the geometry stays
// unchanged.
struct Walk
{
    // Declared first because the initializers of the vectors below read g.blocks.
    const dxf::Geometry& g;
    // Open blocks are on the stack with their cost still growing; the cost and height of Done ones
    // are final.
    enum State : quint8 { Unseen, Open, Done };
    std::vector<State> state = std::vector<State>(g.blocks.size(), Unseen);
    std::vector<PlotCost> cost = std::vector<PlotCost>(g.blocks.size());
    std::vector<int> height = std::vector<int>(g.blocks.size(), 1); // levels of blocks in one instance, itself included
    struct Frame
    {
        qint32 block;
        // Kept in the frame so that a block interrupted by an unmeasured insert resumes at that
        // same insert.
        quint32 at; // the next of its items
    };
    std::vector<Frame> stack;

    bool validBlock(qint32 ref) const { return ref >= 0 && size_t(ref) < g.blocks.size(); }

    // The dashed linetypes an item by block, or by layer on layer 0, may
    // take inside a block: those of the plotted layers and those block
    // references name. Filled when first needed.
    std::optional<std::vector<qint16>> referenceLinetypes;
    static constexpr size_t kMostLinetypesTried = 64; // beyond, the most any pattern can draw

    // The optional tells "not looked up yet" from "looked up, none found", so the scan of layers
    // and items runs at most once per Walk.
    const std::vector<qint16>& linetypesOfReferences()
    {
        if (referenceLinetypes)
            return *referenceLinetypes;
        std::vector<qint16> found;
        const auto consider = [&](qint16 linetype) {
            if (linetype >= 0 && size_t(linetype) < g.linetypes.size()
                && !DashPattern(g.linetypes[size_t(linetype)].elements, 1).continuous())
                found.push_back(linetype);
        };
        for (size_t i = 0; i < g.layers.size(); ++i) {
            if (layerPlots(g, qint32(i), -1))
                consider(g.layers[i].linetype);
        }
        // Looks at inserts throughout the drawing, reached or not, since an upper bound is enough.
        for (const Item& it : g.items) {
            if (it.kind == Kind::Insert)
                consider(it.linetype);
        }
        // Sorted so that unique removes all duplicates; each linetype is then tried once per item.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return *(referenceLinetypes = std::move(found));
    }

    // An item's primitives, its linetype's dashes counted; in a block, the
    // most any block reference it may be drawn in gives it.
    quint64 primitives(const Item& it, bool inBlock)
    {
        const quint64 plain = primitivesOf(g, it);
        if (!takesLinetype(it) || g.linetypes.empty())
            return plain;
        const bool byReference = inBlock && (it.linetype == dxf::kLtByBlock
                                             || (it.linetype == dxf::kLtByLayer && it.layer == 0));
        if (!byReference) {
            // This linetype does not depend on the block reference, so one pattern serves for all
            // instances.
            const DashPattern pattern = itemPattern(g, it, resolveLinetype(g, it, it.layer, dxf::kLtContinuous));
            // Long dashes can be fewer than the segments they cover, so the plain count stays the
            // minimum: a polyline of 4 segments counts as 4 even if it gets 1 dash.
            return pattern.continuous() ? plain : std::max(plain, ItemRuns(g, it).dashes(pattern));
        }
        const std::vector<qint16>& linetypes = linetypesOfReferences();
        if (linetypes.empty())
            return plain;
        const ItemRuns runs(g, it);
        // Trying each linetype on each such item would make the count itself slow, so a general
        // upper bound stands in.
        if (linetypes.size() > kMostLinetypesTried)
            return std::max(plain, runs.mostDashes());
        quint64 most = plain;
        for (const qint16 linetype : linetypes)
            most = std::max(most, runs.dashes(itemPattern(g, it, linetype)));
        return most;
    }

    // An item of a block: one on layer 0 takes the block reference's layer,
    // which plots, or the reference would not have been expanded.
    bool plotsInBlock(const Item& it) const { return it.layer == 0 || layerPlots(g, it.layer, -1); }

    // Each cell is one instance of the child plus the instances within it. For 6 cells of a child
    // with 4 instances and 10 primitives, this adds 6 * (1 + 4) = 30 instances and 60 primitives.
    // The child must be Done.
    void addInsert(PlotCost& into, const Item& it, qint32 child) const
    {
        const quint64 cells = cellsOf(g.at(it));
        into.instances = add(into.instances, mul(cells, add(1, cost[size_t(child)].instances)));
        into.primitives = add(into.primitives, mul(cells, cost[size_t(child)].primitives));
    }

    // Fills cost and height of root and of every block it reaches; false
    // with the reason at a block that inserts itself.
    bool measure(qint32 root, QString* error)
    {
        // Starts with an empty stack. After a failure the open blocks stay on it, so the Walk must
        // not be used again; measurePlot gives up at that point.
        if (state[size_t(root)] == Done)
            return true;
        state[size_t(root)] = Open;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            const qint32 b = stack.back().block;
            const dxf::Block& block = g.blocks[size_t(b)];
            const quint32 end = std::min<quint32>(block.first + block.count, quint32(g.items.size()));
            bool descended = false;
            // A reference into the frame, so progress survives when a child is pushed on top.
            for (quint32& at = stack.back().at; block.first + at < end; ++at) {
                const Item& it = g.items[block.first + at];
                if (!plotsInBlock(it))
                    continue;
                if (it.kind != Kind::Insert) {
                    cost[size_t(b)].primitives = add(cost[size_t(b)].primitives, primitives(it, true));
                    continue;
                }
                // An insert that names no existing block adds nothing.
                if (!validBlock(it.ref))
                    continue;
                // An open block is an ancestor of the current one or that block itself, so meeting
                // it again closes a cycle.
                if (state[size_t(it.ref)] == Open) {
                    *error = cycle(it.ref);
                    return false;
                }
                if (state[size_t(it.ref)] == Unseen) {
                    state[size_t(it.ref)] = Open;
                    // The push may move the stack's storage and leave the reference at dangling.
                    // The break leaves the loop before at is advanced, so the insert is met again
                    // with its child Done.
                    stack.push_back({it.ref, 0}); // this item is counted once the block is
                    descended = true;
                    break;
                }
                addInsert(cost[size_t(b)], it, it.ref);
                // A block without inserts has height 1, one that inserts it 2; the deepest child
                // decides.
                height[size_t(b)] = std::max(height[size_t(b)], height[size_t(it.ref)] + 1);
            }
            if (descended)
                continue;
            state[size_t(b)] = Done;
            stack.pop_back();
        }
        return true;
    }

    // The open blocks from the one inserted again down to the one inserting it.
    QString cycle(qint32 again) const
    {
        // Blocks that merely lead to the cycle are left out: with A, B, C open and C inserting B,
        // the path reads B > C > B.
        QStringList names;
        bool in = false;
        for (const Frame& f : stack) {
            in = in || f.block == again;
            if (in)
                names.append(g.blocks[size_t(f.block)].name);
        }
        names.append(g.blocks[size_t(again)].name);
        const QString& name = g.blocks[size_t(again)].name;
        // Two names mean the block inserts itself directly, so a path would add nothing.
        if (names.size() == 2)
            return QStringLiteral("block \"%1\" inserts itself").arg(name);
        return QStringLiteral("block \"%1\" inserts itself (%2)").arg(name, names.join(QStringLiteral(" > ")));
    }
};

} // namespace

void layoutItems(const dxf::Geometry& g, int layout, quint32* first, quint32* count)
{
    *first = *count = 0;
    if (layout < 0 || size_t(layout) >= g.layouts.size())
        return;
    const dxf::Layout& l = g.layouts[size_t(layout)];
    // A negative block means the items lie in the geometry's own paper space range, not in a
    // block. An index past the blocks leaves the count at 0.
    if (l.block < 0) {
        *first = g.paperFirst;
        *count = g.paperCount;
    } else if (size_t(l.block) < g.blocks.size()) {
        *first = g.blocks[size_t(l.block)].first;
        *count = g.blocks[size_t(l.block)].count;
    }
}

bool layerPlots(const dxf::Geometry& g, qint32 layer, qint32 parentLayer, qint32* effective)
{
    // Layer 0 inside a block takes the reference's layer: layer 0 under parent 3 is judged as 3. A
    // parent of -1 means there is none.
    const qint32 index = layer == 0 && parentLayer >= 0 ? parentLayer : layer;
    // Set before the return below, so the caller gets it even when there are no layers.
    if (effective)
        *effective = index;
    if (g.layers.empty())
        return true;
    // An index outside the table uses the nearest layer: 9 of 5 layers reads layer 4.
    const dxf::Layer& l = g.layers[size_t(std::clamp<qint32>(index, 0, qint32(g.layers.size()) - 1))];
    return l.on && !l.frozen && l.plot;
}

// Kinds other than inserts count at least 1, so even empty items add to the total.
quint64 primitivesOf(const dxf::Geometry& g, const Item& it)
{
    switch (it.kind) {
    case Kind::Polyline: { // its segments
        // A count of 13 gives 4 vertices: 3 segments, or 4 when closed. The test for 0 keeps the
        // subtraction from wrapping.
        const quint64 vertices = it.count > 0 ? (it.count - 1) / 3 : 0;
        return std::max<quint64>(1, (it.flags & dxf::Closed) ? vertices : vertices - (vertices > 0));
    }
    case Kind::Fill:
        return std::max<quint64>(1, it.count / 2);
    case Kind::Text:
    case Kind::MText:
        return it.ref >= 0 && it.ref < g.texts.size() ? std::max<quint64>(1, quint64(g.texts[it.ref].size())) : 1;
    case Kind::Segments:
        return std::max<quint64>(1, it.count / 4);
    case Kind::Conic:
    case Kind::Point:
    case Kind::Ray:
        return 1;
    case Kind::Viewport: // its frame; what it shows is counted as model space
        return 4;
    // Its contents are added through addInsert, so counting it here would count them twice.
    case Kind::Insert:
        return 0;
    }
    return 1;
}

namespace {

// The items of one space (model space, or a layout's paper space), their
// blocks multiplied out; viewports are counted, not followed.
bool measureRange(Walk& walk, quint32 first, quint32 count, const PlotCaps& caps, PlotCost& total, quint64* viewports,
                  QString* error)
{
    const dxf::Geometry& g = walk.g;
    const quint32 end = std::min<quint32>(first + count, quint32(g.items.size()));
    for (quint32 i = first; i < end; ++i) {
        const Item& it = g.items[i];
        // An insert on a layer that does not plot is dropped with all its contents; plotsInBlock
        // relies on this for layer 0.
        if (!layerPlots(g, it.layer, -1))
            continue;
        if (it.kind == Kind::Viewport && viewports)
            ++*viewports;
        if (it.kind != Kind::Insert) {
            total.primitives = add(total.primitives, walk.primitives(it, false));
            continue;
        }
        if (!walk.validBlock(it.ref))
            continue;
        // Must come before the height and cost are read, as both are filled here.
        if (!walk.measure(it.ref, error))
            return false;
        if (walk.height[size_t(it.ref)] > caps.nesting) {
            *error = QStringLiteral("block \"%1\" nests blocks %2 levels deep; at most %3 can be plotted")
                         .arg(g.blocks[size_t(it.ref)].name)
                         .arg(walk.height[size_t(it.ref)])
                         .arg(caps.nesting);
            return false;
        }
        walk.addInsert(total, it, it.ref);
    }
    return true;
}

} // namespace

std::optional<PlotCost> measurePlot(const dxf::Geometry& g, const PlotCaps& caps, QString* error, int layout)
{
    // Shared by the paper and model passes, so a block used in both is measured once.
    Walk walk{g};
    PlotCost total;
    if (layout < 0) {
        if (!measureRange(walk, g.modelFirst, g.modelCount, caps, total, nullptr, error))
            return std::nullopt;
    } else {
        quint32 first = 0, count = 0;
        layoutItems(g, layout, &first, &count);
        quint64 viewports = 0;
        if (!measureRange(walk, first, count, caps, total, &viewports, error))
            return std::nullopt;
        // Each viewport draws model space once more.
        PlotCost model;
        // Measured once and multiplied: 1000 primitives seen through 3 viewports add 3000. Without
        // viewports, model space costs a layout nothing and is skipped.
        if (viewports > 0 && !measureRange(walk, g.modelFirst, g.modelCount, caps, model, nullptr, error))
            return std::nullopt;
        const auto times = [](quint64 a, quint64 b) {
            return b != 0 && a > std::numeric_limits<quint64>::max() / b ? std::numeric_limits<quint64>::max() : a * b;
        };
        total.instances = add(total.instances, times(model.instances, viewports));
        total.primitives = add(total.primitives, times(model.primitives, viewports));
    }
    // A total equal to the cap still passes.
    if (total.instances > caps.instances) {
        *error = QStringLiteral("the drawing is too complex to plot: %1 block instances, at most %2")
                     .arg(number(total.instances))
                     .arg(caps.instances);
        return std::nullopt;
    }
    if (total.primitives > caps.primitives) {
        *error = QStringLiteral("the drawing is too complex to plot: %1 primitives, at most %2")
                     .arg(number(total.primitives))
                     .arg(caps.primitives);
        return std::nullopt;
    }
    return total;
}

} // namespace cadplot
