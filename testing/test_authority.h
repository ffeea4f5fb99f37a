// A throw-away certificate authority for tests of HTTPS clients: made in memory when a
// test starts (an ECDSA P-256 key and a self-signed CA certificate valid for a day), it
// issues server certificates for loopback names. Only a client that is told to trust
// ca_pem() (a test configuration) accepts what it issues; nothing is installed in the
// system's store.
//
// The constructor throws std::runtime_error when OpenSSL fails. Thread safety: const
// members may be called concurrently.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// A server's certificate and private key, both in PEM form.
struct TlsIdentity {
  std::string certificate_pem;
  std::string key_pem;
};

class TestAuthority {
 public:
  explicit TestAuthority(const std::string& name = "Quandrel test CA");
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  // The authority's own certificate, the one a client is told to trust.
  std::string ca_pem() const;

  // A server certificate for the DNS names `dns_names` and the IP addresses
  // `ip_addresses` (subject alternative names), signed by this authority.
  TlsIdentity issue(const std::vector<std::string>& dns_names,
                    const std::vector<std::string>& ip_addresses) const;

  // For 127.0.0.1 and localhost.
  TlsIdentity issue_loopback() const { return issue({"localhost"}, {"127.0.0.1"}); }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace testing_support
