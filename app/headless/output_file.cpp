/*
 * Writes a text to a path and reports a failure in one line. WriteOutputFile follows a link first,
 * then chooses by what stands at the path: nothing or a regular file goes through a temporary and
 * a rename, a directory is refused, and anything else is written in place. Messages name the path
 * as the caller gave it, even where a link led elsewhere.
 */
#include "app/headless/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace pd::app {
namespace {

bool Fail(std::string* error, const std::string& path, int err) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(err);
    return false;
}

// All of `text`, however the writes split it.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the message.
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// `shown` is the path as given, for the message.
bool WriteDirect(const std::string& path, const std::string& shown, const std::string& text, std::string* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return Fail(error, shown, errno);
    const bool wrote = WriteAll(fd, text);
    // Saved before close, which may overwrite errno.
    const int writeErr = errno;
    if (::close(fd) != 0 && wrote) return Fail(error, shown, errno);
    return wrote || Fail(error, shown, writeErr);
}

mode_t NewFileMode() {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteReplacing(const std::string& path, const std::string& shown, const std::string& text,
                    const struct stat* existing, std::string* error) {
    // In the target's own directory, since rename cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return Fail(error, shown, errno);
    // mkstemp creates the file as 0600, so the old file's mode or the usual new one is set. The
    // data is synced before the rename, so the name does not move to contents still unwritten.
    bool ok = WriteAll(fd, text) && ::fchmod(fd, existing ? existing->st_mode & 07777 : NewFileMode()) == 0 &&
              ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) ok = false, err = errno;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        ::unlink(temp.c_str());
        return Fail(error, shown, err);
    }
    return true;
}

}  // namespace

bool WriteOutputFile(const std::string& given, const std::string& text, std::string* error) {
    std::string path = given;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link is kept: what it points at is written.
        std::error_code ec;
        std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
        if (ec) return Fail(error, given, ec.value());
        path = target.string();
    }
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return Fail(error, given, errno);
        return WriteReplacing(path, given, text, nullptr, error);
    }
    if (S_ISDIR(st.st_mode)) return Fail(error, given, EISDIR);
    if (!S_ISREG(st.st_mode)) return WriteDirect(path, given, text, error);
    return WriteReplacing(path, given, text, &st, error);
}

}  // namespace pd::app
