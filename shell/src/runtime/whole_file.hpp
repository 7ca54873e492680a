#pragma once
// A file the user asked for reaches the disk whole or not at all: it is written under a temporary
// name beside its place, flushed, and only then renamed into place, so that a file that was there
// keeps its bytes until the new one is complete, and a failed write leaves nothing behind.
#include <string>
#include <string_view>

namespace wv {

// 0 when `path` now holds `bytes` on the disk, else the errno of the step that failed.
int write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace wv
