// The user who ran sudo, pkexec or doas, from the environment those leave
// and, for doas, the passwd file.
#include "files/invoking_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct EnvironmentCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> variables;
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
};

const EnvironmentCase EnvironmentCases[] = {
    {"None", {}, std::nullopt, std::nullopt},
    {"Sudo", {{"SUDO_UID", "1000"}, {"SUDO_GID", "1001"}}, 1000, 1001},
    {"SudoWithoutItsGroup", {{"SUDO_UID", "1000"}}, 1000, std::nullopt},
    {"SudoBeforePkexec", {{"SUDO_UID", "1000"}, {"PKEXEC_UID", "2000"}}, 1000, std::nullopt},
    {"Pkexec", {{"PKEXEC_UID", "2000"}}, 2000, std::nullopt},
    {"DoasOfAUserThePasswdFileHasNot",
     {{"DOAS_USER", "no-such-user-of-txprom"}},
     std::nullopt,
     std::nullopt},
    {"DoasOfRoot", {{"DOAS_USER", "root"}}, 0, 0},
    {"ASudoUidThatIsNoNumber", {{"SUDO_UID", "10x"}}, std::nullopt, std::nullopt},
    {"AnEmptySudoUid", {{"SUDO_UID", ""}, {"PKEXEC_UID", "2000"}}, 2000, std::nullopt},
};

class InvokingUserFrom : public ::testing::TestWithParam<EnvironmentCase> {
 protected:
  void TearDown() override {
    for (const char* name : {"SUDO_UID", "SUDO_GID", "PKEXEC_UID", "DOAS_USER"}) ::unsetenv(name);
  }
};

TEST_P(InvokingUserFrom, TheEnvironment) {
  for (const auto& [name, value] : GetParam().variables) ::setenv(name, value, 1);
  const std::optional<InvokingUser> user = FindInvokingUser();
  ASSERT_EQ(user.has_value(), GetParam().uid.has_value());
  if (!user) return;
  EXPECT_EQ(user->uid, *GetParam().uid);
  EXPECT_EQ(user->gid, GetParam().gid);
}

INSTANTIATE_TEST_SUITE_P(Environments, InvokingUserFrom, ::testing::ValuesIn(EnvironmentCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(InvokingUser, IsLookedUpInThePasswdFileByItsWholeName) {
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "alice2:x:1002:1002::/home/alice2:/bin/sh\n"
      "alice:x:1001:100:Alice:/home/alice:/bin/sh\n"
      "broken:x:12a:1::/:/bin/sh\n";
  const std::optional<InvokingUser> alice = UserInPasswd(passwd, "alice");
  ASSERT_TRUE(alice);
  EXPECT_EQ(alice->uid, 1001u);
  EXPECT_EQ(alice->gid, 100u);
  EXPECT_FALSE(UserInPasswd(passwd, "ali"));
  EXPECT_FALSE(UserInPasswd(passwd, "broken"));
  EXPECT_FALSE(UserInPasswd("alice:x", "alice"));
}

}  // namespace
