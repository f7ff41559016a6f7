// Fixed-length rows of a table (a data file's records, NOTES.DTA's chain
// records) held as one image, row n at (n - 1) x length, with the server's
// snapshot of the read that filled them: the next read asks only for the
// rows that transactions not seen by it wrote. The image handed out is
// shared and never changes under its holder: a change while it is held is
// made on a copy.
#ifndef CLIENTDB_AGENCY_HELD_ROWS_H_
#define CLIENTDB_AGENCY_HELD_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace clientdb {

class HeldRows {
 public:
  explicit HeldRows(size_t length) : length_(length) {}

  // Nothing held: the next read is a whole one.
  void Drop();
  bool held() const { return bytes_ != nullptr; }
  // The snapshot to read changes since ("" when nothing is held).
  const std::string& snapshot() const { return snapshot_; }

  size_t length() const { return length_; }
  // Starts a whole read (nothing kept) or a read of changes on the held image.
  void BeginWhole();
  void BeginChanges() { changed_ = 0; }
  // Row number's bytes, padded with zero bytes or cut to the length; the
  // image grows to hold it. An image someone else still holds is copied
  // first.
  void Put(int number, std::string_view data);
  // Ends the read: false (and nothing held) when the rows held are not the
  // server's row_count, as after rows were removed: then read whole.
  bool Finish(int64_t row_count, std::string snapshot);

  std::shared_ptr<const std::string> bytes() const { return bytes_; }
  size_t changed() const { return changed_; }

 private:
  size_t length_;
  std::shared_ptr<std::string> bytes_;
  std::vector<bool> present_;  // by row number
  int64_t rows_ = 0;           // rows present
  size_t changed_ = 0;         // rows put since the read began
  std::string snapshot_;
};

}  // namespace clientdb

#endif  // CLIENTDB_AGENCY_HELD_ROWS_H_
