// Font patterns matched by fontconfig, which knows the installed fonts and
// the metric-compatible families (Arial -> Liberation Sans and the like).

#include "fontresolver.h"

#include <fontconfig/fontconfig.h>

namespace cadplot {

QString FontResolver::match(const QString& pattern, bool bold, bool italic, bool* gotBold, bool* gotItalic) const
{
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.toUtf8().constData()));
    if (!p)
        p = FcPatternCreate();
    if (bold) {
        FcPatternDel(p, FC_WEIGHT);
        FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_BOLD);
    }
    if (italic) {
        FcPatternDel(p, FC_SLANT);
        FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ITALIC);
    }
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    // The pattern's own style words ("Arial:bold") count as asked for.
    *gotBold = weight >= FC_WEIGHT_BOLD;
    *gotItalic = slant != FC_SLANT_ROMAN;
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, p, &result);
    QString family;
    FcChar8* name = nullptr;
    if (found && FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch && name)
        family = QString::fromUtf8(reinterpret_cast<const char*>(name));
    if (found)
        FcPatternDestroy(found);
    FcPatternDestroy(p);
    return family;
}

} // namespace cadplot
