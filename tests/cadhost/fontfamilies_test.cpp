// The font resolver's answers are families Qt's font database has, and the
// Japanese ones write Japanese: on Linux through fontconfig, on Windows (and
// under Wine) through Qt's font database itself.

#include "fontresolver.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

bool installed(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

bool writesJapanese(const QString& family)
{
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::Japanese);
}

} // namespace

TEST(FontFamilies, JapaneseStylesGetAnInstalledFamilyThatWritesJapanese)
{
    const cadplot::FontResolver resolver;
    struct Case
    {
        QString font;
        QString bigFont;
    };
    const Case cases[] = {{u"txt.shx"_s, u"extfont2.shx"_s}, {u"MS Gothic"_s, {}}, {u"msmincho.ttc"_s, {}},
                          {u"ＭＳ 明朝"_s, {}}, {u"romans.shx"_s, u"bigfont.shx"_s}};
    for (const Case& c : cases) {
        const cadplot::ResolvedFont r = resolver.resolve({c.font, c.bigFont, false, false});
        EXPECT_TRUE(installed(r.family)) << c.font.toStdString() << " -> " << r.family.toStdString();
        EXPECT_TRUE(installed(r.cjkFamily)) << c.font.toStdString() << " -> " << r.cjkFamily.toStdString();
        EXPECT_TRUE(writesJapanese(r.cjkFamily)) << c.font.toStdString() << " -> " << r.cjkFamily.toStdString();
    }
    // A Japanese family asked for by name is drawn in one.
    EXPECT_TRUE(writesJapanese(resolver.resolve({u"MS Gothic"_s, {}, false, false}).family));
}

TEST(FontFamilies, StyleWordsOfTheMapAndOfTheRequestCountAsAskedFor)
{
    const cadplot::FontResolver resolver;
    const cadplot::ResolvedFont boldFile = resolver.resolve({u"arialbd.ttf"_s, {}, false, false});
    EXPECT_TRUE(boldFile.bold);
    EXPECT_FALSE(boldFile.italic);
    const cadplot::ResolvedFont asked = resolver.resolve({u"Arial"_s, {}, true, true});
    EXPECT_TRUE(asked.bold);
    EXPECT_TRUE(asked.italic);
    EXPECT_TRUE(installed(asked.family)) << asked.family.toStdString();
    // A family nobody has still gets one that is there.
    EXPECT_TRUE(installed(resolver.resolve({u"No Such Family 123"_s, {}, false, false}).family));
}
