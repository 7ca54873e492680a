// The shell's German texts: each says what happened, names where, and never says that something
// stayed unchanged when the program changed it.
#include "app/messages.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Tests check for pieces of a text rather than whole texts, so the wording around each asserted
// piece may change without breaking them.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The tests compare against fields of this StorePaths (data_dir, aside, copies), not against
// spelled-out paths, so only store_paths decides where those folders lie.
quarn::StorePaths paths() { return quarn::store_paths("/home/anna/.local/share/de.hollbrand.quarnfit"); }

}  // namespace

// Several errors share one sentence: EACCES and EPERM both mean missing rights, ENOSPC and EDQUOT
// a full drive, ENOTDIR and EEXIST something in the way. An error with no sentence of its own, as
// EFBIG here, falls back to a generic sentence that carries a number.
TEST(Messages, ACauseFromTheSystemInGerman) {
  const struct {
    int error;
    const char* says;
  } cases[] = {
      {EACCES, "Dafür fehlen dir die Rechte."},
      {EPERM, "Dafür fehlen dir die Rechte."},
      {ENOSPC, "Auf dem Laufwerk ist kein Platz mehr frei."},
      {EDQUOT, "Auf dem Laufwerk ist kein Platz mehr frei."},
      {EROFS, "Das Laufwerk ist schreibgeschützt."},
      {ENOTDIR, "Dort liegt etwas anderes im Weg."},
      {EEXIST, "Dort liegt etwas anderes im Weg."},
      {EIO, "Das Laufwerk meldet einen Lese- oder Schreibfehler."},
      {ENOENT, "Den Ordner oder die Datei gibt es dort nicht."},
      {EFBIG, "Das System meldet den Fehler 27."},
  };
  // Streaming c.error names the failing case, since the expected texts repeat across cases.
  for (const auto& c : cases) EXPECT_EQ(quarn::german_cause(c.error), c.says) << c.error;
}

// guard_refusal turns a StepFailure (step kind, path, errno) into a dialog with primary, secondary
// and buttons. The step picks the verb ("angelegt", "geschrieben", "verschoben", "gelesen"),
// german_cause supplies the cause, and a remedy follows. Every refusal in the table must also name
// the data folder, say the data was not changed, and offer only an OK button.
TEST(Messages, ARefusedStartNamesTheFolderTheCauseAndWhatToDo) {
  using Step = quarn::StepFailure::Step;
  const std::string data = paths().data_dir;
  struct Case {
    quarn::StepFailure failure;
    std::vector<std::string> says;
  };
  // A vector, not an array: GCC 12's optimiser takes a partly built array of these for uninitialised.
  const std::vector<Case> cases = {
      {{Step::MakeFolder, data + "/damaged", ENOTDIR},
       {"Der Ordner " + data + "/damaged kann nicht angelegt werden. Dort liegt etwas anderes im Weg.",
        "Benenne um oder verschiebe, was dort liegt"}},
      {{Step::MakeFolder, data + "/damaged/2026-12-13_09-14-00", EACCES},
       {data + "/damaged/2026-12-13_09-14-00", "Dafür fehlen dir die Rechte.",
        "dass du dort lesen und schreiben darfst"}},
      {{Step::WriteFile, data + "/damaged/x/quarnfit.v2.json", ENOSPC},
       {"Die Datei " + data + "/damaged/x/quarnfit.v2.json kann nicht geschrieben werden.", "Schaffe Platz"}},
      {{Step::MoveFile, data + "/saved-documents/document.json", EROFS},
       {"kann nicht verschoben werden", "schreibgeschützt", "wieder beschreibbar"}},
      {{Step::ReadCopy, data + "/saved-documents/document.json", EIO},
       {"Die Sicherungskopie " + data + "/saved-documents/document.json kann nicht gelesen werden.",
        "Lese- oder Schreibfehler", "Prüfe das Laufwerk"}},
  };
  for (const auto& c : cases) {
    // Every case is built with the same data folder as paths(), so the "Datenordner:" line can be
    // checked against data for all of them.
    const auto message = quarn::guard_refusal(paths(), c.failure);
    // The two parts are joined so that a piece may sit in either; the test does not fix which part
    // holds what.
    const std::string text = message.primary + "\n" + message.secondary;
    for (const auto& part : c.says) EXPECT_TRUE(has(text, part)) << c.failure.log() << "\n" << text;
    EXPECT_TRUE(has(text, "Datenordner: " + data)) << text;
    EXPECT_TRUE(has(text, "deine Daten wurden nicht verändert")) << text;
    EXPECT_EQ(message.buttons, std::vector<std::string>{"OK"});
  }
  // A file that could not be moved back: never "nicht verändert".
  const std::string aside = data + "/damaged/2026-12-13_09-14-00";
  // The third argument is the folder the damaged files were set aside in. Given it, the secondary
  // must say where they lie instead of claiming the data is untouched.
  const auto message =
      quarn::guard_refusal(paths(), {Step::MoveFile, data + "/saved-documents/document.json", EIO}, aside);
  EXPECT_TRUE(has(message.secondary, "liegt unverändert in " + aside + ".")) << message.secondary;
  EXPECT_FALSE(has(message.secondary, "nicht verändert")) << message.secondary;
}

// start_notice returns an optional text about what the start did to the store. In this table a
// sound store, a new user and a refused start give no notice, while a restore, a reset or a
// damaged copy gives one. StartReport fields are, in order: the inspection, the restored copy, the
// aside folder, the damaged copies and the refusal.
TEST(Messages, TheStartNoticeSaysWhatTheStartDid) {
  using Health = quarn::Inspection::Health;
  // The expected date is produced by german_date_time itself, so this test does not pin the date
  // format.
  const std::time_t taken = 1765617240;
  const std::string aside = paths().aside + "/2026-12-13_10-00-00";
  const quarn::Copy copy{paths().copies + "/document.json", "{}", taken};
  struct Case {
    const char* name;
    quarn::StartReport report;
    std::vector<std::string> says;  // empty: no notice
  };
  const Case cases[] = {
      {"a sound store", {{Health::Sound, "{}", {}, {}}, {}, {}, {}, {}}, {}},
      {"a new user", {{Health::Missing, {}, {}, {}}, {}, {}, {}, {}}, {}},
      {"restored after a damage",
       {{Health::Damaged, {}, {}, {}}, copy, aside, {}, {}},
       {"Der Datenspeicher war beschädigt.",
        "vom " + quarn::german_date_time(taken) + " aus seiner Sicherungskopie wiederhergestellt.",
        "Die beschädigten Dateien liegen unverändert in " + aside + "."}},
      {"restored into a missing store",
       {{Health::Missing, {}, {}, {}}, copy, {}, {}, {}},
       {"Der Datenspeicher fehlte.", "wiederhergestellt"}},
      {"a damaged text and no copy",
       {{Health::BadText, "{", {}, {}}, {}, aside, {}, {}},
       {"Deine gespeicherten Daten waren beschädigt.", "Es gab keine Sicherungskopie, deshalb beginnt Quarn Fit neu.",
        aside}},
      {"a damaged store and every copy damaged",
       {{Health::Damaged, {}, {}, {}}, {}, aside, {aside + "/document.json", aside + "/document-1.json"}, {}},
       {"Mehrere Sicherungskopien waren beschädigt.", "Es gab keine lesbare Sicherungskopie", aside}},
      {"a sound store and a damaged copy",
       {{Health::Sound, "{}", {}, {}}, {}, aside, {aside + "/document.json"}, {}},
       {"Eine Sicherungskopie war beschädigt.", "Deine Daten selbst sind in Ordnung.", aside}},
      {"refused",
       {{Health::Damaged, {}, {}, {}},
        {},
        {},
        {},
        quarn::StepFailure{quarn::StepFailure::Step::MakeFolder, aside, EACCES}},
       {}},
  };
  for (const auto& c : cases) {
    const auto notice = quarn::start_notice(c.report);
    // value_or only serves the failure message when a notice appears where none is expected.
    EXPECT_EQ(notice.has_value(), !c.says.empty()) << c.name << ": " << notice.value_or("");
    if (!notice) continue;
    for (const auto& part : c.says) EXPECT_TRUE(has(*notice, part)) << c.name << ": " << *notice;
    // The start changed the store or the copies whenever it says anything at all.
    EXPECT_FALSE(has(*notice, "nicht verändert")) << c.name << ": " << *notice;
  }
}

// The same RoomCheck status must give the same cause sentence in both the closing question and the
// lasting room notice, and the question must warn that unsaved changes are lost.
TEST(Messages, LastingNoticesAndTheQuestionAtClosing) {
  quarn::RoomCheck full;
  full.status = quarn::RoomCheck::Status::Full;
  quarn::RoomCheck read_only;
  read_only.status = quarn::RoomCheck::Status::ReadOnly;
  for (const auto& [check, cause] :
       {std::pair{full, "Der Speicherplatz ist voll"}, std::pair{read_only, "Der Datenordner ist schreibgeschützt"}}) {
    const auto question = quarn::close_question(check);
    EXPECT_TRUE(has(question.secondary, cause)) << question.secondary;
    EXPECT_TRUE(has(question.secondary, "gehen sie verloren")) << question.secondary;
    // The default answer keeps the window open.
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"Trotzdem schließen", "Offen lassen"}));
    EXPECT_TRUE(has(quarn::room_notice(check), cause));
  }
  // A failed write of the copy names the copy file and the cause, says no copy exists and nothing
  // can be restored, and points the remedy at the copies folder rather than at the file.
  const auto notice = quarn::copy_failure_notice(
      paths(), {quarn::StepFailure::Step::WriteFile, paths().copies + "/document.json", EACCES});
  for (const std::string& part : std::vector<std::string>{
           "keine Sicherungskopie", paths().copies + "/document.json", "Dafür fehlen dir die Rechte.",
           "nicht wiederherstellen", "Gib Quarn Fit in " + paths().copies + " wieder Schreibrechte."})
    EXPECT_TRUE(has(notice, part)) << notice;
  // An old copy that cannot be removed: the new ones were written, so no word of an unprotected state.
  const std::string old = paths().copies + "/document-2026-11-01.json";
  // RemoveFile on an old copy is a different case: the new copies exist, so the notice confirms
  // the backup instead of warning.
  const auto stuck = quarn::copy_failure_notice(paths(), {quarn::StepFailure::Step::RemoveFile, old, EPERM});
  for (const std::string& part :
       std::vector<std::string>{"hat deine Daten gesichert", old, "Dafür fehlen dir die Rechte."})
    EXPECT_TRUE(has(stuck, part)) << stuck;
  EXPECT_FALSE(has(stuck, "keine Sicherungskopie")) << stuck;
  EXPECT_FALSE(has(stuck, "nicht wiederherstellen")) << stuck;
}

// backup_not_saved(file, errno, kept_existing) keeps title and primary fixed. The secondary quotes
// the file name and names its folder separately, and kept_existing picks between "the file already
// there is unchanged" and "no new file lies there".
TEST(Messages, ABackupThatCannotBeSavedNamesTheFileTheCauseWhatIsSafeAndWhatToDo) {
  const std::string stick = "/media/anna/STICK/Quarn Fit Daten 2026-12-13.json";
  struct Case {
    int error;
    bool kept_existing;
    std::vector<std::string> says;
    std::vector<std::string> never;
  };
  const std::vector<Case> cases = {
      {ENOSPC,
       true,
       {"„Quarn Fit Daten 2026-12-13.json“", "/media/anna/STICK", "Auf dem Laufwerk ist kein Platz mehr frei.",
        "Die Datei, die dort schon lag, ist unverändert.", "Schaffe dort Platz oder wähle einen anderen Ort"},
       {"keine neue Datei"}},
      {EACCES,
       false,
       {"Dafür fehlen dir die Rechte.", "Dort liegt keine neue Datei.",
        "Wähle einen Ordner, in dem du schreiben darfst, und sichere deine Daten"},
       {"schon lag"}},
      {ENOENT, false, {"Den Ordner oder die Datei gibt es dort nicht.", "Wähle einen anderen Ordner"}, {}},
      // The web view delivered no data: no system cause to name.
      {0, false, {"nicht bereitstellen", "Versuche es noch einmal"}, {"Fehler 0"}},
  };
  for (const auto& c : cases) {
    const auto text = quarn::backup_not_saved(stick, c.error, c.kept_existing);
    EXPECT_EQ(text.title, "Quarn Fit – Fehler");
    EXPECT_EQ(text.primary, "Deine Daten wurden nicht gesichert.");
    for (const auto& part : c.says) EXPECT_TRUE(has(text.secondary, part)) << c.error << ": " << text.secondary;
    for (const auto& part : c.never) EXPECT_FALSE(has(text.secondary, part)) << c.error << ": " << text.secondary;
    // Whatever the cause, the secondary assures that the data inside the app is unaffected and
    // names the "Daten sichern" action to retry with.
    EXPECT_TRUE(has(text.secondary, "Deine Daten in Quarn Fit sind davon nicht betroffen.")) << text.secondary;
    EXPECT_TRUE(has(text.secondary, "„Daten sichern“")) << text.secondary;
  }
}
