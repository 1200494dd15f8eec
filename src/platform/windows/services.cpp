/*
 * Implements the platform services on Windows: file metadata, reading, folder listing, environment
 * variables, the process list, launching programs and known folders. Metadata takes the entry's
 * own attributes and follows only symbolic links and junctions. open_read accepts only disk files
 * and reports folders and devices as not regular files. system_services hands every caller the
 * same instance, which is made on the first call.
 */
#include "platform/services.hpp"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/launch.hpp"
#include "platform/windows/process_query.hpp"
#include "platform/windows/process.hpp"
#include "platform/windows/read_file.hpp"
#include "platform/windows/system_programs.hpp"
#include "platform/windows/wide.hpp"

namespace qav::platform {
namespace {

// Must run straight after the failing call, before another call can overwrite the thread's last
// error.
OsError last_error() { return os_error(static_cast<int>(::GetLastError())); }

FileMeta meta_of(DWORD attributes, DWORD size_high, DWORD size_low) {
    bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool device = (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
    // The size joins the two 32-bit halves: high 1 and low 16 give 4294967312. The third field is
    // true only when the entry is neither a folder nor a device.
    return FileMeta{(static_cast<std::uint64_t>(size_high) << 32) | size_low, attributes, !directory && !device,
                    directory};
}

// Symbolic links and junctions name another file; a cloud placeholder is a reparse point too, but
// one whose own attributes and size are what we want, and which must not be opened to read them.
bool names_another_file(const std::filesystem::path& path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    // A failed search counts as "not a link", so metadata falls back to the entry's own
    // attributes.
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    // For a reparse point, dwReserved0 holds the reparse tag. The name-surrogate bit is what
    // separates links and junctions from other reparse points.
    return IsReparseTagNameSurrogate(found.dwReserved0);
}

std::expected<FileMeta, OsError> metadata_through_link(const std::filesystem::path& path) {
    // FILE_FLAG_OPEN_REPARSE_POINT is left out, so the open goes through the link to its target.
    // Backup semantics let a folder be opened as well. Only attributes are asked for, and every
    // share mode is granted.
    HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    BY_HANDLE_FILE_INFORMATION info{};
    bool ok = ::GetFileInformationByHandle(handle, &info);
    // The error is captured before CloseHandle, which could replace the thread's last error.
    OsError error = ok ? OsError{} : last_error();
    ::CloseHandle(handle);
    if (!ok) return std::unexpected(error);
    return meta_of(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow);
}

bool is_folder(const std::filesystem::path& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A path whose attributes can't be read counts as not a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const KNOWNFOLDERID& folder_id(KnownFolder folder) {
    switch (folder) {
    case KnownFolder::downloads: return FOLDERID_Downloads;
    case KnownFolder::documents: return FOLDERID_Documents;
    case KnownFolder::videos: break;
    }
    // Videos, or any value outside the enumeration, ends here, so every path returns a folder ID.
    return FOLDERID_Videos;
}

std::vector<std::wstring> widened(std::span<const std::string_view> texts) {
    std::vector<std::wstring> out;
    for (auto text : texts) out.push_back(widen(text));
    return out;
}

class WindowsServices final : public Services {
public:
    std::expected<FileMeta, OsError> metadata(const std::filesystem::path& path) override {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::unexpected(last_error());
        // The link's own attributes come first. Only a link or junction leads to a second open;
        // any other reparse point keeps its own size and attributes.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && names_another_file(path))
            return metadata_through_link(path);
        return meta_of(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow);
    }

    std::expected<std::unique_ptr<ReadFile>, OsError> open_read(const std::filesystem::path& path) override {
        // Full sharing lets other processes keep writing, renaming or deleting the file while it
        // is read.
        HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            DWORD error = ::GetLastError();
            // A folder cannot be opened this way at all; say what it is rather than "access denied".
            if (error == ERROR_ACCESS_DENIED && is_folder(path)) return std::unexpected(not_a_regular_file());
            return std::unexpected(os_error(static_cast<int>(error)));
        }
        // Made before the type check, so an early return closes the handle through the object's
        // destructor.
        auto file = std::make_unique<WindowsReadFile>(handle);  // closes the handle on every way out
        // Pipes, consoles and devices open fine but may never end.
        if (::GetFileType(handle) != FILE_TYPE_DISK) return std::unexpected(not_a_regular_file());
        return file;
    }

    std::expected<std::vector<std::filesystem::path>, OsError> list_folder(const std::filesystem::path& folder) override {
        WIN32_FIND_DATAW found{};
        // The pattern "folder\*" matches every entry. The large-fetch flag asks for entries in
        // bigger batches.
        HANDLE search = ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
        std::vector<std::filesystem::path> entries;
        do {
            std::wstring_view name = found.cFileName;
            // Entries come back as full paths, in the order the system returns them.
            if (name != L"." && name != L"..") entries.push_back(folder / name);
        } while (::FindNextFileW(search, &found));
        // Read right after the loop, because FindNextFileW failing with ERROR_NO_MORE_FILES is the
        // normal end. Any other code means the listing broke off.
        DWORD error = ::GetLastError();
        ::FindClose(search);
        if (error != ERROR_NO_MORE_FILES) return std::unexpected(os_error(static_cast<int>(error)));
        return entries;
    }

    std::optional<std::string> env(std::string_view name) override {
        std::wstring key = widen(name);
        // Starts at 64 wide characters and grows only when the variable is longer.
        std::wstring value(64, L'\0');
        for (;;) {
            ::SetLastError(ERROR_SUCCESS);
            DWORD length = ::GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size()));
            if (length == 0) {
                if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
                return std::string();
            }
            // On success the length excludes the terminator, so it is below the buffer size. "abc"
            // returns 3 and the buffer is cut to 3.
            if (length < value.size()) {
                value.resize(length);
                return narrow_lossy(value);
            }
            // A 100-character value first returns 101. The buffer grows to 101, and the next pass
            // returns 100, which fits.
            value.resize(length);  // too small: length is the size needed, with its terminator
        }
    }

    std::expected<std::string, OsError> process_list() override {
        // tasklist.exe is run by its full system path with no console window, and its captured
        // output is the result.
        return run_captured(system_program(L"tasklist.exe"), widened(process_query_arguments), create_no_window);
    }

    std::expected<void, OsError> start_detached(const std::filesystem::path& program) override {
        // The child gets no console and its own process group, so console signals sent to this
        // process don't reach it.
        return start_process(program, {}, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP);
    }

    std::optional<std::filesystem::path> known_folder(KnownFolder folder) override {
        wchar_t* found = nullptr;
        HRESULT result = ::SHGetKnownFolderPath(folder_id(folder), KF_FLAG_DEFAULT, nullptr, &found);
        std::optional<std::filesystem::path> path;
        if (SUCCEEDED(result) && found) path = std::filesystem::path(found);
        ::CoTaskMemFree(found);
        return path;
    }

    void show_in_folder(const std::filesystem::path& file) override { show_in_folder_later(file); }

    PathStyle path_style() const override { return PathStyle::windows; }
};

}  // namespace

std::shared_ptr<Services> system_services() {
    // A function-local static is initialised once, even with concurrent first calls, and all
    // callers share it.
    static std::shared_ptr<Services> services = std::make_shared<WindowsServices>();
    return services;
}

}  // namespace qav::platform
