#pragma once

// How many bytes a message's arguments take on the bus, counted from above
// (every alignment gap as its widest), so that an answer can be held against
// the bus's message limit before it is sent: libdbus aborts the sender on an
// array over 64 MiB, and the bus drops a connection that sends a message
// over its limit (128 MiB in libdbus, often less in the daemon's settings).

#include <QVariant>
#include <QVariantList>

namespace cadproto {

// The largest answer cadhost sends: well under every limit a bus may set.
inline constexpr qint64 kMaxAnswerBytes = qint64(32) << 20;

// At least the bytes the values take on the wire. A value of a type this does
// not know (a QDBusArgument marshalled ahead, whose size Qt does not tell)
// counts as -1, which callers take as "cannot tell".
qint64 wireSize(const QVariant& value);
qint64 wireSize(const QVariantList& values);
// A quicker count, at least wireSize(values), that does not read the texts
// (3 bytes for each UTF-16 unit): when it is within a limit, so is the
// exact count.
qint64 wireSizeBound(const QVariantList& values);

// The UTF-8 length of a text, without converting it.
qint64 utf8Size(const QString& text);

} // namespace cadproto
