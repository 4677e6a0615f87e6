#pragma once

#include <string>
#include <string_view>

// Replaces the file at path (UTF-8) with text through a temporary file in the same folder, which
// is renamed over it only once it is complete and on the disk: the file is written whole or not at
// all, and a failure leaves it as it was. A file that exists keeps its permissions; a new one gets
// the permissions of any new file of the user's. On failure returns false with the reason, when
// given.
bool ReplaceFileContents(const std::string& path, std::string_view text, std::string* reason = nullptr);
