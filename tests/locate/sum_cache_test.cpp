// The cache of file checksums: what it keeps and when it refuses, its file
// read back and its damage ignored, and the mixed-set warning taking a
// DAT file's sum from it until the file changes.
#include "pc/sum_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "locate/locate_data.h"
#include "locate_fixtures.h"
#include "pc/posix_files.h"
#include "support/temp_dir.h"

namespace kalderun {
namespace {

using kalderun::test::TempDir;

const std::string kSumA(64, 'a');
const std::string kSumB(64, 'b');
constexpr std::int64_t kSecond = 1'000'000'000;

FileIdentity Identity(std::int64_t changedNs) {
  return FileIdentity{1, 2, 3, changedNs, changedNs};
}

TEST(SumCachePath, FollowsTheCacheFolderRule) {
  EXPECT_EQ(SumCachePath("/x/cache", "/home/u"), "/x/cache/kalderun/file-sums");
  EXPECT_EQ(SumCachePath(std::nullopt, "/home/u"), "/home/u/.cache/kalderun/file-sums");
  EXPECT_EQ(SumCachePath("relative", "/home/u"), "/home/u/.cache/kalderun/file-sums");
  EXPECT_EQ(SumCachePath("", std::nullopt), std::nullopt);
  EXPECT_EQ(SumCachePath(std::nullopt, "relative"), std::nullopt);
}

TEST(SumCache, KeepsASumForTheSameIdentityOnly) {
  const TempDir dir;
  const std::string path = dir / "cache/kalderun/file-sums";
  const FileIdentity id = Identity(100 * kSecond);
  {
    SumCache cache(path);
    cache.Put("/data/VOR.DAT", id, kSumA, 200 * kSecond);
    // Changed a moment ago: its times might not change with the next write.
    cache.Put("/data/AIRPORT.DAT", Identity(199 * kSecond), kSumB, 200 * kSecond);
    cache.Put("/data/line\nend", id, kSumB, 200 * kSecond);
    ASSERT_TRUE(cache.Save());
  }
  EXPECT_EQ(
      std::filesystem::status(dir / "cache/kalderun").permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_all);
  const SumCache cache(path);
  EXPECT_EQ(cache.Find("/data/VOR.DAT", id), kSumA);
  EXPECT_EQ(cache.Find("/data/AIRPORT.DAT", Identity(199 * kSecond)), std::nullopt);
  EXPECT_EQ(cache.Find("/data/line\nend", id), std::nullopt);
  EXPECT_EQ(cache.Find("/other/VOR.DAT", id), std::nullopt);
  for (auto change : {&FileIdentity::device, &FileIdentity::inode, &FileIdentity::size}) {
    FileIdentity other = id;
    other.*change += 1;
    EXPECT_EQ(cache.Find("/data/VOR.DAT", other), std::nullopt);
  }
  for (auto change : {&FileIdentity::modifiedNs, &FileIdentity::statusChangedNs}) {
    FileIdentity other = id;
    other.*change += 1;
    EXPECT_EQ(cache.Find("/data/VOR.DAT", other), std::nullopt);
  }
}

TEST(SumCache, IgnoresADamagedFileAndReplacesAnEntry) {
  const TempDir dir;
  const std::string line = " 1 2 3 100 100 /data/VOR.DAT\n";
  dir.Write("sums", "kalderun file sums 1\n" + kSumA + line + "zz" + line + kSumB +
                        " 1 2 x 100 100 /data/AIRPORT.DAT\n" + kSumB + " 1 2 3 100 100\n" + kSumB +
                        " 9 9 9 9 9 /cut/short");
  SumCache cache(dir / "sums");
  EXPECT_EQ(cache.Find("/data/VOR.DAT", Identity(100)), kSumA);
  EXPECT_EQ(cache.Find("/data/AIRPORT.DAT", Identity(100)), std::nullopt);
  EXPECT_EQ(cache.Find("/cut/short", FileIdentity{9, 9, 9, 9, 9}), std::nullopt);
  cache.Put("/data/VOR.DAT", Identity(100), kSumB, 100 * kSecond);
  ASSERT_TRUE(cache.Save());
  EXPECT_EQ(SumCache(dir / "sums").Find("/data/VOR.DAT", Identity(100)), kSumB);

  dir.Write("other", "not a cache\n" + kSumA + line);
  EXPECT_EQ(SumCache(dir / "other").Find("/data/VOR.DAT", Identity(100)), std::nullopt);
  // A cache that cannot be written is no failure of the run, only no cache.
  SumCache unwritable("/proc/kalderun/file-sums");
  unwritable.Put("/data/VOR.DAT", Identity(100), kSumA, 100 * kSecond);
  EXPECT_FALSE(unwritable.Save());
}

// The warning takes the sum the cache holds for the DAT file as it is (a
// wrong one here, so that its use shows), and hashes the file again once
// it has changed.
TEST(SumCache, TheMixedSetWarningHashesAChangedFileOnly) {
  const TempDir dir;
  locate::test::WriteDatabase(dir / "navdata.sqlite", locate::test::JolietData());
  const std::string vorDat = "JOT JOLIET,41,32.8,88,19.1\r\n";
  dir.Write("VOR.DAT", vorDat);
  locate::test::ExecuteSql(dir / "navdata.sqlite",
                           "INSERT INTO metadata VALUES ('vor_dat_sha256', "
                           "'624c7a284af5349a0f009d0ff1e5a16dd44f1a4fe8c756fc3a81fcbf93e5e4e9')");
  ASSERT_EQ(::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1), 0);
  EXPECT_EQ(locate::MixedSetWarning(dir / "navdata.sqlite"), std::nullopt);

  const std::optional<FileIdentity> id = IdentifyFile(dir / "VOR.DAT");
  ASSERT_TRUE(id.has_value());
  const std::optional<std::string> path = ProcessSumCachePath();
  ASSERT_TRUE(path.has_value());
  {
    SumCache cache(*path);
    cache.Put(std::filesystem::absolute(dir / "VOR.DAT").lexically_normal(), *id, kSumA,
              id->statusChangedNs + 10 * kSecond);
    ASSERT_TRUE(cache.Save());
  }
  const std::optional<std::string> cached = locate::MixedSetWarning(dir / "navdata.sqlite");
  ASSERT_TRUE(cached.has_value());
  EXPECT_NE(cached->find("VOR.DAT beside"), std::string::npos) << *cached;

  // The same bytes, written again a tick of the file clock later: a new
  // identity.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  dir.Write("VOR.DAT", vorDat);
  ASSERT_NE(IdentifyFile(dir / "VOR.DAT"), id);
  EXPECT_EQ(locate::MixedSetWarning(dir / "navdata.sqlite"), std::nullopt);
  ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace kalderun
