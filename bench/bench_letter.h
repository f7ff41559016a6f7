// The merge fields and one client's values of the benchmarks' one-page
// birthday letter (merge_bench, pdf_print_bench).
#ifndef CLIENTDB_BENCH_BENCH_LETTER_H_
#define CLIENTDB_BENCH_BENCH_LETTER_H_

#include "output/merge_fields.h"

namespace clientdb {

inline MergeFieldTable LetterFields() {
  MergeFieldTable fields;
  // The two numbers after each name are the key under which LetterValues stores that field's text,
  // so {"Agent", 5, 35} pairs with "Patricia Ellison".
  fields.fields = {{"Name", 4, 1},       {"Salutation", 4, 2},  {"Mail Street", 0, 20},
                   {"Mail City", 0, 21}, {"Mail State", 0, 22}, {"Mail ZIP", 0, 23},
                   {"Agent", 5, 35}};
  // Built from the finished list, so names[i] belongs to fields[i].
  for (const MergeField& field : fields.fields) fields.names.push_back(field.name);
  return fields;
}

// Sets one value for each number pair in LetterFields; change a pair in both functions together.
inline MergeValueTable LetterValues() {
  MergeValueTable values;
  values.Set(4, 1, "Robert Miller");
  values.Set(4, 2, "Bob");
  values.Set(0, 20, "1418 Maple Avenue");
  values.Set(0, 21, "Springfield");
  values.Set(0, 22, "Illinois");
  values.Set(0, 23, "62704");
  values.Set(5, 35, "Patricia Ellison");
  return values;
}

}  // namespace clientdb

#endif  // CLIENTDB_BENCH_BENCH_LETTER_H_
