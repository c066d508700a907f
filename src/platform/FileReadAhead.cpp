#include "platform/FileReadAhead.h"

#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The system reads no more than its read-ahead window for one announcement
// (128 KiB on many devices), so a file is announced in pieces of that size.
constexpr off_t kAnnouncedBytes = 128 * 1024;

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace

QString FileReadAhead::announceWholeFile(const QString &path)
{
    const UniqueFd file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info
    {};
    if (!file.isValid() || ::fstat(file.get(), &info) != 0)
        return errorText(errno);
    for (off_t offset = 0; offset < info.st_size; offset += kAnnouncedBytes) {
        if (const int error = ::posix_fadvise(file.get(), offset, kAnnouncedBytes, POSIX_FADV_WILLNEED); error != 0)
            return errorText(error);
    }
    return {};
}
