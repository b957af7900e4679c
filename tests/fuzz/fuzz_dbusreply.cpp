// The link's decoding of host answers: a fake host answers every call from
// the input (fakehost.h) while the link reads documents, pages, variants and
// attributes as an acquisition would, and a command's outcome as a plot run
// would. Only HostError may come out, and every array handed on has bounds
// that 32-bit loops can walk.

#include "fakehost.h"
#include "fuzzcheck.h"

#include "link.h"
#include "pages.h"
#include "proxies.h"

#include "host/automation.h"

#include <QCoreApplication>

#include <cstdint>

namespace {

using host::HostError;
using host::Variant;

fuzzhost::FakeHost* fake = nullptr;
std::shared_ptr<hostdbus::Link> hostLink;

void checkArrays(const Variant& v)
{
    if (!v.isArray())
        return;
    const host::VariantArray& a = v.array();
    FUZZ_CHECK(host::VariantArray::boundsFit(a.lowerBound, qint64(a.items.size())));
    for (const Variant& item : a.items)
        checkArrays(item);
}

template <class F>
void attempt(F&& f)
{
    try {
        f();
    } catch (const HostError&) {
        // The one failure a host's answer may cause; anything else escapes.
    }
}

void readAttributes(const std::shared_ptr<host::IAcadBlockReference>& ref)
{
    attempt([&] { (void)ref->Name(); });
    attempt([&] { (void)ref->HasAttributes(); });
    attempt([&] {
        const Variant attributes = ref->GetAttributes();
        checkArrays(attributes);
        int n = 0;
        for (const Variant& element : attributes.array().items) {
            if (++n > 4)
                break;
            attempt([&] {
                auto att = host::queryInterface<host::IAcadAttributeReference>(element.object());
                if (!att)
                    return;
                attempt([&] { (void)att->TagString(); });
                attempt([&] { (void)att->TextString(); });
            });
        }
    });
}

void scan(host::IAcadApplication& app)
{
    attempt([&] {
        auto docs = app.Documents();
        const qint32 count = docs->Count();
        for (qint32 j = 0; j < std::min(count, 3); ++j) {
            attempt([&] {
                auto doc = docs->Item(Variant(j));
                for (const char* name : {"DWGNAME", "DWGPREFIX", "LIMMIN", "LIMMAX"})
                    attempt([&] { checkArrays(doc->GetVariable(QLatin1String(name))); });
                auto space = doc->ModelSpace();
                const qint32 m = space->Count();
                for (qint32 k = 0; k < std::min(m, 6); ++k) {
                    attempt([&] {
                        auto entity = space->Item(Variant(k));
                        if (entity->EntityName() != u"AcDbBlockReference")
                            return;
                        if (auto ref = host::queryInterface<host::IAcadBlockReference>(entity))
                            readAttributes(ref);
                    });
                }
            });
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // Ends at exit, taking its bus with it.
    static fuzzhost::FakeHost host;
    fake = &host;
    hostdbus::LinkSettings settings;
    settings.timeoutMs = 2000;
    settings.firstEntityPageSize = 4;
    settings.entityPageSize = 8;
    settings.documentPageSize = 2;
    // Calls sent ahead would take their answers from the next input.
    settings.readAhead = false;
    hostLink = std::make_shared<hostdbus::Link>(fake->client(), fake->service(), settings, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fake->feed(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    switch (data[0] % 4) {
    case 0: {
        auto app = hostdbus::makeApplicationProxy(hostLink);
        scan(*app);
        break;
    }
    case 1:
        attempt([] {
            const hostdbus::DocumentPage page = hostdbus::fetchDocumentPage(hostLink, 0);
            for (const auto& doc : page.documents)
                for (const auto& variable : doc->variables)
                    attempt([&] { checkArrays(variable.second.valueOrRaise()); });
        });
        break;
    case 2:
        attempt([] {
            const auto page = hostdbus::fetchEntityPage(*hostLink, 1, 0, 8);
            FUZZ_CHECK(page->size() <= 8);
            for (qint32 k = page->first; page->holds(k); ++k) {
                (void)page->name(k);
                if (const hostdbus::BlockRecord* block = page->block(k))
                    FUZZ_CHECK(host::VariantArray::boundsFit(block->lowerBound, qint64(block->attributes.size())));
                attempt([&] { page->raiseIfFailed(k, cadproto::Read::EntityName); });
            }
        });
        break;
    default: {
        auto doc = hostdbus::makeProxy(hostLink, QStringLiteral("/Documents/1"));
        auto document = std::dynamic_pointer_cast<host::IAcadDocument>(doc);
        FUZZ_CHECK(document);
        attempt([&] { checkArrays(document->GetVariable(QStringLiteral("LIMMAX"))); });
        attempt([&] { (void)document->SendCommand(QStringLiteral("QSAVE\r")); });
        break;
    }
    }
    // Whatever this input made is freed before the next one.
    fake->feed({});
    fake->settle();
    return 0;
}
