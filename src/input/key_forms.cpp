// Sort keys in their compatibility forms and print keys read in their canonical forms.
#include "input/key_forms.h"

#include "charset/normal_form.h"

namespace idxfmt {

// Only levels whose sort key has a compatibility form change; folded must outlive the views, since
// sort then points into it.
void fold_sort_keys(std::string_view sort[key_levels], std::string_view actual[key_levels],
                    std::string folded[key_levels]) {
  for (int level = 0; level < key_levels; ++level) {
    // Empty levels and keys for which compatibility_form returns false keep their key and print
    // form.
    if (sort[level].empty() || !compatibility_form(sort[level], folded[level])) continue;
    // The index prints what the document wrote.
    if (actual[level].empty()) actual[level] = sort[level];
    sort[level] = folded[level];
  }
}

bool sort_keys_fold(const std::string_view sort[key_levels]) {
  for (int level = 0; level < key_levels; ++level) {
    if (needs_normal_form(sort[level])) return true;
  }
  return false;
}

std::string_view print_identity(std::string_view sort_key, std::string_view actual_key,
                                const licr_letters* licr, bool utf8, std::string& scratch) {
  // Under --licr the decoded text may live in scratch, which the canonical form below then
  // replaces.
  const std::string_view text =
      licr != nullptr ? licr_print_identity(sort_key, actual_key, *licr, scratch) : actual_key;
  if (!utf8 || text.empty()) return text;
  std::string canonical;
  if (!canonical_form(text, canonical)) return text;
  scratch = std::move(canonical);
  // An empty result marks a print key that reads the same as the sort key.
  if (scratch == sort_key) return {};
  return scratch;
}

}  // namespace idxfmt
