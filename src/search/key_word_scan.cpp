/*
 * Looks for one key word in stored records, ignoring the case of a to z, and decodes as few fields
 * as it can. The constructor folds the word and works out which kinds of field and which toggle
 * options can contain it. MakePlan then sorts the places from RecordPlaces into text fields,
 * searched as raw bytes, and others, looked up or decoded one by one. InRecord sweeps the text
 * fields in one pass and lets HitInValue confirm each hit. A plan fits only the word it was made
 * for, because places that word cannot match are left out.
 */
#include "search/key_word_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dos/text.h"

namespace clientdb {
namespace {

bool OnlyOf(std::string_view word, std::string_view allowed) {
  return word.find_first_not_of(allowed) == std::string_view::npos;
}

}  // namespace

std::vector<StoredPlace> RecordPlaces(const ScreenTables& tables, int first_screen,
                                      std::string_view searched) {
  std::vector<StoredPlace> places;
  // Each byte of searched is a screen number, not a character; numbers outside 1 to kMaxScreens
  // are passed over, which also keeps the table index in range.
  for (char c : searched) {
    const int screen = static_cast<unsigned char>(c);
    if (screen < 1 || screen > kMaxScreens) continue;
    const int count = std::min(tables.screen_table[screen].field_count, kMaxFields);
    for (int field = 1; field <= count; ++field) {
      const StoredPlace place = FieldPlaceInRecord(tables, first_screen, screen, field);
      if (place.size > 0) places.push_back(place);
    }
  }
  return places;
}

StoredPlace FieldPlaceInRecord(const ScreenTables& tables, int first_screen, int screen,
                               int field) {
  StoredPlace place;
  uint32_t offset = 0;
  // Record 1 of a record length no field can pass.
  if (!StoredFieldOffset(0x7FFFFFFF, 1, first_screen, screen, field, tables, offset)) return place;
  place.def = tables.Def(screen, field);
  place.offset = static_cast<int>(offset);
  place.size = FieldStoredSize(place.def);
  return place;
}

KeyWordScan::KeyWordScan(std::string_view word, const ToggleListTable& toggle_lists)
    : word_(word), toggle_lists_(toggle_lists) {
  UpperCase(word_);
  for (int c = 0; c < 256; ++c) {
    fold_[static_cast<size_t>(c)] =
        static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  // A word with any other character rules the field kind out: "12-5" can be in a number or a date
  // but not a time, "10:30" only in a time.
  may_be_number_ = OnlyOf(word_, "0123456789-.");
  may_be_date_ = OnlyOf(word_, "0123456789-");
  may_be_time_ = OnlyOf(word_, "0123456789:");
  // Options are searched once here, so a record costs only a lookup. Ordinals begin at 1 and slot
  // 0 stays false: for Single, Married, Divorced and the word "ri" the slots are false, false,
  // true, false. InText needs word_ and fold_ ready first.
  for (int list = 1; list <= kMaxToggleLists; ++list) {
    const std::vector<std::string> options = ToggleOptions(toggle_lists, list);
    std::vector<bool>& hits = toggle_hits_[static_cast<size_t>(list)];
    hits.assign(options.size() + 1, false);
    for (size_t i = 0; i < options.size(); ++i) hits[i + 1] = InText(options[i]);
  }
}

bool KeyWordScan::InText(std::string_view text) const {
  const size_t m = word_.size();
  if (m == 0) return true;
  // Also keeps the unsigned subtraction below from wrapping round. With 10 bytes of text and a
  // word of 4, the last start is 6.
  if (text.size() < m) return false;
  const auto first = static_cast<unsigned char>(word_[0]);
  const size_t last_start = text.size() - m;
  for (size_t i = 0; i <= last_start; ++i) {
    if (fold_[static_cast<unsigned char>(text[i])] != first) continue;
    size_t k = 1;
    while (k < m &&
           fold_[static_cast<unsigned char>(text[i + k])] == static_cast<unsigned char>(word_[k])) {
      ++k;
    }
    if (k == m) return true;
  }
  return false;
}

bool KeyWordScan::InToggle(int list, int ordinal) const {
  if (list < 1 || list > kMaxToggleLists) return word_.empty();
  const std::vector<bool>& hits = toggle_hits_[static_cast<size_t>(list)];
  // No option (0, or past the list) unpacks as the empty text.
  if (ordinal < 1 || static_cast<size_t>(ordinal) >= hits.size()) return word_.empty();
  return hits[static_cast<size_t>(ordinal)];
}

KeyWordScan::Plan KeyWordScan::MakePlan(const std::vector<StoredPlace>& places) const {
  Plan plan;
  // Noted before places are dropped: InRecord answers an empty word from this alone.
  plan.any_field = !places.empty();
  for (const StoredPlace& place : places) {
    switch (place.def.type()) {
      case kAlphanumeric:
      case kConcealed:
        plan.texts.push_back(place);
        break;
      case kToggle: {
        const int list = place.def.length;
        const bool any = list >= 1 && list <= kMaxToggleLists &&
                         std::find(toggle_hits_[static_cast<size_t>(list)].begin(),
                                   toggle_hits_[static_cast<size_t>(list)].end(),
                                   true) != toggle_hits_[static_cast<size_t>(list)].end();
        if (any || word_.empty()) plan.others.push_back(place);
        break;
      }
      case kNumeric:
      case kPercent:
      case kZeroFilledNumber:
        if (may_be_number_) plan.others.push_back(place);
        break;
      case kDashedDate:
      case kDateOrAge:
      case kDate:
        if (may_be_date_) plan.others.push_back(place);
        break;
      case kTime:
        if (may_be_time_) plan.others.push_back(place);
        break;
      default:
        plan.others.push_back(place);
        break;
    }
  }
  // HitInValue's binary search and the first and last place taken in InRecord both depend on this
  // order.
  std::sort(plan.texts.begin(), plan.texts.end(),
            [](const StoredPlace& a, const StoredPlace& b) { return a.offset < b.offset; });
  return plan;
}

bool KeyWordScan::InOther(std::string_view record, const StoredPlace& place) const {
  // A record may end early: a place wholly past its end never matches, one cut off is searched as
  // far as it goes.
  if (static_cast<size_t>(place.offset) >= record.size()) return false;
  const std::string_view bytes =
      record.substr(static_cast<size_t>(place.offset), static_cast<size_t>(place.size));
  if (place.def.type() == kToggle) {
    return InToggle(place.def.length, static_cast<unsigned char>(bytes[0]));
  }
  return InText(DecodeField(place.def, bytes, toggle_lists_));
}

bool KeyWordScan::HitInValue(std::string_view record, const Plan& plan, size_t offset) const {
  // The last text place that starts at or before the hit.
  auto after = std::upper_bound(
      plan.texts.begin(), plan.texts.end(), offset,
      [](size_t at, const StoredPlace& place) { return at < static_cast<size_t>(place.offset); });
  if (after == plan.texts.begin()) return false;
  const StoredPlace& place = *(after - 1);
  const size_t begin = static_cast<size_t>(place.offset);
  // The whole word must lie in one field. For a place at 100 of size 20, a word of 6 found at 115
  // ends at 121, past 120, and is refused.
  if (offset + word_.size() > begin + static_cast<size_t>(place.size)) return false;
  // A NUL ends the stored value, so a hit behind one is in leftover bytes, not in the field's
  // text.
  return record.substr(begin, offset - begin).find('\0') == std::string_view::npos;
}

bool KeyWordScan::InRecord(std::string_view record, const Plan& plan) const {
  if (word_.empty()) return plan.any_field;
  for (const StoredPlace& place : plan.others) {
    if (InOther(record, place)) return true;
  }
  if (plan.texts.empty()) return false;
  const size_t begin = static_cast<size_t>(plan.texts.front().offset);
  const StoredPlace& last = plan.texts.back();
  // One stretch from the first text field to the end of the last, with other fields between them
  // included; HitInValue throws out hits there.
  const size_t end = std::min(record.size(), static_cast<size_t>(last.offset + last.size));
  const size_t m = word_.size();
  if (begin >= end || end - begin < m) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(record.data());
  const auto first = static_cast<unsigned char>(word_[0]);
  const bool letter = first >= 'A' && first <= 'Z';
  auto hit_at = [&](size_t i) {
    if (i + m > end || fold_[bytes[i]] != first) return false;
    size_t k = 1;
    while (k < m && fold_[bytes[i + k]] == static_cast<unsigned char>(word_[k])) ++k;
    return k == m && HitInValue(record, plan, i);
  };
#if defined(__SSE2__)
  // Sixteen places at a time: where the first two letters of the word
  // stand, in either case (| 0x20 folds some other bytes too; the full
  // comparison sorts them out).
  if (m >= 2) {
    const auto second = static_cast<unsigned char>(word_[1]);
    const bool second_letter = second >= 'A' && second <= 'Z';
    const __m128i fold1 = _mm_set1_epi8(static_cast<char>(letter ? 0x20 : 0));
    const __m128i fold2 = _mm_set1_epi8(static_cast<char>(second_letter ? 0x20 : 0));
    const __m128i want1 = _mm_set1_epi8(static_cast<char>(letter ? (first | 0x20) : first));
    const __m128i want2 =
        _mm_set1_epi8(static_cast<char>(second_letter ? (second | 0x20) : second));
    size_t at = begin;
    // The second load starts one byte later, so each round touches 17 bytes, not 16.
    for (; at + 17 <= end; at += 16) {
      const __m128i a =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));  // first letters
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
      const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, fold1), want1),
                                         _mm_cmpeq_epi8(_mm_or_si128(b, fold2), want2));
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(both));
      // Bit n stands for a start at at + n, lowest first: a mask of 0x12 tries at + 1 and at + 4.
      while (mask != 0) {
        if (hit_at(at + static_cast<size_t>(std::countr_zero(mask)))) return true;
        mask &= mask - 1;
      }
    }
    for (; at < end; ++at) {
      if (hit_at(at)) return true;
    }
    return false;
  }
#endif
  // Eight bytes at a time: the bytes equal to the first letter in either
  // case (| 0x20 folds some other bytes too, and the zero-byte test may
  // mark a byte after a real one; the full comparison sorts both out).
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  const uint64_t fold_bits = letter ? 0x20 * kOnes : 0;
  // Multiplying by kOnes copies the byte into all eight places, so the XOR below leaves a zero
  // byte wherever the letter stands.
  const uint64_t pattern = (letter ? (first | 0x20) : first) * kOnes;
  size_t i = begin;
  for (; i + 8 <= end; i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, bytes + i, sizeof chunk);
    const uint64_t diff = (chunk | fold_bits) ^ pattern;
    // Taking 1 from a zero byte sets its top bit; ~diff drops bytes whose top bit was set already.
    uint64_t zero = (diff - kOnes) & ~diff & kHighs;
    while (zero != 0) {
      // Counts from the end of the chunk that holds the lowest address. A mark in byte 2 gives 23
      // on a little-endian machine and 16 on a big-endian one; divided by 8, both give 2.
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(zero)
                                                                 : std::countl_zero(zero);
      const size_t at = i + static_cast<size_t>(bit) / 8;
      if (hit_at(at)) return true;
      if (std::endian::native == std::endian::little) {
        zero &= zero - 1;
      } else {
        zero &= ~(uint64_t{1} << (63 - bit));
      }
    }
  }
  for (; i < end; ++i) {
    if (hit_at(i)) return true;
  }
  return false;
}

// Each line is searched alone, so a word split over two lines is not found. With no lines the
// result is false even for an empty word.
bool KeyWordScan::InLines(const std::vector<std::string_view>& lines) const {
  for (std::string_view line : lines) {
    if (!line.empty() && static_cast<unsigned char>(line.back()) == 0xFF) line.remove_suffix(1);
    if (InText(line)) return true;
  }
  return false;
}

}  // namespace clientdb
