// The DXF reader: any bytes give a drawing or a DxfError, and every
// attribute's byte range points at the value it was decoded from.

#include "fuzzcheck.h"

#include "dxfreader.h"
#include "dxftext.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    DxfDrawing drawing;
    try {
        drawing = readDxfData(bytes, QStringLiteral("fuzz.dxf"));
    } catch (const DxfError& e) {
        FUZZ_CHECK(!e.message().isEmpty());
        return 0;
    }
    for (int i = 0; i < 2; ++i)
        FUZZ_CHECK(qIsFinite(drawing.limMin[i]) && qIsFinite(drawing.limMax[i]));
    DxfTextDecoder decoder(drawing.textEncodingName);
    for (const DxfEntity& entity : drawing.modelSpace) {
        FUZZ_CHECK(!entity.handle.isEmpty());
        for (const DxfAttrib& attrib : entity.attribs) {
            if (attrib.textOffset < 0)
                continue;
            FUZZ_CHECK(attrib.textLength >= 0 && attrib.textOffset + attrib.textLength <= bytes.size());
            const QByteArray raw = bytes.mid(attrib.textOffset, attrib.textLength);
            FUZZ_CHECK(decoder.decode(std::string_view(raw.constData(), size_t(raw.size()))) == attrib.text);
        }
    }
    return 0;
}
