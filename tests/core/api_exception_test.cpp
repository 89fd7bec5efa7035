/*
 * Tests how ApiException turns a gRPC status into a code, message, reason, retry delay, current
 * device and slug. The helpers build serialized google.rpc.Status values, which the
 * fromGrpc_data() table supplies either as decoded details or as text for the
 * grpc-status-details-bin trailer; fromGrpc() runs every row. The remaining tests cover the
 * URL-safe fixture, the code names and the text form.
 */
#include <optional>
#include <string>

#include <QObject>
#include <QTest>

#include "core/api_exception.h"
#include "google/rpc/status.pb.h"

namespace av1 = varnet::activation::v1;

namespace {

// The same URL that PackFrom() writes for this message, so entries built by hand in rawStatus()
// count as genuine details.
constexpr char kTypeUrl[] = "type.googleapis.com/varnet.activation.v1.ErrorDetail";

av1::ErrorDetail detail(av1::ErrorReason reason, const std::string& message, int retryAfter = 0) {
  av1::ErrorDetail result;
  result.set_reason(reason);
  result.set_message(message);
  result.set_retry_after_seconds(retryAfter);
  return result;
}

av1::ErrorDetail staleWithVersion(qint64 version) {
  auto result = detail(av1::ERROR_REASON_STALE_VERSION, "changed meanwhile");
  // mutable_current() creates the nested device and marks it present.
  result.mutable_current()->set_version(version);
  return result;
}

av1::ErrorDetail staleWithEmptyCurrent() {
  auto result = detail(av1::ERROR_REASON_STALE_VERSION, "");
  // Called only for its effect: the device becomes present with all its fields at their defaults,
  // which is why the table expects version 0 rather than none.
  result.mutable_current();
  return result;
}

// An encoded google.rpc.Status whose details are the given (type URL, value bytes) pairs.
QByteArray rawStatus(std::initializer_list<std::pair<std::string, std::string>> anys) {
  google::rpc::Status status;
  // Code and message are decoys: the exception must take both from the arguments of fromGrpc().
  // One row passes 7 beside this 9 and expects 7.
  status.set_code(9);
  status.set_message("status message that is never shown");
  for (const auto& [url, value] : anys) {
    auto* any = status.add_details();
    // URL and value are stored unchecked, unlike with PackFrom(), so a row can pair a foreign URL
    // or malformed bytes with the entry.
    any->set_type_url(url);
    any->set_value(value);
  }
  return QByteArray::fromStdString(status.SerializeAsString());
}

QByteArray statusOf(std::initializer_list<av1::ErrorDetail> details) {
  google::rpc::Status status;
  for (const auto& each : details) status.add_details()->PackFrom(each);
  return QByteArray::fromStdString(status.SerializeAsString());
}

// Five '?' in a row hold an aligned "???", which encodes as "Pz8/": the URL alphabet differs.
QByteArray frozenStatus() {
  // Five characters cover a whole three-byte group at any offset: if the run starts at the second
  // byte of a group, two finish that group and the other three fill the next.
  return statusOf({detail(av1::ERROR_REASON_FROZEN, "Frozen?????")});
}

QByteArray urlSafeUnpadded(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

}  // namespace

class ApiExceptionTest final : public QObject {
  Q_OBJECT

 private slots:
  void fromGrpc_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<std::optional<QString>>("message");
    QTest::addColumn<QByteArray>("errorDetails");
    QTest::addColumn<std::optional<QByteArray>>("trailer");
    QTest::addColumn<QString>("expectedMessage");
    // Held as int so that a row can also expect a number outside the enum, such as 99.
    QTest::addColumn<int>("expectedReason");
    QTest::addColumn<qint64>("expectedRetryAfter");
    QTest::addColumn<std::optional<qint64>>("expectedCurrentVersion");
    QTest::addColumn<QString>("expectedSlug");

    using OptText = std::optional<QString>;
    using OptBytes = std::optional<QByteArray>;
    using OptVersion = std::optional<qint64>;
    // No value means that fromGrpc() adds no trailer entry at all, which differs from an empty
    // one.
    const OptBytes noTrailer;
    const OptVersion noCurrent;
    const int unspecified = av1::ERROR_REASON_UNSPECIFIED;

    // Without a detail the reason stays unspecified and the slug comes from the code: 9 gives
    // "failed-precondition".
    QTest::newRow("plain status") << 9 << OptText("device is suspended") << QByteArray() << noTrailer
                                  << "device is suspended" << unspecified << qint64(0) << noCurrent
                                  << "failed-precondition";
    QTest::newRow("no message, no detail: the code's name")
        << 5 << OptText() << QByteArray() << noTrailer << "NOT_FOUND" << unspecified << qint64(0) << noCurrent
        << "not-found";
    QTest::newRow("empty message counts as none")
        << 14 << OptText("") << QByteArray() << noTrailer << "UNAVAILABLE" << unspecified << qint64(0)
        << noCurrent << "unavailable";
    // Message and slug fall back separately: the empty detail message leaves "not now" in place
    // while the reason still sets the slug.
    QTest::newRow("detail without message keeps the status message")
        << 9 << OptText("not now") << statusOf({detail(av1::ERROR_REASON_INVALID_STATE, "")}) << noTrailer
        << "not now" << int(av1::ERROR_REASON_INVALID_STATE) << qint64(0) << noCurrent << "invalid-state";
    QTest::newRow("detail without message, status without message")
        << 9 << OptText() << statusOf({detail(av1::ERROR_REASON_INVALID_STATE, "")}) << noTrailer
        << "FAILED_PRECONDITION" << int(av1::ERROR_REASON_INVALID_STATE) << qint64(0) << noCurrent
        << "invalid-state";
    QTest::newRow("detail message replaces the status message")
        << 8 << OptText("rate limited")
        << statusOf({detail(av1::ERROR_REASON_RATE_LIMITED, "Slow down.", 30)}) << noTrailer << "Slow down."
        << int(av1::ERROR_REASON_RATE_LIMITED) << qint64(30) << noCurrent << "rate-limited";
    // The last detail wins as a whole. The first one's delay of 30 is not carried over, so 0 is
    // expected.
    QTest::newRow("two details: the last wins")
        << 8 << OptText("x")
        << statusOf({detail(av1::ERROR_REASON_RATE_LIMITED, "first", 30),
                     detail(av1::ERROR_REASON_DEVICE_LIMIT, "second")})
        << noTrailer << "second" << int(av1::ERROR_REASON_DEVICE_LIMIT) << qint64(0) << noCurrent
        << "device-limit";
    QTest::newRow("stale version carries the current device")
        << 10 << OptText("aborted") << statusOf({staleWithVersion(7)}) << noTrailer << "changed meanwhile"
        << int(av1::ERROR_REASON_STALE_VERSION) << qint64(0) << OptVersion(7) << "stale-version";
    // Presence counts, not content: version 0 is expected as a value. The empty detail message
    // leaves "aborted" standing.
    QTest::newRow("an empty current device still counts")
        << 10 << OptText("aborted") << statusOf({staleWithEmptyCurrent()}) << noTrailer << "aborted"
        << int(av1::ERROR_REASON_STALE_VERSION) << qint64(0) << OptVersion(0) << "stale-version";
    // The last-wins rule counts matching entries only, so the later RetryInfo neither displaces
    // the detail nor supplies a retry delay.
    QTest::newRow("another message type beside the detail is skipped")
        << 9 << OptText("m")
        << rawStatus({{kTypeUrl, detail(av1::ERROR_REASON_FROZEN, "").SerializeAsString()},
                      {"type.googleapis.com/google.rpc.RetryInfo", "\x0a\x02\x08\x05"}})
        << noTrailer << "m" << int(av1::ERROR_REASON_FROZEN) << qint64(0) << noCurrent << "frozen";
    // The payload is a valid detail and only the host differs, so this row fails if just the type
    // name after the slash is compared.
    QTest::newRow("a foreign type URL prefix is not the detail")
        << 9 << OptText("m")
        << rawStatus({{"type.example.com/varnet.activation.v1.ErrorDetail",
                       detail(av1::ERROR_REASON_FROZEN, "").SerializeAsString()}})
        << noTrailer << "m" << unspecified << qint64(0) << noCurrent << "failed-precondition";
    // Reading stops at the malformed entry. If it were merely skipped, the valid third detail
    // would win and the reason would be frozen.
    QTest::newRow("a malformed second detail keeps the first")
        << 7 << OptText("m")
        << rawStatus({{kTypeUrl, detail(av1::ERROR_REASON_SELF_APPROVAL, "yours").SerializeAsString()},
                      {kTypeUrl, "\xff"},
                      {kTypeUrl, detail(av1::ERROR_REASON_FROZEN, "after the fault").SerializeAsString()}})
        << noTrailer << "yours" << int(av1::ERROR_REASON_SELF_APPROVAL) << qint64(0) << noCurrent
        << "self-approval";
    // Bytes that yield no detail must not cost the caller the status itself: code 13 and the
    // message remain. The explicit length is two leading bytes plus nine letters.
    QTest::newRow("details that are not a status")
        << 13 << OptText("m") << QByteArray("\x0a\x09truncated", 11) << noTrailer << "m" << unspecified
        << qint64(0) << noCurrent << "internal";

    const QByteArray frozen = frozenStatus();
    // This row and the next two carry the same status in different base64 spellings and expect the
    // same result.
    QTest::newRow("trailer, standard base64 with padding")
        << 9 << OptText("m") << QByteArray() << OptBytes(frozen.toBase64()) << "Frozen?????"
        << int(av1::ERROR_REASON_FROZEN) << qint64(0) << noCurrent << "frozen";
    QTest::newRow("trailer, URL-safe base64 without padding")
        << 9 << OptText("m") << QByteArray() << OptBytes(urlSafeUnpadded(frozen)) << "Frozen?????"
        << int(av1::ERROR_REASON_FROZEN) << qint64(0) << noCurrent << "frozen";
    QTest::newRow("trailer, standard base64 without padding")
        << 9 << OptText("m") << QByteArray()
        << OptBytes(frozen.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals))
        << "Frozen?????" << int(av1::ERROR_REASON_FROZEN) << qint64(0) << noCurrent << "frozen";
    // The last detail has no message, so the text falls back to the status message "m" and not to
    // the first detail's "a".
    QTest::newRow("trailer, two details: the last wins")
        << 8 << OptText("m") << QByteArray()
        << OptBytes(statusOf({detail(av1::ERROR_REASON_CAP_REACHED, "a"),
                              detail(av1::ERROR_REASON_RATE_LIMITED, "", 12)})
                        .toBase64())
        << "m" << int(av1::ERROR_REASON_RATE_LIMITED) << qint64(12) << noCurrent << "rate-limited";
    QTest::newRow("trailer that is not base64")
        << 9 << OptText("m") << QByteArray() << OptBytes("*** not base64 ***") << "m" << unspecified
        << qint64(0) << noCurrent << "failed-precondition";
    // Unencoded bytes count as no detail, even though the same status is accepted once encoded.
    QTest::newRow("trailer with raw bytes instead of base64")
        << 9 << OptText("m") << QByteArray() << OptBytes(frozen) << "m" << unspecified << qint64(0)
        << noCurrent << "failed-precondition";
    QTest::newRow("already decoded details come before the trailer")
        << 9 << OptText("m") << statusOf({detail(av1::ERROR_REASON_NEEDS_APPROVER, "")})
        << OptBytes(frozen.toBase64()) << "m" << int(av1::ERROR_REASON_NEEDS_APPROVER) << qint64(0)
        << noCurrent << "needs-approver";
    // rawStatus({}) still serializes a code and a message, so the bytes are not empty. What
    // decides on the trailer is the lack of a detail, not the lack of bytes.
    QTest::newRow("decoded details without a detail fall back to the trailer")
        << 9 << OptText("m") << rawStatus({}) << OptBytes(frozen.toBase64()) << "Frozen?????"
        << int(av1::ERROR_REASON_FROZEN) << qint64(0) << noCurrent << "frozen";

    // Codes outside 0 to 16 keep their number in the name, and the slug is its lower-case form
    // with a hyphen for the underscore. That gives -1 two hyphens in a row: "code--1".
    QTest::newRow("code 17") << 17 << OptText() << QByteArray() << noTrailer << "CODE_17" << unspecified
                             << qint64(0) << noCurrent << "code-17";
    QTest::newRow("code -1") << -1 << OptText() << QByteArray() << noTrailer << "CODE_-1" << unspecified
                             << qint64(0) << noCurrent << "code--1";
    // The number 99 is kept as the reason, but it has no slug of its own, so the slug comes from
    // the code.
    QTest::newRow("a reason this build does not know")
        << 9 << OptText("m") << statusOf({detail(static_cast<av1::ErrorReason>(99), "")}) << noTrailer << "m"
        << 99 << qint64(0) << noCurrent << "failed-precondition";
  }

  void fromGrpc() {
    QFETCH(int, code);
    QFETCH(std::optional<QString>, message);
    QFETCH(QByteArray, errorDetails);
    QFETCH(std::optional<QByteArray>, trailer);
    QFETCH(QString, expectedMessage);
    QFETCH(int, expectedReason);
    QFETCH(qint64, expectedRetryAfter);
    QFETCH(std::optional<qint64>, expectedCurrentVersion);
    QFETCH(QString, expectedSlug);

    // An unrelated entry is present in every row, so the trailer has to be found by its key.
    ApiException::Metadata trailers{{"content-type", "application/grpc"}};
    if (trailer) trailers.emplace("grpc-status-details-bin", trailer->toStdString());
    const auto error = ApiException::fromGrpc(code, message, trailers, errorDetails.toStdString());

    QCOMPARE(error.code(), code);
    QCOMPARE(error.message(), expectedMessage);
    QCOMPARE(int(error.reason()), expectedReason);
    QCOMPARE(error.retryAfterSeconds(), expectedRetryAfter);
    // Compared first because QCOMPARE leaves the function on a mismatch; the next line may then
    // dereference current().
    QCOMPARE(error.current().has_value(), expectedCurrentVersion.has_value());
    if (expectedCurrentVersion) QCOMPARE(error.current()->version(), *expectedCurrentVersion);
    QCOMPARE(error.reasonSlug(), expectedSlug);
  }

  void urlSafeFixtureReallyUsesTheUrlAlphabet() {
    // Guards the table above: without '-' or '_' the URL-safe row would prove nothing.
    const QByteArray frozen = frozenStatus();
    const QByteArray encoded = urlSafeUnpadded(frozen);
    QVERIFY(encoded.contains('-') || encoded.contains('_'));
    QVERIFY(!encoded.endsWith('='));
    // Padding must exist in the standard form, or the rows without padding would repeat the padded
    // one.
    QVERIFY(frozen.toBase64().endsWith('='));
  }

  void codeNames_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    const char* names[] = {
        "OK",        "CANCELLED",      "UNKNOWN",           "INVALID_ARGUMENT",   "DEADLINE_EXCEEDED",
        "NOT_FOUND", "ALREADY_EXISTS", "PERMISSION_DENIED", "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION",
        "ABORTED",   "OUT_OF_RANGE",   "UNIMPLEMENTED",     "INTERNAL",           "UNAVAILABLE",
        "DATA_LOSS", "UNAUTHENTICATED"};
    // The index into names is the code itself, so the list must stay in numeric order with its 17
    // entries.
    for (int code = 0; code <= 16; ++code) QTest::addRow("%d", code) << code << QString(names[code]);
    QTest::newRow("17") << 17 << "CODE_17";
    QTest::newRow("-1") << -1 << "CODE_-1";
  }

  void codeNames() {
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(ApiException::codeName(code), name);
  }

  void textForm() {
    const auto plain = ApiException::fromGrpc(9, QString("device is suspended"));
    QCOMPARE(plain.toString(),
             QString("ApiException(FAILED_PRECONDITION failed-precondition: device is suspended)"));
    // what() has to give the same text as toString(), so code that catches std::exception logs the
    // full form.
    QCOMPARE(QString(plain.what()), plain.toString());

    // Built directly rather than through fromGrpc(). The delay of 30 seconds does not appear in
    // the text.
    const ApiException limited(8, "Slow down.", av1::ERROR_REASON_RATE_LIMITED, 30);
    QCOMPARE(limited.toString(), QString("ApiException(RESOURCE_EXHAUSTED rate-limited: Slow down.)"));
  }
};

QTEST_GUILESS_MAIN(ApiExceptionTest)
#include "api_exception_test.moc"
