/*
 * Works out who stands behind a root run from what sudo, pkexec and doas leave in the environment;
 * the first variable found set decides alone. Two of them carry a uid in digits, the third a name
 * looked up in the text of /etc/passwd. Both ways end in one strict number parser, so malformed
 * digits yield no id.
 */
#include "files/invoking_user.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const auto number = static_cast<Number>(value);
  // The round trip through Number catches a value too wide for it: with a 32-bit uid_t, 4294967296
  // would otherwise become 0, root's uid.
  if (static_cast<unsigned long>(number) != value) return std::nullopt;
  return number;
}

std::optional<std::string_view> Variable(const char* name) {
  const char* value = std::getenv(name);
  // Set but empty counts as unset, so the next variable is tried.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string_view(value);
}

}  // namespace

std::optional<InvokingUser> UserInPasswd(std::string_view passwd, std::string_view name) {
  while (!passwd.empty()) {
    const std::size_t end = passwd.find('\n');
    std::string_view line = passwd.substr(0, end);
    passwd.remove_prefix(end == std::string_view::npos ? passwd.size() : end + 1);
    // name:password:uid:gid:...
    std::string_view fields[4];
    std::size_t count = 0;
    while (count < 4) {
      const std::size_t colon = line.find(':');
      fields[count++] = line.substr(0, colon);
      if (colon == std::string_view::npos) break;
      line.remove_prefix(colon + 1);
    }
    if (count < 4 || fields[0] != name) continue;
    const std::optional<uid_t> uid = NumberOf<uid_t>(fields[2]);
    const std::optional<gid_t> gid = NumberOf<gid_t>(fields[3]);
    // The first line with the name decides: a bad number there ends the search.
    if (!uid || !gid) return std::nullopt;
    return InvokingUser{*uid, gid};
  }
  return std::nullopt;
}

std::optional<InvokingUser> FindInvokingUser() {
  if (const auto sudo = Variable("SUDO_UID")) {
    const std::optional<uid_t> uid = NumberOf<uid_t>(*sudo);
    if (!uid) return std::nullopt;
    const auto group = Variable("SUDO_GID");
    // A malformed SUDO_GID loses only the group; the uid still stands.
    return InvokingUser{*uid, group ? NumberOf<gid_t>(*group) : std::nullopt};
  }
  if (const auto pkexec = Variable("PKEXEC_UID")) {
    const std::optional<uid_t> uid = NumberOf<uid_t>(*pkexec);
    if (!uid) return std::nullopt;
    return InvokingUser{*uid, std::nullopt};
  }
  if (const auto doas = Variable("DOAS_USER")) {
    std::ifstream file("/etc/passwd");
    const std::string passwd{std::istreambuf_iterator<char>(file), {}};
    return UserInPasswd(passwd, *doas);
  }
  return std::nullopt;
}
