// The raw index file scanner: turns every well-formed line of one input into an
// index_entry on the entry list, and reports every malformed line.
#pragma once

#include <string_view>

#include "base/options.h"
#include "base/transcript.h"
#include "input/index_entry.h"
#include "style/style_params.h"

namespace idxfmt {

// Lets the caller give back the memory of the input bytes already scanned (a mapped
// file of hundreds of megabytes): release(context, n) says the first n bytes are done.
struct scan_release {
  // The bytes [from, to) of the input will not be read again by the one who says so.
  void (*release)(void* context, std::size_t from, std::size_t to) = nullptr;
  void* context = nullptr;
};

// Whether an input of size bytes is scanned in pieces on several threads (each piece
// then gives its bytes back through scan_release when it is scanned, from its thread).
bool scan_in_pieces_pays(const run_options& options, std::size_t size);

// Scans one whole input (a file's bytes or standard input's), as text: a carriage
// return directly followed by a line feed reads as the line feed alone.
// The name is copied into the entry store, where records find it by their input_index.
// Returns the number of lines read.
int64_t scan_index_file(diagnostics& d, const style_params& style, const run_options& options,
                        entry_store& store, std::string_view bytes, std::string_view input_name,
                        scan_release release = {});

}  // namespace idxfmt
