#include "host/posix_accounts.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

#include "testing/child.h"
#include "testing/test_util.h"

namespace galdern {
namespace {

// An account is found by its whole number, however far into a long password file it stands; a
// number that is only the start of another's is not that account. The password file is bound
// over /etc/passwd in a mount namespace of a child's own, so the machine's is never touched.
TEST(AccountNameTest, TheWholeNumberIsMatchedAnywhereInTheFile) {
  if (geteuid() != 0) GTEST_SKIP() << "binding a password file over /etc/passwd takes root";
  kit::TempDir dir;
  std::string passwd;
  for (int i = 0; passwd.size() < 6000; ++i) {
    passwd += "filler" + std::to_string(i) + ":x:" + std::to_string(20000 + i) + ":1::/:/bin/sh\n";
  }
  passwd += "longer:x:10001:1::/:/bin/sh\nbbs:x:1000:1000::/srv/bbs:/bin/sh\nlast:x:7:1::/:/bin/sh";
  kit::WriteFile(dir / "passwd", passwd);
  std::optional<std::string> said = kit::AnswerInMountNamespace("the account reader", [&] {
    if (mount((dir / "passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0) {
      return std::string("no bind");
    }
    return AccountName(1000) + "," + AccountName(10001) + "," + AccountName(100) + "," +
           AccountName(7) + "," + AccountName(20000);
  });
  if (!said || *said == "no bind") GTEST_SKIP() << "no mount namespace here";
  // The last line counts though no line end follows it; a number of no account is told as such.
  EXPECT_EQ(*said, "bbs,longer,100,last,filler0");
}

}  // namespace
}  // namespace galdern
