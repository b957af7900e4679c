// The Windows edition reads files without a byte order mark in the system's
// ANSI code page. The encoding tests are written for Japanese Windows
// (CP932); under Wine that is the ja_JP locale (LC_ALL=ja_JP.UTF-8), which
// the build gives these tests.

#include "config/codepage.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(AnsiCodePage, IsTheSystemsAndCp932OnJapaneseWindows)
{
    ASSERT_EQ(::GetACP(), 932u) << "the encoding tests need Japanese Windows (under Wine: LC_ALL=ja_JP.UTF-8)";
    EXPECT_EQ(tarnwick::codepage::name(), QStringLiteral("CP932"));
}

// MB_ERR_INVALID_CHARS: a lead byte without its trail byte, or a trail
// byte CP932 has no character for, is an error, not a silent '?'.
TEST(AnsiCodePage, BytesThatAreNoCharacterAreAnError)
{
    if (::GetACP() != 932)
        GTEST_SKIP() << "not Japanese Windows";
    for (const QByteArray& bytes : {QByteArray("\x90"), QByteArray("a\x81\x20"), QByteArray("\xFD")}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        EXPECT_TRUE(tarnwick::codepage::decode(bytes).error);
    }
    const tarnwick::codepage::Decoded zumen = tarnwick::codepage::decode(QByteArray("\x90\x7D\x96\xCA"));
    EXPECT_FALSE(zumen.error);
    EXPECT_EQ(zumen.text, QStringLiteral("図面"));
    // No best fit: the yen sign and the euro sign have no CP932 byte.
    EXPECT_FALSE(tarnwick::codepage::encode(QStringLiteral("\u00A5")));
    EXPECT_FALSE(tarnwick::codepage::encode(QStringLiteral("\u20AC")));
    EXPECT_EQ(tarnwick::codepage::encode(QStringLiteral("C:\\図面")), QByteArray("C:\\\x90\x7D\x96\xCA"));
}

} // namespace
