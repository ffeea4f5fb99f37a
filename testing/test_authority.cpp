/*
 * Builds a certificate authority in memory with OpenSSL. The constructor makes an EC P-256 key and
 * a self-signed CA certificate; each issue call makes a fresh key and a certificate signed by the
 * CA's key. Both use new_certificate for the common fields and add_extension for the X.509 v3
 * extensions, and any failed OpenSSL step throws std::runtime_error through ensure. Results leave
 * as PEM text, while the OpenSSL objects stay owned by unique_ptrs with their matching free
 * functions.
 */
#include "testing/test_authority.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace testing_support {

namespace {

// Binds an OpenSSL free function into a unique_ptr deleter, so keys, certificates and BIOs are
// released on every path, including when ensure throws.
template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void ensure(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test authority: ") + what + " failed");
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  ensure(key != nullptr, "EC key generation");
  return key;
}

void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  // The context names both issuer and subject, which authority_key_identifier needs in order to
  // copy the issuer's key identifier.
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  ensure(extension != nullptr, "certificate extension");
  // X509_add_ext stores a copy, so this extension is freed here.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `subject_key`, valid from an hour ago for a day, with a random serial.
Certificate new_certificate(EVP_PKEY* subject_key, const std::string& common_name) {
  Certificate certificate(X509_new());
  ensure(certificate != nullptr, "X509_new");
  // The version value 2 means X.509 v3, which the extensions added later require.
  X509_set_version(certificate.get(), 2);
  unsigned char serial[16];
  ensure(RAND_bytes(serial, sizeof serial) == 1, "RAND_bytes");
  // Clearing the top bit keeps the 16-byte serial a positive DER integer.
  serial[0] &= 0x7f;  // a positive serial number
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
  BN_free(number);
  // Starting an hour back lets a verifier whose clock lags by up to an hour still accept the
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  X509_set_pubkey(certificate.get(), subject_key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  // The certificate has no issuer and no signature yet; callers set both.
  return certificate;
}

std::string pem_of(X509* certificate) {
  Bio bio(BIO_new(BIO_s_mem()));
  ensure(PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM_write_bio_X509");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The BIO's buffer is copied into the string before the BIO is freed.
  return std::string(data, static_cast<std::size_t>(size));
}

std::string pem_of(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  ensure(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
         "PEM_write_bio_PrivateKey");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

struct TestAuthority::Parts {
  Key key;
  Certificate certificate;
};

TestAuthority::TestAuthority(const std::string& name) : parts_(std::make_unique<Parts>()) {
  parts_->key = new_key();
  parts_->certificate = new_certificate(parts_->key.get(), name);
  X509* ca = parts_->certificate.get();
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  add_extension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  // Each issued certificate's keyid:always authority key identifier reads this subject key
  // identifier from the CA certificate.
  add_extension(ca, ca, NID_subject_key_identifier, "hash");
  ensure(X509_sign(ca, parts_->key.get(), EVP_sha256()) > 0, "signing the CA certificate");
}

TestAuthority::~TestAuthority() = default;

std::string TestAuthority::ca_pem() const { return pem_of(parts_->certificate.get()); }

TlsIdentity TestAuthority::issue(const std::vector<std::string>& dns_names,
                                 const std::vector<std::string>& ip_addresses) const {
  const Key key = new_key();
  // The first DNS name, or else the first IP address, becomes the common name; with both lists
  // empty, at(0) throws std::out_of_range.
  const std::string common_name = dns_names.empty() ? ip_addresses.at(0) : dns_names.front();
  Certificate certificate = new_certificate(key.get(), common_name);
  X509* ca = parts_->certificate.get();
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(ca));
  std::string names;
  for (const auto& dns : dns_names) names += (names.empty() ? "DNS:" : ",DNS:") + dns;
  for (const auto& ip : ip_addresses) names += (names.empty() ? "IP:" : ",IP:") + ip;
  add_extension(certificate.get(), ca, NID_basic_constraints, "critical,CA:FALSE");
  add_extension(certificate.get(), ca, NID_key_usage, "critical,digitalSignature");
  add_extension(certificate.get(), ca, NID_ext_key_usage, "serverAuth");
  add_extension(certificate.get(), ca, NID_subject_alt_name, names);
  add_extension(certificate.get(), ca, NID_authority_key_identifier, "keyid:always");
  // The certificate is signed with the authority's key, not the new one; the new key is handed
  // back only as PEM for the server.
  ensure(X509_sign(certificate.get(), parts_->key.get(), EVP_sha256()) > 0,
         "signing a server certificate");
  return {pem_of(certificate.get()), pem_of(key.get())};
}

}  // namespace testing_support
