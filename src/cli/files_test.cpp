// File access: the output index put in place only when the run completes, names that
// lead to one file, and an input cut short while it is read.
#include "cli/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/options.h"
#include "base/transcript_test_support.h"
#include "cli/stop_signals.h"
#include "cli/test_support.h"
#include "input/raw_scanner.h"
#include "style/style_params.h"

namespace idxfmt {
namespace {

using testing_support::scratch_dir;

// Every name in the current directory, dot files too.
std::vector<std::string> listing() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void write_fd(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Until commit the old file is untouched and the new bytes sit in a file beside it;
// commit puts them in place, discard (or an output given up unfinished) removes them.
TEST(OutputFile, OldFileStaysUntilCommit) {
  for (bool complete : {true, false}) {
    scratch_dir dir;
    dir.write("doc.ind", "old\n");
    {
      output_file out;
      ASSERT_TRUE(out.open("doc.ind"));
      ASSERT_FALSE(out.temporary().empty());
      EXPECT_EQ(out.temporary().rfind(".doc.ind.", 0), 0u) << out.temporary();
      write_fd(out.fd(), "new\n");
      EXPECT_EQ(dir.read("doc.ind"), "old\n");
      EXPECT_EQ(listing().size(), 2u);
      if (complete) {
        EXPECT_TRUE(out.commit());
      }
    }
    EXPECT_EQ(dir.read("doc.ind"), complete ? "new\n" : "old\n") << complete;
    EXPECT_EQ(listing(), std::vector<std::string>{"doc.ind"}) << complete;
  }
}

// A name not yet taken, in a directory below: made on commit only.
TEST(OutputFile, NewFileAppearsOnCommit) {
  scratch_dir dir;
  std::filesystem::create_directory("sub");
  output_file out;
  ASSERT_TRUE(out.open("sub/doc.ind"));
  write_fd(out.fd(), "index\n");
  EXPECT_FALSE(dir.exists("sub/doc.ind"));
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(dir.read("sub/doc.ind"), "index\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("sub"),
                          std::filesystem::directory_iterator()),
            1);
}

// A file that is no regular file is written directly; a directory that does not exist
// takes no file at all.
TEST(OutputFile, DevicesDirectlyMissingDirectoriesNot) {
  scratch_dir dir;
  output_file null_device;
  ASSERT_TRUE(null_device.open("/dev/null"));
  EXPECT_TRUE(null_device.temporary().empty());
  write_fd(null_device.fd(), "x");
  EXPECT_TRUE(null_device.commit());

  output_file nowhere;
  EXPECT_FALSE(nowhere.open("missing/doc.ind"));
  output_file directory;
  std::filesystem::create_directory("a.ind");
  EXPECT_FALSE(directory.open("a.ind"));
  EXPECT_EQ(listing(), std::vector<std::string>{"a.ind"});
}

// Two names lead to one file: the same file (through links as well), or the same name
// in the same directory when neither exists yet, where a symbolic link that leads
// nowhere counts as the name it leads to (over several links too).
TEST(FileAccess, NamesSameFile) {
  scratch_dir dir;
  dir.write("a.idx", "a");
  dir.write("b.idx", "b");
  std::filesystem::create_directory("sub");
  ASSERT_EQ(::symlink("a.idx", "link.idx"), 0);
  ASSERT_EQ(::symlink("out.ind", "t.ilg"), 0);
  ASSERT_EQ(::symlink("t.ilg", "t2.ilg"), 0);
  ASSERT_EQ(::symlink("sub/x.ind", "down.ilg"), 0);
  ASSERT_EQ(::symlink("../out.ind", "sub/up.ilg"), 0);
  ASSERT_EQ(::symlink("loop.ilg", "loop.ilg"), 0);
  struct named_pair {
    const char* x;
    const char* y;
    bool same;
  };
  const named_pair cases[] = {
      {"a.idx", "a.idx", true},       {"a.idx", "./a.idx", true},
      {"a.idx", "sub/../a.idx", true}, {"link.idx", "a.idx", true},
      {"a.idx", "b.idx", false},      {"a.idx", "new.ind", false},
      {"new.ind", "./new.ind", true}, {"new.ind", "sub/../new.ind", true},
      {"new.ind", "sub/new.ind", false}, {"new.ind", "new.ilg", false},
      {"/dev/null", "/dev/null", false}, {"/dev/stderr", "/dev/stderr", false},
      {"t.ilg", "out.ind", true},     {"t2.ilg", "out.ind", true},
      {"t2.ilg", "./t.ilg", true},    {"down.ilg", "sub/x.ind", true},
      {"down.ilg", "x.ind", false},   {"sub/up.ilg", "out.ind", true},
      {"t.ilg", "sub/out.ind", false}, {"loop.ilg", "out.ind", false},
      {"t.ilg", "a.idx", false},
  };
  for (const named_pair& c : cases) {
    EXPECT_EQ(names_same_file(c.x, c.y), c.same) << c.x << " " << c.y;
    EXPECT_EQ(names_same_file(c.y, c.x), c.same) << c.y << " " << c.x;
  }
}

// A name and an open descriptor: the same regular file by any name, never a device.
TEST(FileAccess, NamesOpenFile) {
  scratch_dir dir;
  dir.write("in.idx", "x");
  dir.write("other.idx", "y");
  ASSERT_EQ(::symlink("in.idx", "link.idx"), 0);
  int fd = ::open("in.idx", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(names_open_file("in.idx", fd));
  EXPECT_TRUE(names_open_file("./link.idx", fd));
  EXPECT_FALSE(names_open_file("other.idx", fd));
  EXPECT_FALSE(names_open_file("missing.idx", fd));
  ::close(fd);
  int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  EXPECT_FALSE(names_open_file("/dev/null", null_fd));
  ::close(null_fd);
}

// While it is written the new file is its owner's alone; commit gives it the old
// file's mode, or for a new index the mode the umask leaves.
TEST(OutputFile, PrivateUntilCommitThenTheFinalMode) {
  struct mode_case {
    bool old_file;
    mode_t old_mode;
    mode_t umask_value;
    mode_t expected;
  };
  const mode_case cases[] = {
      {true, 0640, 022, 0640}, {true, 0604, 077, 0604}, {true, 0666, 022, 0666},
      {false, 0, 022, 0644},   {false, 0, 027, 0640},   {false, 0, 077, 0600},
  };
  for (const mode_case& c : cases) {
    scratch_dir dir;
    if (c.old_file) {
      dir.write("doc.ind", "old\n");
      ASSERT_EQ(::chmod("doc.ind", c.old_mode), 0);
    }
    const mode_t saved = ::umask(c.umask_value);
    output_file out;
    const bool opened = out.open("doc.ind");
    ::umask(saved);
    ASSERT_TRUE(opened);
    struct stat st;
    ASSERT_EQ(::stat(out.temporary().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << out.temporary();
    write_fd(out.fd(), "new\n");
    ASSERT_TRUE(out.commit());
    ASSERT_EQ(::stat("doc.ind", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << c.old_mode << " " << c.umask_value;
    EXPECT_EQ(dir.read("doc.ind"), "new\n");
  }
}

// An index name that leaves no room for the usual new name: the new file keeps less of
// it, cut where a character begins, and still replaces the index on commit.
TEST(OutputFile, LongNamesGetAShorterNewName) {
  const std::string two_byte = "\xD1\x8F";
  std::string longest_ascii(251, 'n');
  std::string utf8;
  for (int k = 0; k < 125; ++k) utf8 += two_byte;
  for (const std::string& name : {longest_ascii + ".ind", utf8 + ".ind", std::string(200, 'm') + ".ind"}) {
    scratch_dir dir;
    dir.write(name, "old\n");
    output_file out;
    ASSERT_TRUE(out.open(name)) << name.size();
    const std::string& made = out.temporary();
    ASSERT_FALSE(made.empty());
    EXPECT_LE(made.size(), 255u);
    EXPECT_EQ(made[0], '.');
    // What is kept of the name is a whole prefix of it, and valid UTF-8 where it was.
    const std::string kept = made.substr(1, made.size() - 8);
    EXPECT_EQ(name.rfind(kept, 0), 0u) << kept;
    if (name[0] != 'n' && name[0] != 'm') {
      EXPECT_EQ(kept.size() % 2, 0u) << kept.size();
    }
    if (name.size() + 8 <= 255) {
      EXPECT_EQ(kept, name);
    }
    write_fd(out.fd(), "new\n");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(dir.read(name), "new\n");
    EXPECT_EQ(listing(), std::vector<std::string>{name});
  }
}

// Any descriptor is read whole, a pipe of any size too, in pieces of any size.
TEST(InputBytes, ReadsDescriptorsWhole) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                           std::size_t{65537}, std::size_t{3} << 20}) {
    std::string bytes(size, '\0');
    for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>(k * 131 + k / 977);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread writer([&] {
      // Uneven pieces, so that the reads see every kind of short count.
      std::size_t at = 0;
      for (std::size_t piece = 1; at < size; piece = piece * 3 % 70001 + 1) {
        const std::size_t n = std::min(piece, size - at);
        ASSERT_EQ(::write(ends[1], bytes.data() + at, n), static_cast<ssize_t>(n));
        at += n;
      }
      ::close(ends[1]);
    });
    input_bytes read;
    EXPECT_TRUE(read.read_fd(ends[0]));
    writer.join();
    ::close(ends[0]);
    EXPECT_EQ(read.view().size(), size);
    EXPECT_TRUE(read.view() == bytes) << size;

    // The same bytes from a regular file.
    scratch_dir dir;
    dir.write("in.idx", bytes);
    int fd = ::open("in.idx", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    input_bytes from_file;
    EXPECT_TRUE(from_file.read_fd(fd));
    ::close(fd);
    EXPECT_TRUE(from_file.view() == bytes) << size;
  }
}

// The style file and the log are read only when they are regular files; a FIFO is
// neither opened nor waited for.
TEST(FileAccess, OnlyRegularFilesForStyleAndLog) {
  scratch_dir dir;
  dir.write("doc.log", "[1]");
  ASSERT_EQ(::mkfifo("fifo.log", 0600), 0);
  std::filesystem::create_directory("dir.log");
  std::string bytes;
  EXPECT_TRUE(regular_file_readable("doc.log"));
  EXPECT_TRUE(read_regular_file("doc.log", bytes));
  EXPECT_EQ(bytes, "[1]");
  for (const char* name : {"fifo.log", "dir.log", "/dev/zero", "/dev/null", "missing.log"}) {
    EXPECT_FALSE(regular_file_readable(name)) << name;
    EXPECT_FALSE(read_regular_file(name, bytes)) << name;
  }
}

// An input cut short after it was opened ends the run with a message and status 1 when
// the scanner reaches the bytes that are gone, instead of a bus error; the unfinished
// output index is removed.
TEST(FileAccessDeathTest, InputTruncatedWhileScanned) {
  scratch_dir dir;
  std::string raw;
  for (int k = 0; k < 200000; ++k) raw += "\\indexentry{key" + std::to_string(k) + "}{1}\n";
  dir.write("doc.idx", raw);
  dir.write("doc.ind", "old\n");
  const std::string path = dir.path();
  EXPECT_EXIT(
      {
        install_stop_handlers();
        set_stop_usage_line("Usage: idxfmt ...\n");
        output_file out;
        if (!out.open("doc.ind")) std::_Exit(3);
        input_bytes bytes;
        if (!bytes.load("doc.idx")) std::_Exit(4);
        if (::truncate("doc.idx", 4096) != 0) std::_Exit(5);
        testing_support::memory_diagnostics diag;
        style_params style;
        run_options options;
        entry_store store;
        scan_index_file(diag.d, style, options, store, bytes.view(), "doc.idx");
        std::_Exit(6);
      },
      ::testing::ExitedWithCode(1),
      "^Input index file doc\\.idx was truncated while it was read\\.\nUsage: idxfmt \\.\\.\\.\n$");
  EXPECT_EQ(dir.read("doc.ind"), "old\n");
  EXPECT_EQ(listing(), (std::vector<std::string>{"doc.idx", "doc.ind"}));
}

// Bytes given back are read again from the file, whatever range is given back, however
// often, and from a mapping or a copy alike; ranges that are not whole pages give back
// only their whole pages.
TEST(FileAccess, GivenBackBytesReadTheSame) {
  scratch_dir dir;
  std::string raw;
  for (int k = 0; raw.size() < 5 * 4096 + 123; ++k) raw += "\\indexentry{key" + std::to_string(k) + "}{1}\n";
  dir.write("doc.idx", raw);
  input_bytes bytes;
  ASSERT_TRUE(bytes.load(dir.path() + "/doc.idx"));
  const std::size_t n = raw.size();
  const std::pair<std::size_t, std::size_t> ranges[] = {
      {0, 4096}, {100, 9000}, {4096, 3 * 4096}, {0, n}, {n - 10, n}, {5000, 5000}, {0, n + 1}};
  for (const auto& [from, to] : ranges) {
    bytes.release(from, to);
    EXPECT_EQ(bytes.view(), raw) << from << ".." << to;
  }
}

}  // namespace
}  // namespace idxfmt
