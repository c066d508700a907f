/*
 * Parses setfacl-style text into an access list and applies it as the path's access ACL, answering
 * an empty string on success or a message naming what failed.
 */
#include "support/AccessList.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <memory>
#include <type_traits>

#include <acl/libacl.h>
#include <sys/acl.h>

namespace AccessList {

QString set(const QString &path, const QString &text)
{
    // acl_free releases the list on every return, including the one after acl_set_file fails.
    const std::unique_ptr<std::remove_pointer_t<acl_t>, decltype(&::acl_free)> list(
        ::acl_from_text(text.toLatin1().constData()), &::acl_free);
    if (!list)
        return QStringLiteral("not an access list: %1").arg(text);
    if (::acl_set_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS, list.get()) != 0)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

}  // namespace AccessList
