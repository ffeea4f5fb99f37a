// Runs against a real Secret Service (testing/with-keyring starts a private one).
#include "platform/credentials/credential_store.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

namespace platform::credentials {
namespace {

// The tests write this entry and read it back; those that finish with it remove it again.
const Entry kEntry{"quandrel-test", "databento"};

TEST(CredentialStore, MissingEntryIsNoFailure) {
  // An account that was never written must give a successful read with no value, not a failure.
  auto got = read({"quandrel-test", "never-written"});
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_FALSE(got->has_value());
  EXPECT_TRUE(remove({"quandrel-test", "never-written"}).has_value());
}

TEST(CredentialStore, WriteReplaceReadRemove) {
  ASSERT_TRUE(write(kEntry, "first-key").has_value());
  // The second write replaces the first, so the read sees only "db-Secret 2".
  ASSERT_TRUE(write(kEntry, "db-Secret 2").has_value());
  auto got = read(kEntry);
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->value_or(""), "db-Secret 2");
  // Same service, different account: the entry written above must not be found.
  EXPECT_EQ(read({"quandrel-test", "other"})->has_value(), false);  // accounts are apart

  ASSERT_TRUE(remove(kEntry).has_value());
  got = read(kEntry);
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(got->has_value());
}

TEST(CredentialStore, SecretsKeepEveryByte) {
  // The length of 11 is given, so the embedded NUL and the trailing 0xFF are part of the secret
  // that must come back intact.
  const std::string secret("db-\0-key \xff", 11);
  ASSERT_TRUE(write(kEntry, secret).has_value());
  auto got = read(kEntry);
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_EQ(got->value_or(""), secret);
  ASSERT_TRUE(remove(kEntry).has_value());
}

TEST(CredentialStore, LockedKeyringIsAFailureNotAMissingEntry) {
  ASSERT_TRUE(write(kEntry, "locked-away").has_value());

  GError* error = nullptr;
  // The test opens its own service connection with collections loaded, so that the default alias
  // can be resolved to a collection.
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr,
                                                   &error);
  ASSERT_NE(service, nullptr);
  SecretCollection* login = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(login, nullptr);
  GList* objects = g_list_append(nullptr, login);
  // The default collection is the one write stores into, so locking it locks the entry just
  // written.
  ASSERT_GE(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
  g_list_free(objects);

  auto got = read(kEntry);
  EXPECT_FALSE(got.has_value());
  // error() is only inspected when the read failed.
  if (!got) {
    EXPECT_NE(got.error().find("locked"), std::string::npos) << got.error();
  }

  // Unlocking needs the keyring's password; a new test process gets a new keyring anyway.
  g_object_unref(login);
  // The entry is left locked and is not removed.
  g_object_unref(service);
}

}  // namespace
}  // namespace platform::credentials
