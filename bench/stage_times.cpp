// Times each stage of one whole run in-process on a raw index file: scanning,
// sorting and writing (to a file, as a run writes its index), so that the stages can
// be weighed against each other and against sorting the file's lines with sort(1).
//
//   idxfmt_stage_times FILE [-koi|-win|-alt|-utf8] [--threads=N] [-o OUT]
//
// OUT defaults to /dev/null; --threads as for the program (default: the processors,
// at most 8). Each stage shows its wall time and the processor time of all threads in
// it, so that what threads cost beyond one can be found by stage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

#include "base/out_stream.h"
#include "base/transcript.h"
#include "cli/files.h"
#include "core/index_builder.h"

namespace {

// The processor time of the whole process so far, user and system, in milliseconds.
double processor_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace idxfmt;
  using clock = std::chrono::steady_clock;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [-koi|-win|-alt|-utf8] [--threads=N] [-o OUT]\n", argv[0]);
    return 2;
  }
  out_stream err, transcript, output;
  diagnostics d;
  d.err = &err;
  d.transcript = &transcript;
  d.verbose = false;
  index_builder builder(d);
  std::string out_name = "/dev/null";
  for (int k = 2; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "-koi" || arg == "-win" || arg == "-alt" || arg == "-utf8") {
      select_code_page(builder.charsets(), arg == "-koi"   ? code_page::koi
                                           : arg == "-win" ? code_page::win
                                           : arg == "-utf8" ? code_page::utf8
                                                            : code_page::alt);
    } else if (arg.rfind("--threads=", 0) == 0) {
      builder.options().threads = std::atoi(arg.c_str() + 10);
    } else if (arg == "-o" && k + 1 < argc) {
      out_name = argv[++k];
    } else {
      std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
      return 2;
    }
  }
  const int fd = create_output_file(out_name);
  if (fd < 0) {
    std::fprintf(stderr, "cannot create %s\n", out_name.c_str());
    return 1;
  }
  output.attach_fd(fd, true);

  auto t0 = clock::now();
  const double c0 = processor_ms();
  input_bytes bytes;
  if (!bytes.load(argv[1])) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  builder.scan(bytes.view(), argv[1]);
  auto t1 = clock::now();
  const double c1 = processor_ms();
  bool any = builder.sort("out");
  auto t2 = clock::now();
  const double c2 = processor_ms();
  if (any) builder.write(output, std::nullopt);
  if (!output.close()) {
    std::fprintf(stderr, "cannot write %s\n", out_name.c_str());
    return 1;
  }
  auto t3 = clock::now();
  const double c3 = processor_ms();
  auto ms = [](clock::duration x) {
    return std::chrono::duration<double, std::milli>(x).count();
  };
  std::printf(
      "entries %zu  read+scan %.1f ms (processor %.1f)  sort %.1f ms (processor %.1f; %lld "
      "comparisons)  write %.1f ms (processor %.1f)\n",
      builder.sorted_table().size(), ms(t1 - t0), c1 - c0, ms(t2 - t1), c2 - c1,
      static_cast<long long>(builder.counters().comparisons), ms(t3 - t2), c3 - c2);
  return 0;
}
