// Tests of the catching of SIGBUS around reads of a mapped file: a file truncated under its
// mapping, a signal raised in the armed code, and the default action everywhere else.
#include "platform/mapfault.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvel {
namespace {

// A temporary file of `size` bytes of 'x', open for reading and writing, unlinked already.
int fileOfSize(std::size_t size) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  const int fd = ::dup(::fileno(file));
  std::fclose(file);
  const std::string bytes(size, 'x');
  EXPECT_EQ(::write(fd, bytes.data(), size), static_cast<ssize_t>(size));
  return fd;
}

struct Sum {
  const volatile unsigned char* data;
  std::size_t size;
  unsigned total = 0;
  bool done = false;
};

void sumBytes(void* context) {
  auto& sum = *static_cast<Sum*>(context);
  for (std::size_t i = 0; i < sum.size; ++i) sum.total += sum.data[i];
  sum.done = true;
}

TEST(MapFault, ReadsThatSucceedRunToTheirEnd) {
  const std::size_t size = 3 * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const int fd = fileOfSize(size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  Sum sum{static_cast<const unsigned char*>(mapped), size};
  EXPECT_TRUE(runCatchingMapFaults(sumBytes, &sum));
  EXPECT_TRUE(sum.done);
  EXPECT_EQ(sum.total, size * 'x');
  ::munmap(mapped, size);
  ::close(fd);
}

TEST(MapFault, AFileTruncatedUnderItsMappingEndsTheReadsWithTheCause) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t size = 4 * page;
  const int fd = fileOfSize(size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(page)), 0);
  Sum sum{static_cast<const unsigned char*>(mapped), size};
  EXPECT_FALSE(runCatchingMapFaults(sumBytes, &sum));
  EXPECT_FALSE(sum.done);
  // The first page was still in the file: it was read before the fault.
  EXPECT_EQ(sum.total, page * 'x');
  const SystemError error = mapFaultError(fd, size);
  EXPECT_EQ(error.prefix, "Copying ROM into RAM");
  EXPECT_EQ(error.cause, "File shrank while being read");

  // Armed again after a fault, and still working.
  Sum firstPage{static_cast<const unsigned char*>(mapped), page};
  EXPECT_TRUE(runCatchingMapFaults(sumBytes, &firstPage));
  ::munmap(mapped, size);
  ::close(fd);
}

// A fault on a file that kept its size is a page the device could not deliver.
TEST(MapFault, AFaultOnAFileOfUnchangedSizeIsAnIoError) {
  const int fd = fileOfSize(100);
  EXPECT_FALSE(runCatchingMapFaults([](void*) { ::raise(SIGBUS); }, nullptr));
  const SystemError error = mapFaultError(fd, 100);
  EXPECT_EQ(error.prefix, "Copying ROM into RAM");
  EXPECT_EQ(error.cause, "Input/output error");
  ::close(fd);
}

TEST(MapFaultDeathTest, ASigbusOutsideTheArmedReadsKeepsItsDefaultAction) {
  // The handler is installed by the first armed run.
  EXPECT_TRUE(runCatchingMapFaults([](void*) {}, nullptr));
  EXPECT_EXIT(::raise(SIGBUS), ::testing::KilledBySignal(SIGBUS), "");
}

}  // namespace
}  // namespace quorvel
