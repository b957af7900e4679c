/*
 * Turns the bytes of a DXF file, text or binary, into a DxfDrawing and, if asked for, the geometry
 * to draw it. The read functions below lead to one internal read(), which tells the format by the
 * leading bytes and runs a Reader over the matching source of group pairs. The Reader gathers the
 * groups of a record until the next group 0, then hands the record to the handler of its section.
 * Text can be decoded only once the header's version and code page are known, so the order of
 * sections matters. Paper space entities are held back until the whole input is read, and unique
 * entity names are given out at the end. Errors leave as DxfError.
 */
#include "dxfreader.h"

#include "dxfgroups.h"
#include "dxftext.h"
#include "geometrybuilder.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <charconv>
#include <cmath>
#include <climits>
#include <cstring>
#include <memory>
#include <numeric>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using dxfgroups::Bytes;
using dxfgroups::Pair;
using dxfgroups::snippet;
using dxfgroups::trimBlanks;

bool startsWith(Bytes v, Bytes prefix)
{
    return v.size() >= prefix.size() && v.substr(0, prefix.size()) == prefix;
}

// Folds only the ASCII letters a to z, so the result does not depend on the locale. Other bytes
// must match exactly.
bool equalsIgnoreCase(Bytes a, Bytes b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// One group of a record, with the place it came from so that a bad value can be reported there.
// The value is a view and stays raw: users trim, parse or decode it themselves. Check set before
// trusting it, because a group that did not occur looks like an empty value with code 0.
struct Field
{
    Bytes value;
    int code = 0;
    qint64 where = 0; // of the group code
    qint64 offset = -1;
    bool set = false;

    void take(const Pair& pair)
    {
        if (set)
            return; // the first occurrence counts
        value = pair.value;
        code = pair.code;
        where = pair.where;
        offset = pair.valueOffset;
        set = true;
    }
};

// The groups of one "0 TYPE" record that the reader uses.
struct Record
{
    Bytes type;
    Field text;   // 1
    Field name;   // 2
    Field handle; // 5
    Field layer;  // 8
    Field g66, g67, g70, g71;
    Field owner;  // 330 outside 102 groups
    std::vector<dxf::Group>* groups = nullptr; // every group read, for the geometry
    bool inGroup102 = false;
    bool ignoreRest = false; // extended data or an embedded object began: no more fields

    // Sorts one group into the fields, the geometry list or neither. The order of the tests
    // matters: once ignoreRest is set, even a group 102 goes straight to the geometry list, and
    // groups inside a 102 bracket reach neither target.
    void add(const Pair& pair)
    {
        // Extended data and embedded objects (MTEXT columns) repeat group
        // codes: the record's own fields end there, but what is drawn still
        // reads them (a text style's family, an MTEXT's columns).
        if (pair.code >= 1000 || pair.code == 101)
            ignoreRest = true;
        if (ignoreRest) {
            if (groups)
                groups->push_back({pair.code, pair.value});
            return;
        }
        if (pair.code == 102) {
            const Bytes v = trimBlanks(pair.value);
            // A value such as "{ACAD_REACTORS" opens the bracket and "}" closes it. For the groups
            // 102 "{ACAD_REACTORS", 330 "1F", 102 "}", 330 "2A" the owner becomes 2A; without the
            // bracket test the reactor 1F would be taken, as the first occurrence counts.
            inGroup102 = !v.empty() && v.front() == '{';
            return;
        }
        if (inGroup102)
            return;
        if (groups)
            groups->push_back({pair.code, pair.value});
        switch (pair.code) {
        case 1: text.take(pair); break;
        case 2: name.take(pair); break;
        case 5: handle.take(pair); break;
        case 8: layer.take(pair); break;
        case 66: g66.take(pair); break;
        case 67: g67.take(pair); break;
        case 70: g70.take(pair); break;
        case 71: g71.take(pair); break;
        case 330: owner.take(pair); break;
        default: break;
        }
    }
};

// Other stands for a section whose records are passed over, though it is still scanned to its
// ENDSEC so that truncation is noticed.
enum class Section { Header, Tables, Blocks, Entities, Objects, Other };

// What a read keeps besides the drawing model.
enum class Keep { Model, Geometry };

// Reads one drawing from a Source that supplies pairs and reports errors. The code counts on
// fail() and failValue() not returning, since the lines after them would go on with a pair or
// number that was not read. An instance is good for one run(), which moves the result out. Views
// into the input are kept from record to record, so the input bytes must outlive the run.
template <class Source>
class Reader
{
public:
    // The builder refers to the geometry and its callback captures this, so a Reader must stay
    // where it was constructed. The callback asks decoder() at each call instead of binding one
    // decoder, because the decoder in charge changes when the header ends.
    Reader(Source source, Keep keep)
        : m_scanner(std::move(source)),
          m_withGeometry(keep == Keep::Geometry),
          m_geometry(m_withGeometry ? std::make_shared<dxf::Geometry>() : nullptr),
          m_builder(m_withGeometry ? *m_geometry : m_unused, [this](Bytes raw) { return decoder().decode(raw); })
    {
    }

    // Accepts a chain of sections closed by EOF and reads nothing beyond it. Until a section has
    // been read, an unexpected group means that the input is no DXF at all; after that it means a
    // damaged one, hence the two sets of messages.
    DxfDrawing run()
    {
        Pair pair;
        bool first = true;
        for (;;) {
            if (!m_scanner.next(pair)) {
                if (first)
                    m_scanner.fail(-1, u"the file is empty: not a DXF file"_s);
                m_scanner.fail(m_scanner.end(), u"the file ends without EOF (truncated?)"_s);
            }
            if (pair.code == 999)
                continue;
            const Bytes value = trimBlanks(pair.value);
            if (pair.code == 0 && value == "EOF")
                break;
            if (pair.code == 0 && value == "SECTION") {
                readSection(pair.where);
                first = false;
                continue;
            }
            if (first)
                m_scanner.fail(pair.where, u"not a DXF file: expected a SECTION, found group %1 %2"_s
                                              .arg(pair.code).arg(snippet(pair.value)));
            m_scanner.fail(pair.where, u"expected a SECTION or EOF, found group %1 %2"_s
                                          .arg(pair.code).arg(snippet(pair.value)));
        }
        // Names need every handle of the model, and the held back paper records must reach the
        // builder before its own finish(), so these steps come after the loop and in this order.
        finish();
        if (m_withGeometry) {
            paperSpace();
            m_builder.finish();
            m_drawing.geometry = std::move(m_geometry);
        }
        // A member is not moved implicitly on return: without std::move the whole drawing would be
        // copied.
        return std::move(m_drawing);
    }

private:
    void readSection(qint64 sectionAt)
    {
        // Worked out now because the later messages about a missing name or ENDSEC point back to
        // where the section began.
        const QString sectionPlace = m_scanner.place(sectionAt);
        Pair pair;
        // Comments (group 999) may stand between SECTION and its name.
        do {
            if (!m_scanner.next(pair))
                m_scanner.fail(m_scanner.end(), u"the file ends inside the SECTION begun at %1 (truncated?)"_s
                                                    .arg(sectionPlace));
        } while (pair.code == 999);
        if (pair.code != 2)
            m_scanner.fail(pair.where, u"the SECTION begun at %1 has no name (group 2)"_s.arg(sectionPlace));
        const Bytes name = trimBlanks(pair.value);
        const QString nameText = snippet(name);

        Section kind = Section::Other;
        if (name == "HEADER")
            kind = Section::Header;
        else if (name == "TABLES")
            kind = Section::Tables;
        else if (name == "ENTITIES")
            kind = Section::Entities;
        else if (name == "BLOCKS")
            kind = m_withGeometry ? Section::Blocks : Section::Other; // block contents only draw
        else if (name == "OBJECTS")
            kind = m_withGeometry ? Section::Objects : Section::Other; // layouts only draw

        // The first section that is not the header fixes the encoding, from whatever version and
        // code page are known by then. interned() and attrib() use m_decoder without a test, so it
        // has to exist before any entity is handled.
        if (kind != Section::Header)
            ensureDecoder();

        if (kind == Section::Entities && m_withGeometry)
            m_builder.beginModelSpace();
        Record record;
        // Groups ahead of the section's first group 0 belong to no record and are dropped, except
        // in the header, which has no records and is handled pair by pair.
        bool inRecord = false;
        m_headerVariable = {};
        for (;;) {
            if (!m_scanner.next(pair))
                m_scanner.fail(m_scanner.end(), u"the file ends inside section %1 begun at %2: no ENDSEC (truncated?)"_s
                                                    .arg(nameText, sectionPlace));
            if (pair.code == 999)
                continue;
            if (pair.code == 0) {
                const Bytes type = trimBlanks(pair.value);
                if (type == "SECTION" || type == "EOF")
                    m_scanner.fail(pair.where, u"section %1 begun at %2 is not ended (no ENDSEC) before %3"_s
                                                   .arg(nameText, sectionPlace, snippet(type)));
                // A record has no end mark of its own, so the next group 0 completes it, ENDSEC
                // included. This must come before the reset below, since the handlers still read
                // m_groups.
                if (inRecord)
                    endRecord(kind, record);
                if (type == "ENDSEC")
                    break;
                record = Record();
                // One list serves all records, which saves allocations. What a handler wants to
                // keep past its record it has to copy.
                m_groups.clear();
                record.groups = m_withGeometry ? &m_groups : nullptr;
                record.type = type;
                inRecord = true;
                continue;
            }
            if (kind == Section::Header)
                headerGroup(pair);
            else if (inRecord && kind != Section::Other)
                record.add(pair);
        }
        // The version and code page may stand anywhere in the header, so the final decoder waits
        // for its end.
        if (kind == Section::Header)
            ensureDecoder();
        // An INSERT or POLYLINE at the end of a section must not claim records of a later one.
        m_follow = Follow::None;
    }

    // Group 9 names a variable and the groups after it are its values, until the next group 9. A
    // point therefore arrives as separate calls: after 9 "$LIMMAX", the pairs 10 "420" and 20
    // "297" fill limMax[0] and limMax[1].
    void headerGroup(const Pair& pair)
    {
        if (pair.code == 9) {
            m_headerVariable = trimBlanks(pair.value);
            return;
        }
        const Bytes var = m_headerVariable;
        if (var == "$ACADVER" && pair.code == 1)
            m_drawing.acadVer = latin1(trimBlanks(pair.value));
        else if (var == "$DWGCODEPAGE" && pair.code == 3)
            m_drawing.codePage = latin1(trimBlanks(pair.value));
        else if (var == "$LTSCALE" && pair.code == 40 && m_withGeometry)
            m_builder.linetypeScale(pair.value); // $CELTSCALE is for new entities; $PSLTSCALE for layouts
        else if ((var == "$PLIMMIN" || var == "$PLIMMAX" || var == "$PSLTSCALE") && m_withGeometry)
            m_builder.paperVariable(var, pair.code, pair.value);
        else if (var.starts_with("$DIM") && pair.code != 9 && m_withGeometry)
            m_builder.dimensionVariable(var, pair.value); // for dimensions whose style the table lacks
        else if ((var == "$LIMMIN" || var == "$LIMMAX") && (pair.code == 10 || pair.code == 20)) {
            double* point = var == "$LIMMIN" ? m_drawing.limMin : m_drawing.limMax;
            const double value = toDouble(pair);
            // Limits are plot areas and zoom windows: nan and inf make neither.
            if (!std::isfinite(value))
                m_scanner.failValue(pair.where, pair.valueOffset, u"%1 is no finite number: %2"_s.arg(latin1(var)).arg(snippet(pair.value)));
            point[pair.code == 10 ? 0 : 1] = value;
        }
    }

    // Blocks and Objects occur as kinds only when geometry is kept, so their branches use the
    // builder without asking m_withGeometry.
    void endRecord(Section kind, const Record& record)
    {
        if (kind == Section::Tables)
            tableRecord(record);
        else if (kind == Section::Entities)
            entityRecord(record);
        else if (kind == Section::Blocks)
            blockRecord(record);
        else if (kind == Section::Objects && record.type == "LAYOUT")
            m_builder.layout(m_groups);
    }

    // The active layout's entities, kept while ENTITIES is read, go to the
    // geometry after model space, so that each space is one run of items.
    void keepPaperRecord(Bytes type)
    {
        // Copies the bytes into strings of its own, as m_groups is cleared for the next record.
        PaperRecord kept;
        kept.type.assign(type.data(), type.size());
        kept.codes.reserve(m_groups.size());
        kept.values.reserve(m_groups.size());
        for (const dxf::Group& g : m_groups) {
            kept.codes.push_back(g.code);
            kept.values.emplace_back(g.value.data(), g.value.size());
        }
        m_paperRecords.push_back(std::move(kept));
    }

    // Replays the kept records in file order. The temporary groups are views into the strings of
    // m_paperRecords, so that list may be cleared only after the last one has been handed over.
    void paperSpace()
    {
        m_builder.beginPaperSpace();
        std::vector<dxf::Group> groups;
        for (const PaperRecord& r : m_paperRecords) {
            groups.clear();
            for (size_t i = 0; i < r.codes.size(); ++i)
                groups.push_back({r.codes[i], r.values[i]});
            m_builder.entity(r.type, groups);
        }
        m_paperRecords.clear();
    }

    // A TABLE record names the table, and the name holds for the records after it until the next
    // TABLE. Both table and record type are compared, so an ENDTAB or a stray record matches
    // nothing.
    void tableRecord(const Record& record)
    {
        if (record.type == "TABLE") {
            m_table = record.name.set ? trimBlanks(record.name.value) : Bytes();
            return;
        }
        // These tables only draw.
        if (m_withGeometry) {
            if (m_table == "LAYER" && record.type == "LAYER")
                m_builder.layer(m_groups);
            else if (m_table == "STYLE" && record.type == "STYLE")
                m_builder.textStyle(m_groups);
            else if (m_table == "LTYPE" && record.type == "LTYPE")
                m_builder.linetype(m_groups);
            else if (m_table == "DIMSTYLE" && record.type == "DIMSTYLE")
                m_builder.dimensionStyle(m_groups);
        }
        // Collects the handles of the paper space blocks, against which ownedByPaperSpace() checks
        // entity owners. This works for entities read after the TABLES section.
        if (m_table != "BLOCK_RECORD" || record.type != "BLOCK_RECORD" || !record.handle.set)
            return;
        const Bytes name = trimBlanks(record.name.value);
        constexpr Bytes kPaper = "*PAPER_SPACE";
        // "*Paper_Space" is the active layout, "*Paper_Space0"... the others.
        if (name.size() >= kPaper.size() && equalsIgnoreCase(name.substr(0, kPaper.size()), kPaper))
            m_paperSpaceOwners.push_back(trimBlanks(record.handle.value));
    }

    // Adds one entity to the model or to the paper records, and tracks sequences: an INSERT may be
    // followed by ATTRIBs, a POLYLINE by VERTEXes, both closed by SEQEND. If an INSERT becomes
    // modelSpace[4], the two ATTRIBs after it become attribs[0] and attribs[1] of that entity and
    // add no entries to modelSpace.
    void entityRecord(const Record& record)
    {
        const Bytes type = record.type;
        if (m_follow != Follow::None) {
            if (type == "SEQEND") {
                // The end mark goes the same way as its head, so the builder sees each sequence
                // whole, whether now or in the later replay.
                m_follow = Follow::None;
                if (m_withGeometry && m_headPaper)
                    keepPaperRecord(type);
                else if (m_withGeometry)
                    m_builder.entity(type, m_groups);
                return;
            }
            // Tested before the model cases, since a paper space head sets m_follow too. Without
            // geometry these parts are just swallowed.
            if (m_headPaper && (type == "ATTRIB" || type == "VERTEX")) {
                if (m_withGeometry)
                    keepPaperRecord(type); // paper space attributes draw their own text
                return;
            }
            if (m_follow == Follow::Attribs && type == "ATTRIB") {
                if (m_parent >= 0) {
                    auto& attribs = m_drawing.modelSpace[m_parent].attribs;
                    attribs.append(attrib(record));
                    // The two indexes tie what is drawn to the attribute just appended: the
                    // INSERT's place in modelSpace and the attribute's place within it.
                    if (m_withGeometry)
                        m_builder.entity(type, m_groups, m_parent, static_cast<int>(attribs.size() - 1));
                }
                return;
            }
            if (m_follow == Follow::Vertices && type == "VERTEX") {
                if (m_headDrawn && m_withGeometry)
                    m_builder.entity(type, m_groups);
                return;
            }
            m_follow = Follow::None; // sequence without SEQEND: it ends here
        }
        // Parts of a sequence whose head is missing belong to nothing.
        if (type == "ATTRIB" || type == "VERTEX" || type == "SEQEND")
            return;

        // Either mark is enough: group 67 with value 1, or an owner that is one of the paper space
        // blocks. A 67 that is no integer fails the read.
        const bool paperSpace = (record.g67.set && toInt(record.g67) == 1) || ownedByPaperSpace(record);
        const bool isInsert = type == "INSERT";
        // Set for each INSERT, whatever its group 66 says. If no ATTRIB follows, the next ordinary
        // entity ends the state above and is then handled as usual.
        if (isInsert)
            m_follow = Follow::Attribs;
        else if (type == "POLYLINE")
            m_follow = Follow::Vertices;
        // Set afresh for each entity, so that parts are not attached to an earlier head. The model
        // space INSERT branch below fills in m_parent.
        m_parent = -1;
        m_headDrawn = !paperSpace;
        m_headPaper = paperSpace && (isInsert || type == "POLYLINE");
        if (paperSpace) {
            if (m_withGeometry)
                keepPaperRecord(type);
            return;
        }
        if (m_withGeometry)
            m_builder.entity(type, m_groups);

        DxfEntity entity;
        entity.type = interned(type);
        // An entity without group 8 lies on layer "0".
        entity.layer = record.layer.set ? interned(record.layer.value) : u"0"_s;
        if (isInsert) {
            entity.blockName = interned(record.name.value);
            entity.attributesFollow = record.g66.set && toInt(record.g66) == 1;
            // Counts below 1 are raised to 1, so a group 70 of 0 still gives one column.
            entity.columnCount = record.g70.set ? std::max(1, toInt(record.g70)) : 1;
            entity.rowCount = record.g71.set ? std::max(1, toInt(record.g71)) : 1;
            // The size before the append is the index this entity is about to get.
            m_parent = static_cast<int>(m_drawing.modelSpace.size());
        } else if (record.g70.set && (type == "POLYLINE" || type == "DIMENSION")) {
            // Group 70 means different things for different types. It is kept just for the two
            // whose flags entityObjectName() evaluates.
            entity.flags = toInt(record.g70);
        }
        // Pushed even when empty: finish() relies on m_handles[i] belonging to modelSpace[i].
        m_handles.push_back(record.handle.set ? trimBlanks(record.handle.value) : Bytes());
        m_drawing.modelSpace.append(std::move(entity));
    }

    void blockRecord(const Record& record)
    {
        if (record.type == "BLOCK")
            m_builder.beginBlock(m_groups);
        else if (record.type == "ENDBLK")
            m_builder.endBlock();
        else
            m_builder.entity(record.type, m_groups);
    }

    // The offset and length describe the raw bytes of the value in the input, not the decoded
    // text, whose length can differ. Without a group 1 they keep their defaults.
    DxfAttrib attrib(const Record& record)
    {
        DxfAttrib result;
        result.tag = interned(record.name.value);
        if (record.text.set) {
            result.text = m_decoder->decode(record.text.value);
            result.textOffset = record.text.offset;
            result.textLength = static_cast<qint64>(record.text.value.size());
        }
        return result;
    }

    // Handles are hexadecimal numbers, so "1f" and "1F" name the same block; hence the comparison
    // without case.
    bool ownedByPaperSpace(const Record& record) const
    {
        if (!record.owner.set || m_paperSpaceOwners.empty())
            return false;
        const Bytes owner = trimBlanks(record.owner.value);
        for (const Bytes handle : m_paperSpaceOwners) {
            if (equalsIgnoreCase(owner, handle))
                return true;
        }
        return false;
    }

    // Entity names must be unique in a drawing: files without handles (R12
    // may omit them) and damaged files with repeated ones get generated names.
    void finish()
    {
        // Handles sorted (file order among equals) find repeats without a
        // hash set, which would cost more than the whole model on a large file.
        const size_t count = m_handles.size();
        std::vector<quint32> order(count);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [this](quint32 a, quint32 b) { return m_handles[a] < m_handles[b]; });
        std::vector<bool> named(count, false);
        // The stable sort leaves equal handles in file order, so the first entity keeps the
        // handle. Handles "1F", "", "1F" sort to the order 1, 0, 2: entity 0 stays "1F", while 1
        // (empty) and 2 (a repeat) become "R12_1" and "R12_2".
        for (size_t k = 0; k < count; ++k) {
            const Bytes handle = m_handles[order[k]];
            named[order[k]] = !handle.empty() && (k == 0 || m_handles[order[k - 1]] != handle);
        }
        // A binary search over the sorted indexes; it must compare in the same way as the sort
        // above.
        const auto isHandle = [&](Bytes name) {
            const auto it = std::lower_bound(order.begin(), order.end(), name,
                                             [this](quint32 i, Bytes v) { return m_handles[i] < v; });
            return it != order.end() && m_handles[*it] == name;
        };
        // Generated names differ from each other by their number, so only
        // the file's handles can be taken already.
        for (size_t i = 0; i < count; ++i) {
            const auto index = static_cast<qsizetype>(i);
            if (named[i]) {
                m_drawing.modelSpace[index].handle = latin1(m_handles[i]);
                continue;
            }
            std::string name = "R12_" + std::to_string(i);
            // If entity 2 needs a name and some entity has the handle "R12_2", the result is
            // "R12_2_".
            while (isHandle(name))
                name += '_';
            m_drawing.modelSpace[index].handle = QString::fromLatin1(name.data(), qsizetype(name.size()));
        }
    }

    // The builder may decode header values (dimension variables), read
    // before the header has ended: they are decoded as far as it says.
    DxfTextDecoder& decoder()
    {
        if (m_decoder)
            return *m_decoder;
        // Kept apart from m_decoder, so that decoding a value in mid-header does not settle the
        // encoding for the rest of the input.
        if (!m_headerDecoder)
            m_headerDecoder = std::make_unique<DxfTextDecoder>(dxfTextEncodingName(m_drawing.acadVer, m_drawing.codePage));
        return *m_headerDecoder;
    }

    // Settles the encoding once; later calls change nothing, even if another header follows.
    void ensureDecoder()
    {
        if (m_decoder)
            return;
        m_decoder = std::make_unique<DxfTextDecoder>(dxfTextEncodingName(m_drawing.acadVer, m_drawing.codePage));
        m_drawing.textEncodingName = m_decoder->encodingName();
    }

    // Types, layers, block names and tags repeat: decode each once and share it.
    QString interned(Bytes raw)
    {
        // The key is the raw, untrimmed value, so a repeat is found without decoding, and the
        // QString copies share one buffer. Needs m_decoder to be set.
        const auto it = m_interned.find(raw);
        if (it != m_interned.end())
            return it->second;
        QString text = m_decoder->decode(raw);
        m_interned.emplace(raw, text);
        return text;
    }

    static QString latin1(Bytes raw) { return QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())); }

    // Strict: after trimming, the whole value must be an integer that fits an int. "+5" gives 5,
    // while "", "3.0" and "99999999999" are reported as errors. The plus is skipped by hand
    // because from_chars does not accept one.
    int toInt(const Field& field) const
    {
        const Bytes digits = trimBlanks(field.value);
        const char* begin = digits.data();
        const char* end = begin + digits.size();
        if (begin != end && *begin == '+')
            ++begin;
        int value = 0;
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (begin == end || ec != std::errc() || ptr != end)
            m_scanner.failValue(field.where, field.offset, u"the value of group %1 is no integer: %2"_s
                                               .arg(field.code).arg(snippet(field.value)));
        return value;
    }

    // As strict as toInt(), but from_chars also accepts "inf" and "nan", so a caller that needs a
    // finite number has to check.
    double toDouble(const Pair& pair) const
    {
        const Bytes digits = trimBlanks(pair.value);
        const char* begin = digits.data();
        const char* end = begin + digits.size();
        if (begin != end && *begin == '+')
            ++begin;
        double value = 0;
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (begin == end || ec != std::errc() || ptr != end)
            m_scanner.failValue(pair.where, pair.valueOffset, u"the value of group %1 is no number: %2"_s.arg(pair.code).arg(snippet(pair.value)));
        return value;
    }

    enum class Follow { None, Attribs, Vertices };
    // A paper space record that owns its bytes: codes[i] goes with values[i].
    struct PaperRecord
    {
        std::string type;
        std::vector<int> codes;
        std::vector<std::string> values;
    };

    Source m_scanner;
    bool m_withGeometry = false;
    DxfDrawing m_drawing;
    // Null until the header ends or another section begins.
    std::unique_ptr<DxfTextDecoder> m_decoder;
    std::unique_ptr<DxfTextDecoder> m_headerDecoder;
    Bytes m_headerVariable;
    Bytes m_table;
    // Handles of the BLOCK_RECORDs whose names begin with *PAPER_SPACE in any case.
    std::vector<Bytes> m_paperSpaceOwners;
    std::vector<Bytes> m_handles; // raw, parallel to modelSpace
    std::unordered_map<Bytes, QString> m_interned;
    Follow m_follow = Follow::None;
    int m_parent = -1; // INSERT that ATTRIBs now belong to, -1 when left out
    bool m_headDrawn = false; // the POLYLINE whose VERTEXes follow is in model space
    bool m_headPaper = false; // the INSERT or POLYLINE whose sequence follows is in paper space
    std::vector<PaperRecord> m_paperRecords;
    std::vector<dxf::Group> m_groups; // of the record being read
    // Null when only the model is kept.
    std::shared_ptr<dxf::Geometry> m_geometry;
    dxf::Geometry m_unused; // the builder's target when no geometry is kept; only its constructor writes it
    // Must stay declared after m_geometry and m_unused: members are initialised in declaration
    // order, and the builder takes a reference to one of these.
    dxf::GeometryBuilder m_builder;
};

// A line of 0 or less means that the error belongs to no line, as with a file that cannot be
// opened, and leaves that part out.
QString composeMessage(const QString& fileName, int line, const QString& detail)
{
    if (line > 0)
        return u"%1: line %2: %3"_s.arg(fileName).arg(line).arg(detail);
    return u"%1: %2"_s.arg(fileName, detail);
}

} // namespace

// The base class holds the message as UTF-8 for what(), while the parts are kept as QStrings for
// callers that show them separately.
DxfError::DxfError(const QString& fileName, int line, const QString& detail)
    : std::runtime_error(composeMessage(fileName, line, detail).toStdString()),
      m_message(composeMessage(fileName, line, detail)),
      m_fileName(fileName),
      m_detail(detail),
      m_line(line)
{
}

namespace {

// The order of the tests matters: the complete binary sentinel comes first, so input that merely
// starts with its words is known to be damaged. A DWG starts with "AC10" too, but a NUL among the
// first 64 bytes is also asked for, as text would not have one. A UTF-8 byte order mark is stepped
// over, or it would count as part of the first group code.
DxfDrawing read(const QByteArray& data, const QString& fileName, Keep keep)
{
    const Bytes bytes(data.constData(), static_cast<size_t>(data.size()));
    if (startsWith(bytes, dxfgroups::kBinarySentinel))
        return Reader(dxfgroups::BinarySource(bytes, fileName), keep).run();
    if (startsWith(bytes, "AutoCAD Binary DXF"))
        throw DxfError(fileName, 0, u"not a DXF file: the binary DXF sentinel is damaged"_s);
    if (startsWith(bytes, "AC10") && bytes.substr(0, 64).find('\0') != Bytes::npos)
        throw DxfError(fileName, 0, u"this is a DWG drawing, not a DXF file"_s);
    const size_t start = startsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
    return Reader(dxfgroups::AsciiSource(bytes, start, fileName), keep).run();
}

} // namespace

DxfDrawing readDxfData(const QByteArray& data, const QString& fileName)
{
    return read(data, fileName, Keep::Geometry);
}

DxfDrawing readDxfModel(const QByteArray& data, const QString& fileName)
{
    return read(data, fileName, Keep::Model);
}

// Runs the full read and drops the model; the shared pointer keeps the geometry alive. It is not
// null, because Keep::Geometry creates one.
std::shared_ptr<const dxf::Geometry> readDxfGeometry(const QByteArray& data, const QString& fileName)
{
    return read(data, fileName, Keep::Geometry).geometry;
}

// Reads from the device's current position to its end. A closed device is opened here and stays
// open; it still belongs to the caller.
DxfDrawing readDxf(QIODevice* device, const QString& fileName)
{
    if (!device)
        throw DxfError(fileName, 0, u"cannot read: no device"_s);
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly))
        throw DxfError(fileName, 0, u"cannot open: %1"_s.arg(device->errorString()));
    if (!device->isReadable())
        throw DxfError(fileName, 0, u"cannot read: not open for reading"_s);
    return readDxfData(device->readAll(), fileName);
}

DxfDrawing readDxfFile(const QString& path)
{
    return readDxfData(readDxfFileBytes(path), path);
}

QByteArray readDxfFileBytes(const QString& path)
{
    if (QFileInfo(path).isDir())
        throw DxfError(path, 0, u"cannot open: it is a folder"_s);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DxfError(path, 0, u"cannot open: %1"_s.arg(file.errorString()));
    const QByteArray data = file.readAll();
    // readAll() returns what it got and has no way to signal a failure, so the error state is
    // checked, or a partly read file would pass for a truncated drawing.
    if (file.error() != QFileDevice::NoError)
        throw DxfError(path, 0, u"cannot read: %1"_s.arg(file.errorString()));
    return data;
}

namespace {

// A name from the tables below without a copy: every entity of a large
// drawing holds one.
QString staticText(const char16_t* text)
{
    // The string only points at the text, which must therefore outlive every copy of it. Pass
    // literals or static tables, not a temporary buffer.
    return QString::fromRawData(reinterpret_cast<const QChar*>(text), qsizetype(std::char_traits<char16_t>::length(text)));
}

} // namespace

// Derives the object name from the DXF type and the few fields that split a type into several
// classes. Types are compared with case, in capitals.
QString entityObjectName(const DxfEntity& entity)
{
    const QString& type = entity.type;
    if (type == u"INSERT")
        return entity.columnCount > 1 || entity.rowCount > 1 ? u"AcDbMInsertBlock"_s : u"AcDbBlockReference"_s;
    if (type == u"POLYLINE") {
        // The first matching bit decides. Flags 9 (8 + 1, a closed 3D polyline) give
        // AcDb3dPolyline, and flags 1, with none of the three bits, give AcDb2dPolyline.
        if (entity.flags & 8)
            return u"AcDb3dPolyline"_s;
        if (entity.flags & 16)
            return u"AcDbPolygonMesh"_s;
        if (entity.flags & 64)
            return u"AcDbPolyFaceMesh"_s;
        return u"AcDb2dPolyline"_s;
    }
    if (type == u"DIMENSION") {
        static const char16_t* const kDimensions[] = {
            u"AcDbRotatedDimension",      u"AcDbAlignedDimension", u"AcDb2LineAngularDimension",
            u"AcDbDiametricDimension",    u"AcDbRadialDimension",  u"AcDb3PointAngularDimension",
            u"AcDbOrdinateDimension"};
        // The low three bits hold the kind and higher bits are flags: 161 = 128 + 32 + 1 gives
        // kind 1, an aligned dimension. Kind 7 has no entry and falls back to the rotated one.
        const int kind = entity.flags & 7;
        return staticText(kind < 7 ? kDimensions[kind] : kDimensions[0]);
    }
    static const std::pair<const char16_t*, const char16_t*> kNames[] = {
        {u"LINE", u"AcDbLine"},           {u"CIRCLE", u"AcDbCircle"},
        {u"ARC", u"AcDbArc"},             {u"TEXT", u"AcDbText"},
        {u"MTEXT", u"AcDbMText"},         {u"LWPOLYLINE", u"AcDbPolyline"},
        {u"POINT", u"AcDbPoint"},         {u"HATCH", u"AcDbHatch"},
        {u"SOLID", u"AcDbSolid"},         {u"TRACE", u"AcDbTrace"},
        {u"3DFACE", u"AcDbFace"},         {u"ELLIPSE", u"AcDbEllipse"},
        {u"SPLINE", u"AcDbSpline"},       {u"LEADER", u"AcDbLeader"},
        {u"MULTILEADER", u"AcDbMLeader"}, {u"MLINE", u"AcDbMline"},
        {u"ATTDEF", u"AcDbAttributeDefinition"}, {u"ATTRIB", u"AcDbAttribute"},
        {u"VIEWPORT", u"AcDbViewport"},   {u"XLINE", u"AcDbXline"},
        {u"RAY", u"AcDbRay"},             {u"3DSOLID", u"AcDb3dSolid"},
        {u"REGION", u"AcDbRegion"},       {u"BODY", u"AcDbBody"},
        {u"IMAGE", u"AcDbRasterImage"},   {u"WIPEOUT", u"AcDbWipeout"},
        {u"TOLERANCE", u"AcDbFcf"},       {u"OLE2FRAME", u"AcDbOle2Frame"},
        {u"ACAD_TABLE", u"AcDbTable"},    {u"SHAPE", u"AcDbShape"},
    };
    for (const auto& [dxfType, name] : kNames) {
        if (type == QStringView(dxfType))
            return staticText(name);
    }
    // Anything else: "AcDb" and the type with only its first letter capital.
    QString name = u"AcDb"_s;
    // "HELIX" becomes "AcDbHelix"; an empty type leaves plain "AcDb".
    if (!type.isEmpty())
        name += type.left(1).toUpper() + type.mid(1).toLower();
    return name;
}
