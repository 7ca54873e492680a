#pragma once
// The words of the dialog in which the user chooses where a backup of the page is saved.
#include <string_view>

namespace quarn {

inline constexpr std::string_view SAVE_DIALOG_TITLE = "Datei speichern";
inline constexpr std::string_view SAVE_DIALOG_CANCEL = "_Abbrechen";
inline constexpr std::string_view SAVE_DIALOG_SAVE = "_Speichern";

}  // namespace quarn
