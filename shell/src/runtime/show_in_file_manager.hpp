#pragma once
// A file or folder shown to the user in the desktop's file manager.
#include <optional>
#include <string>

namespace wv {

// Shows `path` (absolute) in the file manager: selected where the file manager supports it, else by
// opening the folder that holds it. Nothing on success, else the error text. May block.
std::optional<std::string> show_in_file_manager(const std::string& path);

}  // namespace wv
