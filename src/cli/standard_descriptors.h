// Standard input, output and error that the process was started without: each closed
// one is opened on /dev/null before anything else is opened, so that no file the run
// opens takes its number and receives what was meant for the stream.
#pragma once

namespace idxfmt {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null: standard input for
// reading (it reads as empty), standard output and error for reading only, so that a
// write to them fails as a write to a closed stream does.
void open_closed_standard_descriptors();

}  // namespace idxfmt
