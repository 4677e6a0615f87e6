/*
 * Writes a file by way of a temporary one, so that readers of the path see either the old contents
 * or the new. ReplaceFileContents() takes a fresh name from TemporaryName(), fills the file with
 * WriteAll(), then sets its permissions, syncs, closes and renames it, in that order. The first
 * step to fail ends the chain, and the temporary file is unlinked.
 */
#include "core/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// Names tried for the temporary file before giving up: another file of the same name is rare.
constexpr int kNameAttempts = 100;

std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%04x.tmp", seed ^ static_cast<unsigned>(getpid()),
                  (counter++ & 0xFFFFu));
    return path + suffix;
}

// One write() may take fewer bytes than asked, so the loop drops what was written and goes on with
// the rest.
bool WriteAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view text, std::string* reason) {
    const auto fail = [reason](int error) {
        if (reason) *reason = std::strerror(error);
        return false;
    };
    struct stat existing;
    const bool exists = stat(path.c_str(), &existing) == 0;

    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < kNameAttempts && descriptor < 0; ++attempt) {
        temporary = TemporaryName(path);
        // Created as any new file is (the user's umask applies); O_EXCL never takes over another file.
        descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) return fail(errno);
    }
    if (descriptor < 0) return fail(EEXIST);

    bool complete = WriteAll(descriptor, text);
    // The mask drops the file type bits: 0100644 becomes 0644.
    if (complete && exists) complete = fchmod(descriptor, existing.st_mode & 07777) == 0;
    if (complete) complete = fsync(descriptor) == 0;
    // Kept now, because close() and unlink() may overwrite errno.
    int error = errno;
    if (close(descriptor) != 0 && complete) {
        complete = false;
        error = errno;
    }
    if (complete && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (complete) error = errno;
    unlink(temporary.c_str());
    return fail(error);
}
