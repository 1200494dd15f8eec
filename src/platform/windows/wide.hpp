#pragma once
// Text between the Windows API's UTF-16 and our UTF-8.
#include <string>
#include <string_view>

namespace qav::platform {

// UTF-8 as UTF-16; an invalid sequence becomes U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-16 as UTF-8; an unpaired surrogate (Windows file names may hold them) becomes U+FFFD, so a
// name is always shown, if not always exactly.
std::string narrow_lossy(std::wstring_view utf16);

// The same, or nothing when the text holds an unpaired surrogate.
bool narrow_exact(std::wstring_view utf16, std::string& out);

}  // namespace qav::platform
