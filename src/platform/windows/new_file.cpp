#include "platform/new_file.hpp"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <random>
#include <string>
#include <utility>

#include "platform/windows/wide.hpp"

namespace qav::platform {
namespace {

constexpr int create_attempts = 100;
constexpr int replace_attempts = 10;
constexpr DWORD replace_pause_ms = 20;
// Room for ".{16 hex}.part" within the 255 UTF-16 units a name may have on NTFS, and within the 255
// bytes of UTF-8 a name may have on a share served from a POSIX file system (or under Wine).
constexpr std::size_t max_stem_units = 200;
constexpr std::size_t max_stem_bytes = 200;

OsError last_error() { return os_error(static_cast<int>(::GetLastError())); }

std::wstring random_hex() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    wchar_t text[17];
    std::swprintf(text, 17, L"%016llx", static_cast<unsigned long long>(random()));
    return text;
}

// The target's name without its extension, cut short enough for the suffix, never between the two
// halves of a surrogate pair.
std::wstring stem_of(const std::filesystem::path& target) {
    std::wstring stem = target.filename().stem().native();
    auto drop_last = [&stem] {
        bool pair = stem.size() >= 2 && stem.back() >= 0xDC00 && stem.back() <= 0xDFFF &&
                    stem[stem.size() - 2] >= 0xD800 && stem[stem.size() - 2] <= 0xDBFF;
        stem.resize(stem.size() - (pair ? 2 : 1));
    };
    while (stem.size() > max_stem_units) drop_last();
    while (narrow_lossy(stem).size() > max_stem_bytes) drop_last();
    return stem;
}

// Whether the file goes when its last handle closes, a crash included.
bool delete_on_close(HANDLE handle, bool yes) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = yes ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
}

}  // namespace

struct NewFile::Native {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::filesystem::path path;
    bool owned = true;  // deleted when this ends

    ~Native() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
        if (owned) ::DeleteFileW(path.c_str());
    }
};

NewFile::NewFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
NewFile::NewFile(NewFile&&) noexcept = default;
NewFile& NewFile::operator=(NewFile&&) noexcept = default;
NewFile::~NewFile() = default;

std::expected<NewFile, OsError> NewFile::create_beside(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    std::wstring stem = stem_of(target);
    for (int attempt = 0; attempt < create_attempts; ++attempt) {
        std::filesystem::path path = folder / (stem + L"." + random_hex() + L".part");
        // Others may read the growing file, but nobody else writes to it.
        HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            delete_on_close(handle, true);  // until it is committed
            auto native = std::make_unique<Native>();
            native->handle = handle;
            native->path = std::move(path);
            return NewFile(std::move(native));
        }
        DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return std::unexpected(os_error(static_cast<int>(error)));
    }
    return std::unexpected(os_error(ERROR_FILE_EXISTS));
}

std::expected<void, OsError> NewFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        DWORD step = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(native_->handle, bytes.data(), step, &written, nullptr)) return std::unexpected(last_error());
        bytes = bytes.subspan(written);
    }
    return {};
}

// A Windows file takes its access rules from the folder it is created in, as the file it replaces
// did: there is nothing to copy.
std::expected<void, OsError> NewFile::take_permissions_of(const std::filesystem::path&) { return {}; }

std::expected<void, OsError> NewFile::sync_and_close() {
    HANDLE handle = std::exchange(native_->handle, INVALID_HANDLE_VALUE);
    bool flushed = delete_on_close(handle, false) && ::FlushFileBuffers(handle);
    OsError error = flushed ? OsError{} : last_error();
    ::CloseHandle(handle);
    if (!flushed) return std::unexpected(error);
    return {};
}

std::expected<void, OsError> NewFile::replace(const std::filesystem::path& target) {
    // A target that another replace is putting in place at this moment, or that a scanner or indexer
    // holds open for a moment, is refused with "access denied" or a sharing violation: the replace
    // is tried again for a short while before that is reported.
    for (int attempt = 1;; ++attempt) {
        if (::MoveFileExW(native_->path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            break;
        DWORD error = ::GetLastError();
        bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!busy || attempt == replace_attempts) return std::unexpected(os_error(static_cast<int>(error)));
        ::Sleep(replace_pause_ms);
    }
    native_->owned = false;
    return {};
}

std::expected<void, OsError> write_in_place(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    HANDLE handle = ::CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    bool done = true;
    while (done && !bytes.empty()) {
        DWORD written = 0;
        done = ::WriteFile(handle, bytes.data(), static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30)),
                           &written, nullptr);
        bytes = bytes.subspan(done ? written : 0);
    }
    done = done && ::FlushFileBuffers(handle);
    OsError error = done ? OsError{} : last_error();
    ::CloseHandle(handle);
    if (!done) return std::unexpected(error);
    return {};
}

}  // namespace qav::platform
