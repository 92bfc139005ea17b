// Whether two output streams end in one file: the writer relies on it to keep the order
// in which the index and the transcript reach a file they share.
#include "base/out_stream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace idxfmt {
namespace {

TEST(OutStream, SharesFileWith) {
  char dir_template[] = "/tmp/idxfmt-out-stream.XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string a = dir + "/a", b = dir + "/b";
  auto open_file = [](const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  };
  out_stream first, same_again, duplicate, other, memory, memory_too;
  const int fd = open_file(a);
  first.attach_fd(fd, true);
  same_again.attach_fd(::open(a.c_str(), O_WRONLY), true);  // a second opening of a
  duplicate.attach_fd(::dup(fd), true);
  other.attach_fd(open_file(b), true);

  EXPECT_TRUE(first.shares_file_with(first));
  EXPECT_TRUE(first.shares_file_with(same_again));
  EXPECT_TRUE(first.shares_file_with(duplicate));
  EXPECT_FALSE(first.shares_file_with(other));
  EXPECT_FALSE(first.shares_file_with(memory));
  EXPECT_FALSE(memory.shares_file_with(memory_too));
  EXPECT_TRUE(memory.shares_file_with(memory));

  for (out_stream* s : {&first, &same_again, &duplicate, &other}) s->close();
  std::remove(a.c_str());
  std::remove(b.c_str());
  ::rmdir(dir.c_str());
}

// A text written in two parts at once reaches a file shared with another stream in the
// same order as two writes: around the buffer's flush, and unbuffered.
TEST(OutStream, WriteSplitFlushesAsTwoWrites) {
  char dir_template[] = "/tmp/idxfmt-out-stream.XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string path = std::string(dir_template) + "/shared";
  auto run = [&path](std::size_t before, bool unbuffered, bool split) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    out_stream index, transcript;
    index.attach_fd(fd, true);
    transcript.attach_fd(::dup(fd), true);
    index.set_unbuffered(unbuffered);
    index.write(std::string(before, 'i'));
    const std::string text = "first part|second part";
    if (split) {
      index.write_split(text, 10);
    } else {
      index.write(std::string_view(text).substr(0, 10));
      index.write(std::string_view(text).substr(10));
    }
    transcript.write("<transcript>");
    transcript.flush();
    index.write("end");
    index.close();
    transcript.close();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::string bytes(before + 100, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    return bytes;
  };
  for (bool unbuffered : {false, true}) {
    for (std::size_t before : {0, 100, 65500, 65525, 65526, 65527, 65535, 65536, 65540, 131050}) {
      const std::string two_writes = run(before, unbuffered, false);
      EXPECT_EQ(run(before, unbuffered, true), two_writes) << before << " " << unbuffered;
      EXPECT_NE(two_writes.find("<transcript>"), std::string::npos);
    }
  }
  std::remove(path.c_str());
  ::rmdir(dir_template);
}

std::string read_file(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  std::string bytes;
  if (in == nullptr) return bytes;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, n);
  std::fclose(in);
  return bytes;
}

// A stream kept for a stop flushes where any other stream does: with another stream on
// the same file, the bytes come out in the same order, also around writes longer than
// its buffer and single characters. What a stop writes out is exactly what it holds
// buffered, and a closed stream is no longer written.
TEST(OutStream, KeptForStop) {
  char dir_template[] = "/tmp/idxfmt-out-stream.XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string path = std::string(dir_template) + "/shared";
  auto run = [&path](bool kept) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    out_stream transcript, other;
    transcript.attach_fd(fd, true);
    other.attach_fd(::dup(fd), true);
    if (kept) transcript.keep_for_stop();
    for (std::size_t size : {10, 65000, 600, 300000, 1, 70000, 65535, 131072, 5}) {
      transcript.write(std::string(size, static_cast<char>('a' + size % 26)));
      transcript.put('|');
      transcript.write_split("split|here", 6);
      other.write("<" + std::to_string(size) + ">");
      other.flush();
    }
    transcript.close();
    other.close();
    return read_file(path);
  };
  const std::string plain = run(false);
  EXPECT_TRUE(run(true) == plain);

  const std::string stopped = std::string(dir_template) + "/stopped";
  {
    out_stream kept, closed;
    kept.attach_fd(::open(stopped.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), true);
    closed.attach_fd(::open("/dev/full", O_WRONLY), true);
    kept.keep_for_stop();
    closed.keep_for_stop();
    closed.write("never written");
    closed.close();
    kept.write(std::string(70000, 'x'));  // flushed
    kept.write("buffered ");
    kept.put('1');
    out_stream::write_kept_on_stop();
    EXPECT_EQ(read_file(stopped), std::string(70000, 'x') + "buffered 1");
    kept.write("!");
    kept.close();
    out_stream::write_kept_on_stop();
  }
  EXPECT_EQ(read_file(stopped), std::string(70000, 'x') + "buffered 1buffered 1!");
  std::remove(path.c_str());
  std::remove(stopped.c_str());
  ::rmdir(dir_template);
}

// Early write-back only asks the system to start writing: a file, a pipe or a device
// written through it receives every byte as written.
TEST(OutStream, EarlyWriteBackKeepsEveryByte) {
  char dir_template[] = "/tmp/idxfmt-out-stream.XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string path = std::string(dir_template) + "/index";
  std::string expected;
  for (int k = 0; expected.size() < (std::size_t{5} << 20) + 77; ++k) {
    expected += "  \\item key " + std::to_string(k) + ", " + std::to_string(k * 7) + "\n";
  }
  out_stream file;
  file.attach_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), true);
  file.set_early_write_back(true);
  out_stream device;
  device.attach_fd(::open("/dev/null", O_WRONLY), true);
  device.set_early_write_back(true);
  for (std::size_t at = 0; at < expected.size(); at += 1000) {
    file.write(std::string_view(expected).substr(at, 1000));
    device.write(std::string_view(expected).substr(at, 1000));
  }
  EXPECT_TRUE(file.close());
  EXPECT_TRUE(device.close());
  std::FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  std::string read_back(expected.size() + 1, '\0');
  read_back.resize(std::fread(read_back.data(), 1, read_back.size(), in));
  std::fclose(in);
  EXPECT_TRUE(read_back == expected);
  std::remove(path.c_str());
  ::rmdir(dir_template);
}

}  // namespace
}  // namespace idxfmt
