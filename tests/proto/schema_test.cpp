/*
 * Pins the generated protobuf code to the wire format and the service layout that the client
 * relies on. Some tests send messages through an encode and decode and compare the result, some
 * compare the encoding with bytes written by hand, and the table-driven ones look up descriptors
 * in the generated pool by name or number. A renumbered, retyped or renamed field, or a changed
 * method, fails here without a server. The messages are built in the tests themselves, and no
 * state is shared between tests.
 */
#include <string>

#include <QObject>
#include <QTest>

#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>

#include "activation/v1/activation.pb.h"
#include "activation/v1/assurance.grpc.pb.h"
#include "activation/v1/assurance.pb.h"
#include "google/rpc/status.pb.h"

namespace av1 = varnet::activation::v1;
using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::Message;
using google::protobuf::util::MessageDifferencer;

namespace {

// The size is passed along because encoded messages may contain zero bytes, at which a plain C
// string would end.
QByteArray bytesOf(const Message& message) {
  const std::string wire = message.SerializeAsString();
  return QByteArray(wire.data(), static_cast<qsizetype>(wire.size()));
}

// Encodes and decodes into a fresh message, so nothing can survive except through the bytes.
// QVERIFY cannot be used in a function that returns a value, so a failed decode ends the whole run
// through qFatal.
template <typename T>
T roundTrip(const T& message) {
  T decoded;
  const std::string wire = message.SerializeAsString();
  if (!decoded.ParseFromString(wire)) qFatal("decode failed");
  return decoded;
}

// Sets fields to values other than their defaults, since a default could be lost on the way and
// still compare equal. It also serves as the nested message in other tests.
av1::Device fullDevice() {
  av1::Device device;
  device.set_id("dev-1");
  device.set_operator_id("op-a");
  device.set_account_id("acc-9");
  device.set_label("Living room, 55\" panel");
  device.set_base_package("basic");
  device.add_addons("sports");
  device.add_addons("movies");
  device.set_status(av1::DEVICE_STATUS_SUSPENDED);
  device.mutable_push()->set_state(av1::PUSH_STATE_FAILED);
  device.mutable_push()->set_last_error("gateway timeout");
  device.mutable_push()->mutable_last_pushed_at()->set_seconds(1741356309);
  device.mutable_push()->set_attempts(3);
  // Larger than 4,294,967,295, the most 32 bits can hold, so a field narrowed from 64 bits would
  // not give it back.
  device.set_version(9'000'000'000LL);
  device.mutable_paired_at()->set_seconds(1741300000);
  // Nanoseconds are set on this timestamp only; the others check that whole seconds come back
  // without them.
  device.mutable_paired_at()->set_nanos(123456789);
  device.mutable_last_seen()->set_seconds(1741356000);
  device.set_replaced_by("dev-2");
  device.set_replaces("dev-0");
  device.set_revoke_reason(av1::REVOKE_REASON_COMPROMISED);
  device.set_revoke_reference("RMA-17");
  device.set_latency_class(av1::LATENCY_CLASS_DISTANT);
  return device;
}

}  // namespace

// Each slot stands alone; those with a _data twin run once per row of its table.
class SchemaTest final : public QObject {
  Q_OBJECT

 private slots:
  void representativeMessagesSurviveARoundTrip() {
    const av1::Device device = fullDevice();
    // MessageDifferencer compares field by field, including nested messages and presence, and does
    // not depend on the order of bytes or map entries.
    QVERIFY(MessageDifferencer::Equals(roundTrip(device), device));

    av1::ReplaceDeviceResponse replace;
    replace.mutable_meta()->set_request_id("req-1");
    replace.mutable_meta()->mutable_served_at()->set_seconds(1741356309);
    *replace.mutable_new_device() = device;
    // The old device carries a status and nothing else, so a partly filled message is nested next
    // to a full one.
    replace.mutable_old_device()->set_status(av1::DEVICE_STATUS_REVOKED);
    replace.mutable_key_rotation_proposal()->set_summary("Rotate keys of sports, movies");
    replace.mutable_key_rotation_proposal()->set_state(av1::PROPOSAL_STATE_PROPOSED);
    QVERIFY(MessageDifferencer::Equals(roundTrip(replace), replace));

    av1::Digest digest;
    digest.set_date("2025-03-07");
    auto* op = digest.add_operators();
    // op points into the digest, so everything set through it below is part of the message that
    // gets encoded.
    op->set_operator_id("op-a");
    (*op->mutable_service_counts()->mutable_per_package())["basic"] = 12;
    (*op->mutable_gateway_counts()->mutable_per_package())["sports"] = 4;
    auto* action = op->add_actions();
    action->set_seq(41);
    // JSON travels as a plain string; its quotes and braces must come back unchanged.
    action->set_before_json(R"({"status":"active"})");
    action->set_hash("ab12");
    digest.mutable_chain()->set_seq(41);
    digest.mutable_chain_verdict()->set_ok(true);
    digest.add_credential_changes()->set_change("revoked");
    digest.mutable_release()->set_matches(true);
    digest.set_frozen(true);
    // The decoded copy is kept, so that the map entries can be read from it and not from the
    // original.
    const av1::Digest decoded = roundTrip(digest);
    QVERIFY(MessageDifferencer::Equals(decoded, digest));
    QCOMPARE(decoded.operators(0).service_counts().per_package().at("basic"), 12);
    // The side that lacks a package reads it as zero when the two are compared.
    QCOMPARE(decoded.operators(0).service_counts().per_package().count("sports"), size_t{0});
  }

  // A round trip cannot notice a changed field number, since both directions would change
  // together; comparing with fixed bytes can. Each field starts with a tag, (number << 3) | wire
  // type, where type 0 is a varint and type 2 is a length followed by that many bytes.
  void fieldNumbersAndTypesOnTheWire() {
    // Hand-written bytes, so a renumbered or retyped field shows up here.
    av1::RequestMeta meta;
    meta.set_operator_id("a");
    meta.set_idempotency_key("k");
    // 0x0a is field 1 with type 2, then length 1 and "a"; 0x12 is field 2 in the same way. The
    // literal is split because a hex escape takes in all the hex digits after it: \x01a would be
    // read as one number.
    QCOMPARE(bytesOf(meta), QByteArray("\x0a\x01"
                                       "a"
                                       "\x12\x01"
                                       "k",
                                       6));

    av1::Device device;
    device.set_version(300);                                // int64, field 9
    device.set_latency_class(av1::LATENCY_CLASS_REGIONAL);  // enum, field 16
    // 0x48 is field 9 as a varint. 300 is 2 * 128 + 44, sent low bits first: 44 with the
    // continuation bit is 0xac, then 0x02. Field 16 gives the tag 128, which no longer fits in
    // seven bits and takes two bytes, 0x80 0x01, before the value 2.
    QCOMPARE(bytesOf(device), QByteArray("\x48\xac\x02\x80\x01\x02", 6));

    av1::ListDevicesRequest list;
    list.add_status(av1::DEVICE_STATUS_ACTIVE);
    list.add_status(av1::DEVICE_STATUS_REVOKED);
    list.set_page_size(25);
    // The repeated enum is packed: one tag for field 2, length 2, then the values 1 and 5. Field 4
    // follows as 0x20 with 0x19, which is 25.
    QCOMPARE(bytesOf(list), QByteArray("\x12\x02\x01\x05\x20\x19", 6));

    av1::Counts counts;
    (*counts.mutable_per_package())["b"] = 2;
    // A map entry is encoded as a small nested message with the key in field 1 and the value in
    // field 2. 0x32 is field 6, and its 5 bytes are 0a 01 "b" for the key and 10 02 for the value.
    // The map has one entry because the order of several is not fixed.
    QCOMPARE(bytesOf(counts), QByteArray("\x32\x05\x0a\x01"
                                         "b"
                                         "\x10\x02",
                                         7));

    av1::ErrorDetail detail;
    detail.set_reason(av1::ERROR_REASON_IDEMPOTENCY_CONFLICT);
    detail.set_retry_after_seconds(30);
    // Calling the mutable accessor is enough to make the field present, although nothing is set
    // inside it.
    detail.mutable_current();
    // Reason 19 in field 1 (08 13), 30 seconds in field 3 (18 1e), and the present but empty
    // message in field 4 as a tag with length 0 (22 00).
    QCOMPARE(bytesOf(detail), QByteArray("\x08\x13\x18\x1e\x22\x00", 6));
  }

  // Rows name a field by its number, so a row fails when either the number or the JSON name
  // changes.
  void jsonNamesAreLowerCamel_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("jsonName");
    QTest::newRow("RequestMeta") << "RequestMeta" << 2 << "idempotencyKey";
    QTest::newRow("ErrorDetail") << "ErrorDetail" << 3 << "retryAfterSeconds";
    QTest::newRow("Device") << "Device" << 16 << "latencyClass";
    QTest::newRow("JournalEntry") << "JournalEntry" << 13 << "prevHash";
    QTest::newRow("ReplaceDeviceResponse") << "ReplaceDeviceResponse" << 5 << "keyRotationProposal";
    QTest::newRow("ListJournalResponse") << "ListJournalResponse" << 4 << "nextPageToken";
    QTest::newRow("Counts") << "Counts" << 6 << "perPackage";
    QTest::newRow("OperatorDigest") << "OperatorDigest" << 12 << "gatewayUnverifiableSince";
    QTest::newRow("ChainVerdict") << "ChainVerdict" << 5 << "expectedHashMatches";
  }

  void jsonNamesAreLowerCamel() {
    QFETCH(QString, message);
    QFETCH(int, number);
    QFETCH(QString, jsonName);
    // The generated pool holds the descriptors of the message types linked into this program; an
    // unknown name gives null, which the next check reports.
    const Descriptor* descriptor = DescriptorPool::generated_pool()->FindMessageTypeByName(
        "varnet.activation.v1." + message.toStdString());
    QVERIFY(descriptor);
    const auto* field = descriptor->FindFieldByNumber(number);
    QVERIFY(field);
    // protoc derives this name from the declared one unless the schema sets it:
    // retry_after_seconds becomes retryAfterSeconds.
    QCOMPARE(QString::fromStdString(field->json_name()), jsonName);
  }

  // The second column is the name as declared in the schema, with underscores, because the lookup
  // goes by that name and not by the JSON one.
  void messageFieldsHavePresence_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    QTest::newRow("ActivateDeviceResponse.device") << "ActivateDeviceResponse"
                                                   << "device";
    QTest::newRow("ActivateDeviceResponse.proposal") << "ActivateDeviceResponse"
                                                     << "proposal";
    QTest::newRow("SetPackageResponse.proposal") << "SetPackageResponse"
                                                 << "proposal";
    QTest::newRow("ReplaceDeviceResponse.proposal") << "ReplaceDeviceResponse"
                                                    << "proposal";
    QTest::newRow("ReplaceDeviceResponse.keyRotationProposal") << "ReplaceDeviceResponse"
                                                               << "key_rotation_proposal";
    QTest::newRow("Reconciliation.repairProposal") << "Reconciliation"
                                                   << "repair_proposal";
    QTest::newRow("ErrorDetail.current") << "ErrorDetail"
                                         << "current";
  }

  // Present-but-empty must survive the wire and differ from absent.
  void messageFieldsHavePresence() {
    QFETCH(QString, message);
    QFETCH(QString, field);
    const Descriptor* descriptor = DescriptorPool::generated_pool()->FindMessageTypeByName(
        "varnet.activation.v1." + message.toStdString());
    QVERIFY(descriptor);
    const auto* fieldDescriptor = descriptor->FindFieldByName(field.toStdString());
    QVERIFY(fieldDescriptor);
    // True for a singular message field. It would be false for a repeated one, for which HasField
    // below may not be called.
    QVERIFY(fieldDescriptor->has_presence());

    // Reflection lets one body test every row without naming the C++ type. The factory owns the
    // prototype, but each New() hands over a message that the caller must delete, hence the
    // unique_ptrs.
    const Message* prototype =
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor);
    std::unique_ptr<Message> absent(prototype->New());
    std::unique_ptr<Message> present(prototype->New());
    // Creates the nested message and leaves it empty, so the two messages differ in presence
    // alone.
    present->GetReflection()->MutableMessage(present.get(), fieldDescriptor);

    std::unique_ptr<Message> decodedAbsent(prototype->New());
    std::unique_ptr<Message> decodedPresent(prototype->New());
    // The absent one encodes to zero bytes, which is still a valid message and parses
    // successfully.
    QVERIFY(decodedAbsent->ParseFromString(absent->SerializeAsString()));
    QVERIFY(decodedPresent->ParseFromString(present->SerializeAsString()));
    QVERIFY(!decodedAbsent->GetReflection()->HasField(*decodedAbsent, fieldDescriptor));
    QVERIFY(decodedPresent->GetReflection()->HasField(*decodedPresent, fieldDescriptor));
  }

  // A response may carry a proposal or a device, and readers tell them apart by presence. An empty
  // proposal must therefore arrive as a proposal, and an empty response as neither of the two.
  void proposalWithoutDeviceStillCountsAsProposal() {
    av1::ActivateDeviceResponse response;
    response.mutable_proposal();
    const auto decoded = roundTrip(response);
    QVERIFY(decoded.has_proposal());
    QVERIFY(!decoded.has_device());

    const auto neither = roundTrip(av1::ActivateDeviceResponse());
    QVERIFY(!neither.has_proposal());
    QVERIFY(!neither.has_device());
  }

  // Reading a message field that is not set returns its default instance, so callers may read
  // push() without checking first. Only has_push() tells a missing push from one whose values are
  // all defaults.
  void absentPushReadsAsUnspecified() {
    av1::Device device;
    device.set_id("dev-1");
    const auto decoded = roundTrip(device);
    QVERIFY(!decoded.has_push());
    // The unspecified state is the enum's zero value, which is what an unset enum field reads as.
    QCOMPARE(decoded.push().state(), av1::PUSH_STATE_UNSPECIFIED);
    QVERIFY(decoded.push().last_error().empty());
    QCOMPARE(decoded.push().attempts(), 0);
  }

  // An empty repeated field writes no tag and no zero length, so a request without filters costs
  // no bytes for them.
  void emptyPackedFiltersEncodeAsNothing() {
    QVERIFY(av1::ListDevicesRequest().SerializeAsString().empty());
    QVERIFY(av1::ListProposalsRequest().SerializeAsString().empty());
    QVERIFY(av1::ListOwnerProposalsRequest().SerializeAsString().empty());

    // meta, pageSize and pageToken alone; an empty token and accountId are not written either.
    av1::ListDevicesRequest request;
    request.mutable_meta()->set_operator_id("op");
    request.set_page_size(25);
    request.set_page_token("t");
    // Field 1 is the meta with 4 bytes, which hold its own field 1: length 2 and "op". Then come
    // field 4 with 25 and field 5 with the one-letter token, 6 + 2 + 3 = 11 bytes in all. The
    // status filter, field 2, leaves no trace.
    QCOMPARE(bytesOf(request), QByteArray("\x0a\x04\x0a\x02op"
                                          "\x20\x19"
                                          "\x2a\x01t",
                                          11));

    av1::ListOwnerProposalsRequest owner;
    owner.add_state(av1::PROPOSAL_STATE_PROPOSED);
    // With one state set, the packed field appears: field 2, length 1, value 1.
    QCOMPARE(bytesOf(owner), QByteArray("\x12\x01\x01", 3));
  }

  void unknownFieldsAreKeptThroughADecode() {
    // Field 99 (varint 7) is not in Device; a newer service may send it.
    const QByteArray wire = QByteArray("\x0a\x01x", 3) + QByteArray("\x98\x06\x07", 3);
    // The tag of field 99 is 99 * 8 = 792, or 6 * 128 + 24; 24 with the continuation bit is 0x98,
    // followed by 0x06. The parser does not know the number but can skip the value by its wire
    // type, so the decode succeeds.
    av1::Device device;
    QVERIFY(device.ParseFromArray(wire.constData(), static_cast<int>(wire.size())));
    QCOMPARE(device.id(), std::string("x"));
    // The unknown field is written again after the known ones. The bytes match exactly because
    // field 99 stood last in the input too.
    QCOMPARE(bytesOf(device), wire);
  }

  // Shows the path an error takes: the detail is packed into an Any inside the status, crosses the
  // wire with it, and is unpacked by its type on the other side.
  void errorDetailTravelsInsideRichStatus() {
    av1::ErrorDetail detail;
    detail.set_reason(av1::ERROR_REASON_STALE_VERSION);
    detail.set_message("The device changed meanwhile.");
    *detail.mutable_current() = fullDevice();
    google::rpc::Status status;
    // 10 is ABORTED among the gRPC status codes.
    status.set_code(10);
    status.set_message("aborted");
    // PackFrom stores the encoded bytes and the type's name at this moment, so the detail has to
    // be complete before it.
    status.add_details()->PackFrom(detail);

    const auto decoded = roundTrip(status);
    QCOMPARE(decoded.details_size(), 1);
    // The reader chooses the type by this text, so the package and message name in it are part of
    // the contract with the service.
    QCOMPARE(decoded.details(0).type_url(),
             std::string("type.googleapis.com/varnet.activation.v1.ErrorDetail"));
    av1::ErrorDetail unpacked;
    // UnpackTo compares the type name first and returns false on a mismatch, leaving no guess
    // about what the bytes hold.
    QVERIFY(decoded.details(0).UnpackTo(&unpacked));
    QVERIFY(MessageDifferencer::Equals(unpacked, detail));
  }

  // One row per method of both services, 15 and 12. The column types are written out because
  // QFETCH must name the same ones. servicesHaveNoOtherMethods() holds the matching totals, so a
  // new method needs a row here and a new count there.
  void servicesExposeTheirMethodPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("serverStreaming");
    // The rows join these prefixes to the method name, giving the path as a gRPC call sends it.
    const QString a = "/varnet.activation.v1.ActivationService/";
    const QString s = "/varnet.activation.v1.AssuranceService/";
    QTest::newRow("ListPackages") << a + "ListPackages"
                                  << "ListPackagesRequest"
                                  << "ListPackagesResponse" << false;
    QTest::newRow("ListPendingPairings") << a + "ListPendingPairings"
                                         << "ListPendingPairingsRequest"
                                         << "ListPendingPairingsResponse" << false;
    QTest::newRow("ActivateDevice") << a + "ActivateDevice"
                                    << "ActivateDeviceRequest"
                                    << "ActivateDeviceResponse" << false;
    QTest::newRow("ListDevices") << a + "ListDevices"
                                 << "ListDevicesRequest"
                                 << "ListDevicesResponse" << false;
    // Here the reply is the Device itself and not a response message around it; suspend, resume
    // and revoke reply in the same way.
    QTest::newRow("GetDevice") << a + "GetDevice"
                               << "GetDeviceRequest"
                               << "Device" << false;
    QTest::newRow("SetPackage") << a + "SetPackage"
                                << "SetPackageRequest"
                                << "SetPackageResponse" << false;
    QTest::newRow("SuspendDevice") << a + "SuspendDevice"
                                   << "SuspendDeviceRequest"
                                   << "Device" << false;
    QTest::newRow("ResumeDevice") << a + "ResumeDevice"
                                  << "ResumeDeviceRequest"
                                  << "Device" << false;
    QTest::newRow("ReplaceDevice") << a + "ReplaceDevice"
                                   << "ReplaceDeviceRequest"
                                   << "ReplaceDeviceResponse" << false;
    QTest::newRow("RevokeDevice") << a + "RevokeDevice"
                                  << "RevokeDeviceRequest"
                                  << "Device" << false;
    // The reply is a Proposal, although the method is named like the direct device calls around
    // it.
    QTest::newRow("RemoveDevice") << a + "RemoveDevice"
                                  << "RemoveDeviceRequest"
                                  << "Proposal" << false;
    QTest::newRow("ListProposals") << a + "ListProposals"
                                   << "ListProposalsRequest"
                                   << "ListProposalsResponse" << false;
    QTest::newRow("DecideProposal") << a + "DecideProposal"
                                    << "DecideProposalRequest"
                                    << "Proposal" << false;
    QTest::newRow("ListJournal") << a + "ListJournal"
                                 << "ListJournalRequest"
                                 << "ListJournalResponse" << false;
    // The one row with true: the server answers a single request with a stream of events.
    QTest::newRow("WatchDevices") << a + "WatchDevices"
                                  << "WatchDevicesRequest"
                                  << "DeviceEvent" << true;
    QTest::newRow("GetDigest") << s + "GetDigest"
                               << "GetDigestRequest"
                               << "Digest" << false;
    QTest::newRow("ListReconciliations") << s + "ListReconciliations"
                                         << "ListReconciliationsRequest"
                                         << "ListReconciliationsResponse" << false;
    QTest::newRow("RunReconciliation") << s + "RunReconciliation"
                                       << "RunReconciliationRequest"
                                       << "Reconciliation" << false;
    QTest::newRow("VerifyJournalChain") << s + "VerifyJournalChain"
                                        << "VerifyJournalChainRequest"
                                        << "ChainVerdict" << false;
    QTest::newRow("ListCredentials") << s + "ListCredentials"
                                     << "ListCredentialsRequest"
                                     << "ListCredentialsResponse" << false;
    QTest::newRow("GetRelease") << s + "GetRelease"
                                << "GetReleaseRequest"
                                << "Release" << false;
    QTest::newRow("ReadGateway") << s + "ReadGateway"
                                 << "ReadGatewayRequest"
                                 << "GatewayView" << false;
    QTest::newRow("Freeze") << s + "Freeze"
                            << "FreezeRequest"
                            << "Proposal" << false;
    QTest::newRow("Unfreeze") << s + "Unfreeze"
                              << "UnfreezeRequest"
                              << "Proposal" << false;
    QTest::newRow("RevokeApplicationCredentials") << s + "RevokeApplicationCredentials"
                                                  << "RevokeApplicationCredentialsRequest"
                                                  << "Proposal" << false;
    QTest::newRow("DecideOwnerProposal") << s + "DecideOwnerProposal"
                                         << "DecideOwnerProposalRequest"
                                         << "Proposal" << false;
    QTest::newRow("ListOwnerProposals") << s + "ListOwnerProposals"
                                        << "ListOwnerProposalsRequest"
                                        << "ListOwnerProposalsResponse" << false;
  }

  void servicesExposeTheirMethodPaths() {
    QFETCH(QString, path);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(bool, serverStreaming);
    // "/<service>/<method>" is the full name of the method with its last dot made a slash.
    const QString fullName = path.mid(1).replace(QLatin1Char('/'), QLatin1Char('.'));
    // For example, "/varnet.activation.v1.AssuranceService/Freeze" loses its first slash, and the
    // other becomes a dot: "varnet.activation.v1.AssuranceService.Freeze". An unknown name gives
    // null, and the message then prints the name that was tried.
    const auto* method = DescriptorPool::generated_pool()->FindMethodByName(fullName.toStdString());
    QVERIFY2(method, qPrintable(fullName));
    QCOMPARE(QString::fromStdString(method->input_type()->full_name()), "varnet.activation.v1." + input);
    QCOMPARE(QString::fromStdString(method->output_type()->full_name()), "varnet.activation.v1." + output);
    QCOMPARE(method->server_streaming(), serverStreaming);
    // No method takes a stream of requests, so this needs no column in the table.
    QVERIFY(!method->client_streaming());
  }

  // The table above notices a missing or changed method but not an added one; the counts close
  // that gap.
  void servicesHaveNoOtherMethods() {
    const auto* pool = DescriptorPool::generated_pool();
    QCOMPARE(pool->FindServiceByName("varnet.activation.v1.ActivationService")->method_count(), 15);
    QCOMPARE(pool->FindServiceByName("varnet.activation.v1.AssuranceService")->method_count(), 12);
    // AuthService is in neither the table nor the counts; only its Logout is looked at, for the
    // encoding of its request.
    const auto* logout = pool->FindMethodByName("varnet.activation.v1.AuthService.Logout");
    QVERIFY(logout);
    // The logout request is zero bytes on the wire.
    QVERIFY(google::protobuf::MessageFactory::generated_factory()
                ->GetPrototype(logout->input_type())
                ->SerializeAsString()
                .empty());
  }
};

QTEST_GUILESS_MAIN(SchemaTest)
#include "schema_test.moc"
