/*
 * Answers each attach with the NotRunning status and one fixed Japanese cause, contacting nothing.
 */
#include "nohostlink.h"

QString noHostLinkCause()
{
    return QStringLiteral("このビルドには CAD ホストへのリンクがまだありません (ホストが動いていても見つけられません)");
}

host::Attachment NoHostLink::attach()
{
    host::Attachment a;
    a.status = host::AttachStatus::NotRunning;
    a.cause = noHostLinkCause();
    return a;
}
