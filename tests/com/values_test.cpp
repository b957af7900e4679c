// Automation values through VARIANT and back, and the message filter's answers.

#include "host/com/comthread.h"
#include "host/com/comvalue.h"

#include <gtest/gtest.h>

using host::Variant;
using host::VariantArray;

namespace {

// Also hands out the VARIANT's type, since a value could come back equal even if it had travelled
// in a form the host does not take.
Variant roundTrip(const Variant& v, VARTYPE* type)
{
    hostcom::VariantValue com;
    hostcom::toVariant(v, com.put(), {});
    *type = com.get().vt;
    return hostcom::fromVariant(com.get(), {});
}

// Builds the expected array; lower is the index of the first item, so array(3, two items) covers
// indexes 3 and 4.
Variant array(qint32 lower, std::vector<Variant> items)
{
    VariantArray a;
    a.lowerBound = lower;
    a.items = std::move(items);
    return Variant(std::move(a));
}

} // namespace

TEST(ComValues, EachKindGoesAsTheHostTakesItAndComesBackTheSame)
{
    struct Case
    {
        const char* name;
        Variant value;
        VARTYPE type;
    };
    // The array cases pin how the element type is chosen: all reals travel as VT_R8, while texts,
    // nested arrays and an array without elements travel as VT_VARIANT. Lower bounds of 1, -2 and
    // 5 must survive the trip, the last even with no items.
    const Case cases[] = {
        {"empty", Variant(), VT_EMPTY},
        {"index", Variant(qint32(-7)), VT_I4},
        {"real", Variant(830.25), VT_R8},
        {"boolean", Variant(true), VT_BOOL},
        {"text with a surrogate pair", Variant(QStringLiteral("一階平面図 𠮷")), VT_BSTR},
        {"empty text", Variant(QStringLiteral("")), VT_BSTR},
        {"point", Variant::point(-10.5, 594.0), VT_ARRAY | VT_R8},
        {"reals from 1", array(1, {Variant(1.5), Variant(2.5), Variant(3.5)}), VT_ARRAY | VT_R8},
        {"texts from -2", array(-2, {Variant(QStringLiteral("acad.ctb")), Variant(QStringLiteral("モノクロ.ctb"))}),
         VT_ARRAY | VT_VARIANT},
        {"nested", array(0, {array(0, {Variant(QStringLiteral("PLOT")), Variant(true)}), Variant(QString())}),
         VT_ARRAY | VT_VARIANT},
        {"no elements", array(5, {}), VT_ARRAY | VT_VARIANT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VARTYPE type = 0;
        const Variant back = roundTrip(c.value, &type);
        EXPECT_EQ(type, c.type);
        EXPECT_TRUE(back == c.value);
    }
}

TEST(ComValues, ASafeArrayOfTextsWithAnyBoundsIsRead)
{
    // The element count comes first, then the lower bound: two elements at indexes 3 and 4.
    SAFEARRAYBOUND bound{2, 3};
    SAFEARRAY* names = SafeArrayCreate(VT_BSTR, 1, &bound);
    ASSERT_TRUE(names);
    LONG i = 3;
    BSTR a = SysAllocString(L"acad.ctb");
    BSTR b = SysAllocString(L"\u30e2\u30ce\u30af\u30ed.ctb");
    // SafeArrayPutElement stores its own copy of a BSTR, so both originals are freed below.
    SafeArrayPutElement(names, &i, a);
    ++i;
    SafeArrayPutElement(names, &i, b);
    SysFreeString(a);
    SysFreeString(b);
    hostcom::VariantValue v;
    v.put()->vt = VT_ARRAY | VT_BSTR;
    const_cast<VARIANT&>(v.get()).parray = names;
    const Variant read = hostcom::fromVariant(v.get(), {});
    // VT_BSTR elements are read as text too, although toVariant sends texts as VT_VARIANT, and the
    // lower bound 3 is kept.
    EXPECT_TRUE(read == array(3, {Variant(QStringLiteral("acad.ctb")), Variant(QStringLiteral("モノクロ.ctb"))}));
}

TEST(ComValues, ATwoDimensionalArrayIsRefused)
{
    // Two dimensions of two elements each, from 0. The element type is one that is accepted in a
    // single dimension, so only the shape can cause the refusal.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    hostcom::VariantValue v;
    v.put()->vt = VT_ARRAY | VT_R8;
    const_cast<VARIANT&>(v.get()).parray = SafeArrayCreate(VT_R8, 2, bounds);
    EXPECT_THROW(hostcom::fromVariant(v.get(), {}), host::HostError);
}

TEST(ComCallFilter, CancelsACallPastItsLimitAndWaitsForABusyHost)
{
    // Arguments are elapsed time and limit. The limit itself already cancels: 299 of 300 still
    // waits, 300 of 300 does not.
    EXPECT_EQ(hostcom::messagePendingDecision(0, 300), DWORD(PENDINGMSG_WAITDEFPROCESS));
    EXPECT_EQ(hostcom::messagePendingDecision(299, 300), DWORD(PENDINGMSG_WAITDEFPROCESS));
    EXPECT_EQ(hostcom::messagePendingDecision(300, 300), DWORD(PENDINGMSG_CANCELCALL));
    EXPECT_EQ(hostcom::messagePendingDecision(600000, 0), DWORD(PENDINGMSG_WAITDEFPROCESS)); // no limit
    EXPECT_EQ(hostcom::retryRejectedDecision(SERVERCALL_RETRYLATER), hostcom::kRetryDelayMs);
    // To COM, -1 means give up the call; another value means try again. Only a host that says
    // "retry later" is tried again.
    EXPECT_EQ(hostcom::retryRejectedDecision(SERVERCALL_REJECTED), DWORD(-1));
}
