#include "store/batch_marks.h"

namespace clientdb {

bool MarkEntry(DataFile& file, int index, KeyEntry& entry) {
  if (entry.batch_flag == 1) return true;
  if (!file.WriteBatchFlag(index, 1)) return false;
  entry.batch_flag = 1;
  return true;
}

}  // namespace clientdb
