// Identity classes: entries that are the same in everything the index order reads
// (all key texts, the page's fields, the encapsulator) share a class, so that the sort
// can answer a comparison of two of them without reading their records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/index_entry.h"

namespace idxfmt {

// Class 0 tells nothing: the entry is alone, or not classed.
inline constexpr uint32_t identity_none = 0;
// The most classes handed out; the groups met after that stay unclassed.
inline constexpr uint32_t identity_classes_max = 0xFFFF;

// Whether two entries are the same in everything the order reads. Entries whose
// encapsulator opens or closes a range are never the same as another (their input
// lines order them), nor are entries with a text longer than a record's short length.
bool same_identity(const index_entry& a, const index_entry& b, char range_open, char range_close);

// Whether classes pay for a table: an even sample of it finds many entries alike, so
// that a table of distinct entries pays only for the sample.
bool identity_classes_pay(index_entry* const* entries, std::size_t count, char range_open,
                          char range_close);

// The classes of the entries in table order: entries that are the same share a class
// from 1 up; lone entries get identity_none. Empty for a table of fewer than two
// entries, or too many to number.
std::vector<uint16_t> identity_classes(index_entry* const* entries, std::size_t count,
                                       char range_open, char range_close);

}  // namespace idxfmt
