#include "wave/output_file.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <exception>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "wave/file_io.h"

namespace wave {

namespace {

constexpr int kTemporaryNameAttempts = 64;
// More links in a chain than this are taken for a loop, as the system's own limit does.
constexpr int kMaxLinkHops = 40;

// Between the output's name and the random part; names the program a person finds it left by.
constexpr const char* kTemporaryTag = ".lfxhost-";
constexpr std::size_t kRandomDigits = 16;

// The temporary's name in front of its random part: ".out.wav.lfxhost-" for out.wav, hidden on
// systems that hide dot files, and sorted beside the output's other temporaries.
std::filesystem::path TemporaryPrefix(const std::filesystem::path& outputName) {
    std::filesystem::path prefix(".");
    prefix += outputName;
    prefix += kTemporaryTag;
    return prefix;
}

// A name nobody can guess ahead: 64 bits from the system's random source. The temporary is
// created exclusively (CreateNewFile), so a name planted in advance only costs another attempt;
// being unpredictable, it cannot be planted for every attempt. Should the random source be
// missing, the clock and a counter stand in: guessable then, but a planted name is still never
// followed.
std::string TemporarySuffix() {
    std::uint64_t bits = 0;
    try {
        std::random_device source;
        bits = (static_cast<std::uint64_t>(source()) << 32) ^ source();
    } catch (const std::exception&) {
        static std::atomic<std::uint64_t> counter{0};
        bits = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%016llX", static_cast<unsigned long long>(bits));
    return text;
}

// The regular files beside `target` named as its temporaries are, in name order. Best effort: a
// folder that cannot be listed has none to tell of.
std::vector<LeftoverFile> FindLeftovers(const std::filesystem::path& target) {
    std::vector<LeftoverFile> found;
    std::error_code code;
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::filesystem::directory_iterator entries(folder, code);
    for (; !code && entries != std::filesystem::directory_iterator(); entries.increment(code)) {
        const std::filesystem::directory_entry& entry = *entries;
        if (!IsTemporaryName(entry.path().filename(), target.filename())) continue;
        // A link or a folder of that name is no temporary this program made.
        std::error_code statusCode;
        if (!std::filesystem::is_regular_file(entry.symlink_status(statusCode))) continue;
        const std::uintmax_t bytes = entry.file_size(statusCode);
        found.push_back({target.parent_path() / entry.path().filename(), statusCode ? 0 : bytes});
    }
    std::sort(found.begin(), found.end(), [](const LeftoverFile& a, const LeftoverFile& b) { return a.path < b.path; });
    return found;
}

// Paths that name the process's own descriptors or devices: a link there leads to a stream, never
// to a file to replace (/dev/stdout is a link to the descriptor, which may be a pipe).
bool IsDevicePath(const std::string& path) {
#ifdef _WIN32
    std::string upper;
    for (char c : path) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper == "NUL" || upper == "CON" || upper.rfind("\\\\.\\", 0) == 0;
#else
    return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
#endif
}

// Follows a chain of symbolic links to the path it ends at, which may not exist yet.
bool FollowLinks(std::filesystem::path path, std::filesystem::path* target, std::string* error) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        std::error_code code;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, code))) {
            *target = path;
            return true;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(path, code);
        if (code) {
            *error = "cannot read the link " + path.string() + ": " + code.message();
            return false;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    *error = "too many levels of symbolic links at " + path.string();
    return false;
}

}  // namespace

bool IsTemporaryName(const std::filesystem::path& name, const std::filesystem::path& outputName) {
    const std::filesystem::path::string_type text = name.native();
    const std::filesystem::path::string_type prefix = TemporaryPrefix(outputName).native();
    if (text.size() != prefix.size() + kRandomDigits || text.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < text.size(); ++i) {
        const auto c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

OutputFile::~OutputFile() {
    Abandon();
}

bool OutputFile::Fail(std::string text, std::string* error) {
    Abandon();
    *error = std::move(text);
    return false;
}

bool OutputFile::Open(const std::string& path, std::string* error) {
    Abandon();
    leftovers_.clear();
    path_ = path;
    end_ = 0;
    if (path == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        file_ = stdout;
        standardOutput_ = true;
        return true;
    }
    std::filesystem::path name;
    if (!ToFilePath(path, &name)) {
        return Fail("cannot use the path " + path, error);
    }
    std::error_code code;
    const std::filesystem::file_status own = std::filesystem::symlink_status(name, code);
    std::filesystem::path target = name;
    if (std::filesystem::is_symlink(own) && !IsDevicePath(path) && !FollowLinks(name, &target, error)) {
        return Fail(*error, error);
    }
    const std::filesystem::file_status status = std::filesystem::status(target, code);
    if (std::filesystem::is_directory(status)) {
        return Fail(path + " is a directory", error);
    }
    const bool replaceable = !IsDevicePath(path) && (std::filesystem::is_regular_file(status) ||
                                                     status.type() == std::filesystem::file_type::not_found);
    if (replaceable) {
        return OpenReplaced(target, error);
    }
    // A FIFO, a device or the like: written in place, as a stream.
    file_ = OpenFile(name, "wb");
    if (file_ == nullptr) {
        return Fail("cannot open " + path + ": " + LastErrorText(), error);
    }
    UseFileBuffer(file_, &fileBuffer_);
    return true;
}

bool OutputFile::OpenReplaced(const std::filesystem::path& target, std::string* error) {
    std::error_code code;
    const bool exists = std::filesystem::exists(target, code);
#ifndef _WIN32
    // Replacing by rename needs only the folder's permission; a file the user may not write to
    // stays as it is, as writing it in place would.
    struct stat old {};
    const bool haveOld = exists && ::stat(target.c_str(), &old) == 0;
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        return Fail("cannot write " + path_ + ": " + LastErrorText(), error);
    }
#else
    (void)exists;
#endif
    // Listed before this run's own temporary exists, so that only other runs' files are named.
    leftovers_ = FindLeftovers(target);
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::filesystem::path candidate = target.parent_path() / TemporaryPrefix(target.filename());
        candidate += TemporarySuffix();
        file_ = CreateNewFile(candidate);
        if (file_ == nullptr && errno == EEXIST) {
            continue;
        }
        if (file_ == nullptr) {
            return Fail("cannot create a temporary file beside " + path_ + ": " + LastErrorText(), error);
        }
        UseFileBuffer(file_, &fileBuffer_);
        temporary_ = candidate;
        target_ = target;
#ifndef _WIN32
        if (haveOld) {
            // The owner can be kept only with the privilege to give files away; the group often
            // can. Neither failure matters more than the mode.
            const int descriptor = fileno(file_);
            if (fchown(descriptor, old.st_uid, old.st_gid) != 0) {
                (void)!fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
            }
            // New content must not run with the old file's privileges: the set-user-id and
            // set-group-id bits are not carried over.
            (void)!fchmod(descriptor, old.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID));
        }
#endif
        return true;
    }
    return Fail("cannot find a free temporary file name beside " + path_, error);
}

bool OutputFile::Write(const std::uint8_t* bytes, std::size_t count, std::string* error) {
    if (file_ == nullptr) {
        *error = "no output file is open";
        return false;
    }
    if (std::fwrite(bytes, 1, count, file_) != count) {
        return Fail("write to " + path_ + " failed: " + LastErrorText(), error);
    }
    end_ += count;
    return true;
}

bool OutputFile::Rewrite(std::uint64_t offset, const std::uint8_t* bytes, std::size_t count, std::string* error) {
    if (!seekable() || file_ == nullptr) {
        *error = path_ + " is a stream; written bytes cannot change";
        return false;
    }
    if (!SeekFile(file_, offset) || std::fwrite(bytes, 1, count, file_) != count || !SeekFile(file_, end_)) {
        return Fail("rewriting the header of " + path_ + " failed: " + LastErrorText(), error);
    }
    return true;
}

bool OutputFile::Commit(std::string* error) {
    if (file_ == nullptr) {
        *error = "no output file is open";
        return false;
    }
    // A temporary file's bytes reach the disk before the rename, so that a power loss leaves the
    // old file or the new one, never an empty one.
    if (!temporary_.empty() && !SyncFile(file_)) {
        return Fail("writing " + path_ + " to the disk failed: " + LastErrorText(), error);
    }
    // Closing flushes; a failure there (a full disk) is the last chance to notice lost bytes.
    const bool closed = standardOutput_ ? std::fflush(file_) == 0 : std::fclose(file_) == 0;
    file_ = nullptr;
    standardOutput_ = false;
    if (!closed) {
        return Fail("closing " + path_ + " failed: " + LastErrorText(), error);
    }
    if (temporary_.empty()) {
        return true;
    }
    std::error_code code;
    // std::filesystem::rename replaces an existing file on Windows too, where std::rename
    // refuses to.
    std::filesystem::rename(temporary_, target_, code);
    if (code) {
        return Fail("cannot replace " + path_ + ": " + code.message(), error);
    }
    temporary_.clear();
    SyncFolder(target_.parent_path());
    return true;
}

void OutputFile::Abandon() {
    if (file_ != nullptr && !standardOutput_) {
        std::fclose(file_);
    }
    file_ = nullptr;
    standardOutput_ = false;
    if (!temporary_.empty()) {
        std::error_code code;
        std::filesystem::remove(temporary_, code);
        temporary_.clear();
    }
}

}  // namespace wave
