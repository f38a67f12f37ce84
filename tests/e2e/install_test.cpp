// Installing the suite as a user would: cmake --install into a folder of
// one's own, and the Debian package, unpacked into a dpkg root of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "tests/support/files.h"

namespace {

using tq_test::shell;
using tq_test::shell_quote;

// Both paths are fixed when the test is compiled. BUILD must already be built, since cmake
// --install only copies what is there.
const std::string BUILD = TQ_TEST_BUILD_DIR;
const std::string SOURCE = TQ_TEST_SOURCE_DIR;

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
// The tool name goes into the command unquoted, so pass plain names. "yes" is printed only when
// the lookup succeeds.
bool have(const char* tool) {
  return shell(std::string("command -v ") + tool + " >/dev/null && echo yes") == "yes\n";
}

// What an installation holds under its prefix, wherever that is.
const char* const INSTALLED[] = {
    "bin/radread",
    "bin/radwrite",
    "bin/radprint",
    "bin/radmaint",
    "bin/radsim",
    "bin/radtext",
    "bin/radfleet",
    "bin/radports",
    "bin/radedit",
    "share/man/man1/radread.1",
    "share/man/man1/radwrite.1",
    "share/man/man1/radprint.1",
    "share/man/man1/radmaint.1",
    "share/man/man1/radsim.1",
    "share/man/man1/radtext.1",
    "share/man/man1/radfleet.1",
    "share/man/man1/radports.1",
    "share/man/man1/radedit.1",
    "share/bash-completion/completions/radread",
    "share/bash-completion/completions/radtext",
    "share/zantq/HELP/maint.hlp",
    "share/zantq/HELP/radedit.hlp",
    "share/bash-completion/completions/radedit",
};

TEST(Install, IntoAFolderOfOnesOwn) {
  tq_test::TempDir tmp{"install_test."};
  const std::string prefix = tmp / "prefix";
  // The installer's own output is discarded and "ok" follows only a zero exit status, so comparing
  // the text checks the status. Nothing below makes sense without the files, hence ASSERT.
  ASSERT_EQ(shell("cmake --install " + shell_quote(BUILD) + " --prefix " + shell_quote(prefix) +
                  " >/dev/null 2>&1 && echo ok"),
            "ok\n");
  for (const char* file : INSTALLED) EXPECT_TRUE(exists(prefix + "/" + file)) << file;
  // The length 7 is needed: built from the literal alone, the string would end at the first zero
  // byte, after "ZAN".
  EXPECT_EQ(tq_test::read_text(prefix + "/etc/zantq/zantq.ovr"), std::string("ZAN\0\1\0\0", 7));

  const std::string report = shell(shell_quote(prefix + "/bin/radprint") + " " +
                                   shell_quote(SOURCE + "/examples/vhf_system.tqp"));
  EXPECT_NE(report.find("End of Data"), std::string::npos) << report;
  if (have("man")) {
    // -l formats the page at this path instead of searching the system's manual, and cat keeps a
    // pager from waiting for a key. A width of 80 leaves the 57-character sentence sought below on
    // one line.
    const std::string page = shell("MANWIDTH=80 MANPAGER=cat man -l " +
                                   shell_quote(prefix + "/share/man/man1/radwrite.1") + " 2>&1");
    EXPECT_NE(page.find("radwrite - program a ZAN TQ radio from a personality file"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("EXIT STATUS"), std::string::npos);
  }
  // The completion offers the options and radtext's commands.
  if (have("bash")) {
    const std::string script = shell_quote(prefix + "/share/bash-completion/completions/radread");
    // Plays the part of bash on a Tab press: "radread" and "--p" give COMP_WORDS=(radread --p)
    // with word 1 being completed. The single quotes leave $0, here the script's path, to the
    // inner bash. Matches are joined by spaces, so a second one would break the exact comparisons
    // below.
    auto complete = [&](const std::string& program, const std::string& word) {
      return shell("bash -c 'source \"$0\"; COMP_WORDS=(" + program + " " + word +
                   "); COMP_CWORD=1; _zantq " + program + "; echo \"${COMPREPLY[*]}\"' " + script +
                   " 2>&1");
    };
    EXPECT_EQ(complete("radread", "--p"), "--port\n");
    EXPECT_EQ(complete("radtext", "im"), "import\n");
  }
  // Every man page renders without a complaint.
  if (have("groff")) {
    for (const char* program :
         {"radread", "radwrite", "radprint", "radmaint", "radsim", "radtext", "radfleet", "radports", "radedit"}) {
      // -z suppresses the formatted page and -ww turns on all warnings, so whatever is captured is
      // a complaint.
      const std::string warnings =
          shell("groff -man -Tutf8 -ww -z " +
                shell_quote(prefix + "/share/man/man1/" + program + ".1") + " 2>&1");
      EXPECT_EQ(warnings, "") << program;
    }
  }
}

TEST(Install, DebianPackage) {
  if (!have("cpack") || !have("dpkg-deb")) GTEST_SKIP() << "cpack or dpkg-deb is not installed";
  tq_test::TempDir tmp{"package_test."};
  // -B puts the package in the temporary folder, not the build tree; the output is kept to explain
  // a missing package.
  const std::string out =
      shell("cpack -G DEB --config " + shell_quote(BUILD + "/CPackConfig.cmake") + " -B " +
            shell_quote(tmp.path()) + " 2>&1");
  const std::string deb = shell("ls " + shell_quote(tmp.path()) + "/*.deb 2>/dev/null");
  ASSERT_FALSE(deb.empty()) << out;
  const std::string package = deb.substr(0, deb.find('\n'));
  const std::string listing = shell("dpkg-deb -c " + shell_quote(package));
  // The archive lists paths from "./", and the package's prefix is /usr: "bin/radread" appears as
  // "./usr/bin/radread".
  for (const char* file : INSTALLED)
    EXPECT_NE(listing.find(std::string("./usr/") + file), std::string::npos) << file;
  // Unlike the plain install, which keeps etc under its prefix, the package puts this file in
  // /etc, not /usr/etc.
  EXPECT_NE(listing.find("./etc/zantq/zantq.ovr"), std::string::npos) << listing;
  EXPECT_NE(shell("dpkg-deb -I " + shell_quote(package)).find("Depends: "), std::string::npos);

  // Installed by dpkg into a root of its own, the programs run from there.
  if (!have("dpkg")) return;
  const std::string root = tmp / "root";
  // dpkg needs its database in place under the new root; an empty status file means no package is
  // installed yet.
  ASSERT_EQ(shell("mkdir -p " + shell_quote(root + "/var/lib/dpkg/info") + " " +
                  shell_quote(root + "/var/lib/dpkg/updates") + " && touch " +
                  shell_quote(root + "/var/lib/dpkg/status") + " && echo ok"),
            "ok\n");
  // The empty database satisfies no dependency and the test may run as an ordinary user, so both
  // checks are overridden. The log goes to /dev/null instead of the system's.
  const std::string installed = shell("dpkg --root=" + shell_quote(root) +
                                      " --force-depends --force-not-root --log=/dev/null -i " +
                                      shell_quote(package) + " 2>&1 && echo INSTALLED");
  ASSERT_NE(installed.find("INSTALLED"), std::string::npos) << installed;
  // rfind from position 0 matches only at the very start, and the version number after it is left
  // open.
  EXPECT_EQ(shell(shell_quote(root + "/usr/bin/radprint") + " --version")
                .rfind("radprint (ZAN TQ radio service suite) ", 0),
            0u);
  EXPECT_TRUE(exists(root + "/etc/zantq/zantq.ovr"));
}

}  // namespace
