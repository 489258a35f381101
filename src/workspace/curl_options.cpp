#include "workspace/curl_options.hpp"

#include <algorithm>
#include <array>

namespace korvesta::workspace {
namespace {

using enum CurlEffect;

constexpr CurlOption value_option(std::string_view name, char letter = '\0', CurlEffect effect = Ignore) {
  return {name, letter, true, effect};
}

// The switches the import acts on, then every option of curl that takes a value: a value is
// consumed even when the import ignores it, so that `-o out.json` or `-x proxy:3128` is never
// mistaken for the request's URL. Switches not listed are skipped alone.
constexpr std::array kOptions = {
    CurlOption{"get", 'G', false, GetSwitch},
    CurlOption{"location", 'L', false, Ignore},
    value_option("request", 'X', Method),
    value_option("header", 'H', Header),
    value_option("data", 'd', Data),
    value_option("data-ascii", '\0', Data),
    value_option("data-binary", '\0', Data),
    value_option("data-raw", '\0', Data),
    value_option("data-urlencode", '\0', Data),
    value_option("json", '\0', Data),
    value_option("user", 'u', User),
    value_option("url", '\0', Url),
    value_option("abstract-unix-socket"),
    value_option("alt-svc"),
    value_option("aws-sigv4"),
    value_option("cacert"),
    value_option("capath"),
    value_option("cert", 'E'),
    value_option("cert-type"),
    value_option("ciphers"),
    value_option("config", 'K'),
    value_option("connect-timeout"),
    value_option("connect-to"),
    value_option("continue-at", 'C'),
    value_option("cookie", 'b'),
    value_option("cookie-jar", 'c'),
    value_option("create-file-mode"),
    value_option("crlfile"),
    value_option("curves"),
    value_option("delegation"),
    value_option("dns-interface"),
    value_option("dns-ipv4-addr"),
    value_option("dns-ipv6-addr"),
    value_option("dns-servers"),
    value_option("doh-url"),
    value_option("dump-header", 'D'),
    value_option("ech"),
    value_option("egd-file"),
    value_option("engine"),
    value_option("etag-compare"),
    value_option("etag-save"),
    value_option("expect100-timeout"),
    value_option("form", 'F'),
    value_option("form-string"),
    value_option("ftp-account"),
    value_option("ftp-alternative-to-user"),
    value_option("ftp-method"),
    value_option("ftp-port", 'P'),
    value_option("ftp-ssl-ccc-mode"),
    value_option("happy-eyeballs-timeout-ms"),
    value_option("haproxy-clientip"),
    value_option("hostpubmd5"),
    value_option("hostpubsha256"),
    value_option("hsts"),
    value_option("interface"),
    value_option("ip-tos"),
    value_option("ipfs-gateway"),
    value_option("keepalive-cnt"),
    value_option("keepalive-time"),
    value_option("key"),
    value_option("key-type"),
    value_option("krb"),
    value_option("libcurl"),
    value_option("limit-rate"),
    value_option("local-port"),
    value_option("login-options"),
    value_option("mail-auth"),
    value_option("mail-from"),
    value_option("mail-rcpt"),
    value_option("max-filesize"),
    value_option("max-redirs"),
    value_option("max-time", 'm'),
    value_option("netrc-file"),
    value_option("noproxy"),
    value_option("oauth2-bearer"),
    value_option("output", 'o'),
    value_option("output-dir"),
    value_option("parallel-max"),
    value_option("pass"),
    value_option("pinnedpublickey"),
    value_option("preproxy"),
    value_option("proto"),
    value_option("proto-default"),
    value_option("proto-redir"),
    value_option("proxy", 'x'),
    value_option("proxy-cacert"),
    value_option("proxy-capath"),
    value_option("proxy-cert"),
    value_option("proxy-cert-type"),
    value_option("proxy-ciphers"),
    value_option("proxy-crlfile"),
    value_option("proxy-header"),
    value_option("proxy-key"),
    value_option("proxy-key-type"),
    value_option("proxy-pass"),
    value_option("proxy-pinnedpublickey"),
    value_option("proxy-service-name"),
    value_option("proxy-tls13-ciphers"),
    value_option("proxy-tlsauthtype"),
    value_option("proxy-tlspassword"),
    value_option("proxy-tlsuser"),
    value_option("proxy-user", 'U'),
    value_option("proxy1.0"),
    value_option("pubkey"),
    value_option("quote", 'Q'),
    value_option("random-file"),
    value_option("range", 'r'),
    value_option("rate"),
    value_option("referer", 'e'),
    value_option("request-target"),
    value_option("resolve"),
    value_option("retry"),
    value_option("retry-delay"),
    value_option("retry-max-time"),
    value_option("sasl-authzid"),
    value_option("service-name"),
    value_option("socks4"),
    value_option("socks4a"),
    value_option("socks5"),
    value_option("socks5-gssapi-service"),
    value_option("socks5-hostname"),
    value_option("speed-limit", 'Y'),
    value_option("speed-time", 'y'),
    value_option("ssl-sessions"),
    value_option("stderr"),
    value_option("telnet-option", 't'),
    value_option("tftp-blksize"),
    value_option("time-cond", 'z'),
    value_option("tls-max"),
    value_option("tls13-ciphers"),
    value_option("tlsauthtype"),
    value_option("tlspassword"),
    value_option("tlsuser"),
    value_option("trace"),
    value_option("trace-ascii"),
    value_option("trace-config"),
    value_option("unix-socket"),
    value_option("upload-file", 'T'),
    value_option("url-query"),
    value_option("user-agent", 'A'),
    value_option("variable"),
    value_option("write-out", 'w'),
};

template <typename Match>
const CurlOption* find_option(Match match) {
  const auto found = std::find_if(kOptions.begin(), kOptions.end(), match);
  return found == kOptions.end() ? nullptr : &*found;
}

}  // namespace

const CurlOption* find_long_curl_option(std::string_view name) {
  return find_option([&](const CurlOption& option) { return option.long_name == name; });
}

const CurlOption* find_short_curl_option(char letter) {
  if (letter == '\0') return nullptr;
  return find_option([&](const CurlOption& option) { return option.short_name == letter; });
}

}  // namespace korvesta::workspace
