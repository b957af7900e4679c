// The parts of the checked writer both editions share: the error and its
// Japanese words, and the seam that lets tests make a step fail.

#include "safefile.h"
#include "safefile_fault.h"

#include <cerrno>

namespace safefile {
namespace {

// The hook is built on first use and handed out by reference, so setFaultForTests changes the same
// object that injected reads.
std::function<int(Stage, const QString&)>& faultHook()
{
    static std::function<int(Stage, const QString&)> hook;
    return hook;
}

} // namespace

int injected(Stage stage, const QString& path)
{
    const auto& hook = faultHook();
    // Calling an empty std::function would throw, so with no hook set the answer is 0 and the step
    // runs.
    return hook ? hook(stage, path) : 0;
}

void setFaultForTests(std::function<int(Stage, const QString&)> fault)
{
    faultHook() = std::move(fault);
}

// The base is initialised before the members, so the message is joined while path and reason still
// hold their text; only then are they moved from.
WriteError::WriteError(QString path, QString reason, int error)
    : std::runtime_error((path + QStringLiteral(": ") + reason).toStdString()), m_path(std::move(path)),
      m_reason(std::move(reason)), m_error(error)
{
}

QString WriteError::japaneseReason() const
{
    // An error of 0 matches no case in the table, so a reason given in words alone comes through
    // unchanged.
    const QString japanese = japaneseSystemReason(m_error);
    return japanese.isEmpty() ? m_reason : japanese;
}

QString japaneseSystemReason(int error)
{
    switch (error) {
    // This value is -1 and errno values are positive, so it cannot clash with the cases below.
    case kNotRegularFile:
        return QStringLiteral("普通のファイルではありません");
    case EACCES:
        return QStringLiteral("書き込む権限がありません");
    case EPERM:
        return QStringLiteral("許可されていない操作です");
    case ENOSPC:
        return QStringLiteral("ディスクに空きがありません");
#ifdef EDQUOT // not in the Windows C library
    case EDQUOT:
        return QStringLiteral("ディスクの使用量の上限を超えます");
#endif
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case EIO:
        return QStringLiteral("入出力エラーです");
    case ENOENT:
        return QStringLiteral("そのファイルかフォルダーがありません");
    case ENOTDIR:
        return QStringLiteral("途中の名前がフォルダーではありません");
    case EISDIR:
        return QStringLiteral("フォルダーです");
    case ENAMETOOLONG:
        return QStringLiteral("名前が長すぎます");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます");
    case ELOOP:
        return QStringLiteral("リンクがたどりきれないほど続いています");
    case EBUSY:
        return QStringLiteral("ほかのプログラムが使っています");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます");
    default:
        // The empty text makes japaneseReason fall back on the stored reason.
        return QString();
    }
}

} // namespace safefile
