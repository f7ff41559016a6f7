// What the operations of the client file store work with: the DOS services,
// the screen and keys for their messages, the colours, and where free space
// comes from. The caller owns all of it and passes it by reference.
#ifndef CLIENTDB_STORE_STORE_ENV_H_
#define CLIENTDB_STORE_STORE_ENV_H_

#include <functional>

#include "dos/dos.h"
#include "ui/message_file.h"
#include "ui/tables.h"
#include "ui/ui.h"

namespace clientdb {

// What the last free-space check of a drive left over: the number of new
// records that may still be added without asking the drive again.
struct FreeSpaceBudget {
  int drive = -1;
  int record_length = 0;
  int records = 0;
};

struct StoreEnv {
  Dos& dos;
  Ui& ui;
  const ColorTable& colors;
  // Free space of a drive (0 = current, 1 = A:); empty means the drive's real
  // free space (Dos::DosFreeSpace). Tests set it to make a drive full.
  std::function<DosFreeSpaceInfo(int drive)> free_space{};
  // Filled by RoomForNewRecord (store/free_space.h).
  FreeSpaceBudget space_budget{};
  // The message file for the store's numbered messages (damaged or unusable
  // files); without one those messages are not shown.
  const MessageFile* messages = nullptr;
};

}  // namespace clientdb

#endif  // CLIENTDB_STORE_STORE_ENV_H_
