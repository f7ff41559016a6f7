// Deleting a client: its MASTER entry and record, its notes, and its
// entries in every screen-system data file of the storage place.
#ifndef CLIENTDB_STORE_CLIENT_DELETE_H_
#define CLIENTDB_STORE_CLIENT_DELETE_H_

#include <string>
#include <string_view>
#include <vector>

#include "store/key_file.h"
#include "store/store_env.h"

namespace clientdb {

// True for the key files that hold client records of screen systems: every
// data file except MASTER, AGENT and names beginning with "_".
bool IsScreenSystemDataFile(std::string_view base_name);

// The record files of a screen-system data file: base_name.DTA and every
// other file whose name begins with base_name and ends in ".DTA", except
// those that belong to a data file of a longer name (POLICY2.DTA belongs to
// POLICY, not to POL, when POLICY.KEY exists), MASTER.DTA, AGENT.DTA and
// NOTES.DTA. Names in capitals, without the location.
std::vector<std::string> RecordFilesOf(Dos& dos, std::string_view location,
                                       std::string_view base_name);

// Deletes the client of MASTER entry index (1 to entry_count): frees its
// notes, frees its record (cleared), clears currentClient when it is this
// client, deletes its entries from every screen-system data file of the
// version expected, and opens MASTER again. Not ok (and nothing deleted)
// when something could not be written.
Status DeleteClient(StoreEnv& env, DataFile& master, int index, double expected_version);

// Deletes the clients of MASTER entries indexes (ascending, 1 to
// entry_count) as one operation, leaving the files as DeleteClient would
// one after the other: each key file is compacted once and every file is
// looked up once, so k clients of n cost O(n + k log n) key-file work.
// Every client goes, or none. MASTER is opened again afterwards.
Status DeleteClients(StoreEnv& env, DataFile& master, const std::vector<int>& indexes,
                     double expected_version);

// Deletes the entries of client_number from every screen-system data file
// of location with the version expected, writing the freed link into their
// further record files. Not ok when something could not be written.
Status DeleteScreenSystemRecords(Dos& dos, std::string_view location, int client_number,
                                 double expected_version);

// Deletes entry index of a screen-system data file (the record list's [F3]):
// its record goes to the free chain.
Status DeleteScreenRecord(DataFile& data_file, int index);

}  // namespace clientdb

#endif  // CLIENTDB_STORE_CLIENT_DELETE_H_
