/*
 * Parses URL text into the separate fields of a Url and writes them back as text. Parsing runs a
 * state machine over the cleaned bytes, with an optional base that supplies the parts a relative
 * reference leaves out; the first error ends it and no Url is returned. The path is one string
 * with a segment count beside it, and the two must change together. Query and fragment tell absent
 * from empty, which the full text keeps and the short accessors do not.
 */
#include "util/url.hpp"

#include <array>

#include "util/url_host.hpp"
#include "util/url_percent.hpp"

namespace korvesta {
namespace {

using url_percent::EncodeSet;

// A listed scheme without a port is still special; "file" is such an entry.
struct SchemePort {
  std::string_view scheme;
  std::optional<std::uint16_t> port;
};

constexpr std::array<SchemePort, 6> kSpecialSchemes = {{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

// Compares exactly, so the scheme must already be lower case, as the parser stores it. The pointer
// leads into the static table and is null for a scheme that is not special.
const SchemePort* find_special(std::string_view scheme) {
  for (const auto& entry : kSpecialSchemes) {
    if (entry.scheme == scheme) return &entry;
  }
  return nullptr;
}

// Takes an int so that the end marker -1 and bytes above 0x7F can be passed and simply fail the
// test.
bool is_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
char ascii_lower(int c) {
  return static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
}

// Lowers only the first argument; the second must be lower case already.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
  }
  return true;
}

// A dot written as "%2e" counts as a dot, so an escaped spelling is resolved like the plain one.
bool is_single_dot(std::string_view segment) {
  return segment == "." || equals_ignoring_case(segment, "%2e");
}

bool is_double_dot(std::string_view segment) {
  return segment == ".." || equals_ignoring_case(segment, ".%2e") || equals_ignoring_case(segment, "%2e.") ||
         equals_ignoring_case(segment, "%2e%2e");
}

// Accepts "C:" and also the older "C|", which the path state rewrites with a colon.
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// The letter must be the whole first segment: "C:" and "C:/x" match, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view rest) {
  if (rest.size() < 2 || !is_windows_drive_letter(rest.substr(0, 2))) return false;
  if (rest.size() == 2) return true;
  char third = rest[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// Strips leading and trailing C0 controls and spaces, and drops every tab and line break.
std::string clean_input(std::string_view raw) {
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    char c = raw[i];
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

}  // namespace

std::string_view url_error_message(UrlError error) {
  switch (error) {
    case UrlError::None:
      return "no error";
    case UrlError::EmptyHost:
      return "empty host";
    case UrlError::InvalidDomain:
      return "invalid international domain name";
    case UrlError::InvalidDomainCharacter:
      return "invalid domain character";
    case UrlError::InvalidIpv4:
      return "invalid IPv4 address";
    case UrlError::InvalidIpv6:
      return "invalid IPv6 address";
    case UrlError::InvalidPort:
      return "invalid port number";
    case UrlError::RelativeWithoutBase:
      return "relative URL without a base";
    case UrlError::RelativeWithOpaqueBase:
      return "relative URL with a cannot-be-a-base base";
  }
  // Covers a value that none of the cases names.
  return "invalid URL";
}

// None has two meanings here: a scheme that is not special, or "file", which is special but has no
// port.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  const SchemePort* special = find_special(scheme);
  return special ? special->port : std::nullopt;
}

// The basic URL parser's state machine, without state overrides (the URL's setters are
// not needed). The pointer moves over bytes; every state decision looks at ASCII only.
class UrlParser {
 public:
  // Keeps its own cleaned copy of the input but only a pointer to the base, which must stay alive
  // until run returns.
  UrlParser(std::string_view raw, const Url* base) : input_(clean_input(raw)), base_(base) {}

  UrlError run(Url& url);

 private:
  enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
  };

  // Lies outside 0 to 255, the range at() gives for real bytes, so a zero byte in the input is not
  // taken for the end.
  static constexpr int kEof = -1;

  // Out-of-range positions give the end marker, so looking one byte ahead needs no bounds check.
  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < input_.size() ? static_cast<unsigned char>(input_[i])
                                                                 : kEof;
  }
  // A position equal to the input's size gives an empty view; a larger one would throw.
  std::string_view rest(std::ptrdiff_t from) const { return std::string_view(input_).substr(from); }

  // Needs a base, as does copy_path; the states that call them have made sure of one.
  void copy_authority(Url& url) const {
    url.username_ = base_->username_;
    url.password_ = base_->password_;
    url.host_ = base_->host_;
    url.port_ = base_->port_;
  }
  // The string and its count go together, or shorten_path would work from a wrong count.
  void copy_path(Url& url) const {
    url.path_ = base_->path_;
    url.segment_count_ = base_->segment_count_;
  }

  std::string input_;
  const Url* base_;
};

// Expects a freshly built Url and leaves it partly filled on an error. One byte is handled per
// round, then the end marker. A state that hands its byte on to the next one does --p, which
// cancels the loop's ++p.
UrlError UrlParser::run(Url& url) {
  State state = State::SchemeStart;
  // Raw or encoded bytes of the part being read. A state leaves it empty for the next one, except
  // where a drive letter passes from FileHost to Path.
  std::string buffer;
  bool special = false;
  bool at_sign_seen = false;
  bool password_token_seen = false;
  bool inside_brackets = false;
  const auto n = static_cast<std::ptrdiff_t>(input_.size());

  // The lambdas capture by reference, so a backslash starts to count as a slash once the scheme
  // turns out to be special.
  auto ends_authority = [&](int c) {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special && c == '\\');
  };
  auto is_slash = [&](int c) { return c == '/' || (special && c == '\\'); };
  auto enter_query = [&] {
    // Makes the query present but empty, so a lone "?" is still there when the URL is written out.
    url.query_.emplace();
    state = State::Query;
  };
  auto enter_fragment = [&] {
    url.fragment_.emplace();
    state = State::Fragment;
  };

  // Has no condition here: the end test stands at the bottom, so the state in charge sees the end
  // marker first. A --p at the end buys one more round, in which the next state sees the marker
  // too.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          buffer.push_back(ascii_lower(c));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p;
        }
        break;

      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(ascii_lower(c));
        } else if (c == ':') {
          url.scheme_ = std::move(buffer);
          // A moved-from string has an unspecified value, so it is emptied explicitly.
          buffer.clear();
          special = find_special(url.scheme_) != nullptr;
          if (url.scheme_ == "file") {
            state = State::File;
          } else if (special && base_ && base_->scheme_ == url.scheme_) {
            state = State::SpecialRelativeOrAuthority;
          } else if (special) {
            state = State::SpecialAuthoritySlashes;
          } else if (at(p + 1) == '/') {
            state = State::PathOrAuthority;
            ++p;
          } else {
            // No slash after the colon, as in "mailto:x": the rest is plain text without segments.
            url.opaque_path_ = true;
            state = State::OpaquePath;
          }
        } else {
          // Not a scheme after all: start over from the first byte.
          buffer.clear();
          state = State::NoScheme;
          // The loop's ++p turns this into 0. In "a/b" the slash shows that "a" was no scheme, and
          // the whole text is read again as relative.
          p = -1;
        }
        break;

      case State::NoScheme:
        if (!base_) return UrlError::RelativeWithoutBase;
        // A path without segments has nothing to resolve against, so such a base accepts a
        // fragment and nothing else.
        if (base_->opaque_path_ && c != '#') return UrlError::RelativeWithOpaqueBase;
        if (base_->opaque_path_) {
          url.scheme_ = base_->scheme_;
          special = find_special(url.scheme_) != nullptr;
          copy_path(url);
          url.opaque_path_ = true;
          url.query_ = base_->query_;
          enter_fragment();
        } else {
          state = base_->scheme_ == "file" ? State::File : State::Relative;
          --p;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          // The slash before this byte is already consumed; append_segment writes it back.
          state = State::Path;
          --p;
        }
        break;

      case State::Relative:
        url.scheme_ = base_->scheme_;
        special = find_special(url.scheme_) != nullptr;
        if (is_slash(c)) {
          state = State::RelativeSlash;
        } else {
          // Starts from everything the base has except the fragment, then takes away what the
          // reference replaces. An empty reference keeps path and query, "?q" keeps the path
          // alone.
          copy_authority(url);
          copy_path(url);
          url.query_ = base_->query_;
          if (c == '?') {
            enter_query();
          } else if (c == '#') {
            enter_fragment();
          } else if (c != kEof) {
            url.query_.reset();
            // Drops the base's last segment: "c" against the path "/a/b" leaves "/a", and the path
            // state makes it "/a/c".
            url.shorten_path();
            state = State::Path;
            --p;
          }
        }
        break;

      case State::RelativeSlash:
        if (special && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          // A single slash keeps the base's host and credentials but not its path.
          copy_authority(url);
          state = State::Path;
          --p;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;

      case State::Authority:
        if (c == '@') {
          // An earlier "@" turns out to belong to the credentials: "a@b@h" gives the user name
          // "a%40b" and the host "h".
          if (at_sign_seen) (password_token_seen ? url.password_ : url.username_) += "%40";
          at_sign_seen = true;
          for (char b : buffer) {
            // The first colon ends the user name; later ones are part of the password.
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            url_percent::append_encoded(password_token_seen ? url.password_ : url.username_,
                                        static_cast<unsigned char>(b), EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (ends_authority(c)) {
          // Credentials without a host after them, as in "u@/", are an error for all schemes that
          // get here.
          if (at_sign_seen && buffer.empty()) return UrlError::EmptyHost;
          // What follows the last "@" was buffered but is host and port, so it is read again. The
          // buffer holds one byte per input byte: with "h:80" buffered and p at 11, p becomes 6
          // and the next round starts at 7, the "h".
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Host:
        // Colons inside brackets belong to an IPv6 address, so in "[::1]:80" only the last one
        // starts the port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return UrlError::EmptyHost;
          std::string host;
          if (UrlError error = url_host::parse(buffer, !special, host); error != UrlError::None) return error;
          url.host_ = std::move(host);
          buffer.clear();
          state = State::Port;
        } else if (ends_authority(c)) {
          --p;
          // Only special schemes insist on a host at this point; a port after an empty host was
          // refused above for the others as well.
          if (special && buffer.empty()) return UrlError::EmptyHost;
          std::string host;
          if (UrlError error = url_host::parse(buffer, !special, host); error != UrlError::None) return error;
          url.host_ = std::move(host);
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::Port:
        if (is_digit(c)) {
          buffer.push_back(static_cast<char>(c));
        } else if (ends_authority(c)) {
          // A colon without digits is accepted and leaves the port unset.
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char digit : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(digit - '0');
              // Tested after each digit, so the value stays at or below 655359 and cannot overflow
              // however long the text is; leading zeros do no harm.
              if (port > 65535) return UrlError::InvalidPort;
            }
            // A default port is stored as none, so "https" with 443 and without a port give the
            // same URL. A scheme that has no default never matches.
            if (default_port(url.scheme_) == port) {
              url.port_.reset();
            } else {
              url.port_ = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return UrlError::InvalidPort;
        }
        break;

      case State::File:
        url.scheme_ = "file";
        special = true;
        // A file URL has a host even when it is empty, which is why it is written with three
        // slashes.
        url.host_.emplace();
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base_ && base_->scheme_ == "file") {
          url.host_ = base_->host_;
          copy_path(url);
          url.query_ = base_->query_;
          if (c == '?') {
            enter_query();
          } else if (c == '#') {
            enter_fragment();
          } else if (c != kEof) {
            url.query_.reset();
            // A drive letter replaces the base's whole path: "C|/x" against "/D:/a" gives "/C:/x".
            // Other text replaces just the last segment.
            if (!starts_with_windows_drive_letter(rest(p))) {
              url.shorten_path();
            } else {
              url.path_.clear();
              url.segment_count_ = 0;
            }
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base_ && base_->scheme_ == "file") {
            url.host_ = base_->host_;
            // A path from the root stays on the base's drive: "/x" against "/C:/a" gives "/C:/x",
            // unless the reference names a drive itself.
            if (!starts_with_windows_drive_letter(rest(p)) && base_->segment_count_ > 0 &&
                is_normalized_windows_drive_letter(base_->first_segment())) {
              url.append_segment(base_->first_segment());
            }
          }
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          // The delimiter is read again by whichever state follows.
          --p;
          if (is_windows_drive_letter(buffer)) {
            // A drive letter is no host: the buffer is kept and becomes the first segment.
            state = State::Path;
          } else if (buffer.empty()) {
            url.host_.emplace();
            state = State::PathStart;
          } else {
            std::string host;
            if (UrlError error = url_host::parse(buffer, false, host); error != UrlError::None) return error;
            // For files "localhost" means the same as no host, so both spellings end up equal.
            if (host == "localhost") host.clear();
            url.host_ = std::move(host);
            buffer.clear();
            state = State::PathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::PathStart:
        // A special URL goes through the path state even at the end of the input, so its path
        // becomes at least "/". Others may keep an empty path.
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          enter_query();
        } else if (c == '#') {
          enter_fragment();
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;

      case State::Path:
        if (c == kEof || is_slash(c) || c == '?' || c == '#') {
          const bool slash = is_slash(c);
          if (is_double_dot(buffer)) {
            url.shorten_path();
            // A closing dot segment leaves a trailing slash: "/a/b/.." drops "b" and adds an empty
            // segment, giving "/a/". If a slash follows, the next segment supplies it.
            if (!slash) url.append_segment("");
          } else if (is_single_dot(buffer)) {
            if (!slash) url.append_segment("");
          } else {
            // Only the first segment of a file path can be a drive; "C|" further down stays as it
            // is.
            if (url.scheme_ == "file" && url.segment_count_ == 0 && is_windows_drive_letter(buffer))
              buffer[1] = ':';
            url.append_segment(buffer);
          }
          buffer.clear();
          if (c == '?') {
            enter_query();
          } else if (c == '#') {
            enter_fragment();
          }
        } else {
          url_percent::append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
        }
        break;

      case State::OpaquePath:
        if (c == '?') {
          enter_query();
        } else if (c == '#') {
          enter_fragment();
        } else if (c != kEof) {
          // Written straight to the path without counting segments, so shorten_path has no effect
          // on it.
          url_percent::append_encoded(url.path_, static_cast<unsigned char>(c), EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#') {
          enter_fragment();
        } else if (c != kEof) {
          // The set of escaped bytes depends on the scheme, which is settled before this state is
          // entered.
          url_percent::append_encoded(*url.query_, static_cast<unsigned char>(c),
                                      special ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        break;

      case State::Fragment:
        if (c != kEof)
          url_percent::append_encoded(*url.fragment_, static_cast<unsigned char>(c), EncodeSet::Fragment);
        break;
    }
    // True once a state has handled the end marker without stepping back.
    if (p >= n) break;
  }
  return UrlError::None;
}

// The error, if asked for, is also written on success, as None. The base is read during the call
// and not kept.
std::optional<Url> Url::parse(std::string_view input, const Url* base, UrlError* error) {
  Url url;
  UrlError result = UrlParser(input, base).run(url);
  if (error != nullptr) *error = result;
  if (result != UrlError::None) return std::nullopt;
  return url;
}

bool Url::is_special() const {
  return find_special(scheme_) != nullptr;
}

std::optional<std::uint16_t> Url::port_or_default() const {
  return port_ ? port_ : default_port(scheme_);
}

// Shows a port only when it differs from the scheme's default, since the parser drops the default
// one.
std::string Url::host_and_port() const {
  std::string out(hostname());
  if (port_) out += ":" + std::to_string(*port_);
  return out;
}

// Credentials and port are written only along with a host. For a path "//x" without a host the
// result is "foo:/.//x", which parses back to the same path.
std::string Url::href() const {
  std::string out;
  out.reserve(scheme_.size() + path_.size() + 16 + (host_ ? host_->size() : 0) +
              (query_ ? query_->size() : 0) + (fragment_ ? fragment_->size() : 0));
  out += scheme_;
  out.push_back(':');
  if (host_) {
    out += "//";
    // A password alone is enough for this part and gives ":p@".
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out.push_back(':');
        out += password_;
      }
      out.push_back('@');
    }
    out += *host_;
    if (port_) {
      out.push_back(':');
      out += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_.starts_with("//")) {
    // Keeps "/." so that the serialisation does not read back as a host.
    out += "/.";
  }
  out += path_;
  if (query_) {
    out.push_back('?');
    out += *query_;
  }
  if (fragment_) {
    out.push_back('#');
    out += *fragment_;
  }
  return out;
}

// An empty query gives an empty string here, although href still writes its "?".
std::string Url::search() const {
  return query_ && !query_->empty() ? "?" + *query_ : std::string();
}

std::string Url::hash() const {
  return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string();
}

std::string Url::origin() const {
  // A blob URL carries another URL as its path and takes its origin from that one. The recursion
  // ends after one step, because the inner scheme must be "http" or "https".
  if (scheme_ == "blob") {
    std::optional<Url> inner = Url::parse(path_);
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (!is_special() || scheme_ == "file") return "null";
  return scheme_ + "://" + host_and_port();
}

// "null" equals nothing, not even another "null", so a file URL does not share an origin with
// itself.
bool Url::same_origin(const Url& other) const {
  std::string mine = origin();
  return mine != "null" && mine == other.origin();
}

void Url::append_query_pairs(const FormPairs& pairs) {
  // Without this, an empty list would give a URL without a query a bare "?".
  if (pairs.empty()) return;
  if (!query_) query_.emplace();
  // The separator is needed only after existing text: "a=1" plus b=2 gives "a=1&b=2", while an
  // empty query gives "b=2".
  if (!query_->empty()) query_->push_back('&');
  query_->append(form_urlencode(pairs));
}

// The segment goes in as it stands, so it must be encoded already and hold no slash, or the count
// would no longer fit the path.
void Url::append_segment(std::string_view segment) {
  path_.push_back('/');
  path_.append(segment);
  ++segment_count_;
}

void Url::shorten_path() {
  if (segment_count_ == 0) return;
  // A drive letter is the root of its file path: from "/C:" nothing more is removed, however many
  // ".." follow.
  if (scheme_ == "file" && segment_count_ == 1 && is_normalized_windows_drive_letter(first_segment())) return;
  // A count above 0 means that the path has a slash to find: "/a/b" becomes "/a", then an empty
  // path.
  path_.erase(path_.rfind('/'));
  --segment_count_;
}

// The view points into the path and ends with the next change to it. The search starts at 1 to
// pass the leading slash, so "/C:/a" gives "C:".
std::string_view Url::first_segment() const {
  if (segment_count_ == 0) return {};
  std::string_view path(path_);
  std::size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

}  // namespace korvesta
