// The binary DXF reader: any bytes after the sentinel give a drawing or a
// DxfError; opening (model alone) agrees with the full read; every
// attribute's range holds the string it was decoded from, ended by its NUL;
// and values written into those ranges read back, with nothing else moved.

#include "fuzzcheck.h"

#include "dxfreader.h"
#include "dxftext.h"
#include "dxfwriter.h"

#include <QByteArray>

#include <cstdint>
#include <map>
#include <memory>

namespace {

const QByteArray kSentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);

// One decoder per encoding for the whole run: see fuzz_dxf.cpp.
DxfTextDecoder& decoderFor(const QString& name)
{
    static std::map<QString, std::unique_ptr<DxfTextDecoder>> open;
    auto& decoder = open[name];
    if (!decoder)
        decoder = std::make_unique<DxfTextDecoder>(name);
    return *decoder;
}

bool sameModel(const DxfDrawing& a, const DxfDrawing& b)
{
    if (a.acadVer != b.acadVer || a.textEncodingName != b.textEncodingName || a.modelSpace.size() != b.modelSpace.size())
        return false;
    for (int i = 0; i < 2; ++i)
        if (a.limMin[i] != b.limMin[i] || a.limMax[i] != b.limMax[i])
            return false;
    for (qsizetype i = 0; i < a.modelSpace.size(); ++i) {
        const DxfEntity& x = a.modelSpace[i];
        const DxfEntity& y = b.modelSpace[i];
        if (x.type != y.type || x.handle != y.handle || x.layer != y.layer || x.blockName != y.blockName
            || x.attribs.size() != y.attribs.size())
            return false;
        for (qsizetype k = 0; k < x.attribs.size(); ++k)
            if (x.attribs[k].text != y.attribs[k].text || x.attribs[k].textOffset != y.attribs[k].textOffset
                || x.attribs[k].textLength != y.attribs[k].textLength)
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The mutations go to the groups, not to the sentinel.
    if (!bytes.startsWith(kSentinel))
        bytes.prepend(kSentinel);
    DxfDrawing drawing;
    try {
        drawing = readDxfData(bytes, QStringLiteral("fuzz.dxf"));
    } catch (const DxfError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
        bool refused = false;
        try {
            readDxfModel(bytes, QStringLiteral("fuzz.dxf"));
        } catch (const DxfError& model) {
            refused = true;
            FUZZ_CHECK(model.message() == e.message());
        }
        FUZZ_CHECK(refused);
        return 0;
    }
    FUZZ_CHECK(drawing.geometry);
    FUZZ_CHECK(sameModel(drawing, readDxfModel(bytes, QStringLiteral("fuzz.dxf"))));
    for (int i = 0; i < 2; ++i)
        FUZZ_CHECK(qIsFinite(drawing.limMin[i]) && qIsFinite(drawing.limMax[i]));

    QList<DxfValueEdit> edits;
    QStringList written;
    for (const DxfEntity& entity : drawing.modelSpace) {
        FUZZ_CHECK(!entity.handle.isEmpty());
        for (const DxfAttrib& attrib : entity.attribs) {
            if (attrib.textOffset < 0)
                continue;
            FUZZ_CHECK(attrib.textLength >= 0 && attrib.textOffset + attrib.textLength < bytes.size());
            FUZZ_CHECK(bytes.at(attrib.textOffset + attrib.textLength) == '\0');
            const QByteArray raw = bytes.mid(attrib.textOffset, attrib.textLength);
            DxfTextDecoder& decoder = decoderFor(drawing.textEncodingName);
            FUZZ_CHECK(decoder.decode(std::string_view(raw.constData(), size_t(raw.size()))) == attrib.text);
            written << QStringLiteral("v%1").arg(written.size());
            edits.append({attrib.textOffset, attrib.textLength, written.last().toLatin1()});
        }
    }
    if (edits.isEmpty())
        return 0;
    // A save: the new strings read back, every entity where it was.
    DxfDrawing saved;
    try {
        saved = readDxfModel(dxfReplaceValues(bytes, edits, QStringLiteral("fuzz.dxf")), QStringLiteral("fuzz.dxf"));
    } catch (const DxfError&) {
        FUZZ_CHECK(!"a saved drawing no longer reads");
    }
    FUZZ_CHECK(saved.modelSpace.size() == drawing.modelSpace.size());
    qsizetype n = 0;
    for (qsizetype i = 0; i < saved.modelSpace.size(); ++i) {
        FUZZ_CHECK(saved.modelSpace[i].handle == drawing.modelSpace[i].handle);
        FUZZ_CHECK(saved.modelSpace[i].attribs.size() == drawing.modelSpace[i].attribs.size());
        for (const DxfAttrib& attrib : saved.modelSpace[i].attribs)
            if (attrib.textOffset >= 0)
                FUZZ_CHECK(n < written.size() && attrib.text == written[n++]);
    }
    FUZZ_CHECK(n == written.size());
    return 0;
}
