// Copying clients between two storage places (the storage drive and a
// transfer drive) record by record: a client's MASTER entry and record, its
// notes, its agent in AGENT and its entries in every screen-system data file
// of the source. Copies keep the source's stamps and batch flags and follow a
// write-over mode.
#ifndef CLIENTDB_STORE_CLIENT_COPY_H_
#define CLIENTDB_STORE_CLIENT_COPY_H_

#include <functional>
#include <string_view>

#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "store/record_store.h"
#include "store/store_env.h"

namespace clientdb {

// The agent of a client record: field 35 of screen 5; agents are records of
// screen 2 in AGENT.
inline constexpr int kAgentNameScreen = 5;
inline constexpr int kAgentNameField = 35;
inline constexpr int kAgentScreen = 2;

// What one copy needs besides the two files.
struct CopyOptions {
  WriteMode mode = WriteMode::kAlways;
  double expected_version = 3.4;
  // When set, an entry of a screen-system data file (its base name, the
  // source file, the entry's index) is copied only when this accepts it.
  std::function<bool(std::string_view, const DataFile&, int)> accept_record;
};

// Copies entry index of source to target, both open. client_number 0 means
// MASTER: the key is the client's name, the client's notes are copied and
// relinked, and the agent named in tables (screen 5, field 35; the caller has
// unpacked the client's record there) is copied from the source's AGENT to
// the target's; client_number then returns the client's number on the
// target. Any other client_number is the target client of an entry of a
// screen-system file: its key becomes that number and the source's record
// name. An existing entry (keys compared in capitals) is left (kNever, or
// kNewerOnly with a source stamp that is not later) or replaced with the
// source's record, flag and stamp; a new entry keeps the source's flag and
// stamp. failed is set when the target has no room (the entry is not added),
// when the notes or the agent do not fit, or when a write fails.
void CopyClientEntry(StoreEnv& env, const DataFile& source, int index, DataFile& target,
                     int& client_number, const CopyOptions& options, ScreenTables& tables,
                     bool& failed);

// Copies the entries of source_client in every data file of the source place
// except MASTER, AGENT and names beginning with "_" to the data file of the
// same name on the target place, as target_client. A target file of another
// version or record length is skipped; a source or target file that fails its
// opening checks sets failed. Stops when failed is set.
void CopyClientRecords(StoreEnv& env, std::string_view source_location, int source_client,
                       std::string_view target_location, int target_client,
                       const CopyOptions& options, bool& failed);

// One whole client: CopyClientEntry of MASTER entry index (its record
// unpacked into screens 4 and 5 first), then CopyClientRecords for it.
void CopyClient(StoreEnv& env, const DataFile& source_master, int index, DataFile& target_master,
                const CopyOptions& options, ScreenTables& tables, bool& failed);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_CLIENT_COPY_H_
