// Times each stage of one whole run in-process on a raw index file: scanning,
// sorting and writing (to memory), so that the stages can be weighed against each
// other and against sorting the file's lines with sort(1).
//
//   idxfmt_stage_times FILE [-koi|-win|-alt]
#include <chrono>
#include <cstdio>
#include <string>

#include "base/out_stream.h"
#include "base/transcript.h"
#include "cli/files.h"
#include "core/index_builder.h"

int main(int argc, char** argv) {
  using namespace idxfmt;
  using clock = std::chrono::steady_clock;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [-koi|-win|-alt]\n", argv[0]);
    return 2;
  }
  out_stream err, transcript, output;
  diagnostics d;
  d.err = &err;
  d.transcript = &transcript;
  d.verbose = false;
  index_builder builder(d);
  if (argc > 2) {
    std::string cp = argv[2];
    select_code_page(builder.charsets(), cp == "-koi"   ? code_page::koi
                                         : cp == "-win" ? code_page::win
                                                        : code_page::alt);
  }

  input_bytes bytes;
  if (!bytes.load(argv[1])) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  auto t0 = clock::now();
  builder.scan(bytes.view(), argv[1]);
  auto t1 = clock::now();
  bool any = builder.sort("memory");
  auto t2 = clock::now();
  if (any) builder.write(output, std::nullopt);
  auto t3 = clock::now();
  auto ms = [](clock::duration x) {
    return std::chrono::duration<double, std::milli>(x).count();
  };
  std::printf("entries %zu  scan %.1f ms  sort %.1f ms (%lld comparisons)  write %.1f ms  (%zu bytes)\n",
              builder.sorted_table().size(), ms(t1 - t0), ms(t2 - t1),
              static_cast<long long>(builder.counters().comparisons), ms(t3 - t2),
              output.contents().size());
  return 0;
}
