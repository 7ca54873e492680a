/*
 * Builds the shell's German texts from what the storage guard and the start-up checks report:
 * plain strings for notices and MessageText values for dialogs, which the caller then shows. Errno
 * values are sorted into a few shared groups (no rights, no room, a read-only drive, something in
 * the way, a drive error), so the cause sentence from german_cause and each message's advice name
 * the same kind of fault. Paths and the data folder are put into the texts as they are. The
 * functions keep no state and can be called in any order.
 */
#include "app/messages.hpp"

#include <cerrno>
#include <cstdio>

namespace quarn {
namespace {

// Not the main window's title: a dialog is a window of its own, and the desktop lists both.
constexpr const char* ERROR_TITLE = "Quarn Fit – Fehler";
constexpr const char* NOTE_TITLE = "Quarn Fit – Hinweis";
constexpr const char* QUESTION_TITLE = "Quarn Fit – Frage";

// Formats a moment in the local time zone; localtime_r is the POSIX form that fills the caller's
// struct. The text must fit in 40 bytes with its terminator, and the one format passed in needs
// about 21.
std::string local_time(std::time_t when, const char* format) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[40];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// Sizes for the room messages, with the German decimal comma. Below 1 MiB the size rounds up to
// whole KB of 1024 bytes, so 1 byte reads as 1 KB and 0 as 0 KB. From 1 MiB on it rounds to the
// nearest tenth of a MB.
std::string format_bytes(std::uint64_t bytes) {
  char text[32];
  if (bytes < (1ull << 20)) {
    std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
  } else {
    // Adding half a MiB before the shift rounds to the nearest tenth: 1,572,864 bytes give
    // (15,728,640 + 524,288) >> 20 = 15, shown as 1,5 MB.
    const unsigned long long tenths = (bytes * 10 + (1ull << 19)) >> 20;
    std::snprintf(text, sizeof text, "%llu,%llu MB", tenths / 10, tenths % 10);
  }
  return text;
}

// remedy, german_cause, copy_failure_notice and backup_not_saved all use these groups, so a cause
// and its advice fall into the same group.
bool no_rights(int error) { return error == EACCES || error == EPERM; }
bool no_room(int error) { return error == ENOSPC || error == EDQUOT; }
bool in_the_way(int error) { return error == ENOTDIR || error == EEXIST; }

// What the user can do about a failed step, then start again.
std::string remedy(const StepFailure& failure) {
  // The checks run in german_cause's order, but ENOENT has no case here; it gets the general
  // advice, like any errno outside the groups.
  const int error = failure.error;
  if (no_rights(error))
    return "Sorge dafür, dass du dort lesen und schreiben darfst, und starte Quarn Fit dann erneut.";
  if (no_room(error)) return "Schaffe Platz auf dem Laufwerk und starte Quarn Fit dann erneut.";
  if (error == EROFS) return "Mache das Laufwerk wieder beschreibbar und starte Quarn Fit dann erneut.";
  if (in_the_way(error)) return "Benenne um oder verschiebe, was dort liegt, und starte Quarn Fit dann erneut.";
  if (error == EIO) return "Prüfe das Laufwerk, sichere deine Dateien und starte Quarn Fit dann erneut.";
  return "Behebe die Ursache und starte Quarn Fit dann erneut.";
}

// What the step tried, as a sentence naming the path.
std::string failed_step(const StepFailure& failure) {
  using Step = StepFailure::Step;
  // Every Step has a case; the empty return after the switch is reached only by a value outside
  // the enumeration.
  const std::string& path = failure.path;
  switch (failure.step) {
    case Step::MakeFolder: return "Der Ordner " + path + " kann nicht angelegt werden.";
    case Step::WriteFile: return "Die Datei " + path + " kann nicht geschrieben werden.";
    case Step::MoveFile: return "Die Datei " + path + " kann nicht verschoben werden.";
    case Step::ReadCopy: return "Die Sicherungskopie " + path + " kann nicht gelesen werden.";
    case Step::ReadFolder: return "Der Ordner " + path + " mit den Sicherungskopien kann nicht gelesen werden.";
    case Step::RemoveFile: return "Die alte Sicherungskopie " + path + " kann nicht entfernt werden.";
  }
  return {};
}

std::string what_was_found(Inspection::Health health) {
  using Health = Inspection::Health;
  switch (health) {
    case Health::Missing: return "Der Datenspeicher fehlte.";
    case Health::NoDocument: return "Im Datenspeicher fehlten deine Daten.";
    case Health::Damaged: return "Der Datenspeicher war beschädigt.";
    case Health::BadText: return "Deine gespeicherten Daten waren beschädigt.";
    // Sound gives no sentence, so a notice about damaged copies alone begins with the copies'
    // sentence.
    case Health::Sound: return {};
  }
  return {};
}

}  // namespace

std::string german_cause(int error) {
  if (no_rights(error)) return "Dafür fehlen dir die Rechte.";
  if (no_room(error)) return "Auf dem Laufwerk ist kein Platz mehr frei.";
  if (error == EROFS) return "Das Laufwerk ist schreibgeschützt.";
  if (in_the_way(error)) return "Dort liegt etwas anderes im Weg.";
  if (error == EIO) return "Das Laufwerk meldet einen Lese- oder Schreibfehler.";
  if (error == ENOENT) return "Den Ordner oder die Datei gibt es dort nicht.";
  return "Das System meldet den Fehler " + std::to_string(error) + ".";
}

std::string german_date_time(std::time_t when) { return local_time(when, "%d.%m.%Y, %H:%M Uhr"); }

std::optional<std::string> start_notice(const StartReport& report) {
  using Health = Inspection::Health;
  // Refusal is checked first, so a refused start gives no notice even when it restored data or met
  // damage.
  if (report.refused) return std::nullopt;
  const Health health = report.found.health;
  const bool damage = health == Health::Damaged || health == Health::BadText;
  const bool copies_damaged = !report.damaged_copies.empty();
  // Missing and NoDocument do not count as damage: without a restore and without damaged copies,
  // such a store gives no notice.
  if (!report.restored && !damage && !copies_damaged) return std::nullopt;

  std::string text = what_was_found(health);
  if (copies_damaged) {
    if (!text.empty()) text += " ";
    text += report.damaged_copies.size() == 1 ? "Eine Sicherungskopie war beschädigt."
                                              : "Mehrere Sicherungskopien waren beschädigt.";
  }
  // There are three endings. A restore names the time the copy was taken. Without a restore, a
  // store that was not Sound means starting afresh. The last branch is reached only with a Sound
  // store and damaged copies, so it says the data itself is fine.
  if (report.restored) {
    text += " Quarn Fit hat deine Daten vom " + german_date_time(report.restored->taken) +
            " aus seiner Sicherungskopie wiederhergestellt.";
  } else if (health != Health::Sound) {
    text += copies_damaged ? " Es gab keine lesbare Sicherungskopie, deshalb beginnt Quarn Fit neu."
                           : " Es gab keine Sicherungskopie, deshalb beginnt Quarn Fit neu.";
  } else {
    text += " Deine Daten selbst sind in Ordnung.";
  }
  if (!report.aside.empty()) {
    // A damaged text is kept as a file of its own; the store's files and copies are moved as they were.
    text += " Die beschädigten Dateien liegen unverändert in " + report.aside + ".";
  }
  return text;
}

MessageText guard_refusal(const StorePaths& paths, const StepFailure& failure, const std::string& aside) {
  // An empty aside means nothing was moved and the store is as it was; otherwise the text says
  // where the moved files now lie.
  const std::string kept = aside.empty() ? "deine Daten wurden nicht verändert."
                                         : "was Quarn Fit schon verschoben hatte, liegt unverändert in " + aside + ".";
  // The secondary text chains the failed step, its cause, the refusal, what was kept and the
  // remedy, then the data folder on a line of its own.
  return {ERROR_TITLE,
          "Quarn Fit startet nicht, weil es deine Daten gerade nicht sichern kann.",
          failed_step(failure) + " " + german_cause(failure.error) +
              " Deshalb öffnet Quarn Fit deinen Datenspeicher nicht; " + kept + " " + remedy(failure) +
              "\n\nDatenordner: " + paths.data_dir,
          {"OK"},
          MessageText::Tone::Error};
}

std::string copy_failure_notice(const StorePaths& paths, const StepFailure& failure) {
  // Old copies go only after the new ones are written: one that stays takes room, nothing more.
  if (failure.step == StepFailure::Step::RemoveFile)
    return "Quarn Fit hat deine Daten gesichert, kann aber die alte Sicherungskopie " + failure.path +
           " nicht entfernen. " + german_cause(failure.error) +
           " Sie bleibt liegen, bis du sie selbst entfernst; deine Daten und ihre neuen Sicherungskopien sind davon "
           "nicht betroffen.";
  // Advice for making copies, by the same error groups; a drive error or anything else sends the
  // user to check the copies folder.
  std::string todo;
  if (no_rights(failure.error)) {
    todo = "Gib Quarn Fit in " + paths.copies + " wieder Schreibrechte.";
  } else if (no_room(failure.error)) {
    todo = "Schaffe Platz auf dem Laufwerk.";
  } else if (failure.error == EROFS) {
    todo = "Mache das Laufwerk wieder beschreibbar.";
  } else if (in_the_way(failure.error)) {
    todo = "Benenne um oder verschiebe, was an der Stelle von " + paths.copies + " liegt.";
  } else {
    todo = "Prüfe den Ordner " + paths.copies + ".";
  }
  return "Quarn Fit kann keine Sicherungskopie deiner Daten anlegen: " + failed_step(failure) + " " +
         german_cause(failure.error) +
         " Solange das so ist, kann Quarn Fit deine Daten nach einem Schaden am Datenspeicher nicht "
         "wiederherstellen. " +
         todo;
}

MessageText backup_not_saved(const std::string& path, int error, bool kept_existing) {
  // Splits the chosen path at its last slash. "x.json" gives the folder "." and "/x.json" gives
  // "/". "/data/x.json" gives the folder "/data" and the name "x.json".
  const auto slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string again = "sichere deine Daten dann noch einmal mit „Daten sichern“.";
  std::string todo;
  // No room is checked before rights. A missing folder counts with something in the way, because
  // both need another folder.
  if (no_room(error)) {
    todo = "Schaffe dort Platz oder wähle einen anderen Ort und " + again;
  } else if (no_rights(error) || error == EROFS) {
    todo = "Wähle einen Ordner, in dem du schreiben darfst, und " + again;
  } else if (error == ENOENT || in_the_way(error)) {
    todo = "Wähle einen anderen Ordner und " + again;
  } else {
    todo = "Versuche es noch einmal mit „Daten sichern“, wenn nötig an einem anderen Ort.";
  }
  // An error of 0 means the data never arrived, so no system cause is given; german_cause would
  // report "Fehler 0" there.
  return {ERROR_TITLE,
          "Deine Daten wurden nicht gesichert.",
          "Die Datei „" + name + "“ kann in " + folder + " nicht gespeichert werden. " +
              (error ? german_cause(error) : "Quarn Fit konnte die Daten dafür nicht bereitstellen.") + " " +
              (kept_existing ? "Die Datei, die dort schon lag, ist unverändert. " : "Dort liegt keine neue Datei. ") +
              "Deine Daten in Quarn Fit sind davon nicht betroffen. " + todo,
          {"OK"},
          MessageText::Tone::Error};
}

MessageText room_refusal(const StorePaths& paths, const RoomCheck& check) {
  // Any status other than Full is treated as a folder that cannot be written, and that text names
  // check.path instead of the data folder.
  const bool full = check.status == RoomCheck::Status::Full;
  std::string text;
  if (full) {
    text = "Quarn Fit kann nicht starten: Auf dem Laufwerk mit deinen Daten sind nur noch " + format_bytes(check.free) +
           " frei, nötig sind mindestens " + format_bytes(check.needed) + ".";
  } else {
    text = "Quarn Fit kann nicht starten: Es darf nicht in " + check.path + " schreiben.";
  }
  text += std::string(" Deine Daten wurden nicht verändert. ") +
          (full ? "Schaffe Platz und starte Quarn Fit dann erneut."
                : "Gib Quarn Fit dort Schreibrechte und starte es dann erneut.") +
          "\n\nDatenordner: " + paths.data_dir;
  // The short heading goes in the primary slot; the whole explanation, with the data folder, goes
  // in the secondary.
  return {ERROR_TITLE,
          full ? "Zu wenig Speicherplatz" : "Datenordner nicht beschreibbar",
          text,
          {"OK"},
          MessageText::Tone::Error};
}

// It covers the same two cases as room_refusal, and warns that unsaved changes are lost if the
// window closes before the cause is fixed.
std::string room_notice(const RoomCheck& check) {
  const bool full = check.status == RoomCheck::Status::Full;
  return std::string(full ? "Der Speicherplatz ist voll" : "Der Datenordner ist schreibgeschützt") +
         ": Deine Änderungen können gerade nicht gespeichert werden. " +
         (full ? "Schaffe Platz" : "Gib Quarn Fit wieder Schreibrechte") +
         ", bevor du Quarn Fit schließt, sonst gehen sie verloren.";
}

MessageText close_question(const RoomCheck& check) {
  const bool full = check.status == RoomCheck::Status::Full;
  // "Offen lassen" comes last, so keeping the window open is the default.
  return {QUESTION_TITLE,
          "Deine letzten Änderungen sind noch nicht gespeichert.",
          std::string(full ? "Der Speicherplatz ist voll" : "Der Datenordner ist schreibgeschützt") +
              ", deshalb kann Quarn Fit deine Änderungen gerade nicht speichern. Wenn du jetzt schließt, gehen sie "
              "verloren. " +
              (full ? "Schaffe Platz" : "Gib Quarn Fit wieder Schreibrechte") +
              " und lass das Fenster offen: Quarn Fit speichert deine Änderungen dann von selbst.",
          {"Trotzdem schließen", "Offen lassen"},
          MessageText::Tone::Warning};
}

MessageText already_running() {
  return {NOTE_TITLE,
          "Quarn Fit läuft bereits.",
          "Deine Daten sind schon in einem anderen Fenster von Quarn Fit geöffnet. Wechsle bitte zu diesem "
          "Fenster; ein zweites kann nicht starten.",
          {"OK"},
          MessageText::Tone::Info};
}

MessageText data_folder_failure(const std::string& detail) {
  return {ERROR_TITLE,
          "Quarn Fit kann seinen Datenordner nicht verwenden.",
          "Deine Daten wurden nicht verändert. Prüfe, ob der Ordner besteht und du darin schreiben darfst, und "
          "starte Quarn Fit dann erneut.\n\nFehler: " +
              detail,
          {"OK"},
          MessageText::Tone::Error};
}

MessageText start_failure(const std::string& detail) {
  return {ERROR_TITLE,
          "Quarn App konnte nicht gestartet werden.",
          "Deine Daten wurden nicht verändert.\n\nFehler: " + detail,
          {"OK"},
          MessageText::Tone::Error};
}

std::string page_reloaded_notice() {
  return "Die Anzeige von Quarn Fit wurde unerwartet beendet und neu geladen. Sie zeigt deine gespeicherten Daten.";
}

// "Neu laden" comes first and "Schließen" last, so closing is the default.
MessageText page_ended_again() {
  return {ERROR_TITLE,
          "Die Anzeige von Quarn Fit wurde erneut unerwartet beendet.",
          "Das ist innerhalb einer Minute zum zweiten Mal passiert. Deine gespeicherten Daten bleiben erhalten. Du "
          "kannst Quarn Fit schließen oder die Anzeige noch einmal laden.",
          {"Neu laden", "Schließen"},
          MessageText::Tone::Error};
}

}  // namespace quarn
