/*
 * Moves client files from database tables to DOS files, with a DriveImage in memory between the
 * two steps. Reading fills the image inside one transaction and stops at the first failure, so an
 * image may be partly filled when false is returned. Writing opens every target first, then writes
 * them under one journal transaction.
 */
#include "agency/drive_image.h"

#include <utility>
#include <vector>

#include "agency/agency_drive.h"
#include "journal/journal.h"
#include "store/notes_file.h"

namespace clientdb {

bool ReadDatabaseImage(SqlConnection& sql, DriveImage& image, std::string& error) {
  // Begun before anything is asked, since PostgreSQL refuses to change the isolation level once a
  // query has run in the transaction.
  AgencyTransaction snapshot(sql);
  if (!snapshot.begun().ok()) {
    error = snapshot.begun().message;
    return false;
  }
  // Every file from one snapshot, while agents go on working.
  SqlResult isolation = sql.Execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY");
  AgencyDrive drive(sql, "");
  std::vector<std::string> bases;
  AgencyStatus status =
      isolation.ok() ? drive.ListDataFiles(bases) : AgencyStatus::FromSql(isolation.error());
  for (size_t i = 0; i < bases.size() && status.ok(); ++i) {
    status = LoadDataFileImage(sql, bases[i], image.files[bases[i]]);
  }
  if (status.ok()) status = LoadNotesImage(sql, image.notes, image.has_notes);
  if (status.ok()) status = snapshot.Commit();
  if (!status.ok()) error = "reading the database failed: " + status.message;
  return status.ok();
}

bool WriteImageFiles(Dos& dos, const DriveImage& image, std::string& error) {
  // Points into image instead of copying the bytes, so image must stay unchanged until the commit.
  std::vector<std::pair<std::string, const std::string*>> writes;
  for (const auto& [base, bytes] : image.files) {
    writes.emplace_back(base + ".KEY", &bytes.key_file);
    writes.emplace_back(base + ".DTA", &bytes.record_file);
  }
  if (image.has_notes) writes.emplace_back(kNotesFileName, &image.notes);
  std::vector<JournalHandle> handles(writes.size());
  for (size_t i = 0; i < writes.size(); ++i) {
    if (int failed = dos.journals().OpenFile("C:" + writes[i].first, JournalHold::kOnDisk,
                                             HostFile::Mode::kOpenOrCreate, handles[i])) {
      error = writes[i].first + ": cannot be created (DOS error " + std::to_string(failed) + ")";
      return false;
    }
  }
  if (handles.empty()) return true;
  // The journal is taken from the first handle, which is why an image without files has to return
  // above.
  JournalTransaction transaction(&handles[0].journal());
  Status status;
  for (size_t i = 0; i < writes.size() && status.ok(); ++i) {
    // An empty file needs no write, as opening it above already created it.
    if (!writes[i].second->empty()) status = handles[i].WriteAt(0, *writes[i].second);
  }
  if (Status committed = transaction.Commit(std::move(status)); !committed.ok()) {
    error = "the client files could not be written (DOS error " +
            std::to_string(committed.dos_error()) + "); nothing was written";
    return false;
  }
  return true;
}

}  // namespace clientdb
