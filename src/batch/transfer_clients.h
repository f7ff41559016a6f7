// Import and export of the batch functions: clients move between the Client
// Storage drive and a removable transfer drive (the A: and B: of
// clientdb.conf), as data files of the storage drive's own kind (Standard
// File) or as the text file ASCII.DB (ASCII File).
#ifndef CLIENTDB_BATCH_TRANSFER_CLIENTS_H_
#define CLIENTDB_BATCH_TRANSFER_CLIENTS_H_

#include <string>
#include <vector>

#include "screens/screen_tables.h"
#include "store/key_file.h"
#include "store/store_env.h"
#include "ui/message_file.h"
#include "ui/tables.h"

namespace clientdb {

enum class TransferDirection { kImport, kExport };
enum class TransferFormat { kStandard = 1, kAscii = 2 };

inline constexpr char kAsciiTransferFile[] = "ASCII.DB";

// A screen system of CLIENT.SUB as it is loaded after the master system.
struct TransferSystem {
  std::string name;  // the base name, "POLICY"
  int first_screen = 0;
  int last_screen = 0;
};

// What the transfer works with; the shell owns all of it.
struct TransferContext {
  StoreEnv& env;
  const KeyTable& keys;
  const MessageFile& messages;
  // The loaded screen systems; the transfer works on a copy of them, so the
  // values of the client being edited stay as they are.
  const ScreenTables& tables;
  // MASTER on the storage drive, open; closed and opened again after an
  // import, so that the caller sees the new entries.
  DataFile& master;
  std::string storage_drive;  // "C:"
  double file_version = 3.4;
  std::vector<TransferSystem> systems;
  // Systems of CLIENT.SUB that are not loaded (the master system alone is in
  // use): an ASCII import skips their lines instead of stopping at them.
  std::vector<std::string> unloaded_systems;
};

// The removable drives that a transfer can use: A: and B: where they are
// mapped as removable drives ("A:", "B:").
std::vector<std::string> TransferDrives(Dos& dos);

// The lines of the box shown when no removable drive is mapped.
std::vector<std::string> NoTransferDriveLines();

// The lines of the box shown when the transfer drive's MASTER fails its
// opening checks (fault: the first one found).
std::vector<std::string> DamagedTransferLines(const std::string& drive, const std::string& fault);

// Runs an import or export: the transfer drive, the format and the
// write-over mode are asked, the diskette prompted for and checked, and the
// clients copied in the transfer window. cancelled comes back true when the
// user went back to the batch menu (a question left with [PgUp] or [Esc], or
// a message that ends the transfer before it starts); false when the
// transfer ran, whatever its outcome. left (when given) comes back true only
// when the user left a question or the diskette prompt, not when a message
// ended the transfer.
void TransferClients(TransferContext& context, TransferDirection direction, bool& cancelled,
                     bool* left = nullptr);

// The transfer loops themselves, without the questions; TransferClients runs
// them inside the transfer window. Each stops after the current client or
// line when [Esc] is pressed. window_row and window_column are the corner of
// the transfer window, where each client's name is shown; 0 shows nothing.
struct TransferOutcome {
  bool failed = false;   // a full target, or a client that could not be saved
  int invalid_line = 0;  // the first invalid line of an ASCII import; 0 = none
  int invalid_value = 0;       // its value at fault (from 1); 0 = not known
  std::string invalid_reason;  // why the record screen refuses it; empty = not known
  int clients = 0;             // clients copied, written or saved
  // Records of a Standard import that the record screen refuses, left out:
  // "Doe, John: field 1.23: You must enter ...".
  std::vector<std::string> refused;
};
struct TransferWindow {
  int row = 0;
  int column = 0;
};
// Copies the marked clients of source's MASTER to target's (both open).
// With check_records (an import) a client or screen-system record that the
// record screen would not store is left out and listed in refused.
TransferOutcome StandardTransfer(TransferContext& context, const DataFile& source, DataFile& target,
                                 int write_mode, TransferWindow window = {},
                                 bool check_records = false);
// Writes the marked clients of the storage drive with their screen-system
// records into the text file file_name (a DOS name), replacing it.
TransferOutcome AsciiExport(TransferContext& context, const std::string& file_name,
                            TransferWindow window = {});
// Reads the text file file_name into the storage drive: write_mode 1 replaces
// existing clients and records, 2 keeps them.
TransferOutcome AsciiImport(TransferContext& context, const std::string& file_name, int write_mode,
                            TransferWindow window = {});

}  // namespace clientdb

#endif  // CLIENTDB_BATCH_TRANSFER_CLIENTS_H_
