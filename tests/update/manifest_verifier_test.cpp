/*
 * Checks manifest verification end to end, using envelopes that a test signer signs on the spot. A
 * JSON payload is built, serialized to bytes and signed into an envelope; verify() then either
 * returns a Manifest or throws a ManifestException whose text is compared word for word.
 * Data-driven slots take their rows from the slot of the same name ending in _data, which Qt Test
 * runs first. Errors in the envelope or the payload's outer fields surface in verify(), while
 * errors inside a single app's entry surface only when app() asks for it.
 */
#include <nlohmann/json.hpp>

#include <QtTest>

#include "update/ed25519.h"
#include "update/manifest_exception.h"
#include "update/manifest_verifier.h"
#include "update/test_signer.h"

namespace {

using Json = nlohmann::ordered_json;

// dump() without arguments writes compact JSON, and ordered_json keeps insertion order, so equal
// payloads give equal bytes. It throws on invalid UTF-8, so malformed payloads have to be written
// as raw bytes instead.
QByteArray payloadBytes(const Json& payload) {
  return QByteArray::fromStdString(payload.dump());
}

// The "other" entry is a string on purpose: the manifest as a whole must still verify, and only a
// lookup of that app may fail.
Json validPayload() {
  return Json{{"schema", 1},
              {"seq", 7},
              {"published_at", "2026-01-01T00:00:00Z"},
              {"apps",
               {{"orvel",
                 {{"bundle_id", "test.varnet.orvel"},
                  {"latest",
                   {{"version", "1.1.0"},
                    {"build", 12},
                    {"zip_url", "https://updates.varnet.test/orvel-12.zip"},
                    {"zip_sha256", std::string(64, 'a')},
                    {"zip_size", 100}}}}},
                {"other", "not an object at all"}}}};
}

// Serializes an envelope as it stands, without signing it, so a changed field keeps the old
// signature beside it.
QString withEnvelope(const Json& envelope) {
  return QString::fromStdString(envelope.dump());
}

}  // namespace

class ManifestVerifierTest final : public QObject {
  Q_OBJECT

 private slots:
  // The secret and public keys are 32 bytes and the signatures 64. fromHex() skips characters that
  // are not hex digits, so a typing slip gives a different or shorter value, not an error here.
  void rfc8032VectorsVerify_data() {
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QByteArray>("publicKey");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("signature");
    QTest::newRow("test 1, empty message")
        << QByteArray::fromHex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60")
        << QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")
        << QByteArray()
        << QByteArray::fromHex(
               "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
               "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
    QTest::newRow("test 2, one byte")
        << QByteArray::fromHex("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb")
        << QByteArray::fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c")
        << QByteArray::fromHex("72")
        << QByteArray::fromHex(
               "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
               "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
    QTest::newRow("test 3, two bytes")
        << QByteArray::fromHex("c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7")
        << QByteArray::fromHex("fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025")
        << QByteArray::fromHex("af82")
        << QByteArray::fromHex(
               "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
               "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a");
  }

  void rfc8032VectorsVerify() {
    QFETCH(QByteArray, secret);
    QFETCH(QByteArray, publicKey);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, signature);
    // The vectors are checked against OpenSSL's own signing too, so a mistyped vector cannot pass.
    const TestSigner signer(secret);
    QCOMPARE(signer.publicKey(), publicKey);
    // Ed25519 signatures are deterministic, so the same key and message must reproduce the vector
    // byte for byte.
    QCOMPARE(signer.sign(message), signature);
    QVERIFY(Ed25519::verify(publicKey, message, signature));
    QByteArray tampered = signature;
    // Flips the lowest bit of one byte; in test 1 this turns e2 into e3. The XOR yields an int,
    // hence the cast back to char.
    tampered[10] = static_cast<char>(tampered[10] ^ 0x01);
    QVERIFY(!Ed25519::verify(publicKey, message, tampered));
    // Appending a byte also changes the empty message of test 1, which altering an existing byte
    // could not do.
    QVERIFY(!Ed25519::verify(publicKey, message + "x", signature));
  }

  void signedManifestVerifies() {
    const TestSigner signer;
    const ManifestVerifier verifier({{QStringLiteral("apps-1"), signer.publicKeyBase64()}});
    const Manifest manifest = verifier.verify(signer.envelope(payloadBytes(validPayload())));
    QCOMPARE(manifest.seq(), 7);
    const auto entry = manifest.app(QStringLiteral("orvel"));
    QVERIFY(entry);
    QCOMPARE(entry->latest.build, 12);
    // app() has three outcomes: an entry, an empty result for a name the payload lacks, and an
    // exception for an entry that is present but malformed.
    QVERIFY(!manifest.app(QStringLiteral("absent")));
    QVERIFY_THROWS_EXCEPTION(ManifestException, manifest.app(QStringLiteral("other")));
    try {
      // The macro above checks only the exception's type, so the call is repeated to compare its
      // text.
      manifest.app(QStringLiteral("other"));
    } catch (const ManifestException& e) {
      QCOMPARE(e.message(), QStringLiteral("The entry for other is not readable."));
    }
  }

  // The signature covers the payload's exact bytes, not the JSON value they stand for, so a change
  // of whitespace alone must be refused.
  void reencodedPayloadFailsTheSignature() {
    const TestSigner signer;
    const ManifestVerifier verifier({{QStringLiteral("apps-1"), signer.publicKeyBase64()}});
    const QByteArray original = payloadBytes(validPayload());
    const QByteArray reencoded = QByteArray::fromStdString(validPayload().dump(2));
    // Confirms that the two texts hold equal values, so the refusal below can come only from the
    // different bytes.
    QCOMPARE(Json::parse(reencoded.toStdString()), Json::parse(original.toStdString()));
    Json envelope = Json::parse(signer.envelope(original).toStdString());
    // Only the payload is swapped; the signature made over the original bytes stays in the
    // envelope.
    envelope["payload"] = reencoded.toBase64().toStdString();
    try {
      verifier.verify(withEnvelope(envelope));
      QFAIL("a re-encoded payload was trusted");
    } catch (const ManifestException& e) {
      QCOMPARE(e.message(), QStringLiteral("The update manifest signature is wrong; it was not trusted."));
    }
  }

  // The "apps" object used to be copied out of the payload, and a copy recurses once per level.
  void deeplyNestedPayloadDoesNotExhaustTheStack() {
    // About as deep as a manifest within the fetch's 1 MiB can nest.
    const int depth = 380'000;
    // The brackets take 760,000 bytes and the whole payload 760,038, which base64 turns into
    // 1,013,384 characters. That leaves room for the other envelope fields below 1,048,576.
    const QByteArray nested = QByteArray(depth, '[') + QByteArray(depth, ']');
    // The text is joined by hand because dump() recurses per level and would itself use up the
    // stack at this depth.
    const QByteArray payload = R"({"schema":1,"seq":3,"apps":{"other":)" + nested + "}}";
    // The verifier is a temporary that is gone after this statement, so the returned Manifest has
    // to stay usable without it.
    const Manifest manifest = ManifestVerifier({{QStringLiteral("apps-1"), m_signer.publicKeyBase64()}})
                                  .verify(m_signer.envelope(payload));
    QCOMPARE(manifest.seq(), 3);
    QVERIFY(!manifest.app(QStringLiteral("orvel")));
  }

  void everyFailureHasItsSentence_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("trustedKey");  // "signer" for the test key
    QTest::addColumn<QString>("message");

    const TestSigner& signer = m_signer;
    const QString signerKey = QStringLiteral("signer");
    // The good envelope is parsed back into JSON so that rows can alter one field and leave the
    // others valid.
    const Json good = Json::parse(signer.envelope(payloadBytes(validPayload())).toStdString());
    // Replaces an envelope field without signing again. Use it for errors in the envelope, and
    // signedPayload or withPayload for errors that lie behind the signature check.
    auto changed = [&](const char* key, const Json& value) {
      Json copy = good;
      copy[key] = value;
      return withEnvelope(copy);
    };
    auto signedPayload = [&](const QByteArray& bytes) { return signer.envelope(bytes); };
    // Changes one payload field and signs the result, so the signature holds and the payload check
    // is what fails. A null value removes the key, so a row cannot use this to store a JSON null.
    auto withPayload = [&](const char* key, const Json& value) {
      Json payload = validPayload();
      if (value.is_null())
        payload.erase(key);
      else
        payload[key] = value;
      return signedPayload(payloadBytes(payload));
    };

    QTest::newRow("not json") << QStringLiteral("{\"schema\": 1,") << signerKey
                              << QStringLiteral("The update manifest is not valid JSON.");
    // nlohmann's parser takes a NUL as the end of input, so on its own it would accept the object
    // and ignore the rest. The QString carries its length, which keeps the text after the NUL.
    QTest::newRow("NUL after the object, then anything")
        << signer.envelope(payloadBytes(validPayload())) + QChar(0) + QStringLiteral("{\"schema\": 2")
        << signerKey << QStringLiteral("The update manifest is not valid JSON.");
    // 1e400 is well-formed JSON but exceeds the range of a double. The library reports that as
    // out_of_range, not parse_error, and both must end in the same sentence.
    QTest::newRow("a number too large to read") << QStringLiteral("{\"schema\": 1e400}") << signerKey
                                                << QStringLiteral("The update manifest is not valid JSON.");
    QTest::newRow("not an object") << QStringLiteral("[1, 2]") << signerKey
                                   << QStringLiteral("The update manifest is not an object.");
    QTest::newRow("schema 2") << changed("schema", 2) << signerKey
                              << QStringLiteral("The update manifest has an unknown schema.");
    // The remaining fields are empty, so this sentence also shows that the schema is checked
    // before them.
    QTest::newRow("schema missing") << withEnvelope(Json{{"key_id", "apps-1"}, {"payload", ""}, {"sig", ""}})
                                    << signerKey
                                    << QStringLiteral("The update manifest has an unknown schema.");
    QTest::newRow("sig not a string")
        << changed("sig", 5) << signerKey << QStringLiteral("The update manifest is incomplete.");
    QTest::newRow("unknown key id") << changed("key_id", "apps-2") << signerKey
                                    << QStringLiteral(
                                           "The update manifest is signed with an unknown key (apps-2).");
    QTest::newRow("placeholder key")
        << signer.envelope(payloadBytes(validPayload()))
        << QString::fromLatin1(ManifestVerifier::kPlaceholderKey)
        << QStringLiteral(
               "The update signing key is not configured in this build; updates are "
               "refused.");
    QTest::newRow("key not base64") << signer.envelope(payloadBytes(validPayload()))
                                    << QStringLiteral("not*base64")
                                    << QStringLiteral("The update manifest is not valid base64.");
    // Four characters is a valid base64 length, so the alphabet is what fails.
    // QByteArray::fromBase64 skips illegal characters by default, so decoding has to be strict to
    // refuse this.
    QTest::newRow("sig not base64") << changed("sig", "@@@@") << signerKey
                                    << QStringLiteral("The update manifest is not valid base64.");
    // "eyJ9" is valid base64 for the three characters {"}, which are not valid JSON. Expecting the
    // signature sentence pins the order: the signature is checked before the payload is parsed.
    QTest::newRow("payload replaced")
        << changed("payload", "eyJ9") << signerKey
        << QStringLiteral("The update manifest signature is wrong; it was not trusted.");
    QTest::newRow("payload without padding") << changed("payload", "eyJ") << signerKey
                                             << QStringLiteral("The update manifest is not valid base64.");
    QTest::newRow("key of 31 bytes") << signer.envelope(payloadBytes(validPayload()))
                                     << QString::fromLatin1(QByteArray(31, 'k').toBase64())
                                     << QStringLiteral("The trusted key apps-1 is not 32 bytes.");
    QTest::newRow("short signature") << changed("sig", QByteArray(63, 's').toBase64().toStdString())
                                     << signerKey
                                     << QStringLiteral("The update signature has the wrong length.");
    // With 64 bytes this passes the length check that stops the 63-byte row, and so reaches the
    // signature check itself.
    QTest::newRow("wrong signature") << changed("sig", QByteArray(64, 's').toBase64().toStdString())
                                     << signerKey
                                     << QStringLiteral(
                                            "The update manifest signature is wrong; it was not trusted.");
    // The byte 0xff never occurs in UTF-8.
    QTest::newRow("payload not utf-8")
        << signedPayload(QByteArray("{\"schema\":1,\"x\":\"\xff\"}")) << signerKey
        << QStringLiteral("The update payload is not valid JSON.");
    // The explicit length of 9 counts the NUL and the eight letters; without it the QByteArray
    // would end at the NUL and be empty.
    QTest::newRow("payload with a NUL after the object")
        << signedPayload(payloadBytes(validPayload()) + QByteArray("\0trailing", 9)) << signerKey
        << QStringLiteral("The update payload is not valid JSON.");
    QTest::newRow("payload with a number too large to read")
        << signedPayload(R"({"schema":1,"seq":2E555555,"apps":{}})") << signerKey
        << QStringLiteral("The update payload is not valid JSON.");
    QTest::newRow("payload not json") << signedPayload("{\"schema\":") << signerKey
                                      << QStringLiteral("The update payload is not valid JSON.");
    QTest::newRow("payload not an object")
        << signedPayload("\"text\"") << signerKey << QStringLiteral("The update payload is not an object.");
    QTest::newRow("payload schema 2") << withPayload("schema", 2) << signerKey
                                      << QStringLiteral("The update payload has an unknown schema.");
    // dump() writes 7.0 with its fraction, so it is read back as a floating-point number and
    // refused although its value is whole.
    QTest::newRow("seq 7.0") << withPayload("seq", 7.0) << signerKey
                             << QStringLiteral("The update payload is incomplete.");
    QTest::newRow("seq missing") << withPayload("seq", nullptr) << signerKey
                                 << QStringLiteral("The update payload is incomplete.");
    QTest::newRow("apps an array") << withPayload("apps", Json::array()) << signerKey
                                   << QStringLiteral("The update payload is incomplete.");
  }

  void everyFailureHasItsSentence() {
    QFETCH(QString, document);
    QFETCH(QString, trustedKey);
    QFETCH(QString, message);
    // Only the word "signer" is replaced; any other text is handed over as the key itself, which
    // is how the bad-key rows work.
    const QString key = trustedKey == QLatin1String("signer") ? m_signer.publicKeyBase64() : trustedKey;
    const ManifestVerifier verifier({{QStringLiteral("apps-1"), key}});
    try {
      verifier.verify(document);
      QFAIL("the manifest was accepted");
    } catch (const ManifestException& e) {
      // Only ManifestException is caught, so an exception of another type leaving verify() fails
      // the test instead of passing for a refusal.
      QCOMPARE(e.message(), message);
    }
  }

  // The version is shown in the offer as it stands, so nothing in it may garble the text around it.
  void versionTextMustBePlain_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("message");  // "": accepted
    const auto refused = [](const char* code) {
      return QStringLiteral("The release's version holds a control or format character (U+%1).")
          .arg(QLatin1String(code));
    };
    QTest::newRow("plain") << QStringLiteral("1.1.0 Beta 2") << QString();
    // The rule is aimed at control and format characters, not at everything outside ASCII.
    QTest::newRow("letters of other scripts") << QStringLiteral("1.1.0 \u00e9t\u00e9 \u03b2") << QString();
    QTest::newRow("64 characters") << QString(64, QLatin1Char('9')) << QString();
    // U+1F680 takes two UTF-16 units, so this string has a size() of 128. It is accepted because
    // the limit counts code points.
    QTest::newRow("64 characters outside the basic plane")
        << QStringLiteral("\U0001F680").repeated(64) << QString();
    QTest::newRow("65 characters") << QString(65, QLatin1Char('9'))
                                   << QStringLiteral("The release's version is longer than 64 characters.");
    QTest::newRow("10,000 characters")
        << QString(10'000, QLatin1Char('1'))
        << QStringLiteral("The release's version is longer than 64 characters.");
    QTest::newRow("an escape sequence") << QStringLiteral("1.1.0\u001b[31m") << refused("001B");
    QTest::newRow("a line break") << QStringLiteral("1.1.0\nInstall now") << refused("000A");
    // U+202E makes the text after it display from right to left, so what is read would differ from
    // what is stored.
    QTest::newRow("a right-to-left override") << QStringLiteral("1.1.0\u202e0.1.1") << refused("202E");
    QTest::newRow("a zero-width joiner") << QStringLiteral("1.1\u200d.0") << refused("200D");
    // Unicode files U+2028 as a line separator, neither control nor format, so a test for those
    // two categories alone would let it through.
    QTest::newRow("a line separator") << QStringLiteral("1.1.0\u2028") << refused("2028");
    // DEL lies above the control range that ends at U+001F, so a comparison with U+0020 would miss
    // it.
    QTest::newRow("DEL") << QStringLiteral("1.1.0\u007f") << refused("007F");
  }

  void versionTextMustBePlain() {
    QFETCH(QString, version);
    QFETCH(QString, message);
    Json payload = validPayload();
    payload["apps"]["orvel"]["latest"]["version"] = version.toStdString();
    const ManifestVerifier verifier({{QStringLiteral("apps-1"), m_signer.publicKeyBase64()}});
    // This stays outside the try block: a bad version must not make verify() throw, only the
    // lookup of that app.
    const Manifest manifest = verifier.verify(m_signer.envelope(payloadBytes(payload)));
    try {
      const auto entry = manifest.app(QStringLiteral("orvel"));
      QVERIFY(entry);
      QCOMPARE(entry->latest.version, version);
      // Reached only when the version was accepted, so a row that expects a refusal fails here on
      // its non-empty message.
      QCOMPARE(QString(), message);
    } catch (const ManifestException& e) {
      QCOMPARE(e.message(), message);
    }
  }

 private:
  // Shared by the data slots and the tests, which run on the same object, so the rows are signed
  // with the key that the verifier is later given.
  TestSigner m_signer;
};

// Runs the tests under QCoreApplication, with no display needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ManifestVerifierTest)
#include "manifest_verifier_test.moc"
