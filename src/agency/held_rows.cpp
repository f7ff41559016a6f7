/*
 * Fills the image row by row and counts the different rows present, which lets Finish compare its
 * count with the server's. BeginWhole or BeginChanges comes first, then a Put for each row, then
 * Finish.
 */
#include "agency/held_rows.h"

#include <algorithm>
#include <utility>

namespace clientdb {

void HeldRows::Drop() {
  bytes_.reset();
  present_.clear();
  rows_ = 0;
  snapshot_.clear();
}

void HeldRows::BeginWhole() {
  Drop();
  bytes_ = std::make_shared<std::string>();
  changed_ = 0;
}

void HeldRows::Put(int number, std::string_view data) {
  if (number < 1 || bytes_ == nullptr) return;
  // Handed out and still held by someone: they keep the bytes they have.
  if (bytes_.use_count() > 1) bytes_ = std::make_shared<std::string>(*bytes_);
  const size_t index = static_cast<size_t>(number);
  const size_t end = index * length_;
  if (bytes_->size() < end) bytes_->resize(end, '\0');
  data = data.substr(0, length_);
  // Row 3 of length 10 takes bytes 20 to 29: end is 30 and the slot starts at 20.
  char* slot = bytes_->data() + end - length_;
  data.copy(slot, data.size());
  std::fill(slot + data.size(), slot + length_, '\0');
  if (present_.size() <= index) present_.resize(index + 1, false);
  // A row put twice counts once in rows_.
  if (!present_[index]) {
    present_[index] = true;
    ++rows_;
  }
  ++changed_;
}

bool HeldRows::Finish(int64_t row_count, std::string snapshot) {
  if (bytes_ == nullptr || row_count != rows_) {
    Drop();
    return false;
  }
  snapshot_ = std::move(snapshot);
  return true;
}

}  // namespace clientdb
