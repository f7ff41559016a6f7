// Whole data files and NOTES.DTA between their bytes (as the files of a
// files drive hold them) and the tables of a PostgreSQL drive, for copying a
// drive in and out. A file stored and loaded again gives back the same bytes:
// the key file's left-over records past its entries, freed records with their
// chain links and the record file's bytes past its last whole record are all
// kept (key_tail, the records' rows, record_tail), though nothing reads them.
#ifndef CLIENTDB_AGENCY_AGENCY_IMAGE_H_
#define CLIENTDB_AGENCY_AGENCY_IMAGE_H_

#include <string>
#include <string_view>
#include <vector>

#include "agency/agency_status.h"
#include "platform/sql_connection.h"

namespace clientdb {

struct DataFileImage {
  std::string key_file;     // base.KEY
  std::string record_file;  // base.DTA
};

// An image taken apart for the tables: the header, the entries' bytes with
// their sort keys, the whole records and what follows each file's last part.
struct ParsedDataFile {
  std::string base_name;   // in capitals
  bool name_order = true;  // KeyOrder::kName, else kClientRecord
  std::string header;      // the key file's 36 header bytes
  int entry_count = 0;
  int record_length = 0;
  std::string_view entries;  // entry_count entries of 36 bytes
  std::vector<std::string> sort_keys;
  std::string_view key_tail;
  std::string_view records;  // record_count whole records
  size_t record_count = 0;
  std::string_view record_tail;
};
// Takes the image apart (views into image), or returns the fault that keeps
// it out of the tables (see StoreDataFileImage); empty when it fits.
std::string ParseDataFileImage(std::string_view base_name, const DataFileImage& image,
                               ParsedDataFile& parsed);

// Stores the image as the data file base_name, replacing whole a file of that
// name (its marks go with it). Refuses (kFailed, naming the fault) an image
// that the tables cannot hold as it is: a key file shorter than its header
// and entries, a record length of 0, entries out of key order or with equal
// keys, record numbers outside 1-32767 or held twice.
AgencyStatus StoreDataFileImage(SqlConnection& sql, std::string_view base_name,
                                const DataFileImage& image);
// The bytes of the data file base_name (kNotFound when the drive has none).
AgencyStatus LoadDataFileImage(SqlConnection& sql, std::string_view base_name,
                               DataFileImage& image);

// NOTES.DTA: its bytes, stored whole (a file that is not a whole number of
// 68-byte records keeps the rest as its tail). present = false when the
// drive has no notes file.
AgencyStatus StoreNotesImage(SqlConnection& sql, std::string_view bytes);
AgencyStatus LoadNotesImage(SqlConnection& sql, std::string& bytes, bool& present);

}  // namespace clientdb

#endif  // CLIENTDB_AGENCY_AGENCY_IMAGE_H_
