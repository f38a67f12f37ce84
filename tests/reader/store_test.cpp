// The atomic store: the old file survives every failure, no temporary file
// is left behind, and a replaced file keeps its permissions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/personality.h"
#include "platform/store.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace {

class StoreTest : public ::testing::Test {
 protected:
  std::string dir;
  PersonalityFile file;

  void SetUp() override {
    char pattern[] = "/tmp/reader_store.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // Seven is odd, so the pattern repeats only after 256 bytes: byte 36 is 252 and byte 37 wraps
    // from 259 to 3. A shifted or cut copy therefore does not compare equal.
    for (int i = 0; i < PERS_SIZE; ++i) personality_bytes(file)[i] = static_cast<uint8_t>(i * 7);
  }

  void TearDown() override {
    for (const std::string& name : names()) {
      const std::string path = dir + "/" + name;
      // rmdir succeeds only on an empty directory; anything else falls through to unlink, which
      // removes a link or FIFO itself and not what it leads to. A test that fills a subdirectory
      // must empty it first.
      if (rmdir(path.c_str()) != 0) unlink(path.c_str());
    }
    rmdir(dir.c_str());
  }

  // Only the two directory entries are left out, so a hidden temporary file would show up here
  // too. Sorting is needed because readdir promises no order and the tests compare whole lists.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        out.push_back(e->d_name);
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
  }

  // A file that cannot be opened gives a marker text, which keeps it apart from an empty file.
  std::string contents(const std::string& path) {
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "<missing>";
    int c;
    while ((c = std::fgetc(f)) != EOF) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
  }

  // The mode is set with chmod because the one fopen creates a file with is cut down by the umask.
  void put(const std::string& path, const char* text, mode_t mode) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs(text, f);
    std::fclose(f);
    chmod(path.c_str(), mode);
  }

  // The length is passed because the record holds zero bytes, the very first one included; a plain
  // C string would end there.
  std::string record() {
    return std::string(reinterpret_cast<const char*>(personality_bytes(file)), PERS_SIZE);
  }
};

TEST_F(StoreTest, NewAndReplacedFiles) {
  const std::string path = dir + "/radio.pf";
  ASSERT_EQ(store_file(path.c_str(), personality_bytes(file), PERS_SIZE), 1);
  EXPECT_EQ(contents(path), record());
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The umask can only be read by setting it, so the second call puts the old one back at once.
  // With a umask of 022 the new file must have mode 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);

  // Under a umask of 022 a newly made file would get 0644, so 0604 afterwards can only have been
  // taken over from the file that was replaced.
  put(path, "old", 0604);
  ASSERT_EQ(store_file(path.c_str(), personality_bytes(file), PERS_SIZE), 1);
  EXPECT_EQ(contents(path), record());
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);
  EXPECT_EQ(names(), std::vector<std::string>{"radio.pf"});
}

TEST_F(StoreTest, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
  put(dir + "/target.pf", "old", 0644);
  // The link holds a bare name, which counts from the link's own directory and not from the
  // working directory of the test.
  ASSERT_EQ(symlink("target.pf", (dir + "/link.pf").c_str()), 0);
  ASSERT_EQ(store_file((dir + "/link.pf").c_str(), personality_bytes(file), PERS_SIZE), 1);
  struct stat info;
  // lstat describes the link itself; stat would follow it and report a regular file whether or not
  // the link had survived.
  ASSERT_EQ(lstat((dir + "/link.pf").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(contents(dir + "/target.pf"), record());

  // A link to a file not made yet gets it made.
  ASSERT_EQ(symlink("new.pf", (dir + "/dangling.pf").c_str()), 0);
  ASSERT_EQ(store_file((dir + "/dangling.pf").c_str(), personality_bytes(file), PERS_SIZE), 1);
  ASSERT_EQ(lstat((dir + "/dangling.pf").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(contents(dir + "/new.pf"), record());
}

TEST_F(StoreTest, FailuresLeaveEverythingAsItWas) {
  const std::string path = dir + "/radio.pf";
  put(path, "old", 0644);

  // A disk that fills up in the middle of the write.
  int stored = -1, why = 0;
  // The limit lies below the 14060 bytes of a record, so the write fails part of the way. errno is
  // copied inside the callback because restoring the limit afterwards may change it.
  tq_test::with_file_size_limit(4096, [&] {
    errno = 0;
    stored = store_file(path.c_str(), personality_bytes(file), PERS_SIZE);
    why = errno;
  });
  EXPECT_EQ(stored, 0);
  EXPECT_EQ(why, EFBIG);
  EXPECT_EQ(contents(path), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"radio.pf"});

  // A directory of that name, and a directory that does not exist.
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  EXPECT_EQ(store_file((dir + "/sub").c_str(), personality_bytes(file), PERS_SIZE), 0);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(store_file((dir + "/none/radio.pf").c_str(), personality_bytes(file), PERS_SIZE), 0);
  EXPECT_EQ(errno, ENOENT);
  // A FIFO (or a device) of that name is never renamed over.
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  EXPECT_EQ(store_file((dir + "/pipe").c_str(), personality_bytes(file), PERS_SIZE), 0);
  EXPECT_EQ(errno, EINVAL);
  struct stat info;
  ASSERT_EQ(stat((dir + "/pipe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  // After four failed stores the list holds the old file and the two obstacles made here, and no
  // temporary file.
  EXPECT_EQ(names(), (std::vector<std::string>{"pipe", "radio.pf", "sub"}));
}

TEST_F(StoreTest, LinkLoopsLongNamesAndOwners) {
  // A loop of links is refused: neither link becomes a file.
  ASSERT_EQ(symlink("b.pf", (dir + "/a.pf").c_str()), 0);
  ASSERT_EQ(symlink("a.pf", (dir + "/b.pf").c_str()), 0);
  EXPECT_EQ(store_file((dir + "/a.pf").c_str(), personality_bytes(file), PERS_SIZE), 0);
  EXPECT_EQ(errno, ELOOP);
  struct stat info;
  ASSERT_EQ(lstat((dir + "/a.pf").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(lstat((dir + "/b.pf").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // A chain of links ends in the file it names.
  ASSERT_EQ(symlink("d.pf", (dir + "/c.pf").c_str()), 0);
  ASSERT_EQ(symlink("e.pf", (dir + "/d.pf").c_str()), 0);
  // The last name of the chain, e.pf, does not exist yet, so the store has to resolve both links
  // before it creates anything.
  ASSERT_EQ(store_file((dir + "/c.pf").c_str(), personality_bytes(file), PERS_SIZE), 1);
  EXPECT_EQ(contents(dir + "/e.pf"), record());

  // The longest name the file system allows (255 bytes) is stored.
  const std::string long_name = dir + "/" + std::string(251, 'n') + ".pf";
  ASSERT_EQ(store_file(long_name.c_str(), personality_bytes(file), PERS_SIZE), 1);
  EXPECT_EQ(contents(long_name), record());

  // Replaced by root, a file keeps its owner and group.
  if (geteuid() == 0) {
    const std::string owned = dir + "/owned.pf";
    put(owned, "old", 0640);
    // Giving a file away takes privilege, hence the root check above. A replacement made by root
    // would belong to root unless its owner and group were set again.
    ASSERT_EQ(chown(owned.c_str(), 65534, 65534), 0);
    ASSERT_EQ(store_file(owned.c_str(), personality_bytes(file), PERS_SIZE), 1);
    ASSERT_EQ(stat(owned.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
  }
}

}  // namespace

// Each row makes a link and perhaps its file, gives them owners, and asks store_link for its
// verdict. store_check and store_file must then act on that same verdict: only STORE_LINK_OWN lets
// the store through.
TEST(StoreLinks, FollowedOnlyWhenTheLinkAndItsFileAreTheUsers) {
  // Root runs the cases with a link or a file of another user (nobody).
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own files as another user";
  tq_test::TempDir tmp("store_links.");
  ASSERT_TRUE(tmp.ok());
  // Anyone may create entries in such a directory, but the sticky bit lets only an entry's owner,
  // the directory's owner or root rename or remove it.
  ASSERT_EQ(chmod(tmp.path().c_str(), 01777), 0);  // a shared folder, as /tmp is
  struct Case {
    const char* what;
    uid_t link_owner;
    uid_t file_owner;  // of the file the link leads to
    bool file_exists;
    StoreLink seen;
  };
  const Case cases[] = {
      {"the user's link to the user's file", 0, 0, true, STORE_LINK_OWN},
      {"the user's link to no file yet", 0, 0, false, STORE_LINK_OWN},
      {"another's link to the user's file", tq_test::NOBODY, 0, true, STORE_LINK_FOREIGN},
      {"another's link to no file yet", tq_test::NOBODY, 0, false, STORE_LINK_FOREIGN},
      {"the user's link to another's file", 0, tq_test::NOBODY, true, STORE_LINK_FOREIGN},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = tmp / ("file" + std::to_string(n));
    // The counter moves on only here, after the file name has used it, so both names of a row
    // share a number: file0 with link0.
    const std::string link = tmp / ("link" + std::to_string(n++));
    if (c.file_exists) {
      ASSERT_TRUE(tq_test::write_file(file, "theirs"));
      ASSERT_EQ(chown(file.c_str(), c.file_owner, c.file_owner), 0);
    }
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    // lchown changes the link itself. chown would follow it, changing the file's owner instead,
    // and would fail in the rows without a file.
    ASSERT_EQ(lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    char target[PATH_MAX];
    EXPECT_EQ(store_link(link.c_str(), target, sizeof target), c.seen);
    // The target is filled in for a foreign link too, so a caller can name the file it refuses to
    // write.
    EXPECT_EQ(std::string(target), file);
    const bool followed = c.seen == STORE_LINK_OWN;
    EXPECT_EQ(store_check(link.c_str()), followed ? 1 : 0);
    EXPECT_EQ(store_file(link.c_str(), "new", 3), followed ? 1 : 0);
    if (!followed) {
      EXPECT_EQ(errno, EPERM);
    }
    struct stat info;
    // A missing file is expected to read as empty text, which alone would not tell it from an
    // empty file; the lstat below does.
    EXPECT_EQ(tq_test::read_text(file), followed ? "new" : c.file_exists ? "theirs" : "");
    if (!followed && !c.file_exists) {
      EXPECT_NE(lstat(file.c_str(), &info), 0) << "no file is made through the link";
    }
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
  }

  // A chain is followed only when every link of it is the user's.
  const std::string end = tmp / "end";
  ASSERT_TRUE(tq_test::write_file(end, "mine"));
  ASSERT_EQ(symlink("end", (tmp / "middle").c_str()), 0);
  // Only the middle link changes owner. The first link and the final file stay root's, so checking
  // just the two ends of the chain would wrongly accept it.
  ASSERT_EQ(lchown((tmp / "middle").c_str(), tq_test::NOBODY, tq_test::NOBODY), 0);
  ASSERT_EQ(symlink("middle", (tmp / "start").c_str()), 0);
  char target[PATH_MAX];
  EXPECT_EQ(store_link((tmp / "start").c_str(), target, sizeof target), STORE_LINK_FOREIGN);
  EXPECT_EQ(std::string(target), end);
  EXPECT_EQ(store_file((tmp / "start").c_str(), "new", 3), 0);
  EXPECT_EQ(tq_test::read_text(end), "mine");
  // No link at all: the file is the user's to replace as before.
  EXPECT_EQ(store_link(end.c_str(), target, sizeof target), STORE_LINK_NONE);
  // The buffer still held the path from the call before, so this also shows that store_link
  // empties it when there is no link.
  EXPECT_STREQ(target, "");
}
